// What the area view writes out: the ASCII export, the single picture (a
// file in one of the twelve formats, or the clipboard), the animation as one
// tiled picture or as one file per frame, and the gauge toggle and unit.
//
// Exports lay the view out for the picture's size through the window's
// virtual client rectangle (as printing does) instead of hiding and
// resizing the window: the same layout and drawing, without moving the live
// overlay or showing a resized window.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/tavdoc.h"
#include "areaview/animadlg.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ascii.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/base/text.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

namespace {

constexpr int IDS_CANNOT_CREATE_ASCII = 6052;
constexpr int IDS_SAVE_GRAPHICS_ERROR = 6055;
constexpr int IDS_SAVE_ANIMATION_ERROR = 6056;
constexpr int IDS_FILE_EXISTS_REPLACE = 6225;
// Limits in pixels for each side of an exported picture, applied to sizes read from the profile.
constexpr int kMinPicture = 100, kMaxPicture = 4096;

void ReportLibraryError(int id, int result) {
    std::string text = plat::loadString(id);
    // Only the first "%d" is replaced, and a text without one is shown as it is.
    if (const std::size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(result));
    plat::messageBox(text, plat::mb::Ok);
}

bool AskReplace(const std::string& name) {
    return plat::messageBox(plat::formatMessageId(IDS_FILE_EXISTS_REPLACE, {name}),
                            plat::mb::YesNo | plat::mb::IconExclamation) == plat::id::Yes;
}

// The title without its last "." and what follows.
std::string ProposedName(const std::string& title) {
    // Only the last dot counts: "run.2.dat" gives "run.2", and a title without a dot is returned
    // unchanged.
    const std::size_t dot = title.rfind('.');
    return dot == std::string::npos ? title : title.substr(0, dot);
}

} // namespace

void CTavView::ExportAscii(const std::string& path) {
    // Only the low byte of the stored number is used as the delimiter; the 9 passed here is the
    // tab.
    const char delimiter = char(CKestApp::GetRegInt("ASCII", "Delimiter", 9, false) & 0xFF);
    // The modes without values or states export nothing: the chosen file is
    // left as it is rather than truncated to an empty one.
    if (!AreaAsciiExportable(m_nViewMode)) return;
    // Must come before the stream is opened, because opening with trunc already empties the file.
    if (plat::refuseFileOfOpenDocument(path)) return;
    // Binary mode keeps the text's CR LF line ends as they are; text mode on Windows would add
    // another CR before each LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        plat::messageBox(plat::formatMessageId(IDS_CANNOT_CREATE_ASCII, {path}), plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    plat::WaitCursor wait;
    // The animation is stopped before the view's quantity, phase and values are taken over below.
    if (m_bAnimating)
        if (CTavMDIChildWnd* frame = GetAreaFrame()) frame->send(plat::msg::Command, ID_ANIMATION_STOP);
    CAreaAsciiData d;
    d.viewMode = m_nViewMode;
    d.domain = m_nDomain;
    d.quantity = m_nQuantity;
    d.phase = m_Phase;
    d.nx = m_nx;
    d.ny = m_ny;
    // The points and values are borrowed from the view, so d must not be kept beyond this call.
    d.points = m_pPoints;
    d.values = &m_Values;
    d.delimiter = delimiter;
    // Without a document or a frame the related header fields keep their defaults, and the export
    // still goes ahead.
    if (const CTavDoc* doc = GetDocument()) d.title = doc->title();
    if (const CTavMDIChildWnd* frame = GetAreaFrame()) {
        d.domainLabel = frame->m_Signal.GetDomainLabel();
        d.channelLabel = frame->m_Signal.GetChannelLabel();
        d.displayLabel = frame->m_Signal.GetDisplayLabel();
        d.unit = frame->m_Signal.GetUnitText().GetText();
        d.band = frame->m_nBand;
        if (const CTavDoc* doc = GetDocument(); doc && d.band >= 0) {
            const CBandDataArray& bands = m_nDomain == CODE_THIRD_OCTAVE ? doc->m_ThirdOctaveBands : doc->m_Bands;
            // The entries lie band after band, so this is the first entry of the selected band:
            // with 4 frames per band, band 3 starts at 12. The product is formed in 64 bits, and
            // an index outside the array leaves the peak at 0.
            const i64 index = i64(bands.GetFramesPerBand()) * d.band;
            if (index >= 0 && index < bands.GetSize()) d.peak = bands.GetAt(i32(index)).GetPeak();
        }
    }
    const std::string text = AreaAsciiText(d);
    out.write(text.data(), std::streamsize(text.size()));
    // Closing flushes the buffer, so an error that shows up only then is still caught by the test
    // below.
    out.close();
    // A failed write would otherwise leave a short file that looks complete.
    if (!out) plat::messageBox(plat::formatMessageId(IDS_CANNOT_CREATE_ASCII, {path}), plat::mb::Ok | plat::mb::IconStop);
}

bool CTavView::RenderExportPicture(plat::DibSection& bitmap) {
    const plat::Rect client = clientRect();
    // An empty client area or a failed bitmap returns false, and SaveGraphics then reports the
    // error code it started with.
    if (client.isEmpty() || !bitmap.create(client.width(), client.height())) return false;
    plat::Dc memory(bitmap, DrawingPalette());
    onDraw(memory);
    // The gauge is a window of its own that onDraw does not paint for the export, so it is drawn
    // on top here.
    if (m_bGaugeShown && m_Gauge.isCreated()) m_Gauge.DrawInto(memory);
    return true;
}

void CTavView::SaveGraphics(const std::string& path, int format, int bitsPerPixel, bool toClipboard) {
    // The check applies to files only, since the clipboard has no path. SaveAnimationFrames comes
    // through here too, once for each frame.
    if (!toClipboard && plat::refuseFileOfOpenDocument(path)) return;
    plat::WaitCursor wait;
    const int w = CKestApp::GetRegInt(GetProfileSection(), "BitmapWidth", 0, true);
    const int h = CKestApp::GetRegInt(GetProfileSection(), "BitmapHeight", 0, true);
    // Both sizes must be set for the export to differ from the window's size; if either is 0, the
    // current client area is used. A stored 50 x 5000 becomes 100 x 4096.
    const bool sized = w != 0 && h != 0;
    if (sized) {
        const plat::Rect r(0, 0, std::clamp(w, kMinPicture, kMaxPicture), std::clamp(h, kMinPicture, kMaxPicture));
        // The virtual rectangle comes first because the layout and the positions after it have to
        // be worked out for the export's size. The block at the end takes all three steps back.
        setVirtualClientRect(r);
        LayoutVideoRect(r.width(), r.height());
        ComputePositions();
    }
    plat::imaging::Bitmap picture;
    // This code stays in place, and is reported, when neither branch below gets a picture: no
    // camera image, an empty one, or a failed rendering.
    int result = plat::imaging::kErrInvalidBitmap;
    const CTavDoc* doc = GetDocument();
    if (InAcquisitionMode()) {
        // The picture is the camera's: the grabbed frame, without markers or gauge.
        if (doc && doc->m_pVideoImage) {
            // Grabbed before the image is read, so the picture shows the present frame. It keeps
            // the camera's own size; the profile's width and height do not scale it.
            doc->m_pVideoImage->GrabFrame();
            const CDIB& image = doc->m_pVideoImage->m_Image;
            if (!image.IsEmpty()) result = plat::imaging::fromPackedDib(picture, image.GetHeader(), image.GetBits());
        }
    } else {
        plat::DibSection bitmap;
        if (RenderExportPicture(bitmap)) result = plat::imaging::fromDibSection(picture, bitmap, DrawingPalette());
    }
    // Results of 1 and above mean success. The bitmap is written only then, but it is released on
    // both paths.
    if (result >= 1)
        result = toClipboard ? plat::imaging::copyToClipboard(picture)
                             : plat::imaging::saveFile(path, picture, format, bitsPerPixel, 2);
    plat::imaging::freeBitmap(picture);
    if (result < 1) ReportLibraryError(IDS_SAVE_GRAPHICS_ERROR, result);
    if (sized) {
        // An empty rectangle switches the virtual client area off. It must go before clientRect is
        // called, so that the layout returns to the window's real size.
        setVirtualClientRect(plat::Rect());
        const plat::Rect client = clientRect();
        LayoutVideoRect(client.width(), client.height());
        ComputePositions();
    }
}

void CTavView::OnSaveGraphics() {
    std::string name = ProposedName(GetDocument() ? GetDocument()->title() : std::string());
    int format = 0, bpp = 0;
    // Nothing is written when ExportGraphics returns false.
    if (ExportGraphics(name, format, bpp, true)) SaveGraphics(name, format, bpp, false);
}

void CTavView::PushViewState() {
    // There is a single slot: a second push before the pop replaces the first state.
    m_pSavedState = std::make_unique<ViewState>(
        ViewState{m_nCurrentFrame, m_nQuantity, m_Phase, m_bAnimating, m_bGaugeShown});
}

void CTavView::PopViewState() {
    if (!m_pSavedState) return;
    // Copied out before the reset, which destroys the saved object.
    const ViewState s = *m_pSavedState;
    m_pSavedState.reset();
    // Frame pictures made for the export are not kept by a still view.
    if (m_bAnimating && !s.animating)
        for (CCachedPicture& p : m_FramePictures) p.Delete();
    // Only the members are put back. The colour range, the positions and the gauge still belong to
    // the export, so the caller has to recompute them.
    m_nCurrentFrame = s.frame;
    m_nQuantity = s.quantity;
    m_Phase = s.phase;
    m_bAnimating = s.animating;
    m_bGaugeShown = s.gauge;
}

bool CTavView::CanSaveAnimation() const {
    const CTavMDIChildWnd* frame = GetAreaFrame();
    // An animation turns each point's phase through a full cycle, so the signal must have phases
    // and be an FFT result. The status mode shows states instead of values.
    return frame && frame->m_Signal.m_bPhaseAvailable && frame->m_Signal.m_bFft && m_nViewMode != MODE_STATUS;
}

void CTavView::OnSaveAnimation() {
    std::string name = ProposedName(GetDocument() ? GetDocument()->title() : std::string());
    int format = 0, bpp = 0;
    if (!ExportGraphics(name, format, bpp, false)) return;
    if (CTavMDIChildWnd* frame = GetAreaFrame(); frame && frame->isCreated()) frame->redrawNow(true);
    CAnimaDlg dlg(this);
    if (dlg.doModal() != plat::id::Ok) return;
    // The state is pushed only after both dialogs are confirmed, so cancelling either one leaves
    // the view as it was.
    PushViewState();
    m_nQuantity = CODE_INST_VALUE;
    // Sets the same state as StartAnimation but repaints nothing. The frame buffers are filled
    // later, by the ComputePositions calls of the two save methods.
    m_bAnimating = true;
    ComputeColorRange();
    // The pictures' gauge names what they show, the instantaneous value (the
    // display it was started from may be the phase, in degrees).
    UpdateGauge();
    // Method 0 writes all frames as tiles of one picture; any other writes a file for each frame.
    if (dlg.m_nMethod == 0)
        SaveAnimationPicture(name, format, bpp);
    else
        SaveAnimationFrames(name, format, bpp);
    // The order matters: the range depends on the restored quantity, and ComputePositions ends in
    // RenderImages, which scales the values by that range.
    PopViewState();
    ComputeColorRange();
    ComputePositions();
    UpdateGauge();
    if (isCreated() && !m_ImageRect.isEmpty()) {
        invalidateRect(m_ImageRect, false);
        updateNow();
    }
}

void CTavView::SaveAnimationFrames(const std::string& path, int format, int bitsPerPixel) {
    plat::WaitCursor wait;
    const std::size_t dot = path.rfind('.');
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    // The extension keeps its dot and the frame number is counted from 1, so "run.bmp" gives
    // "run_1.bmp", "run_2.bmp" and so on.
    const auto name = [&](int n) { return plat::formatC("%s_%d%s", base.c_str(), n, ext.c_str()); };
    // No frame is written while any one of them would go over an open file.
    for (int n = 1; n <= m_nFrames; ++n)
        if (plat::refuseFileOfOpenDocument(name(n))) return;
    for (int n = 1; n <= m_nFrames; ++n) {
        if (!std::filesystem::exists(name(n))) continue;
        // Asked at most once, at the first file found. A yes covers all the frames, and a no ends
        // the export before anything is written.
        if (!AskReplace(plat::formatC("%s_??%s (%d..%d)", base.c_str(), ext.c_str(), 1, m_nFrames))) return;
        break;
    }
    for (int i = 0; i < m_nFrames; ++i) {
        m_nCurrentFrame = i;
        m_Phase = m_PhaseTable[size_t(i)];
        if (!m_bValuesAvailable) continue;
        // Ends in RenderImages, which drops the cached frame pictures, so this frame is drawn
        // afresh. SaveGraphics then draws the frame that m_nCurrentFrame selects.
        ComputePositions();
        SaveGraphics(name(i + 1), format, bitsPerPixel, false);
    }
}

void CTavView::SaveAnimationPicture(const std::string& path, int format, int bitsPerPixel) {
    // Refused before the replace question, so the user is not asked about a file that cannot be
    // written anyway.
    if (plat::refuseFileOfOpenDocument(path)) return;
    if (std::filesystem::exists(path) && !AskReplace(path)) return;
    plat::WaitCursor wait;
    // Unchecked sizes from the profile would give a failed or giant picture
    // and negative cells: limited like the single picture's.
    const int W = std::clamp(CKestApp::GetRegInt("Animation", "Width", 1024, true), kMinPicture, kMaxPicture);
    const int H = std::clamp(CKestApp::GetRegInt("Animation", "Height", 768, true), kMinPicture, kMaxPicture);
    plat::DibSection picture;
    // Reported if the bitmap for the whole picture cannot be created; otherwise the library's
    // result replaces it.
    int result = plat::imaging::kErrNoMemory;
    if (picture.create(W, H)) {
        plat::Dc pictureDc(picture, DrawingPalette());
        // The first layout is for the whole picture, which gives the gauge its rectangle at full
        // size. A second one further down is for a single tile.
        setVirtualClientRect(plat::Rect(0, 0, W, H));
        LayoutVideoRect(W, H);
        pictureDc.fillRect(plat::Rect(0, 0, W, H), m_BkColor);
        int g = 0;
        if (m_bGaugeShown && m_Gauge.isCreated()) {
            plat::DibSection strip;
            const plat::Rect client = clientRect();
            if (strip.create(client.width(), client.height())) {
                plat::Dc stripDc(strip, DrawingPalette());
                m_Gauge.DrawInto(stripDc);
                // Only the gauge's own area is copied from the strip to the left edge. If the
                // strip cannot be created, its column is still reserved and keeps the background.
                pictureDc.bitBlt({0, 0}, m_GaugeRect.size(), stripDc, {0, 0});
            }
            g = m_GaugeRect.width();
        }
        // Rows are rounded up so that every frame has a cell: 10 frames with 4 tiles per row need
        // (10 + 3) / 4 = 3 rows. m_nTilesPerRow must be at least 1.
        const int c = m_nTilesPerRow, r = (m_nFrames + c - 1) / c;
        // With W = 1024, H = 768, a gauge of 64 and 4 x 3 tiles, each tile takes 240 x 256 pixels,
        // of which the cell below uses 235 x 251.
        const int w = (W - g) / c, h = H / r;
        const bool showCoordinate = m_bShowCoordinate, gauge = m_bGaugeShown;
        // Switched off before the tile layout, as the gauge is already in the picture once and
        // must not take room in each tile.
        m_bGaugeShown = false;
        const plat::Rect cell(0, 0, std::max(1, w - 5), std::max(1, h - 5));
        setVirtualClientRect(cell);
        LayoutVideoRect(cell.width(), cell.height());
        for (int i = 0; i < c; ++i) {
            for (int j = 0; j < r; ++j) {
                // The coordinate symbol appears in the top left tile only.
                m_bShowCoordinate = showCoordinate && i == 0 && j == 0;
                // i is the column and j the row, so the frames run down the columns: with 3 rows,
                // frame 4 lies in column 1, row 1.
                const int f = i * r + j;
                // The cells past the last frame keep the background; the
                // current frame never points past the frame caches.
                if (f >= m_nFrames) continue;
                m_nCurrentFrame = f;
                m_Phase = m_PhaseTable[size_t(f)];
                if (!m_bValuesAvailable) continue;
                // Computed again for each tile because it also drops the cached frames, so onDraw
                // renders the current frame at the tile's size.
                ComputePositions();
                plat::DibSection frame;
                if (!frame.create(cell.width(), cell.height())) continue;
                plat::Dc frameDc(frame, DrawingPalette());
                onDraw(frameDc);
                pictureDc.bitBlt({g + i * w, j * h}, cell.size(), frameDc, {0, 0});
            }
        }
        // Both flags were changed just for the tiles and are restored before anything is laid out
        // for the window again.
        m_bShowCoordinate = showCoordinate;
        m_bGaugeShown = gauge;
        plat::imaging::Bitmap image;
        result = plat::imaging::fromDibSection(image, picture, DrawingPalette());
        if (result >= 1) result = plat::imaging::saveFile(path, image, format, bitsPerPixel, 2);
        plat::imaging::freeBitmap(image);
    }
    if (result < 1) ReportLibraryError(IDS_SAVE_ANIMATION_ERROR, result);
    // Reached also when the bitmap failed, so the window's layout is brought back on either path.
    setVirtualClientRect(plat::Rect());
    const plat::Rect client = clientRect();
    LayoutVideoRect(client.width(), client.height());
    ComputePositions();
}

void CTavView::OnGauge() {
    m_bGaugeShown = !m_bGaugeShown;
    if (m_Gauge.isCreated()) m_Gauge.show(m_bGaugeShown);
    // The gauge takes its width from the picture, so showing or hiding it moves the video
    // rectangle and everything placed in it.
    const plat::Rect client = clientRect();
    LayoutVideoRect(client.width(), client.height());
    ComputePositions();
    if (isCreated()) invalidate(true);
    if (m_Gauge.isCreated()) m_Gauge.invalidate();
}
