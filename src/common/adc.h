#pragma once
// The acquisition set-up of one measurement (bandwidth, lines, frequency
// range, windows, trigger, ranges, calibration, averaging, frames, fast-scan
// band) together with the buffers of one scan point and the layout those
// buffers take in measurement files. The acquisition boards derive from it:
// the live board object is at the same time the live settings record.
//
// Fields are public: the boards, the acquisition pages, the documents and the
// views read and set them directly. Keep them within the ranges that
// ValidateSettings gives them.
#include <vector>

#include "common/array.h"
#include "common/units.h"
#include "common/window.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

// The last sample index of each frame of a multi-frame measurement. A growable
// array: SetSize keeps the existing entries and zeroes new ones.
class CFrameBoundaryArray {
public:
    i32 GetSize() const { return i32(values_.size()); }
    void SetSize(i32 n) { values_.resize(n > 0 ? size_t(n) : 0, 0); }
    void RemoveAll() { values_.clear(); }
    i32& operator[](i32 i) { return values_[size_t(i)]; }
    i32 operator[](i32 i) const { return values_[size_t(i)]; }
    i32 GetAt(i32 i) const { return values_[size_t(i)]; }
    void SetAt(i32 i, i32 v) { values_[size_t(i)] = v; }
    i32* GetData() { return values_.data(); }
    const i32* GetData() const { return values_.data(); }
    bool operator==(const CFrameBoundaryArray&) const = default;

private:
    std::vector<i32> values_;
};

// Sets every entry to 0.
void ZeroIntCArray(CFrameBoundaryArray& array);

// Fast scan measures one band around a centre frequency with a fine line
// spacing.
class CFastScanBand {
public:
    static constexpr float kMinCentre = 10.0f;
    static constexpr float kMaxCentre = 40000.0f;

    i32 m_bOn = 0;
    float m_fCentre = 1000.0f;        // Hz
    i32 m_nPercent = 75;              // band width in percent of the centre
    i32 m_nLines = 25;                // FFT lines
    i32 m_nDivider = 2;               // line number of the centre frequency
    i32 m_nOversampling = 1;
    float m_fSampleRate = 32000.0f;   // Hz, a divider of the 9.216 MHz clock
    CFftWindow m_window;              // window of both channels
    i32 m_nAverageMode = 0;
    i32 m_nReserved = 0;
    i32 m_nAverages = 1;

    // Sets centre and percentage (corrected into range) and derives lines,
    // divider, window, sample rate and the low-pass cut-off. TRUE when
    // neither centre nor percentage needed a correction.
    bool Validate(float centre, i32 percent, float* cutoff);

    // Chunk 10018 with the window nested in it. Load does not validate.
    void Save(CBinOStream out) const;
    void Load(CBinIStream in);
    void ReadBody(CBinIStream& in);

    // Throws 5027 unless the band is what Validate derives from its own centre
    // and percentage (a band of a damaged file would otherwise size buffers
    // and divide by its divider).
    // Every value inside what the band's validation produces.
    bool IsUsable() const;

    i32 GetSampleCount() const { return m_nLines * 64 / 25; }
    // The analysed band, centre x (1 -/+ percent / 200).
    double GetLowFrequency() const;
    double GetHighFrequency() const;
};

class CAdc {
public:
    // Board types.
    enum : i32 { BOARD_NONE = 0, BOARD_PC430 = 1, BOARD_XR470 = 2 };
    // Averaging modes.
    enum : i32 { AVERAGE_OFF = 0, AVERAGE_MAGNITUDE = 1, AVERAGE_COMPLEX = 2 };
    // Limits of values read from files.
    static constexpr i32 kMaxFftLines = 25600;
    static constexpr i32 kMaxFrames = 12;
    static constexpr i32 kMaxSamples = kMaxFftLines * 64 / 25 * kMaxFrames;

    CAdc();
    CAdc(const CAdc&) = default;
    CAdc& operator=(const CAdc&) = default;
    virtual ~CAdc();

    // Persistence (chunks 10005, 10008, 10018). Damaged values give 5027.
    virtual void Load(CBinIStream in);
    virtual void LoadFrames(CBinIStream in);
    virtual void LoadFastScanBand(CBinIStream in);
    virtual i32 GetMemorySize() { return 0; }
    // 1 when nothing was corrected, 0 when something was.
    virtual i32 ValidateSettings();
    virtual void AllocateDataArrays();
    // True when ValidateSettings puts the FFT lines and the bandwidth on
    // lists of its own (the boards' validations do): Load then leaves a bad
    // value to it instead of refusing the chunk.
    virtual bool CorrectsLinesAndBandwidth() const { return false; }

    void SetDefaults();
    void SetCalibrationB(double factor) { m_calib.m_dFactorB = factor; }
    bool IsMultiFrame() const { return m_bFrequencyDomain != 0 && m_nFrames != 0; }
    bool IsXr470() const { return m_nBoardType == BOARD_XR470; }
    void CalcThirdOctaveRange();

    // The analysed band: the fast-scan band in fast scan, else the actual
    // start and stop frequency.
    double GetStartFrequency() const;
    double GetStopFrequency() const;
    // Where frequency f lies among the stored lines (0 at the first stored
    // line, fractional between lines), as the spectrum curves lay the lines
    // out over the analysed band. Every third octave of stored lines takes
    // its edges from here, so that a band sums the lines the spectrum shows
    // inside it, also in fast scan.
    double StoredLinePosition(double f) const;
    // Lower and upper edge of third-octave band `index` (centre 10^(index/10)
    // Hz, edges a half band below and above) as positions among the stored
    // lines.
    void ThirdOctaveLines(i32 index, float* lower, float* upper) const;

    // Effective quantities: the fast-scan band's in fast scan, else the record's.
    i32 GetEffectiveSamples() const;
    i32 GetEffectiveAverageMode() const;
    bool IsTwoChannel() const { return m_calib.m_nChannels == 1; }
    i32 GetFrameSlots() const { return m_nFrames + 1; }

    void Save(CBinOStream out) const;
    void SaveFrames(CBinOStream out);

    // Point data blocks.
    void ComputeBlockLayout();
    void ComputeBlockLayoutOneFrame();
    void WriteSpectrumLayout(CBinOStream& out) const;
    void ReadSpectrumLayout(CBinIStream& in);
    void WriteTimeLayout(CBinOStream& out) const;
    void ReadTimeLayout(CBinIStream& in);
    void WriteSpectraBlock(CBinOStream& out) const;
    void WriteTimeBlock(CBinOStream& out) const;
    void ReadSpectraBlock(CBinIStream& in);
    void ReadTimeBlock(CBinIStream& in);
    void WritePointSpectra(CBinOStream& out, i32 base, i32 index) const;
    void ReadPointSpectra(CBinIStream& in, i32 base, i32 index);
    void WritePointTime(CBinOStream& out, i32 base, i32 index) const;
    void ReadPointTime(CBinIStream& in, i32 base, i32 index);

    // Previous-generation files.
    void ReadPrevSettings(CBinIStream* in);
    void ReadPrevRanges(CBinIStream* in);
    void ConvertPrevSpectra(CBinIStream& in, i32 offset);

    // --- settings -------------------------------------------------------
    CFastScanBand m_fastScan;
    i32 m_nStoredLines = 0;          // stop line - start line + 1
    i32 m_nBoardType = BOARD_NONE;
    i32 m_nFftLines = 200;
    i32 m_nSamples = 512;            // FFT lines x 64 / 25
    CFftWindow m_windowB;
    CFftWindow m_windowA;
    i32 m_nTriggerSource = 0;        // 0 off, 1 channel A, 2 channel B, 3 external
    i16 m_nTriggerLevel = 0;         // percent of the input range
    i32 m_nTriggerSlope = 0;         // 0 rising, 1 falling
    i16 m_nPretrigger = 0;           // percent of the sample length
    i32 m_nTriggerFailure = 0;       // 0 Waiting, 1 Timeout, 2 Timeout (auto)
    i16 m_nWaitingTime = 1;          // seconds
    double m_dRangeB = 10.0;         // volts
    double m_dRangeA = 10.0;
    double m_dBandwidth = 1000.0;    // Hz
    double m_dActualStart = 0.0;     // Hz, frequency of the start line
    double m_dActualStop = 0.0;
    double m_dRequestedStart = 0.0;
    double m_dRequestedStop = 1000.0;
    CChannelCalib m_calib;
    i32 m_nAverageMode = AVERAGE_OFF;
    i32 m_nReserved = 0;
    i32 m_nAverages = 2;             // 2..256
    i32 m_nOversampling = 4;
    i32 m_bTimeDataValid = 0;
    i32 m_bSpectraValid = 0;
    i32 m_bFrameSlicesValid = 0;
    i32 m_bFrequencyDomain = 1;      // 1 spectra computed, 0 time data only
    i32 m_nFrames = 0;               // 0..12; 0 = single frame
    i32 m_bBoundariesAuto = 0;
    i32 m_bBoundariesFullyAuto = 0;
    i32 m_nPulsesPerCycle = 4;       // 0..65536
    float m_fFrameSliceFraction = 0.125f;
    CFrameBoundaryArray m_frameBoundaries;

    // --- buffers of one point ---------------------------------------------
    CFloatArray m_timeA;
    CFloatArray m_timeB;
    CFloatArray m_rmsA;               // one level per frame slot
    CFloatArray m_rmsB;
    CPolarFrameArray m_spectraA;      // per frame slot, stored-line-count elements
    CPolarFrameArray m_crossSpectra;  // B x conj(A)
    CPolarFrameArray m_spectraB;
    CFloatFrameArray m_powerA;
    CFloatFrameArray m_powerB;

    // --- point data block layout (bytes) -----------------------------------
    i32 m_nTimeOffsetB = 0;
    i32 m_nTimeOffsetA = 0;
    i32 m_nSpectrumOffsetB = 0;
    i32 m_nSpectrumOffsetA = 0;
    i32 m_nPowerOffsetB = 0;
    i32 m_nPowerOffsetA = 0;
    i32 m_nCrossOffset = 0;
    i32 m_nTimeBlockSize = 0;
    i32 m_nFrameBlockSize = 0;
    i32 m_nSpectrumSize = 0;         // all frame blocks of a point

    // --- third-octave bands inside the analysed range -----------------------
    i32 m_nThirdOctaveCount = 0;
    i32 m_nFirstThirdOctave = 0;

private:
    void ReadSettingsBody(CBinIStream& in, u32 version);
    void CheckLoadedSettings() const;
    void ReadFramesBody(CBinIStream& in);
    void computeLayout(bool oneFrame);
};

// 10^0.05, the third-octave half-band factor.
extern const double kThirdOctaveHalfBand;
// 2 / (10^0.1 - 1), the lowest band position in lines.
extern const double kMinThirdOctavePosition;
