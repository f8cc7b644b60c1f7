// File > Print Preview as a person chooses it from the menu (on a scanned
// file, or on an analyzer window in acquisition): while the
// preview is up, the main window's tool bar, beam control and grid bar are
// hidden; once it is closed each is back as it was before, a bar the user had
// hidden staying hidden.
#include <gtest/gtest.h>

#include <QPrintPreviewDialog>

#include <ostream>
#include <string>

#include "e2e/support/on_screen.h"
#include "support/test_files.h"
#include "support/when_modal.h"

namespace {

// The bars the preview hides, as shown or hidden.
struct Bars {
    bool tool = false, beam = false, grid = false;
    bool operator==(const Bars&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Bars& b) {
    return os << "tool bar " << b.tool << ", beam control " << b.beam << ", grid bar " << b.grid;
}

struct Case {
    const char* name;
    bool acquisition;
    Bars before;   // as the user leaves them before the preview
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PreviewBarsTest : public OnScreenTest, public ::testing::WithParamInterface<Case> {
protected:
    Bars Shown() {
        CMainFrame& f = *app->m_pMainFrame;
        plat::ToolBar& tool = app->m_bAcquisitionMode ? f.AcquisitionToolBar() : f.PresentationToolBar();
        return {tool.isBarVisible() && tool.widget()->isVisible(),
                f.BeamControlBar()->isBarVisible() && f.BeamControlBar()->barWindow().widget()->isVisible(),
                f.PointSelBar().isBarVisible() && f.PointSelBar().widget()->isVisible()};
    }
    // The bars as `b` says, as the program shows and hides them.
    void Leave(const Bars& b) {
        CMainFrame& f = *app->m_pMainFrame;
        (app->m_bAcquisitionMode ? f.AcquisitionToolBar() : f.PresentationToolBar()).showBar(b.tool);
        f.ShowBeamControl(b.beam);
        f.ShowPointSelection(b.grid);
    }
};

TEST_P(PreviewBarsTest, ThePreviewHidesTheBarsAndGivesThemBackAsTheyWere) {
    const Case& c = GetParam();
    if (c.acquisition) {
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        app->OnViewAcquisition();
        ASSERT_TRUE(script.ok());
        // The live area window prints nothing; an analyzer window does.
        app->m_pMainFrame->send(plat::msg::Command, ID_VIEW_NEW_ANALYZER, 0);
        ASSERT_TRUE(RunUntil([&] { return app->m_pMainFrame->activeView() != nullptr; }, 5));
    } else {
        const std::string path = tempPath("preview.arz");
        ASSERT_NO_FATAL_FAILURE(ScanInto(path));
        ASSERT_NE(OpenByFileMenu(path), nullptr);
    }
    ASSERT_NE(app->m_pMainFrame->activeView(), nullptr);
    Leave(c.before);
    ASSERT_EQ(Shown(), c.before);

    bool previewed = false;
    Bars during{true, true, true};
    whenModal<QPrintPreviewDialog>(main, [&](QPrintPreviewDialog* preview) {
        during = Shown();
        previewed = true;
        preview->reject();
    });
    ASSERT_TRUE(ScreenUser::chooseMenuItem(main, "&File", "Print Pre&view"));
    ASSERT_TRUE(RunUntil([&] { return previewed && !QApplication::activeModalWidget(); }, 10)) << "no preview";
    EXPECT_EQ(during, Bars{}) << "while the preview is up";
    RunUntil([] { return false; }, 0.1);
    EXPECT_EQ(Shown(), c.before) << "after the preview";
}

const Case kCases[] = {
    {"PresentationToolBar", false, {true, false, false}},
    {"PresentationToolBarHiddenBeforeBeamControlShown", false, {false, true, false}},
    {"AcquisitionBars", true, {true, true, true}},
    {"AcquisitionBeamControlHiddenBefore", true, {true, false, true}},
    {"AcquisitionToolBarAndGridHiddenBefore", true, {false, true, false}},
};
INSTANTIATE_TEST_SUITE_P(Preview, PreviewBarsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
