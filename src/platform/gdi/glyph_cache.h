#pragma once
// Glyph masks of the fonts the raster backends draw with: each character is
// rasterised once per font (no anti-aliasing, as the layer draws text) and
// kept as runs of set pixels per row, so that a label is put together from
// its glyphs' masks row by row instead of being painted through a painter.
// Only text whose glyphs stand at whole-pixel advances that add up to the
// string's width takes this way; any other text goes through a painter.
#include <QFont>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/gdi/dc_p.h"

namespace plat::detail {

struct GlyphMask {
    struct Run {
        int x0, x1;
    };
    int left = 0;      // column 0 relative to the pen position
    int top = 0;       // row 0 relative to the baseline
    int height = 0;
    int advance = 0;
    int inkLeft = 0, inkRight = 0;   // extent of the set pixels from the pen position
    int inkTop = 0, inkBottom = 0;   // the rows [inkTop, inkBottom) hold them
    std::vector<int> rowStart;       // height + 1 offsets into runs
    std::vector<Run> runs;
    struct Rows {
        const Run* b;
        const Run* e;
        const Run* begin() const { return b; }
        const Run* end() const { return e; }
    };
    Rows rowRuns(int row) const {
        return {runs.data() + rowStart[std::size_t(row)], runs.data() + rowStart[std::size_t(row) + 1]};
    }
};

struct PlacedGlyph {
    int x;   // pen position from the start of the string
    const GlyphMask* mask;
};

struct GlyphRun {
    std::vector<PlacedGlyph> glyphs;
    bool overlaps = false;   // some glyph's pixels reach beyond its own advance
};

class GlyphCache {
public:
    // The glyphs of the laid-out text in the context's font; false when the
    // text must be painted as a whole.
    bool layout(const LogFont& font, int deviceHeight, const TextLayout& text, GlyphRun& out);

private:
    struct Face {
        QFont font;
        int ascent = 0, height = 0;
        std::unordered_map<char16_t, std::unique_ptr<GlyphMask>> glyphs;
    };
    const GlyphMask* glyph(Face& face, char16_t c);
    Face* face(const LogFont& font, int deviceHeight, const TextLayout& text);

    struct Key {
        LogFont font;
        int height;
    };
    std::vector<std::pair<Key, std::unique_ptr<Face>>> faces_;
    Face* last_ = nullptr;
    Key lastKey_{};
};

// The one cache of the program (one GUI thread).
GlyphCache& glyphs();

} // namespace plat::detail
