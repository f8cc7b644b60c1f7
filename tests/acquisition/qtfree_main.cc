// A program built from the acquisition library and the numeric part of the
// shared code alone, every object of both linked in (see CMakeLists.txt): it
// links only when none of them needs the user interface. Run, it checks that
// no UI layer came along and that the measurement code works without one.
#include <cstdio>

#include "acquisition/video.h"
#include "common/adc.h"
#include "common/array.h"
#include "common/dib.h"
#include "common/window.h"
#include "platform/base/ui_services.h"
#include "resources/install.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "qtfree: %s\n", what);
    ++failures;
}

} // namespace

int main() {
    res::InstallProgramResources();
    check(plat::uiServices() == nullptr, "a UI layer installed its services");
    // Without a UI a box is answered as if closed.
    check(plat::messageBoxId(0xE000, plat::mb::YesNo) == plat::id::No, "message box without UI");

    CAdc adc;
    adc.SetDefaults();
    check(adc.ValidateSettings() == 1, "default settings need correcting");

    CFftWindow window;
    window.SetType(CFftWindow::kHanning, 512);
    CFloatArray coefficients;
    coefficients.SetSize(512);
    window.Compute(coefficients);
    check(coefficients[256] > 1.9f, "Hanning window coefficients");

    CVideoImage video;
    check(video.m_Image.Create(32, 24) && video.m_Image.GetWidth() == 32, "video image");
    return failures == 0 ? 0 : 1;
}
