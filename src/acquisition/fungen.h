#pragma once
// The excitation settings of a function generator (waveform, amplitude,
// frequency, sweep, and the band of FFT lines a multi-sine has to cover),
// and at the same time the device interface the rest of the program calls.
// The base has no device: every device operation succeeds without doing
// anything. Measurement files store the settings as chunk 10009.
#include "platform/base/types.h"

class CAdc;
class CBinIStream;
class CBinOStream;

class CFunGen {
public:
    enum : i32 {
        WAVE_SINE = 0,
        WAVE_SQUARE = 1,
        WAVE_TRIANGLE = 2,
        WAVE_RAMP = 3,
        WAVE_NOISE = 4,
        WAVE_PERIODIC_CHIRP = 5,
        WAVE_PSEUDO_RANDOM = 6,
        WAVE_SWEEP = 7,
    };
    enum : i32 { SWEEP_LINEAR = 0, SWEEP_LOG = 1 };

    CFunGen();
    CFunGen(const CFunGen&) = default;
    CFunGen& operator=(const CFunGen&) = default;
    virtual ~CFunGen();
    virtual bool Apply() { return true; }
    virtual bool SwitchOff() { return true; }
    virtual bool Connect() { return true; }

    void CheckAvailable();
    // TRUE when a generator is configured and may be used.
    bool IsAvailable() const { return m_bAvailable != 0; }
    // Start and stop line, line spacing and waveform points from the live
    // acquisition settings (nothing changes while none are registered), or
    // from the given settings record.
    void ComputeSweepLines();
    void ComputeSweepLines(const CAdc& settings);
    void Validate();

    // `settings` is the acquisition record the generator's record goes with
    // (a document's own, or the live board's for the settings file): a
    // multi-sine records the band of that record, and loading computes the
    // sweep lines from it. Without one the members are written and the lines
    // stay as they are.
    void Save(CBinOStream out, bool withAvailable, const CAdc* settings) const;
    void Load(CBinIStream in, bool withAvailable, const CAdc* settings);
    void ReadChunkFields(CBinIStream& in, bool withAvailable);

    // The live acquisition settings (the live board), registered by the
    // application; nullptr when there are none.
    static void SetLiveSettings(const CAdc* settings);
    static const CAdc* GetLiveSettings();

    static bool IsMultiSine(i32 waveform) { return waveform == WAVE_PERIODIC_CHIRP || waveform == WAVE_PSEUDO_RANDOM; }

    i32 m_bOutputOn = 0;
    i32 m_bAvailable = 0;
    double m_dAmplitude = 1.0;       // Vpp
    double m_dFrequency = 1000.0;    // Hz
    double m_dSweepTime = 10.0;      // s
    double m_dStartFrequency = 100.0;
    double m_dStopFrequency = 2000.0;
    double m_dLineSpacing = 0.0;     // Hz
    i32 m_nStartLine = 0;
    i32 m_nStopLine = 0;
    i32 m_nSweepMode = SWEEP_LINEAR;
    i32 m_nWaveformPoints = 0;
    i32 m_nWaveform = WAVE_SINE;
};
