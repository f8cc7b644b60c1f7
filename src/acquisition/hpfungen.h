#pragma once
// The HP 33120A function generator on the GPIB bus (SCPI commands). It plays
// the generator's own sine, square, triangle, ramp and noise, a frequency
// sweep, and two multi-sine excitations that the program synthesises and
// uploads as arbitrary waveforms (periodic chirp, pseudo random). Uploaded
// waveforms stay in the generator's non-volatile memory under names that
// encode their line band, so a band already there is only selected; when the
// memory is full the stored waveform with the narrowest band goes first.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/fungen.h"
#include "platform/base/types.h"

class CIeeeDevice;

// The modeless progress window shown while a waveform is built and uploaded.
// The application installs the real one; without it nothing is shown.
class CFunGenProgress {
public:
    virtual ~CFunGenProgress();
    virtual void Create(const std::string& title, const std::string& text) {}
    virtual void SetRange(int low, int high) {}
    virtual void SetStep(int step) {}
    virtual void SetPos(int position) {}
    virtual void StepIt() {}
    virtual void Close() {}
};

class CHPFunGen : public CFunGen {
public:
    static constexpr int kMaxPoints = 16000;
    // Bounds on what the generator may make the program repeat: errors read
    // from its queue per check, and attempts to start an arbitrary waveform.
    static constexpr int kMaxQueuedErrors = 20;
    static constexpr int kMaxSelectAttempts = 5;

    CHPFunGen();
    ~CHPFunGen() override;
    CHPFunGen(const CHPFunGen&) = delete;
    CHPFunGen& operator=(const CHPFunGen&) = delete;

    bool Apply() override;
    bool SwitchOff() override;
    bool Connect() override;

    bool SendCommand(const std::string& text);
    // TRUE when the generator reports no error for the last command.
    bool CheckError();
    bool ApplySweep();
    bool SelectArbWaveform();
    void StoreArbWaveform();
    void UploadArbWaveform(CFunGenProgress& progress);
    void MakeArbWaveform(CFunGenProgress& progress);
    void ClearWaveform();

    // Names of stored waveforms: 8 letters, the start and stop line printed
    // "%4d%4d" with digits from 'A' (periodic chirp) or 'K' (pseudo random).
    static std::string MakeWaveformName(int startLine, int stopLine, int waveform);
    std::string MakeWaveformName(int startLine, int stopLine) const {
        return MakeWaveformName(startLine, stopLine, m_nWaveform);
    }
    // Start line, stop line and waveform type (5, 6, or 8 for a foreign name).
    static void ParseWaveformName(const std::string& name, int& startLine, int& stopLine, int& type);
    // The stored waveform that goes when the memory is full (narrowest band
    // first, foreign names before everything); empty when the catalogue
    // names none.
    static std::string ChooseWaveformToDelete(const std::string& catalogue);
    // The point values sent for a normalised waveform (x 2047, rounded half
    // up, truncated toward zero).
    static i16 QuantizePoint(float value);
    // "DATA:DAC VOLATILE, #" with a definite-length block of the points as
    // little-endian 16-bit values.
    static std::vector<u8> BuildUploadBlock(const std::vector<i16>& points);

    const float* GetWaveform() const { return m_waveform.data(); }
    const std::string& GetStoredWaveformName() const { return m_strWaveformName; }
    int GetAddress() const { return m_nAddress; }

    // The progress window (installed by the application).
    static void SetProgressFactory(std::function<std::unique_ptr<CFunGenProgress>()> factory);
    // Seeds the pseudo-random phases; 0 (the default) seeds from the time.
    static void SetRandomSeed(unsigned seed);

private:
    // NoAnswer: the queue never said "No error" within the bound.
    enum class ErrorState { NoError, AmplitudeAdjusted, Errors, NoAnswer };
    ErrorState checkErrorState();
    bool sendCommandState(const std::string& text, ErrorState& state);

    std::unique_ptr<CIeeeDevice> m_pDevice;
    const double m_dPi = 3.14159265359;
    int m_nAddress = 10;
    std::array<float, kMaxPoints> m_waveform{};
    int m_nProgressTotal = 0;
    std::string m_strWaveformName;
};
