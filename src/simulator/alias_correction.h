#pragma once
// What makes the sampled modes exact in the band.
//
// A mode sampled at interval T by its impulse invariant (the modal state
// steps as z := e^(pT) z + T rho (e^(pT) f0 + f1) / 2) has the frequency
// response (T rho / 2) coth((jw - p) T / 2): the continuous response
// rho / (jw - p) plus its images from every multiple of the sample rate.
// Those images are smooth in the band (their poles lie at or beyond half the
// sample rate), so a short FIR on the same force samples takes them out:
// fitted per mode in the least-squares sense over the band (up to kFitBand x
// the sample rate either side of 0). Its real part, summed per aimed point
// with the modes' shapes, corrects the velocity; the whole of it turns the
// sampled state into the continuous one and back, so that a state can move
// onto another grid (a gap of a fraction of a sample, another sample rate).
#include <complex>
#include <vector>

namespace sim {

class AliasCorrection {
public:
    // Taps k = -kHalfLength .. kHalfLength (tap k weighs the force k samples earlier).
    static constexpr int kHalfLength = 24;
    static constexpr int kTaps = 2 * kHalfLength + 1;
    static constexpr double kFitBand = 0.45;

    AliasCorrection() = default;
    // For modes 0 .. count - 1 (poles p, residues rho of unit shape at the
    // aimed point) at sample interval T.
    AliasCorrection(const std::vector<std::complex<double>>& poles, const std::vector<std::complex<double>>& residues,
                    size_t count, double T);

    size_t modes() const { return perMode_.size() / kTaps; }
    double interval() const { return T_; }
    // The velocity's correction at a point: sum over the modes of shape x
    // the real part of their FIR x 2 (both poles of a mode).
    std::vector<double> at(const std::vector<double>& shapes) const;
    // Continuous minus sampled state of mode i (unit shape) at a sample,
    // from the forces around it: f[j] is the force j samples later, for j
    // from -kHalfLength to kHalfLength.
    std::complex<double> stateDifference(size_t i, const double* f) const;

    // What the sampled state (unit shape) lacks of the continuous one at w rad/s.
    static std::complex<double> missing(std::complex<double> pole, std::complex<double> rho, double T, double w);

private:
    double T_ = 0;
    std::vector<std::complex<double>> perMode_;   // kTaps per mode, tap k + kHalfLength weighs the force k samples earlier
};

} // namespace sim
