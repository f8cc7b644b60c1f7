#pragma once
// The degree sign of a small font, rasterised without anti-aliasing, often
// collapses into a solid block that reads as a dot ("25·C"). Where the
// font's glyph comes out without an open centre, the layer draws the sign
// as a small ring of the glyph's own size at the glyph's place instead;
// fonts whose glyph already shows a ring keep it.
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace plat::detail {

constexpr char16_t kDegreeSign = 0xB0;

struct DegreeRing {
    bool drawn = false;   // the ring stands in for the font's glyph
    // The ring's cell from the pen position; top is from the baseline.
    int left = 0, top = 0, width = 0, height = 0;
};

// Whether and where the font's degree sign is drawn as a ring (kept per
// font: the test renders the glyph once).
DegreeRing degreeRing(const QFont& font);

// Draws the text like QPainter::drawText with its pen position at `pen` on
// the baseline, in the painter's font and pen colour, each degree sign as
// the font's ring where it has one.
void drawLayerText(QPainter& p, QPointF pen, const QString& text);

} // namespace plat::detail
