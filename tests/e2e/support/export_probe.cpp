/*
 * Reads the animation figures straight from the area view's members; for a view of another class
 * the reference cast throws std::bad_cast.
 */
#include "e2e/support/export_probe.h"

#include "areaview/tavview.h"

namespace e2e {
namespace {
CTavView& Area(plat::View& view) { return dynamic_cast<CTavView&>(view); }
} // namespace

int AnimationFrames(plat::View& view) { return Area(view).m_nFrames; }
int GaugeWidth(plat::View& view) { return Area(view).m_bGaugeShown ? Area(view).m_GaugeRect.width() : 0; }
int TilesPerRow(plat::View& view) { return Area(view).m_nTilesPerRow; }

} // namespace e2e
