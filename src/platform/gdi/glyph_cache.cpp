/*
 * Keeps rasterised glyphs as runs of set pixels, so that a string can be placed without calling
 * the text painter again. layout finds the face for a font and device height, then fetches each
 * character's mask through glyph, which renders it on first use. Text that cannot be reproduced
 * exactly by placing masks side by side makes layout return false. Faces and masks stay owned by
 * the cache, and a run only points at them.
 */
#include "platform/gdi/glyph_cache.h"

#include "platform/gdi/degree_ring.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace plat::detail {

namespace {

bool sameKey(const LogFont& a, int ha, const LogFont& b, int hb) {
    // Compares raw bytes, so a difference anywhere in the structure gives a separate face.
    return ha == hb && std::memcmp(&a, &b, sizeof(LogFont)) == 0;
}

// Characters drawn one glyph each, without joining or marks.
bool simpleChar(char16_t c) {
    // Combining marks from 0x300 and surrogate halves fall outside these ranges, so text
    // containing them is refused by layout.
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c < 0x300) || (c >= 0x370 && c < 0x400);
}

} // namespace

GlyphCache& glyphs() {
    // Kept for the life of the process: its fonts must not outlive the
    // application object in a static destructor.
    static GlyphCache& cache = *new GlyphCache;
    return cache;
}

GlyphCache::Face* GlyphCache::face(const LogFont& font, int deviceHeight, const TextLayout& text) {
    // Consecutive calls with the same font skip the linear search.
    if (last_ && sameKey(lastKey_.font, lastKey_.height, font, deviceHeight)) return last_;
    Face* found = nullptr;
    for (auto& [key, f] : faces_)
        if (sameKey(key.font, key.height, font, deviceHeight)) found = f.get();
    if (!found) {
        // Underlined and struck-out text has lines across its glyphs.
        if (font.underline || font.strikeOut) return nullptr;
        auto f = std::make_unique<Face>();
        f->font = text.font;
        f->ascent = text.ascent;
        f->height = text.height;
        found = f.get();
        // The face is held by pointer, so last_ and pointers already handed out survive growth of
        // the list.
        faces_.emplace_back(Key{font, deviceHeight}, std::move(f));
    }
    last_ = found;
    lastKey_ = Key{font, deviceHeight};
    return found;
}

const GlyphMask* GlyphCache::glyph(Face& face, char16_t c) {
    auto it = face.glyphs.find(c);
    if (it != face.glyphs.end()) return it->second.get();
    auto g = std::make_unique<GlyphMask>();
    const QString s(QChar{c});
    const qreal adv = QFontMetricsF(face.font).horizontalAdvance(s);
    GlyphMask* result = nullptr;
    // Only glyphs at whole-pixel advances stand where the painter puts them.
    if (adv >= 0 && adv == std::round(adv)) {
        g->advance = int(adv);
        // The margin catches ink that reaches outside the advance or the cell.
        const int padX = face.height + 4, padY = face.height + 4;
        QImage m(g->advance + 2 * padX, face.height + 2 * padY, QImage::Format_ARGB32_Premultiplied);
        m.fill(0);
        {
            // This scope ends the painter before the image's rows are read.
            QPainter p(&m);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(face.font);
            p.setPen(QColor(255, 0, 0));
            drawLayerText(p, QPointF(padX, padY + face.ascent), s);
        }
        g->left = -padX;
        g->top = -(padY + face.ascent);
        g->height = m.height();
        // Row y owns the runs from rowStart[y] up to rowStart[y + 1]; equal values mean a blank
        // row.
        g->rowStart.assign(std::size_t(m.height()) + 1, 0);
        int inkL = 0, inkR = 0, inkT = 0, inkB = 0;
        bool any = false;
        for (int y = 0; y < m.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            int x = 0;
            while (x < m.width()) {
                if (qRed(row[x]) <= 127) {
                    ++x;
                    continue;
                }
                int e = x + 1;
                while (e < m.width() && qRed(row[e]) > 127) ++e;
                g->runs.push_back({x, e});
                // Runs keep image columns, while inkLeft and inkRight count from the pen: with a
                // margin of 20, a run 21 to 26 becomes 1 to 6. inkTop and inkBottom remain image
                // rows.
                inkL = any ? std::min(inkL, x + g->left) : x + g->left;
                inkR = any ? std::max(inkR, e + g->left) : e + g->left;
                inkT = any ? inkT : y;
                inkB = y + 1;
                any = true;
                x = e;
            }
            g->rowStart[std::size_t(y) + 1] = int(g->runs.size());
        }
        g->inkLeft = inkL;
        g->inkRight = inkR;
        g->inkTop = inkT;
        g->inkBottom = inkB;
        result = g.get();
    }
    // A null entry records an unusable glyph, so it is not measured again.
    face.glyphs.emplace(c, result ? std::move(g) : nullptr);
    return result;
}

// After a false result, out may hold a partial run and must not be used.
bool GlyphCache::layout(const LogFont& font, int deviceHeight, const TextLayout& text, GlyphRun& out) {
    Face* f = face(font, deviceHeight, text);
    if (!f || f->ascent != text.ascent || f->height != text.height) return false;
    out.glyphs.clear();
    out.overlaps = false;
    int x = 0;
    for (const QChar qc : text.text) {
        const char16_t c = qc.unicode();
        if (!simpleChar(c)) return false;
        const GlyphMask* g = glyph(*f, c);
        if (!g) return false;
        // Ink beyond the glyph's own advance can touch a neighbour's cell, for example inkRight 8
        // with an advance of 7.
        if (g->inkLeft < 0 || g->inkRight > g->advance) out.overlaps = true;
        out.glyphs.push_back({x, g});
        x += g->advance;
    }
    // Kerning or fractional positions would move the glyphs.
    return x == text.width;
}

} // namespace plat::detail
