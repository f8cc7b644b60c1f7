#pragma once
// The lock-in amplifier: measures the vibration at one frequency. It sets the
// amplifier's oscillator (frequency, amplitude), reference input, sensitivity
// and time constant over GPIB, each setting read back, and reads magnitude
// and phase of the vibrometer signal as one polar value. In fast-transfer
// mode the acquisition board samples the amplifier's X and Y outputs instead.
// Documents hold copies with the settings of a lock-in scan (chunk 10007);
// copies are never opened.
#include <string>

#include "acquisition/ieee.h"
#include "common/complex.h"
#include "platform/base/types.h"

class CAdcBoard;
class CBinIStream;
class CBinOStream;

class CLockInAmplifier {
public:
    static constexpr int kTimeConstantCount = 25;
    static constexpr int kDefaultTimeConstant = 11;

    CLockInAmplifier();
    // A copy holds the settings only: not present, no board, no device.
    CLockInAmplifier(const CLockInAmplifier& other);
    // Takes the settings and keeps this object's device, board and state.
    CLockInAmplifier& operator=(const CLockInAmplifier& other);

    void Init(CAdcBoard* board);
    void Close() {}
    void SetupDevice();
    void SetAndVerify(const std::string& mnemonic, int n);
    void Apply();
    CPolarComplex Measure();
    double GetReferenceFrequency();
    int GetStatus();
    // Whether the samples of the last fast-transfer Measure were invalid.
    int LastMeasureInvalid() const { return m_bInvalid; }
    int IsActive() const { return m_bActive; }
    int IsPresent() const { return m_bPresent; }
    double GetTimeConstant() const;
    std::string GetTimeConstantText() const;
    double GetSettleTime() const { return 4.0 * GetTimeConstant(); }

    void Save(CBinOStream out) const;
    void Load(CBinIStream in);

    // --- pure parts of the protocol ------------------------------------------
    static double TimeConstantMicroseconds(int index);
    static const char* TimeConstantLabel(int index);
    // "IE" value of a reference mode.
    static int ReferenceCode(int mode);
    // Magnitude (times calibration) and phase of an "MP." reply.
    static CPolarComplex ParseMagnitudePhase(const std::string& reply, char delimiter, double calibration);
    // Magnitude and phase from fast-transfer samples; `invalid` is set when
    // the samples scatter more than a steady output would, or on overload.
    static CPolarComplex FromSamples(const float* x, const float* y, int n, bool overload, double calibration,
                                     int& invalid);
    // Board sample rate of a fast transfer (1 .. 1024000 per second).
    static int CaptureRate(int samples, double timeConstantUs);

    // --- settings -------------------------------------------------------------
    double m_dCalibration = 1.0;
    double m_dFrequency = 1000.0;    // Hz
    double m_dAmplitude = 0.1;       // V
    i32 m_nSensitivity = 27;
    i32 m_nTimeConstant = kDefaultTimeConstant;
    i32 m_nReferenceMode = 0;
    i32 m_bFastTransfer = 0;
    i32 m_nSamples = 16;

private:
    CPolarComplex measureByBoard();

    i32 m_bPresent = 0;
    i32 m_bActive = 0;
    CIeeeDevice m_device;
    char m_cDelimiter = ',';
    std::string m_strTerminator = "\r";
    CAdcBoard* m_pBoard = nullptr;
    i32 m_bInvalid = 0;
};
