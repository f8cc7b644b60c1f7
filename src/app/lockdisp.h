#pragma once
// CLockInStatusBar: the dialog bar of the lock-in acquisition mode that shows
// what the lock-in amplifier measures right now (magnitude in m/s, phase in
// degrees, reference frequency in Hz), refreshed every 400 ms. When the
// amplifier stops answering it says so once, hides itself and stays quiet.
#include <string>

#include "common/complex.h"
#include "platform/ui/bar.h"

class CLockInAmplifier;

class CLockInStatusBar : public plat::DialogBar {
public:
    static constexpr int IDD = 150;
    static constexpr int IDC_MAGNITUDE = 1034;
    static constexpr int IDC_PHASE = 1035;
    static constexpr int IDC_FREQUENCY = 1036;
    static constexpr u32 kRefreshTimer = 1;
    static constexpr u32 kRefreshPeriodMs = 400;
    static constexpr int IDS_LOCKIN_COMMUNICATION = 6027;

    // Creates the bar in `parent`, docked at the right, and starts the refresh.
    CLockInStatusBar(CLockInAmplifier* lockIn, plat::FrameWindow& parent);
    ~CLockInStatusBar() override;

    void doDataExchange(plat::DataExchange& dx) override;
    void OnTimer(u32 id);

    // The three texts of one reading.
    struct Texts {
        std::string magnitude, phase, frequency;
    };
    static Texts Format(const CPolarComplex& value, double frequency);

    const std::string& Magnitude() const { return m_strMagnitude; }
    const std::string& Phase() const { return m_strPhase; }
    const std::string& Frequency() const { return m_strFrequency; }
    bool IsRefreshing() const { return m_bRefreshing; }

protected:
    void onTimer(u32 id) override { OnTimer(id); }

private:
    CLockInAmplifier* m_pLockIn;
    std::string m_strMagnitude, m_strPhase, m_strFrequency;
    bool m_bRefreshing = false;
};
