#pragma once
// The acquisition board as the rest of the program sees it: the settings
// record CAdc extended by the operations that open, configure, start, poll
// and read a board, and by the buffers in which one scan point's spectra are
// averaged and processed. The PC430 and XR470 boards derive from it and
// override the hardware operations; CAdcBoard itself (board type 0) is the
// board without hardware, used when no board is configured or the configured
// one cannot be created. Channel B (the vibrometer) is always measured,
// channel A (the reference) in two-channel acquisitions.
//
// One acquisition, as the scan engine drives it: WaitWhileBusy, ArmStart (then
// TryStart on later ticks while it returns 1); per tick IsDataReady, else
// IsTriggerTimeout and IsWaitingForTrigger; when ready IsLastAverage,
// WaitTimeData, ReadTimeData, GetOverloadStatus, then without overload
// WaitSpectra, ReadSpectra, AverageSpectra, and after the last average
// ProcessSpectra(1). ResetAverages before a point and after an overload.
#include <span>
#include <string>

#include "common/adc.h"
#include "common/array.h"
#include "common/fft.h"
#include "platform/base/types.h"
#include "platform/devices/driver.h"

class CBinIStream;

class CAdcBoard : public CAdc {
public:
    static constexpr i32 kMaxFrameSlots = 12;
    static constexpr i32 kWaitLimitMs = 5000;

    explicit CAdcBoard(i32 boardType = BOARD_NONE);
    ~CAdcBoard() override;

    // --- virtual operations, base behaviour of the board without hardware ---
    void LoadFastScanBand(CBinIStream in) override;
    i32 GetMemorySize() override { return 0x200000; }
    i32 ValidateSettings() override;
    void AllocateDataArrays() override;
    virtual i32 IsBoardPresent() { return 0; }
    virtual void StartAcquisition() {}
    virtual void StopAcquisition() {}
    virtual i32 IsDataReady() { return 1; }
    virtual i32 IsBusy() { return 0; }
    virtual i32 IsLastAverage() { return 1; }
    virtual void ReadTimeData() { m_bTimeDataValid = 1; }
    virtual void ReadSpectra() { m_bSpectraValid = 1; }
    // Bit 0 channel A, bit 1 channel B, 0x10 frames invalid.
    virtual i32 GetOverloadStatus() { return 0; }
    virtual i32 IsTriggerTimeout() { return 0; }
    virtual i32 ReadDigitalInputs() { return -1; }
    virtual void WriteDigitalOutputs(i32 value) {}
    virtual void OutputBeamPosition(i32 x, i32 y) {}
    virtual void Configure() { AllocateDataArrays(); }
    virtual void WaitWhileBusy() {}
    virtual i32 IsWaitingForTrigger() { return 1; }
    virtual void SetupCapture(i32 samples, i32 second) {}
    virtual void ReadRawTimeData(i32 count) {}
    virtual void LoadSettings(CBinIStream in);
    virtual i32 GetMaxLines() { return 6400; }
    virtual i32 GetSampleBufferSize();
    virtual i32 FetchTimeData() { return 1; }
    virtual i32 IsSpectraReady() { return 1; }
    virtual void InitBoard() {}

    // --- start gate --------------------------------------------------------------
    i32 ArmStart(double scale);
    i32 TryStart();
    bool StartCondition();

    // --- averages and waits ------------------------------------------------------
    void ResetAverages();
    // 1 as soon as the polled operation returns non-zero, 0 after 5 s.
    i32 WaitTimeData();
    i32 WaitSpectra();

    // --- spectrum processing -------------------------------------------------------
    void AverageSpectra();
    void ProcessSpectra(i32 final);
    void ApplyLineCorrection();
    void AverageFrames();
    void IntegrateTimeB();

    // --- frames --------------------------------------------------------------------
    void ComputeFrameSlices();
    i32 FrameStatusBits() const { return m_bFrameSlicesValid ? 0 : 0x10; }
    void ComputeFrameWindows(i32 first, i32 last);
    void WindowFrames(i32 first, i32 last);
    void RemoveWindowedMean(i32 first, i32 last);
    void TransformFrames(i32 first, i32 last);
    // frame 1..F; anything else is ignored.
    void MoveFrameBoundary(i32 frame, i32 lastSample);
    // Needs at least F entries; a shorter array is ignored.
    void RecomputeFrames(const CFrameBoundaryArray& boundaries);
    void ClearFrameBoundaries();
    bool BoundariesUnset() const;
    void SetDefaultFrameBoundaries();

    // --- derived quantities ----------------------------------------------------------
    // FFT buffer size N = lines x 64 / 25 (the fast-scan band's lines in fast scan).
    i32 GetFftSize() const;
    // First analysed line (the fast-scan band's centre line in fast scan).
    i32 GetFirstLine() const;
    // Frame slots of the accumulators and FFT buffers: max(frame count, 1).
    i32 GetProcessSlots() const { return m_nFrames > 0 ? m_nFrames : 1; }
    bool HasTrigger() const { return m_nTriggerSource != 0 && !m_fastScan.m_bOn; }
    CFftWindow& WindowOfB() { return m_fastScan.m_bOn ? m_fastScan.m_window : m_windowB; }
    CFftWindow& WindowOfA() { return m_fastScan.m_bOn ? m_fastScan.m_window : m_windowA; }

    // --- driver failures --------------------------------------------------------------
    // A failing driver call shows 6010 with its error code once per
    // operation: the polls of one acquisition (or the transfers of one
    // configuration) that fail after it go on silently. Each operation the
    // program starts (arming, configuring, stopping, digital I/O, opening)
    // begins a new one.
    void ShowAccessError(u32 error);
    void BeginOperation() { m_bAccessErrorShown = 0; }

    // --- fields --------------------------------------------------------------------------
    i32 m_bAccessErrorShown = 0;
    i32 m_nStartGateMask = 0;
    std::string m_strProgramDir;
    i32 m_nAverageCount = 0;
    i32 m_bDeviceOpen = 0;
    i32 m_bStartArmed = 0;
    plat::DeviceHandle m_hDevice = plat::kInvalidDevice;
    i64 m_nTimeoutTicks = -1;
    i64 m_nCounterFrequency = 0;
    u32 m_nStartCounter = 0;
    double m_dLatchedScale = 1.0;
    double m_dArmedScale = 1.0;
    CFloatFrameArray m_windowCoefA;
    CFloatFrameArray m_windowCoefB;
    CFloatFrameArray m_fftBufferA;
    CFloatFrameArray m_fftBufferB;
    CFloatFrameArray m_sumReB;      // magnitude sum in magnitude averaging
    CFloatFrameArray m_sumImB;
    CFloatFrameArray m_sumReA;
    CFloatFrameArray m_sumImA;
    CFloatFrameArray m_sumPowerB;
    CFloatFrameArray m_sumPowerA;
    CFloatFrameArray m_sumCrossRe;
    CFloatFrameArray m_sumCrossIm;
    float m_fSingleA = 0.0f;
    float m_fSingleB = 0.0f;
    CFft m_fft;
    CFrameBoundaryArray m_frameSlices;   // 12 slots
    CFloatArray m_correctionTable;
    CFloatArray m_lineCorrection;

protected:
    // Shared by the boards' validation; each answers whether it changed a value.
    // A bandwidth (rounded to Hz) not in `allowedHz` becomes 1000 Hz.
    bool SnapBandwidth(std::span<const i32> allowedHz);
    // Lines not in `allowed` become `fallback`.
    static bool KeepListedLines(i32& lines, std::span<const i32> allowed, i32 fallback);
    // Both input ranges snapped to the microvolt values of `allowedUv`, else 10 V.
    bool SnapInputRanges(std::span<const long> allowedUv);
    // Pretrigger within preLow..preHigh % and trigger level within -99..99 %, else 0.
    bool ClampTriggerSettings(i32 preLow, i32 preHigh);

private:
    i32 WaitFor(i32 (CAdcBoard::*poll)());
    void EnsureBoundarySlots();
    // Resolves last = 0 to the last frame and checks the range; false when
    // the range is not one of frames.
    bool FrameRange(i32& first, i32& last) const;
};
