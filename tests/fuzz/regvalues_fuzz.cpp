// The numbers the program reads from its settings, on arbitrary text: the
// text is both the machine-wide and the per-user settings file. Every entry
// it names, read as a float, is a number (a value that is none gives the
// default), and reads as an integer without fault. The
// readers that take numbers from the settings stay inside their ranges: the
// scanner's deflections move the beam to counts the mirrors have and give
// finite angles, the FFT window's taper is one the window has and its
// coefficients are finite, the colour palette chosen last is one there is.
#include <cmath>
#include <cstdint>
#include <string>

#include "acquisition/video.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "common/window.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/settings_names.h"
#include "platform/system/clock.h"

namespace {

void numbersReadBack(const SettingsNames& names) {
    for (const auto& [section, entry] : names.pairs) {
        for (const bool perUser : {false, true}) {
            fuzzRequire(std::isfinite(CKestApp::GetRegFloat(section, entry, 1.5f, perUser)));
            // (Writing an integer back and reading it again is the store
            // harness's: here a write of the file per entry would cost most
            // of the time.)
            CKestApp::GetRegInt(section, entry, -7, perUser);
        }
    }
}

void scanner() {
    CVideoImage video;
    video.ReadScannerSettings();
    fuzzRequire(std::isfinite(video.m_fMaxDeflectionX) && std::isfinite(video.m_fMaxDeflectionY));
    for (const float u : {0.0f, 0.3f, 0.5f, 1.0f, -2.0f}) {
        const float point[2] = {u, 1.0f - u};
        video.MoveBeamToImagePoint(point);
        fuzzRequire(std::abs(video.m_nBeamX) <= 32767 && std::abs(video.m_nBeamY) <= 32767);
        float angles[2];
        video.GetBeamAngles(angles);
        fuzzRequire(std::isfinite(angles[0]) && std::isfinite(angles[1]));
        fuzzRequire(!std::isnan(video.TanAngleX()) && !std::isnan(video.TanAngleY()));
    }
}

void fftWindow() {
    CFftWindow window;
    float coefficients[64];
    window.TaperedHann(64, coefficients);
    fuzzRequire(window.GetTaper() >= CFftWindow::kMinTaper && window.GetTaper() <= CFftWindow::kMaxTaper);
    for (const float c : coefficients) fuzzRequire(std::isfinite(c));
}

void palette() {
    CColorPalettes palettes;
    palettes.Init(true);
    fuzzRequire(palettes.GetCurrent() >= 0 && palettes.GetCurrent() < palettes.GetPaletteCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size);
    plat::Clock::setVirtual(true);
    FuzzInput::writeFile("machine.reg", data, size);
    FuzzInput::writeFile("user.reg", data, size);
    numbersReadBack(settingsNamesIn(input.text()));
    scanner();
    fftWindow();
    palette();
    return 0;
}
