#pragma once
// The anti-alias filtering of the simulated boards' inputs.
//
// A board's converters sample at `oversampling` x the output rate. Their
// analog input filter is the rig's: it leaves the modes above half its
// recording rate out of the velocity and low-passes the force there. A linear-phase
// FIR low-pass then removes what lies between the output and the converter
// Nyquist frequencies, and the output keeps every oversampling-th filtered
// sample. The filter is centred on the output sample (odd length), so it
// delays nothing; a one-coefficient filter decimates without filtering and
// lets everything above half the output rate alias.
//
//  - PC430: the DSP filters with the coefficients the host loaded (words
//    0x600 on, length in word 0x6E3) at the oversampling of word 0x6C3.
//  - XR470: its firmware filters at 2 x the output rate with the board's own
//    decimation filter (xr470DecimationFilter), whose slight passband droop
//    the correction file "XR470RIP.TXT" undoes.
#include <algorithm>
#include <vector>

#include "simulator/rig.h"

namespace sim {

struct FrontEnd {
    int oversampling = 1;
    std::vector<double> fir;   // odd length, centred; empty or one coefficient: no filtering
};

// Windowed-sinc low-pass of `taps` (odd) coefficients with unit DC gain,
// cutting at `cutoff` cycles per converter sample (Hamming window, or
// Blackman for a deeper stop band).
std::vector<double> lowPassFir(int taps, double cutoff, bool blackman = false);
// The XR470's decimation filter at 2 x the output rate: flat to 0.39 x the
// output rate but for a droop of under 1 %, at least 70 dB down from 0.61 x
// the output rate (what would fold back into the analysed band) on.
std::vector<double> xr470DecimationFilter();
// Magnitude of a centred filter at `f` cycles per converter sample.
double firResponse(const std::vector<double>& fir, double f);

// A 16-bit converter's counts of `volts` at `fullScale` volts (32768 counts),
// to the nearest count, ties to even, and clipped to -32768..32767.
inline int converterCounts(float volts, double fullScale) {
    const double c = std::clamp(double(volts) / fullScale * 32768.0, -32768.0, 32767.0);
    // Adding 1.5 x 2^52 leaves no bits below the units: the sum is rounded to
    // an integer as the processor rounds, like nearbyint but without a call.
    constexpr double kRound = 6755399441055744.0;
    return int((c + kRound) - kRound);
}

// The output samples of both channels from time t0 on, through the front end
// (the rig recorded at the converter rate, filtered, decimated), extended on
// demand. The converter stream starts half a filter length before t0; when
// the rig has already moved past that point, the stream starts later by as
// much, and so does start().
struct FrontEndStream {
    FrontEndStream(Rig& rig, double t0, double rate, const FrontEnd& fe);
    // Extends the output to `count` samples.
    void extendTo(size_t count);
    double start() const { return t0_; }

    std::vector<float> a, b;
    bool overRange = false;

private:
    Rig& rig_;
    double t0_, rate_, adcRate_, rawStart_;
    FrontEnd fe_;
    std::vector<float> h_;   // the filter in floats, as the samples, padded with zeros
    size_t half_;
    // The converters' samples from number rawFirst_ of the stream on, the
    // ones the next output sample needs: recorded_ of them, then zeros.
    std::vector<float> rawA_, rawB_;
    size_t rawFirst_ = 0, recorded_ = 0;
};

} // namespace sim
