/*
 * Ties the About command to its dialog, refuses to start without a usable performance counter, and
 * gives other code the running application's palettes. Separately, WriteLogFont and ReadLogFont
 * turn a font description into 14 settings values and back. The two share one numbering of the
 * values, so a change to the order in one has to be made in the other and in the suffix table.
 */
#include "common/kestapp.h"

#include "common/aboutdlg.h"

#include <algorithm>
#include <cstring>

#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"

const char* const CKestApp::kRegistryKey = "Kestrin";
const char* const CKestApp::kProfileName = "tav";

// The lambda calls the virtual OnAppAbout when the command arrives, not during construction, so a
// derived class's override is the one that runs.
CKestApp::CKestApp() { onCommand(plat::cmd::AppAbout, [this] { OnAppAbout(); }); }

CKestApp::~CKestApp() = default;

bool CKestApp::initInstance() {
    // The settings stores are fixed to Kestrin/tav by the layer; what is
    // left of the start-up is the check of the high-resolution counter.
    m_PerfFrequency = plat::Clock::kFrequency;
    if (m_PerfFrequency <= 0) {
        plat::messageBoxId(IDS_NO_PERF_COUNTER, plat::mb::Ok);
        return false;
    }
    return true;
}

CColorPalettes* CKestApp::Palettes() {
    // The cast gives null both for a missing application and for one of another class.
    auto* app = dynamic_cast<CKestApp*>(plat::Application::instance());
    return app ? &app->m_Palettes : nullptr;
}

int CKestApp::exitInstance() { return plat::Application::exitInstance(); }

void CKestApp::OnAppAbout() {
    CAboutDlg aboutDlg;
    aboutDlg.doModal();
}

namespace {

// The index is the contract: 0..4 are the int fields, 5..12 the byte fields, 13 the face name. The
// leading space is part of the name, so prefix "Axis" with index 4 gives "Axis Weight".
const char* const kFontSuffix[14] = {" Height",   " Width",        " Escapement",    " Orientation", " Weight",
                                     " Italic",   " Underline",    " StrikeOut",     " CharSet",     " OutPrecision",
                                     " ClipPrecision", " Quality", " PitchAndFamily", " FaceName"};

std::string key(std::string_view prefix, int i) { return std::string(prefix) + kFontSuffix[i]; }

} // namespace

void WriteLogFont(std::string_view section, std::string_view prefix, const LOGFONT* f) {
    plat::SettingsStore& s = plat::userSettings();
    const int ints[5] = {f->height, f->width, f->escapement, f->orientation, f->weight};
    const u8 bytes[8] = {f->italic,       f->underline,     f->strikeOut, f->charSet,
                         f->outPrecision, f->clipPrecision, f->quality,   f->pitchAndFamily};
    for (int i = 0; i < 5; ++i) s.setInt(section, key(prefix, i), ints[i]);
    for (int i = 0; i < 8; ++i) s.setInt(section, key(prefix, 5 + i), int(bytes[i]));
    // The length is bounded by the array, so a face name that fills it without a terminator is not
    // read past its end.
    const std::size_t n = strnlen(f->faceName, sizeof f->faceName);
    s.setString(section, key(prefix, 13), std::string_view(f->faceName, n));
}

LOGFONT ReadLogFont(std::string_view section, std::string_view prefix, const LOGFONT* d) {
    plat::SettingsStore& s = plat::userSettings();
    LOGFONT f = *d;
    f.height = s.getInt(section, key(prefix, 0), d->height);
    f.width = s.getInt(section, key(prefix, 1), d->width);
    f.escapement = s.getInt(section, key(prefix, 2), d->escapement);
    f.orientation = s.getInt(section, key(prefix, 3), d->orientation);
    f.weight = s.getInt(section, key(prefix, 4), d->weight);
    u8* bytes[8] = {&f.italic, &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision, &f.clipPrecision, &f.quality,
                    &f.pitchAndFamily};
    // f began as a copy of the defaults, so *bytes[i] still holds the default here. The mask keeps
    // the low byte: a stored 300 becomes 44.
    for (int i = 0; i < 8; ++i) *bytes[i] = u8(s.getInt(section, key(prefix, 5 + i), int(*bytes[i])) & 0xFF);
    // The defaults' face name may itself lack its terminator.
    const std::string defFace(d->faceName, strnlen(d->faceName, sizeof d->faceName));
    const std::string face = s.getString(section, key(prefix, 13), defFace);
    std::memset(f.faceName, 0, sizeof f.faceName);
    // One byte less than the array is copied at most, so a long name is cut and the zero fill
    // leaves a terminator.
    std::memcpy(f.faceName, face.data(), std::min<std::size_t>(face.size(), sizeof f.faceName - 1));
    return f;
}
