// The deflection-shape animation as a person runs it: a scanned file opened,
// bands laid over the plate's first modes, the FFT domain chosen from the
// area window's Domain menu, the 3-D mesh chosen in Presentation
// Properties, Start/Stop Animation pressed; the frames then follow each
// other on the animation clock, each a different picture of the mesh, until
// the button is pressed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaview/apropsht.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview_ids.h"
#include "common/tav_sign.h"
#include "e2e/support/station.h"
#include "support/test_files.h"

namespace {

using Animation = StationTest;

constexpr u32 ID_ANIMATION_START_STOP = CTavMDIChildWnd::ID_ANIMATION_START_STOP;
constexpr int IDC_DISPLAY = 1039;   // the General page's Display list

// What a picture of the mesh shows: the share of the image that is not
// background, and the pixels of its black grid lines.
struct Coverage {
    double share = 0;
    size_t lines = 0;
};
Coverage Covered(const std::vector<plat::ColorRef>& pixels, plat::ColorRef background) {
    Coverage c;
    for (plat::ColorRef p : pixels) {
        if (p != background) c.share += 1;
        if (p == plat::rgb(0, 0, 0)) ++c.lines;
    }
    if (!pixels.empty()) c.share /= double(pixels.size());
    return c;
}

TEST_F(Animation, TheMeshOfABandsSpectrumValueMovesFromFrameToFrame) {
    DefineGrid(4, 3, 0.3, 0.3, 0.7, 0.7);
    Settings("100");
    Excite();
    const std::string path = tempPath("animated.arz");
    ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(path, 600));
    CTavDoc* doc = OpenInPresentation(path);
    ASSERT_NE(doc, nullptr);
    plat::View& area = *doc->views().front();
    // The file opens on the RMS colour map of the whole band: a real value,
    // with no display mode to choose and no phase to animate.
    EXPECT_FALSE(Enabled(CSignalSelection::kCmdDisplayMode));
    EXPECT_FALSE(Enabled(ID_ANIMATION_START_STOP));
    DefineModeBands(*doc, 3);

    // The FFT domain from the Domain menu: a band's spectrum value, which
    // has a phase to animate.
    const u32 fft = e2e::DomainCommand(area, CODE_FFT);
    ASSERT_NE(fft, 0u);
    Command(fft);
    EXPECT_TRUE(Enabled(CSignalSelection::kCmdDisplayMode));
    ASSERT_TRUE(Enabled(ID_ANIMATION_START_STOP));
    Command(CTavMDIChildWnd::ID_NEXT_BAND);   // Page Down: the second mode's band

    // Presentation Properties: Display "3D Mesh".
    {
        plat::ModalScript script;
        script.answerDialog(CAreaPropSheet::kScriptId, [](plat::Window& w) {
            dynamic_cast<CAreaPropSheet&>(w).m_GeneralPage.itemAs<plat::ComboBox>(IDC_DISPLAY)->chooseIndex(0);
            return plat::id::Ok;
        });
        Command(areaids::ID_PROPERTIES);
        EXPECT_TRUE(script.ok());
    }
    ASSERT_EQ(e2e::ViewMode(area), 0);
    const plat::ColorRef background = e2e::Background(area);
    const Coverage still = Covered(e2e::PaintedImage(area), background);
    EXPECT_GT(still.share, 0.1);

    Command(ID_ANIMATION_START_STOP);
    ASSERT_TRUE(e2e::Animating(area));
    // Frame after frame on the animation clock (40 ms a frame at first).
    std::vector<std::vector<plat::ColorRef>> frames;
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        plat::pumpFor(plat::Clock::fromMs(40));
        shown.push_back(e2e::AnimationFrame(area));
        frames.push_back(e2e::PaintedImage(area));
        const Coverage c = Covered(frames.back(), background);
        EXPECT_GT(c.share, 0.1) << "frame " << shown.back();
        EXPECT_GT(c.lines, 100u) << "frame " << shown.back();
    }
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NE(shown[i], shown[i - 1]);
        EXPECT_NE(frames[i], frames[i - 1]) << "frames " << shown[i - 1] << " and " << shown[i];
    }

    Command(ID_ANIMATION_START_STOP);
    EXPECT_FALSE(e2e::Animating(area));
    const int stoppedAt = e2e::AnimationFrame(area);
    plat::pumpFor(plat::Clock::fromMs(200));
    EXPECT_EQ(e2e::AnimationFrame(area), stoppedAt);
}

} // namespace
