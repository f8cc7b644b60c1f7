/*
 * Lets tests that hold only a plat::View read the state of the area view behind it. The probes
 * cast through Area, which throws std::bad_cast for a view of another class, then read the view or
 * its area frame. Two of them redraw first because they sample painted pixels.
 */
#include "e2e/support/view_probe.h"

#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/tav_sign.h"

namespace e2e {
namespace {
CTavView& Area(plat::View& view) { return dynamic_cast<CTavView&>(view); }
} // namespace

int ViewMode(plat::View& view) { return Area(view).m_nViewMode; }
plat::Rect VideoRect(plat::View& view) { return Area(view).m_VideoRect; }
// Columns and rows have separate coordinate arrays, so x must be an index into m_PointX and y one
// into m_PointY.
plat::Point GridPoint(plat::View& view, int x, int y) { return {Area(view).m_PointX[x], Area(view).m_PointY[y]}; }
plat::Point RelativeToPoint(plat::View& view, float x, float y) { return Area(view).RelativeToPoint({x, y}); }

} // namespace e2e

namespace e2e {

bool ValuesAvailable(plat::View& view) { return Area(view).m_bValuesAvailable; }

bool ColourMapVaries(plat::View& view) {
    CTavView& v = Area(view);
    v.redrawNow();
    const int last = v.m_PointX.GetSize() - 1, lastRow = v.m_PointY.GetSize() - 1;
    // An empty array gives -1 here, which must not reach the indexing below.
    if (last < 0 || lastRow < 0) return false;
    // Only two opposite corners are compared, so a 1 x 1 grid answers false.
    return v.pixel({v.m_PointX[0], v.m_PointY[0]}) != v.pixel({v.m_PointX[last], v.m_PointY[lastRow]});
}

} // namespace e2e

namespace e2e {
namespace {

u32 CommandOf(const CSignalMenuList& list, u32 code) {
    // A disabled entry is passed over, so it too ends in 0.
    for (const CSignalMenuItem& item : list)
        if (item.code == code && item.enabled) return item.commandId;
    return 0;
}

} // namespace

u32 DomainCommand(plat::View& view, u32 code) { return CommandOf(Area(view).GetAreaFrame()->m_Signal.m_aDomain, code); }
u32 DisplayCommand(plat::View& view, u32 code) { return CommandOf(Area(view).GetAreaFrame()->m_Signal.m_aDisplay, code); }
bool Animating(plat::View& view) { return Area(view).GetAreaFrame()->IsAnimating(); }
int AnimationFrame(plat::View& view) { return Area(view).m_nCurrentFrame; }
int AnimationFrames(plat::View& view) { return Area(view).m_nFrames; }
int GaugeWidth(plat::View& view) { return Area(view).m_bGaugeShown ? Area(view).m_GaugeRect.width() : 0; }
int TilesPerRow(plat::View& view) { return Area(view).m_nTilesPerRow; }

std::vector<plat::ColorRef> PaintedImage(plat::View& view) {
    CTavView& v = Area(view);
    v.redrawNow();
    std::vector<plat::ColorRef> pixels;
    const plat::Rect r = v.m_ImageRect;
    // Right and bottom are exclusive: a 5 x 3 image gives columns 0, 2, 4 of rows 0, 2, six
    // pixels.
    for (int y = r.top; y < r.bottom; y += 2)
        for (int x = r.left; x < r.right; x += 2) pixels.push_back(v.pixel({x, y}));
    return pixels;
}

plat::ColorRef Background(plat::View& view) { return Area(view).m_BkColor; }

} // namespace e2e
