#pragma once
// The laser vibrometer's controller: velocity range, tracking filter, low-pass
// (anti-alias) filter, signal level and over-range, focus motor, over GPIB in
// short ASCII commands ending in a line feed. Every setting is read back and
// compared before it counts as applied. Documents hold copies that record the
// settings of a measurement (chunk 10004); copies never talk to the controller.
#include <functional>
#include <string>
#include <vector>

#include "acquisition/ieee.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

class CVibController {
public:
    // Ranges in mm/s/V, in probe order.
    static constexpr int kRanges[6] = {1, 5, 10, 25, 125, 1000};
    enum : i32 { TRACKING_OFF = 0, TRACKING_FAST = 1, TRACKING_SLOW = 2 };
    enum : i32 { FILTER_ANTIALIAS = 0, FILTER_OFF = 1, FILTER_USER = 2 };

    CVibController();
    // A copy holds the settings only: it is not connected.
    CVibController(const CVibController& other);
    // Takes the settings (range, tracking, filter) and keeps this object's
    // connection, configuration and accepted ranges.
    CVibController& operator=(const CVibController& other);

    void DiscoverRanges();
    void Init();
    void ProbeRange(int range);
    int IsRangeAvailable(int range) const;
    int CanSetFilter() const;
    void Validate();
    // True when every setting was confirmed (or there is no controller).
    bool Apply();
    void GetStatus(int& level, int& overRange);
    int GetSignalLevel();
    int GetOverrange();
    void FocusMotor(int command);

    void Save(CBinOStream out) const;
    void Load(CBinIStream in);
    void ReadOldRecord(CBinIStream& in, int fileVersion);
    static int ConvertOldRangeCode(int code, int fileVersion);

    std::string FormatRangeCommand() const;
    std::string FormatTrackingCommand() const;
    std::string FormatFilterCommand() const;

    // Command codes.
    static int RangeCode(int range);
    static int TrackingCode(int tracking);
    // True when the read-back reply confirms the set command `command`.
    static bool ReadBackMatches(const std::string& command, const std::string& reply);

    // The application tells whether it is in lock-in acquisition mode (the
    // filter is then left open). Unset: never.
    static void SetLockInModeQuery(std::function<bool()> query);

    // --- settings -------------------------------------------------------
    i16 m_nRange = 25;
    i32 m_nTracking = TRACKING_OFF;
    float m_fFilterFrequency = 2800.0f;
    i32 m_nFilterMode = FILTER_ANTIALIAS;

    // --- state ------------------------------------------------------------
    i32 IsConnected() const { return m_bConnected; }
    i32 IsActive() const { return m_bActive; }
    i32 HasStatusAndFilter() const { return m_bHasStatusAndFilter; }
    const std::vector<i32>& GetAcceptedRanges() const { return m_acceptedRanges; }

private:
    void initCommands();
    void setAndVerify(const std::string& command, const char* query);

    i32 m_bConnected = 0;
    CIeeeDevice m_device;
    i32 m_bActive = 0;
    i32 m_bHasStatusAndFilter = 1;
    std::vector<i32> m_acceptedRanges;
};
