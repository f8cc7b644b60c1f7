// A grid size picked in acquisition mode (the point-selection bar, through
// the application and the document) reaches the area view on the station:
// the view is marked for repaint over the old and the new grid, and the
// next paint shows the new grid lines on the picture.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "areaview/tavview.h"
#include "platform/ui/window.h"

namespace {

// "Alignment not valid..." shown when acquisition mode starts unaligned.
constexpr int kAlignmentInvalid = 6018;

class StationGridSize : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start({"-Embedding"}));
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, kAlignmentInvalid);
        app->OnViewAcquisition();
        ASSERT_TRUE(app->m_pAcqDoc);
        view = dynamic_cast<CTavView*>(app->m_pAcqDoc->views().front());
        ASSERT_NE(view, nullptr);
        app->OnSetupScanningArea();   // the grid is drawn over the picture
        ASSERT_EQ(view->m_nViewMode, 5);
    }
    void TearDown() override {
        plat::Window::clipCursor(plat::Rect());
        TavAppTest::TearDown();
    }
    bool Black(plat::Point p) const { return view->pixel(p) == plat::rgb(0, 0, 0); }
    void CheckGridChanges();
    CTavView* view = nullptr;
};

// Grid sizes picked one after another: each must leave the view marked for
// repaint over the new grid, and the paint must show the new lines only.
void StationGridSize::CheckGridChanges() {
    struct Case {
        short from, to;
    };
    // Finer and coarser: old lines must go, new lines must come.
    for (const Case c : {Case{4, 8}, Case{8, 4}, Case{5, 3}}) {
        app->SetGridSize(c.from, c.from);
        view->redrawNow();
        const plat::Rect oldImage = view->m_ImageRect;
        // A line of the old grid that the new one does not have.
        const plat::Point oldLine{view->m_PointX[1], view->m_PointY[1]};
        ASSERT_TRUE(Black(oldLine)) << c.from;
        ASSERT_TRUE(view->updateRect().isEmpty());

        app->SetGridSize(c.to, c.to);
        ASSERT_EQ(view->m_nx, c.to);
        const plat::Rect pending = view->updateRect();
        EXPECT_EQ(plat::unite(pending, oldImage), pending) << c.from << " -> " << c.to;
        EXPECT_EQ(plat::unite(pending, view->m_ImageRect), pending) << c.from << " -> " << c.to;

        view->updateNow();
        // Every column line and every row line of the new grid (lines end
        // one pixel short of their end point, as drawn lines do).
        for (int i = 0; i < c.to; ++i) {
            EXPECT_TRUE(Black({view->m_PointX[i], view->m_PointY[0]})) << c.to << " column " << i;
            EXPECT_TRUE(Black({view->m_PointX[0], view->m_PointY[i]})) << c.to << " row " << i;
        }
        // Unless a new line passes there, the old line is gone.
        bool onNewLine = false;
        for (int i = 0; i < c.to; ++i) {
            onNewLine = onNewLine || std::abs(view->m_PointX[i] - oldLine.x) <= 1 || std::abs(view->m_PointY[i] - oldLine.y) <= 1;
        }
        if (!onNewLine) EXPECT_FALSE(Black(oldLine)) << c.from << " -> " << c.to;
    }
}

TEST_F(StationGridSize, DefiningTheScanningArea) { CheckGridChanges(); }

TEST_F(StationGridSize, ReadyToScan) {
    app->OnSetupScanningArea();   // back to ready: points on the picture
    ASSERT_EQ(view->m_nViewMode, 3);
    ASSERT_TRUE(view->m_bGridStatus);
    CheckGridChanges();
}

} // namespace
