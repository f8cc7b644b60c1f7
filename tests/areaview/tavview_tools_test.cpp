// The point tools, mouse and keyboard of the area view on a live grid:
// geometry lookups, shapes, undo, the drags of every mode driven by
// synthetic mouse messages, the arrow keys, and the markers.
#include <gtest/gtest.h>

#include "app/tavdoc.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ids.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

using namespace areaids;

namespace {

struct LiveGrid : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    bool acquisition = true;
    CTavView* view = nullptr;

    LiveGrid() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
    }
    ~LiveGrid() override {
        plat::Window::clipCursor(plat::Rect());
        if (view) view->destroy();
        CTavView::SetAcquisitionModeQuery({});
    }

    // A created view of an nx x ny live grid with the given scan rectangle,
    // in the given view mode.
    CTavView& Make(int nx, int ny, CVideoImage::ScanRect rect, int mode, plat::Size size = {400, 300}) {
        doc.m_Grid.SetGrid(nx, ny);
        doc.m_pVideoImage->m_ScanRect = rect;
        view = new CTavView(&palettes);   // deletes itself with its window
        frame.Connect(&doc, view);
        view->Connect(&doc, &frame);
        EXPECT_TRUE(view->create(nullptr, plat::Rect(0, 0, size.cx, size.cy), 0));
        view->BuildGrid();
        view->OnSetViewMode(plat::WParam(mode), 0);
        view->redrawNow();
        return *view;
    }
    void Mouse(u32 message, plat::Point p) { plat::input::mouse(*view, message, 0, p); }
    void Drag(plat::Point from, plat::Point to) {
        Mouse(plat::msg::LButtonDown, from);
        Mouse(plat::msg::MouseMove, to);
        Mouse(plat::msg::LButtonUp, to);
    }
    u16 Status(int c, int r) const { return doc.m_Grid.GetStatus(r * doc.m_Grid.GetNx() + c); }
};

TEST_F(LiveGrid, DefineGridModeDrawsTheGridLinesOverTheVideo) {
    CTavView& v = Make(3, 3, {0.25f, 0.25f, 0.75f, 0.75f}, 5);
    EXPECT_TRUE(v.m_bGridStatus);
    EXPECT_EQ(v.pixel({v.m_PointX[1], v.m_PointY[1]}), plat::rgb(0, 0, 0))
        << v.m_nx << " " << v.m_ImageRect.left << "," << v.m_ImageRect.top << " " << v.m_ImageRect.right;
}

} // namespace
