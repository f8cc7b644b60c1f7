#pragma once
// The application base of the program: where its settings live (machine-wide
// configuration and per-user profile, "Kestrin"/"tav"), the check for the
// high-resolution counter at start-up, the palette manager, the About command
// and the two hooks around print preview. The settings functions are static
// and are those of CRegSettings (common/regsettings.h).
#include <cstddef>
#include <string>
#include <string_view>

#include "common/palette.h"
#include "common/regsettings.h"
#include "platform/base/types.h"
#include "platform/ui/application.h"
#include "platform/ui/logfont.h"

using LOGFONT = plat::LogFont;

class CKestApp : public plat::Application, public CRegSettings {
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

    // The settings functions (GetRegInt, SetRegString, ...) come from
    // CRegSettings: CKestApp::GetRegInt is the same function.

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
