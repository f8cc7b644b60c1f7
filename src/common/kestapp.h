#pragma once
// The application base of the program: where its settings live (machine-wide
// configuration and per-user profile, "Kestrin"/"tav"), the check for the
// high-resolution counter at start-up, the palette manager, the About command
// and the two hooks around print preview. The settings functions are static:
// every part of the program reaches them as services of the one application.
#include <cstddef>
#include <string>
#include <string_view>

#include "common/palette.h"
#include "platform/base/types.h"
#include "platform/ui/application.h"
#include "platform/ui/logfont.h"

using LOGFONT = plat::LogFont;

class CKestApp : public plat::Application {
public:
    CKestApp();
    ~CKestApp() override;

    static const char* const kRegistryKey;   // "Kestrin"
    static const char* const kProfileName;   // "tav"

    bool initInstance() override;
    int exitInstance() override;

    // Called by the views just before and after print preview; empty here.
    virtual void SaveBarStates() {}
    virtual void RestoreBarStates() {}

    // The program's palette set; the application initialises it at start-up
    // and it stores its current palette when the application goes.
    CColorPalettes m_Palettes;
    // The running application's palette set (nullptr without an application
    // of this kind).
    static CColorPalettes* Palettes();

    // Counts per second of the performance counter (valid after initInstance).
    i64 PerformanceFrequency() const { return m_PerfFrequency; }

    // Settings. `bPerUser` true selects the per-user profile, false the
    // machine-wide configuration; there is no fallback between the two.
    static int GetRegInt(std::string_view section, std::string_view entry, int defaultValue, bool bPerUser);
    static bool SetRegInt(std::string_view section, std::string_view entry, int value, bool bPerUser);
    static std::string GetRegString(std::string_view section, std::string_view entry, std::string_view defaultValue,
                                    bool bPerUser);
    static bool SetRegString(std::string_view section, std::string_view entry, std::string_view value, bool bPerUser);
    // A null entry removes the whole section (it must hold no subsections);
    // a null value removes only that value. True when the removal succeeded.
    static bool SetRegString(std::string_view section, std::nullptr_t entry, std::nullptr_t value, bool bPerUser);
    static bool SetRegString(std::string_view section, std::string_view entry, std::nullptr_t value, bool bPerUser);
    static float GetRegFloat(std::string_view section, std::string_view entry, float defaultValue, bool bPerUser);
    static bool SetRegFloat(std::string_view section, std::string_view entry, float value, bool bPerUser);

protected:
    // The About command; the About dialog is shown through this hook.
    virtual void OnAppAbout();

    i64 m_PerfFrequency = 0;
};

// A font description in the per-user profile: 14 values named `prefix` plus
// " Height" .. " FaceName" in `section`.
void WriteLogFont(std::string_view section, std::string_view prefix, const LOGFONT* font);
LOGFONT ReadLogFont(std::string_view section, std::string_view prefix, const LOGFONT* defaults);

// The string id of the message shown when the counter is missing.
constexpr int IDS_NO_PERF_COUNTER = 0xE00F;
