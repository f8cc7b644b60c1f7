// The drawing layer at 1920 x 1080 against plain Qt and against plain loops
// writing the same pixels: whole-picture fills on each surface, 10,000
// outlined quadrilaterals (8-bit and 32-bit), an 8-bit picture blitted 1:1
// and stretched 2x through its palette, 200 labels, a 25,600-point noisy
// trace, and two whole frames (an area mesh, a graph pane).
//
// Before anything is timed, every layer workload is drawn once through the
// fast paths and once through the per-pixel reference rules and the two
// pictures are compared byte for byte; the plain loops that stand for "the
// same pixels" are compared with the layer's picture as well. A mismatch
// stops the benchmark. After the runs a summary prints each ratio and goal,
// from the medians of five interleaved turns of each run.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dc_p.h"
#include "platform/gdi/dibsection.h"
#include "platform/gdi/font_p.h"

#include "summary.h"
#include "resources/install.h"

using namespace plat;

namespace {

// Both sizes are even, so that pictureHalf(), at 960 x 540, stretches to the full picture by
// exactly 2 in each direction.
constexpr int kW = 1920, kH = 1080;
constexpr int kMesh = 100;          // 100 x 100 quadrilaterals
constexpr int kLabels = 200;
constexpr int kTracePoints = 25600;

// ------------------------------------------------------------------ inputs

const Palette& palette() {
    // Built once and kept. Entry 100, for example, is red 100, green 700 & 0xFF = 188, blue 155.
    // Entry 0 would come out blue by this rule and is set to black afterwards, because index 0 is
    // the pen of the quads' outlines.
    static const Palette p = [] {
        std::vector<PaletteEntry> e(256);
        for (int i = 0; i < 256; ++i) e[std::size_t(i)] = {u8(i), u8((i * 7) & 0xFF), u8(255 - i), 0};
        e[0] = {0, 0, 0, 0};
        Palette pal;
        pal.create(e.data(), 256);
        return pal;
    }();
    return p;
}

// The mesh's vertices: a grid over the picture, each point moved a little.
const std::vector<Point>& meshPoints() {
    static const std::vector<Point> pts = [] {
        // The fixed seed gives the same mesh in every run. The vertices are also computed only on
        // the first call, which checkPictures makes before anything is timed.
        std::mt19937 gen(42);
        std::uniform_int_distribution<int> jitter(-3, 3);
        std::vector<Point> v;
        for (int i = 0; i <= kMesh; ++i)
            for (int j = 0; j <= kMesh; ++j) {
                // Cells are 19 or 20 pixels wide and 10 or 11 high, so a shift of at most 3 at
                // either end cannot make neighbouring vertices change places. Vertices on the
                // border stay on it, which keeps the whole picture covered; the last column has x
                // = 1920 and the last row y = 1080, one past the last pixel.
                const int x = j * kW / kMesh + (j > 0 && j < kMesh ? jitter(gen) : 0);
                const int y = i * kH / kMesh + (i > 0 && i < kMesh ? jitter(gen) : 0);
                v.push_back({x, y});
            }
        return v;
    }();
    return pts;
}

// Quad (i, j) as four corners, clockwise from the top left.
void quad(int i, int j, Point out[4]) {
    const std::vector<Point>& v = meshPoints();
    // A row holds kMesh + 1 vertices, so i and j must stay below kMesh: quad (99, 99) ends at
    // vertex 100 * 101 + 100 = 10200, the last one.
    const auto at = [&](int r, int c) { return v[std::size_t(r * (kMesh + 1) + c)]; };
    out[0] = at(i, j);
    out[1] = at(i, j + 1);
    out[2] = at(i + 1, j + 1);
    out[3] = at(i + 1, j);
}

// The result lies in 1 to 250, clear of index 0 (the outline) and index 255 (the cleared
// background). Quad (99, 99) gives 1 + 990 % 250 = 241.
int quadIndex(int i, int j) { return 1 + (i * 7 + j * 3) % 250; }

// A point advances by 1840 / 25600, about 0.07 pixels, so some 14 points fall into each column and
// the trace is mostly short steep strokes. The sine and the noise together stay within 360 of the
// middle, so y runs from 180 to 900 and nothing is clipped.
const std::vector<Point>& tracePoints() {
    static const std::vector<Point> pts = [] {
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> noise(-60.0, 60.0);
        std::vector<Point> v;
        for (int i = 0; i < kTracePoints; ++i) {
            const double x = 40.0 + double(i) * (kW - 80) / kTracePoints;
            const double y = kH / 2.0 + 300.0 * std::sin(i / 700.0) + noise(gen);
            v.push_back({int(x), int(y)});
        }
        return v;
    }();
    return pts;
}

// Label 199 reads "363.9 kHz": 199 * 37 = 7363, of which the last three digits are kept. Nine
// characters is the longest text, well inside the buffer.
std::string label(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d kHz", (i * 37) % 1000, i % 10);
    return buf;
}
// Ten labels to a row; the last of the 200 starts at (1730, 1008), still inside the picture.
Point labelAt(int i) { return {20 + (i % 10) * 190, 20 + (i / 10) * 52}; }

// The 11 pixels match the size layerLabels asks for. Antialiasing, font merging, shaping and
// kerning are turned down or off so that Qt is timed on plain glyph drawing; the label pictures of
// the two sides are not compared with each other.
QFont qtLabelFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::PreferNoShaping));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}

DibSection makeDib(int w, int h) {
    DibSection d;
    d.create(w, h);
    std::mt19937 gen(3);
    // A slow diagonal ramp with two random low bits: neighbouring pixels often differ, so a blit
    // cannot gain from long runs of one index. The sum passes 255 towards the lower right and
    // wraps, 492 becoming 236. The fixed seed repeats the picture in every run.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.setIndex(x, y, u8((x / 7 + y / 5 + (gen() & 3)) & 0xFF));
    return d;
}

const DibSection& picture1() {
    static const DibSection d = makeDib(kW, kH);
    return d;
}
const DibSection& pictureHalf() {
    static const DibSection d = makeDib(kW / 2, kH / 2);
    return d;
}

QImage indexedImage(const DibSection& d) {
    QImage img(d.width(), d.height(), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry e = palette().entry(i);
        table.push_back(qRgb(e.red, e.green, e.blue));
    }
    img.setColorTable(table);
    // The section stores its bottom row first and QImage its top row first, so row y comes from
    // stored row height - 1 - y. Only the width is copied, because the two row strides need not be
    // equal.
    for (int y = 0; y < d.height(); ++y)
        std::memcpy(img.scanLine(y), d.bits() + std::size_t(d.height() - 1 - y) * d.stride(), std::size_t(d.width()));
    return img;
}

// ------------------------------------------------------------------ the layer's work

void layerQuads(Dc& dc) {
    dc.setPen(PenStyle::Solid, 0, paletteIndex(0));
    Point q[4];
    for (int i = 0; i < kMesh; ++i)
        for (int j = 0; j < kMesh; ++j) {
            // Neighbouring quads share edges and a later one paints over the outline of an earlier
            // one, so the picture depends on this order. spanLoopQuads walks the mesh in the same
            // order, or the comparison of the two would fail.
            quad(i, j, q);
            dc.setBrush(paletteIndex(quadIndex(i, j)));
            dc.polygon(q, 4);
        }
}

void layerLabels(Dc& dc) {
    dc.setFont("Arial", -11);
    // With a transparent background only the glyphs are painted, and the pixels between them keep
    // what was drawn before.
    dc.setBkTransparent(true);
    dc.setTextColor(rgb(0, 0, 0));
    for (int i = 0; i < kLabels; ++i) dc.textOut(labelAt(i), label(i));
}

void layerTrace(Dc& dc) {
    dc.setPen(rgb(0, 0, 200));
    dc.polyline(tracePoints());
}

void layerAxes(Dc& dc) {
    dc.setPen(rgb(0, 0, 0));
    dc.moveTo({60, 40});
    dc.lineTo({60, kH - 60});
    dc.lineTo({kW - 20, kH - 60});
    for (int i = 0; i <= 40; ++i) {
        // Multiplying before dividing keeps the rounding from adding up: the y ticks are 24.5
        // pixels apart and fall on 40, 64, 89 and so on, and the last ones land exactly on the
        // axis ends, x = 1900 and y = 1020.
        const int x = 60 + i * (kW - 80) / 40, y = 40 + i * (kH - 100) / 40;
        dc.moveTo({x, kH - 60});
        dc.lineTo({x, kH - 54});
        dc.moveTo({54, y});
        dc.lineTo({60, y});
    }
}

void meshFrame(DibSection& dib, QImage& window) {
    {
        // This context lives in a block of its own, so it is gone before a second one is opened on
        // the same section as the source of the copy.
        Dc dc(dib, palette());
        dc.fillRect(Rect(0, 0, kW, kH), paletteIndex(255));
        layerQuads(dc);
    }
    // The section holds palette indices; they become colours only in the blit, through the palette
    // given to this source context.
    Dc src(dib, palette());
    Dc win(window, Rect(), {});
    win.bitBlt({0, 0}, {kW, kH}, src, {0, 0});
}

void graphPane(Bitmap& pane) {
    Dc dc(pane);
    // The clear comes first and the trace last, so the trace lies over the axes and labels.
    dc.fillRect(Rect(0, 0, kW, kH), rgb(255, 255, 255));
    layerAxes(dc);
    layerLabels(dc);
    layerTrace(dc);
}

// ------------------------------------------------------------------ plain loops

// The quads the way a hand-written loop would draw them: the interior as one
// memset per row from the edges' crossings at the pixel centres, then the
// outline stepped pixel by pixel.
void spanLoopQuads(DibSection& dib) {
    const std::ptrdiff_t stride = std::ptrdiff_t(dib.stride());
    // Rows are stored bottom up, so the top row is the last one in memory and row(y) steps
    // backwards from it. The stride is made signed for that subtraction.
    u8* top = dib.bits() + std::ptrdiff_t(kH - 1) * stride;
    const auto row = [&](int y) { return top - std::ptrdiff_t(y) * stride; };
    Point q[4];
    for (int i = 0; i < kMesh; ++i)
        for (int j = 0; j < kMesh; ++j) {
            quad(i, j, q);
            int ymin = q[0].y, ymax = q[0].y;
            for (const Point& p : q) ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
            const u8 colour = u8(quadIndex(i, j));
            // A row counts as inside when its centre y + 0.5 lies between ymin and ymax, so row
            // ymax itself is left out. The limits also keep the rows within the picture.
            for (int y = std::max(ymin, 0); y < std::min(ymax, kH); ++y) {
                const double yc = y + 0.5;
                double xs[4];
                int n = 0;
                for (int k = 0; k < 4; ++k) {
                    const Point a = q[k], b = q[(k + 1) % 4];
                    // Corners have whole coordinates and yc ends in .5, so no row passes through a
                    // corner and the crossings come in pairs: two, or four where the quad is
                    // concave. Horizontal edges are never crossed, and skipping them keeps the
                    // division below from being by zero.
                    if (a.y == b.y || yc < std::min(a.y, b.y) || yc >= std::max(a.y, b.y)) continue;
                    // For an edge from (10, 0) to (14, 8), row 0 with yc = 0.5 crosses at 10 + 0.5
                    // * 4 / 8 = 10.25.
                    xs[n++] = a.x + (yc - a.y) * double(b.x - a.x) / double(b.y - a.y);
                }
                // At most four crossings: sorted in place (GCC 12's std::sort
                // of a runtime-sized part of a small array warns of bounds
                // its partition never reaches).
                for (int k = 1; k < n; ++k)
                    for (int m = k; m > 0 && xs[m - 1] > xs[m]; --m) std::swap(xs[m - 1], xs[m]);
                for (int k = 0; k + 1 < n; k += 2) {
                    // A pixel is filled when its centre x + 0.5 lies from the left crossing up to,
                    // but not including, the right one. Crossings at 10.25 and 29.75 give x0 = 10
                    // and x1 = 30, thus pixels 10 to 29. The clamps keep the memset within the
                    // row.
                    const int x0 = std::max(0, int(std::ceil(xs[k] - 0.5))), x1 = std::min(kW, int(std::ceil(xs[k + 1] - 0.5)));
                    if (x0 < x1) std::memset(row(y) + x0, colour, std::size_t(x1 - x0));
                }
            }
            // The outline follows the interior, as the spans cover some of the same pixels and
            // would otherwise paint over it.
            for (int k = 0; k < 4; ++k) {
                const Point a = q[k], b = q[(k + 1) % 4];
                int x = a.x, y = a.y;
                const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
                const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
                int err = dx + dy;
                // The end point of an edge is not drawn here; it is the start of the next edge, so
                // the closed outline still gets all its corners. An edge with equal ends draws
                // nothing.
                while (x != b.x || y != b.y) {
                    // Vertices on the right and bottom border lie one pixel outside the picture;
                    // without this test the store would land in another row or outside the
                    // section.
                    if (x >= 0 && x < kW && y >= 0 && y < kH) row(y)[x] = 0;
                    const int e2 = 2 * err;
                    // Both tests use the same e2, so one turn can step in x and y together. From
                    // (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2, 1) and (3, 2).
                    if (e2 >= dy) err += dy, x += sx;
                    if (e2 <= dx) err += dx, y += sy;
                }
            }
        }
}

// The 1:1 palette blit as one table lookup per pixel.
void lookupLoop(const DibSection& dib, QImage& out) {
    u32 table[256];
    // The top byte is set to 0xFF because the check compares whole 32-bit pixels, the unused byte
    // included.
    for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | detail::paletteBits(&palette(), u32(i));
    for (int y = 0; y < kH; ++y) {
        const u8* s = dib.bits() + std::size_t(kH - 1 - y) * dib.stride();
        u32* d = reinterpret_cast<u32*>(out.scanLine(y));
        for (int x = 0; x < kW; ++x) d[x] = table[s[x]];
    }
}

// ------------------------------------------------------------------ checks

template <class Surface>
std::vector<u8> bytesOf(const Surface& s);
// The template above has no general body, so only the two surfaces specialised here can be
// compared. Both copy the entire buffer, which means that any padding at the row ends has to match
// as well.
template <>
std::vector<u8> bytesOf(const QImage& img) {
    return std::vector<u8>(img.constBits(), img.constBits() + img.sizeInBytes());
}
template <>
std::vector<u8> bytesOf(const DibSection& d) {
    return std::vector<u8>(d.bits(), d.bits() + d.bitsSize());
}

bool same(const char* what, const std::vector<u8>& a, const std::vector<u8>& b) {
    if (a == b) return true;
    std::fprintf(stderr, "%s: the pictures differ\n", what);
    return false;
}

// Draws `work` through the fast paths and through the reference rules.
template <class Make, class Work>
bool fastMatchesReference(const char* what, Make make, Work work) {
    // Both surfaces come from the same maker and must start out equal, since pixels that the work
    // leaves alone are compared too.
    auto fast = make();
    auto ref = make();
    work(fast);
    // The previous setting is kept and put back after the second drawing; if the reference rules
    // stayed on, the later checks and all the timed runs would use them.
    const bool old = detail::setReferenceRaster(true);
    work(ref);
    detail::setReferenceRaster(old);
    return same(what, bytesOf(fast), bytesOf(ref));
}

QImage whiteImage() {
    QImage img(kW, kH, QImage::Format_RGB32);
    // A new QImage has undefined contents. The fill makes the untouched pixels equal in two
    // pictures that are to be compared.
    img.fill(0xFFFFFFFF);
    return img;
}
DibSection blankDib() {
    DibSection d;
    d.create(kW, kH);
    // Index 255 is the value no quad uses, so a pixel the mesh fails to cover would show up as a
    // difference.
    std::memset(d.bits(), 255, d.bitsSize());
    return d;
}

bool checkPictures() {
    // The results are joined with &= and not with &&, so every check runs and names its own
    // mismatch even after an earlier one has failed.
    bool ok = true;
    ok &= fastMatchesReference("fillRect 32-bit", whiteImage, [](QImage& img) {
        Dc dc(img, Rect(), {});
        dc.fillRect(Rect(0, 0, kW, kH), rgb(10, 20, 30));
    });
    ok &= fastMatchesReference("fillRect 8-bit", blankDib, [](DibSection& d) {
        Dc dc(d, palette());
        dc.fillRect(Rect(0, 0, kW, kH), paletteIndex(7));
    });
    ok &= fastMatchesReference("quads 8-bit", blankDib, [](DibSection& d) {
        Dc dc(d, palette());
        layerQuads(dc);
    });
    ok &= fastMatchesReference("quads 32-bit", whiteImage, [](QImage& img) {
        Dc dc(img, Rect(), {});
        layerQuads(dc);
    });
    ok &= fastMatchesReference("blit 1:1", whiteImage, [](QImage& img) {
        // A Dc is opened on a non-const section, even when it only serves as a source. The blit
        // reads it, and it must not be drawn on: the same picture serves the later checks and the
        // timed runs.
        DibSection& src = const_cast<DibSection&>(picture1());
        Dc s(src, palette()), dc(img, Rect(), {});
        dc.bitBlt({0, 0}, {kW, kH}, s, {0, 0});
    });
    ok &= fastMatchesReference("blit 2x", whiteImage, [](QImage& img) {
        DibSection& src = const_cast<DibSection&>(pictureHalf());
        Dc s(src, palette()), dc(img, Rect(), {});
        dc.stretchBlt(Rect(0, 0, kW, kH), s, Rect(0, 0, kW / 2, kH / 2));
    });
    ok &= fastMatchesReference("labels", whiteImage, [](QImage& img) {
        Dc dc(img, Rect(), {});
        layerLabels(dc);
    });
    ok &= fastMatchesReference("polyline", whiteImage, [](QImage& img) {
        Dc dc(img, Rect(), {});
        layerTrace(dc);
    });
    ok &= fastMatchesReference("mesh frame", whiteImage, [](QImage& img) {
        // Each pass gets a fresh section, so the reference drawing cannot inherit indices from the
        // fast one.
        DibSection d = blankDib();
        meshFrame(d, img);
    });
    ok &= fastMatchesReference("graph pane", whiteImage, [](QImage& img) {
        Bitmap pane = Bitmap::fromImage(img);
        graphPane(pane);
        // The pane is drawn in a Bitmap, and the checker compares the image, so the result has to
        // be handed back.
        img = pane.image();
    });
    // The plain loops draw what the layer draws.
    {
        // Palette indices are compared here, not colours: the layer and the plain loop must agree
        // on every pixel of the interiors and outlines, or their times would not be for the same
        // work.
        DibSection a = blankDib(), b = blankDib();
        Dc dc(a, palette());
        layerQuads(dc);
        spanLoopQuads(b);
        ok &= same("span loop against the layer's quads", bytesOf(a), bytesOf(b));
    }
    {
        QImage a = whiteImage(), b = whiteImage();
        DibSection& src = const_cast<DibSection&>(picture1());
        Dc s(src, palette()), dc(a, Rect(), {});
        dc.bitBlt({0, 0}, {kW, kH}, s, {0, 0});
        lookupLoop(picture1(), b);
        ok &= same("lookup loop against the layer's blit", bytesOf(a), bytesOf(b));
    }
    return ok;
}

// ------------------------------------------------------------------ benchmarks

void BM_FillRect32_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    for (auto _ : state) {
        // The context is made anew in every iteration, so its setup counts in the layer's time, as
        // the QPainter's does in the Qt runs.
        Dc dc(b);
        dc.fillRect(Rect(0, 0, kW, kH), rgb(10, 20, 30));
        // Nothing reads the pixels, so this call makes the compiler treat them as used and keeps
        // the drawing from being optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRect32_Layer)->Unit(benchmark::kMicrosecond);

void BM_FillRectWindow_Layer(benchmark::State& state) {
    // The same fill as above, but on a QImage through the constructor meshFrame uses for its
    // window; both are held against BM_FillRect_Qt.
    QImage img = whiteImage();
    for (auto _ : state) {
        Dc dc(img, Rect(), {});
        dc.fillRect(Rect(0, 0, kW, kH), rgb(10, 20, 30));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRectWindow_Layer)->Unit(benchmark::kMicrosecond);

void BM_FillRect_Qt(benchmark::State& state) {
    QImage img = whiteImage();
    for (auto _ : state) {
        QPainter p(&img);
        p.fillRect(QRect(0, 0, kW, kH), QColor(10, 20, 30));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRect_Qt)->Unit(benchmark::kMicrosecond);

void BM_FillRect8_Layer(benchmark::State& state) {
    DibSection d = blankDib();
    for (auto _ : state) {
        Dc dc(d, palette());
        dc.fillRect(Rect(0, 0, kW, kH), paletteIndex(7));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRect8_Layer)->Unit(benchmark::kMicrosecond);

void BM_FillRect8_Memset(benchmark::State& state) {
    DibSection d = blankDib();
    for (auto _ : state) {
        // One call over the whole buffer, row padding included, with the index the layer's run
        // fills with.
        std::memset(d.bits(), 7, d.bitsSize());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillRect8_Memset)->Unit(benchmark::kMicrosecond);

void BM_Quads8_Layer(benchmark::State& state) {
    DibSection d = blankDib();
    for (auto _ : state) {
        Dc dc(d, palette());
        layerQuads(dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Quads8_Layer)->Unit(benchmark::kMillisecond);

void BM_Quads8_SpanLoop(benchmark::State& state) {
    DibSection d = blankDib();
    for (auto _ : state) {
        spanLoopQuads(d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Quads8_SpanLoop)->Unit(benchmark::kMillisecond);

void BM_Quads32_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    const ColorRef pen = rgb(0, 0, 0);
    for (auto _ : state) {
        Dc dc(b);
        dc.setPen(PenStyle::Solid, 0, pen);
        Point q[4];
        for (int i = 0; i < kMesh; ++i)
            for (int j = 0; j < kMesh; ++j) {
                quad(i, j, q);
                const PaletteEntry e = palette().entry(quadIndex(i, j));
                // The brush is given as the RGB value of the palette entry, not as an index as in
                // layerQuads, so that this run and the Qt run paint the same colours.
                dc.setBrush(rgb(e.red, e.green, e.blue));
                dc.polygon(q, 4);
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Quads32_Layer)->Unit(benchmark::kMillisecond);

void BM_Quads32_Qt(benchmark::State& state) {
    QImage img = whiteImage();
    for (auto _ : state) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Aliased drawing with a pen of width 0, which Qt draws one pixel wide whatever the scale,
        // is the closest counterpart of the layer's outlined polygons.
        p.setPen(QPen(Qt::black, 0));
        Point q[4];
        QPoint qp[4];
        for (int i = 0; i < kMesh; ++i)
            for (int j = 0; j < kMesh; ++j) {
                quad(i, j, q);
                for (int k = 0; k < 4; ++k) qp[k] = QPoint(q[k].x, q[k].y);
                const PaletteEntry e = palette().entry(quadIndex(i, j));
                p.setBrush(QColor(e.red, e.green, e.blue));
                p.drawPolygon(qp, 4);
            }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Quads32_Qt)->Unit(benchmark::kMillisecond);

void BM_Blit1_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    DibSection& src = const_cast<DibSection&>(picture1());
    for (auto _ : state) {
        Dc s(src, palette()), dc(b);
        dc.bitBlt({0, 0}, {kW, kH}, s, {0, 0});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit1_Layer)->Unit(benchmark::kMicrosecond);

void BM_Blit1_LookupLoop(benchmark::State& state) {
    QImage img = whiteImage();
    for (auto _ : state) {
        lookupLoop(picture1(), img);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit1_LookupLoop)->Unit(benchmark::kMicrosecond);

void BM_Blit2x_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    DibSection& src = const_cast<DibSection&>(pictureHalf());
    for (auto _ : state) {
        Dc s(src, palette()), dc(b);
        dc.stretchBlt(Rect(0, 0, kW, kH), s, Rect(0, 0, kW / 2, kH / 2));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit2x_Layer)->Unit(benchmark::kMicrosecond);

void BM_Blit2x_Qt(benchmark::State& state) {
    QImage img = whiteImage();
    // The conversion is done once, outside the timed loop. No smoothing hint is set below, so Qt
    // repeats pixels instead of blending them.
    const QImage src = indexedImage(pictureHalf());
    for (auto _ : state) {
        QPainter p(&img);
        p.drawImage(QRect(0, 0, kW, kH), src);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Blit2x_Qt)->Unit(benchmark::kMicrosecond);

void BM_Labels_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    for (auto _ : state) {
        Dc dc(b);
        layerLabels(dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Labels_Layer)->Unit(benchmark::kMicrosecond);

void BM_Labels_Qt(benchmark::State& state) {
    QImage img = whiteImage();
    const QFont f = qtLabelFont();
    std::vector<QString> texts;
    // The texts are converted to QString beforehand, so the loop times Qt's drawing and not the
    // conversion.
    for (int i = 0; i < kLabels; ++i) texts.push_back(QString::fromStdString(label(i)));
    for (auto _ : state) {
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::black);
        // Qt's drawText places the baseline, while labelAt gives the top of a label, hence the
        // added ascent.
        const int ascent = p.fontMetrics().ascent();
        for (int i = 0; i < kLabels; ++i) p.drawText(QPoint(labelAt(i).x, labelAt(i).y + ascent), texts[std::size_t(i)]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Labels_Qt)->Unit(benchmark::kMicrosecond);

void BM_Polyline_Layer(benchmark::State& state) {
    Bitmap b(kW, kH);
    for (auto _ : state) {
        Dc dc(b);
        layerTrace(dc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Polyline_Layer)->Unit(benchmark::kMicrosecond);

void BM_Polyline_Qt(benchmark::State& state) {
    QImage img = whiteImage();
    std::vector<QPoint> pts;
    // Converted once before timing, as drawPolyline takes Qt's own point type.
    for (const Point& p : tracePoints()) pts.push_back(QPoint(p.x, p.y));
    for (auto _ : state) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(QColor(0, 0, 200), 0));
        p.drawPolyline(pts.data(), int(pts.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Polyline_Qt)->Unit(benchmark::kMicrosecond);

void BM_MeshFrame_Layer(benchmark::State& state) {
    DibSection d = blankDib();
    QImage window = whiteImage();
    // Neither surface is reset between iterations: meshFrame clears the section itself and copies
    // all of it over the window.
    for (auto _ : state) {
        meshFrame(d, window);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MeshFrame_Layer)->Unit(benchmark::kMillisecond);

void BM_GraphPane_Layer(benchmark::State& state) {
    Bitmap pane(kW, kH);
    for (auto _ : state) {
        graphPane(pane);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphPane_Layer)->Unit(benchmark::kMillisecond);

void printRatio(const SummaryReporter& rep, const char* what, const char* ours, const char* theirs, double goal,
                const char* goalText) {
    const auto a = rep.times.find(ours), b = rep.times.find(theirs);
    // A run left out by a filter on the command line has no time, and its row is then skipped
    // without a message.
    if (a == rep.times.end() || b == rep.times.end()) return;
    const double ratio = a->second / b->second;
    // The verdict comes from goal alone; goalText is only printed and passed on. A layer time of 3
    // ms against 2 ms gives 1.5, which still meets a goal of 1.5.
    std::printf("%-44s %9.3f %9.3f %8.2f   %-24s %s\n", what, a->second, b->second, ratio, goalText,
                ratio <= goal ? "met" : "NOT met");
    summaryRow("draw", what, a->second, "ms", b->second, goalText, ratio <= goal);
}

// For whole frames, which have no counterpart to be measured against: the yardstick and ratio
// columns stay blank and the summary gets 0 as the reference. The time must be strictly below the
// goal.
void printTime(const SummaryReporter& rep, const char* what, const char* ours, double goalMs) {
    const auto a = rep.times.find(ours);
    if (a == rep.times.end()) return;
    std::printf("%-44s %9.3f %9s %8s   under %-18.0f %s\n", what, a->second, "", "", goalMs,
                a->second < goalMs ? "met" : "NOT met");
    char goal[32];
    std::snprintf(goal, sizeof goal, "under %.0f ms", goalMs);
    summaryRow("draw", what, a->second, "ms", 0, goal, a->second < goalMs);
}

} // namespace

int main(int argc, char** argv) {
    res::InstallProgramResources();
    // One core for everything, Qt's helper threads included, so that the
    // ratios compare the work and not the number of cores.
    cpu_set_t one;
    CPU_ZERO(&one);
    // sched_getcpu returns -1 on failure; core 0 is used then.
    CPU_SET(std::max(0, sched_getcpu()), &one);
    // The first argument 0 means the calling thread. Threads started later inherit its mask, so
    // this has to come before Qt is set up below.
    sched_setaffinity(0, sizeof one, &one);
    // A platform chosen by the user is kept. The variable is set before the application object is
    // ensured, because Qt reads it when that object is created.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    detail::ensureGdiApplication();
    // The machine's other work moves the times by tens of percent from one
    // second to the next: every run takes five turns, interleaved with the
    // others, and each figure is the median of its turns. Arguments given
    // override these.
    std::vector<char*> args(argv, argv + argc);
    // The options are writable arrays and not literals, since Initialize takes plain char
    // pointers.
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    char turn[] = "--benchmark_min_time=0.2";
    // Placed right after the program name and thus ahead of the user's arguments: when a flag is
    // given twice, the later one wins.
    args.insert(args.begin() + 1, {repetitions, interleaved, turn});
    int count = int(args.size());
    // Initialize removes the flags it knows and lowers count, so whatever is left for the next
    // line is an argument nobody understood.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    if (!checkPictures()) return 1;
    std::printf("Fast paths and reference rules draw the same pictures; so do the plain loops.\n");
    // The factor 1e3 puts the times in milliseconds, the unit of the table below, although many
    // runs are registered in microseconds.
    SummaryReporter rep(1e3);
    benchmark::RunSpecifiedBenchmarks(&rep);

    std::printf("\nDrawing at %d x %d (ms per picture)\n", kW, kH);
    std::printf("%-44s %9s %9s %8s   %-24s %s\n", "work", "layer", "yardstick", "ratio", "goal", "");
    // Runs are looked up by these names, which must be spelled exactly as the benchmark functions;
    // a misspelt one would make its row disappear.
    printRatio(rep, "fillRect, 32-bit bitmap / Qt fillRect", "BM_FillRect32_Layer", "BM_FillRect_Qt", 2.0, "ratio <= 2");
    printRatio(rep, "fillRect, window / Qt fillRect", "BM_FillRectWindow_Layer", "BM_FillRect_Qt", 2.0, "ratio <= 2");
    printRatio(rep, "fillRect, 8-bit section / memset", "BM_FillRect8_Layer", "BM_FillRect8_Memset", 2.0, "ratio <= 2");
    printRatio(rep, "10,000 quads, 8-bit / plain span loop", "BM_Quads8_Layer", "BM_Quads8_SpanLoop", 1.5, "ratio <= 1.5");
    printRatio(rep, "10,000 quads, 32-bit / Qt aliased", "BM_Quads32_Layer", "BM_Quads32_Qt", 1.0, "ratio < 1");
    printRatio(rep, "palette blit 1:1 / lookup loop", "BM_Blit1_Layer", "BM_Blit1_LookupLoop", 1.2, "ratio <= 1.2");
    printRatio(rep, "palette blit 2x / Qt drawImage", "BM_Blit2x_Layer", "BM_Blit2x_Qt", 1.0, "ratio < 1");
    printRatio(rep, "200 labels / Qt drawText", "BM_Labels_Layer", "BM_Labels_Qt", 2.0, "ratio <= 2");
    printRatio(rep, "25,600-point polyline / Qt drawPolyline", "BM_Polyline_Layer", "BM_Polyline_Qt", 1.0, "ratio <= 1");
    printTime(rep, "mesh frame (clear, quads 8-bit, blit)", "BM_MeshFrame_Layer", 10.0);
    printTime(rep, "graph pane (clear, axes, labels, trace)", "BM_GraphPane_Layer", 5.0);
    benchmark::Shutdown();
    // A goal that is not met shows only in the table and the summary. The exit code is 1 for
    // unknown arguments or for pictures that differ.
    return 0;
}
