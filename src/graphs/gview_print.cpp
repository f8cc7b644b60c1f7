// What leaves the graph view as a whole: the one-page printout under the
// page header, the picture for the clipboard and image files, and the
// delimited ASCII export of every curve.
#include <algorithm>
#include <fstream>

#include "common/kestapp.h"
#include "common/utils.h"
#include "graphs/graph_ids.h"
#include "graphs/gview.h"
#include "platform/base/text.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/application.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

namespace {

// Yields null when there is no application object or when it is of another class, so callers test
// the result before using it.
CKestApp* App() { return dynamic_cast<CKestApp*>(plat::Application::instance()); }

// "%g" keeps at most six significant digits, so 0.1234567 is exported as 0.123457 and 1234567 as
// 1.23457e+06.
std::string NumberText(float v) {
    std::string text = plat::formatC("%g", double(v));
    TrimNumberString(text);
    return text;
}

} // namespace

// ---------------------------------------------------------------- printing

bool CGraphView::onPreparePrinting(plat::PrintInfo& info) {
    // RestoreBarStates, the counterpart of this call, is in onEndPrintPreview.
    if (CKestApp* app = App()) app->SaveBarStates();
    info.setMaxPage(1);
    return plat::Printable::onPreparePrinting(info);
}

void CGraphView::onBeginPrinting(plat::Dc&, plat::PrintInfo& info) {
    info.setMaxPage(1);
    // Every printout is laid out as a window of one size, whatever the
    // view's own size (the window itself is left alone).
    info.virtualClient = plat::Rect({0, 0}, kPrintClient);
}

void CGraphView::onPrint(plat::Dc& dc, plat::PrintInfo& info) {
    // The mapping mode, extents and origin set below last until restore(level), which hands the
    // caller's device context back as it came.
    const int level = dc.save();
    RecalcLayout(&dc);
    PrintHeader(&dc);
    const plat::Rect client = clientRect();
    LoadPrintMargins();
    CalcPrintRect(&dc);
    const plat::Rect& draw = info.rectDraw;
    // An isotropic mapping uses one scale for both axes, so the graph keeps its proportions: a
    // 1000 x 500 client in a 3000 x 3000 area is scaled by 3 and fills 3000 x 1500. As in GDI, the
    // window extent has to be set before the viewport extent, which is fitted to it.
    dc.setMapMode(plat::MapMode::Isotropic);
    dc.setWindowExt({client.right, client.bottom});
    // What remains of the page without margins and header: with a right edge of 2000 and side
    // margins of 100 the width is 1800. The right and bottom edges serve as sizes, which presumes
    // that the drawing area starts at 0,0.
    dc.setViewportExt({draw.right - m_rectMargins.left - m_rectMargins.right,
                       draw.bottom - m_nHeaderHeight - m_rectMargins.top - m_rectMargins.bottom});
    dc.setViewportOrg({m_rectMargins.left, m_rectMargins.top + m_nHeaderHeight});
    // The conversion uses the mapping just set up, so it cannot move above those calls.
    m_rectPrint = dc.dpToLp(draw);
    // Frames and grids go first and OnDraw last, so whatever OnDraw paints lies on top of them.
    for (int i = 0; i < GetPaneCount(); ++i) {
        dc.rectangle(m_PaneRects[std::size_t(i)]);
        DrawGrid(&dc, i);
    }
    DrawAxisCaptions(&dc);
    DrawAxisTicks(&dc);
    OnDraw(&dc);
    dc.restore(level);
    LoadPrintMargins();
}

void CGraphView::onEndPrinting(plat::Dc&, plat::PrintInfo&) {
    // Printing can take place without a window, and then there is nothing to repaint.
    if (isCreated()) invalidate(true);
}

void CGraphView::onEndPrintPreview(plat::Dc&, plat::PrintInfo&) {
    if (CKestApp* app = App()) app->RestoreBarStates();
    if (isCreated()) invalidate(true);
}

// ---------------------------------------------------------------- picture

const plat::Palette& CGraphView::StaticColorPalette() {
    // The twenty static system colours at 0..9 and 246..255; the entries
    // between repeat entry 0, as the off-screen header's colour table says.
    static const plat::Palette palette = [] {
        static const plat::PaletteEntry kStatic[20] = {
            {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
            {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
            {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
            {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
        // The colour table of this header holds indexes into kStatic, not colours, so each of its
        // 256 values has to stay below 20.
        std::unique_ptr<GraphDibHeader> header;
        CreateDibHeader(header, 8);
        plat::PaletteEntry entries[256];
        for (int i = 0; i < 256; ++i) entries[i] = kStatic[header->bmiColors[i]];
        plat::Palette p;
        p.create(entries, 256);
        return p;
    }();
    // Built by the first call and kept until the program ends, so the reference stays valid.
    // RenderPicture and SaveGraphics must both use this palette, or the pixel values would stand
    // for other colours.
    return palette;
}

// Draws the panes at the present client size with the pane rectangles as they are; no layout is
// run here. The result is false only if the bitmap cannot be created.
bool CGraphView::RenderPicture(plat::DibSection& dib) {
    std::unique_ptr<GraphDibHeader> header;
    CreateDibHeader(header, 8);
    const plat::Rect client = clientRect();
    header->bmiHeader.biWidth = client.width();
    header->bmiHeader.biHeight = client.height();
    if (!dib.create(client.width(), client.height())) return false;
    plat::Dc mem(dib, StaticColorPalette());
    OnEraseBkgnd(&mem);
    for (int i = 0; i < GetPaneCount(); ++i) {
        plat::Rect r = m_PaneRects[std::size_t(i)];
        // Leaves out the one-pixel frame, so a 100 x 50 pane has a 98 x 48 interior. A pane with
        // no interior is skipped altogether.
        r.deflate(1, 1);
        if (r.isEmpty()) continue;
        DrawPlotArea(&mem, i);
        // Clipping can only shrink the region, so it is undone after each pane; otherwise the next
        // pane would be clipped to its overlap with this one, which is nothing for separate panes.
        const int level = mem.save();
        mem.intersectClipRect(r);
        DrawPane(&mem, i);
        mem.restore(level);
    }
    return true;
}

void CGraphView::SaveGraphics(const std::string& path, int format, int bitsPerPixel, bool toClipboard) {
    if (!toClipboard && plat::refuseFileOfOpenDocument(path)) return;
    plat::DibSection dib;
    // Preset to an error, so that a failed RenderPicture reaches the message below. Results below
    // 1 count as failure throughout.
    int result = plat::imaging::kErrInvalidBitmap;
    if (RenderPicture(dib)) {
        plat::imaging::Bitmap picture;
        result = plat::imaging::fromDibSection(picture, dib, StaticColorPalette());
        if (result >= 1)
            result = toClipboard ? plat::imaging::copyToClipboard(picture)
                                 : plat::imaging::saveFile(path, picture, format, bitsPerPixel, 2);
        plat::imaging::freeBitmap(picture);
    }
    if (result < 1) {
        std::string text = plat::loadString(IDS_SAVE_GRAPHICS_ERROR);
        // The number is put in by plain replacement, so a text without the placeholder is shown
        // unchanged.
        const std::size_t at = text.find("%d");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(result));
        plat::messageBox(text, plat::mb::Ok);
    }
}

// ---------------------------------------------------------------- ASCII export

void CGraphView::ExportAscii(const std::string& path) {
    // The setting holds a character code; 9 is the tab.
    const char d = char(CKestApp::GetRegInt("ASCII", "Delimiter", 9, false));
    // Has to come before the stream is opened, because trunc empties an existing file at once.
    if (plat::refuseFileOfOpenDocument(path)) return;
    // Binary mode keeps the "\r\n" written below as it is; text mode on Windows would expand it to
    // "\r\r\n".
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        plat::messageBox(plat::formatMessageId(IDS_CANNOT_CREATE_ASCII, {path}), plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    // One flat list in pane order, so that names, units and values all follow the same sequence.
    std::vector<std::pair<int, const CLineView*>> sets;
    for (int p = 0; p < GetPaneCount(); ++p)
        for (const CLineView* set : m_DataSets[std::size_t(p)])
            if (set) sets.emplace_back(p, set);

    std::string text = m_XAxis.GetCaption();
    for (const auto& [pane, set] : sets) text += d + set->m_strName;
    text += "\r\n[ " + m_XAxis.m_Unit.GetText() + " ]";
    // The parentheses matter: d + "[ " alone would add a number to a pointer instead of joining
    // text.
    for (const auto& [pane, set] : sets)
        text += d + ("[ " + (pane < int(m_YAxes.size()) ? m_YAxes[std::size_t(pane)].m_Unit.GetText() : "") + " ]");
    text += "\r\n";
    // The reference curve supplies the x column and the number of rows. Other curves are matched
    // by index, not by x, and points beyond its last one are not written. Without it the file has
    // just the two heading rows.
    if (const CFPointArray* ref = ReferenceCurve(0)) {
        for (int i = 0; i < ref->GetSize(); ++i) {
            text += NumberText((*ref)[i].x);
            for (const auto& [pane, set] : sets) {
                for (const CFPointArray& curve : set->m_Curves) {
                    text += d;
                    // A curve shorter than the reference gets empty cells.
                    if (i < curve.GetSize()) text += NumberText(curve[i].y);
                }
            }
            text += "\r\n";
        }
    }
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so an error that appears only then is also caught by the test
    // below.
    out.close();
    // A failed write (a full disk) would otherwise leave a short file that looks complete.
    if (!out) plat::messageBox(plat::formatMessageId(IDS_CANNOT_CREATE_ASCII, {path}), plat::mb::Ok | plat::mb::IconStop);
}
