// Printing the band table: a page header, the column header and numbered
// rows, page after page, in twips from the printable area's top-left.
#include "graphs/freqdlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "common/kestapp.h"
#include "graphs/baseview.h"
#include "platform/base/text.h"
#include "platform/gdi/dc.h"
#include "platform/ui/print.h"

namespace {

// Prints the band table through BandTableJob, which asks the dialog for margins, page capacity,
// header and row texts. OnPrint hands the job to the print dialog, while PrintTable runs the same
// steps on a given device context. Margins must be loaded before the page capacity is computed,
// and that capacity, kept in m_nLinesPerPage, decides both the page count and the rows on each
// page.
constexpr const char* kPrinterSection = "Printer";
// The column titles of the printout (their string ids are taken by another
// table in this program, so the texts stand here).
constexpr const char* kHeaderTexts[] = {"Band No.", "Start / Hz", "End / Hz", "Peak / Hz", "Bandwidth / Hz"};
constexpr int IDS_APP_TITLE = 128;

// A negative height is a character height. In twips, 20 to the point, -200 is 10 point and -120 is
// 6 point.
plat::LogFont Arial(int height, int weight) {
    plat::LogFont lf;
    lf.height = height;
    lf.weight = weight;
    std::strncpy(lf.faceName, "Arial", sizeof lf.faceName - 1);
    return lf;
}

// Rounds halves up for values from zero on, such as the offsets in PrintPage: 2.5 gives 3.
int Round(double v) { return int(v + 0.5); }

// The table as a print job of the layer: the print dialog, then the pages.
class BandTableJob : public plat::Printable {
public:
    explicit BandTableJob(CFreqDlg& dlg) : dlg_(dlg) {}
    void onBeginPrinting(plat::Dc& dc, plat::PrintInfo& info) override {
        // Comes before prepare, because CalcLinesPerPage subtracts these margins.
        dlg_.LoadPrintMargins();
        prepare(dc);
        const int rows = dlg_.GetGrid() ? dlg_.GetGrid()->rowCount() : 0;
        // Rounds up: 45 rows at 20 a page give (45 + 19) / 20 = 3 pages. An empty table still gets
        // one page with its headers. CalcLinesPerPage returns at least 1, so the division is
        // valid.
        pages_ = std::max(1, (rows + dlg_.m_nLinesPerPage - 1) / dlg_.m_nLinesPerPage);
        info.setMaxPage(pages_);
        info.toPage = std::min(info.toPage, pages_);
    }
    void onPrepareDc(plat::Dc& dc, plat::PrintInfo& info) override {
        info.continuePrinting = info.currentPage <= pages_;
    }
    void onPrint(plat::Dc& dc, plat::PrintInfo& info) override {
        // Repeated for each page, because PrintPage moves the viewport origin and the header has
        // to be drawn from 0, 0 again.
        prepare(dc);
        dlg_.PrintPage(dc);
        printRows(dc, info.currentPage - 1);
    }
    void onEndPrinting(plat::Dc&, plat::PrintInfo&) override { dlg_.SavePrintMargins(); }

private:
    void prepare(plat::Dc& dc) {
        dc.setBkTransparent(true);
        dc.setMapMode(plat::MapMode::Twips);
        dc.setViewportOrg({0, 0});
        dc.selectFont(Arial(-200, 400));
        // Last, since the text metrics it uses depend on the map mode and font selected above.
        dlg_.m_nLinesPerPage = dlg_.CalcLinesPerPage(dc);
    }
    void printRows(plat::Dc& dc, int page) {
        const plat::TextMetrics tm = dc.textMetrics();
        const int L = tm.height + tm.externalLeading, tab = 20 * tm.aveCharWidth;
        const std::vector<std::string> lines = dlg_.PrintedLines();
        dc.tabbedTextOut({0, -L}, lines[0], tab);
        const int rows = int(lines.size()) - 1, lpp = dlg_.m_nLinesPerPage;
        // With 45 rows at 20 a page, page index 2 starts at row 40 and prints 5 rows.
        const int first = page * lpp, count = std::min(lpp, rows - first);
        // Twips count upwards, so rows go down with negative y. The column header is at -L and the
        // first row at -3L, leaving a blank line between. lines[0] is the header, hence the + 1.
        for (int k = 0; k < count; ++k) dc.tabbedTextOut({0, -(k + 3) * L}, lines[size_t(first + k + 1)], tab);
    }

    CFreqDlg& dlg_;
    int pages_ = 1;
};

} // namespace

// Margins are stored in thousandths of an inch: 500 is 0.5 and 393 is 0.393.
void CFreqDlg::LoadPrintMargins() {
    const auto margin = [](const char* key, int def) {
        return CBaseView::MarginInches(CKestApp::GetRegInt(kPrinterSection, key, def, true));
    };
    m_Print.header = CKestApp::GetRegInt(kPrinterSection, "Header", 1, true);
    m_Print.left = margin("Margin Left", 500);
    m_Print.top = margin("Margin Top", 500);
    m_Print.right = margin("Margin Right", 500);
    m_Print.bottom = margin("Margin Bottom", 393);
}

// The section is shared with the graph views' printouts: written back as
// they write it.
void CFreqDlg::SavePrintMargins() const {
    const auto margin = [](const char* key, float inches) {
        CKestApp::SetRegInt(kPrinterSection, key, CBaseView::MarginThousandths(inches), true);
    };
    margin("Margin Left", m_Print.left);
    margin("Margin Top", m_Print.top);
    margin("Margin Right", m_Print.right);
    margin("Margin Bottom", m_Print.bottom);
    CKestApp::SetRegInt(kPrinterSection, "Header", m_Print.header, true);
}

int CFreqDlg::CalcLinesPerPage(plat::Dc& dc) const {
    // Counted in twips on both sides, so that the count does not grow with
    // the printer's resolution: the rows end above the bottom margin.
    const plat::TextMetrics tm = dc.textMetrics();
    const int L = std::max(1, tm.height + tm.externalLeading);
    const double heightTwips = double(dc.deviceCaps(plat::DeviceCap::VertSize)) / 25.4 * 1440.0;
    // The 0.6 inch is the space PrintPage leaves for the page header below the top margin, so both
    // places must change together.
    const double used = (m_Print.top + 0.6 + m_Print.bottom) * 1440.0;
    // The 3 covers the lines printRows uses before and around the rows. A page 297 mm high is
    // about 16838 twips; less 2150 used, at L = 240, that is 61 lines, so 58 rows.
    return std::max(1, int((heightTwips - used) / L) - 3);
}

// Without a grid the result is the header alone, so printRows can always use lines[0]. Row numbers
// start at 1.
std::vector<std::string> CFreqDlg::PrintedLines() const {
    std::vector<std::string> lines;
    std::string header;
    for (const char* text : kHeaderTexts) header += (header.empty() ? "" : "\t") + std::string(text);
    lines.push_back(header);
    plat::GridRecord r;
    for (int row = 0; m_pGrid && row < m_pGrid->rowCount(); ++row) {
        m_pGrid->readRow(row, &r);
        lines.push_back(std::to_string(row + 1) + "\t" + r[COL_START].text + "\t" + r[COL_END].text + "\t" +
                        r[COL_PEAK].text + "\t" + r[COL_BANDWIDTH].text);
    }
    return lines;
}

void CFreqDlg::PrintPage(plat::Dc& dc) {
    PrintHeader(dc);
    const int hr = dc.deviceCaps(plat::DeviceCap::HorzRes), vr = dc.deviceCaps(plat::DeviceCap::VertRes);
    const double hs = std::max(1, dc.deviceCaps(plat::DeviceCap::HorzSize));
    const double vs = std::max(1, dc.deviceCaps(plat::DeviceCap::VertSize));
    // The viewport origin is in device pixels, so inches are converted: 6000 pixels over 254 mm
    // with a margin of 0.5 give 300. This follows PrintHeader, which is placed from the unshifted
    // origin.
    dc.setViewportOrg({Round(hr * m_Print.left * 25.4 / hs),
                       Round(vr * m_Print.top * 25.4 / vs) + Round(vr * 25.4 * 0.6 / vs)});
}

void CFreqDlg::PrintHeader(plat::Dc& dc) {
    // The rule leaves half an inch (720 twips) on both sides, whatever the margins: a width of 254
    // mm gives 14400 - 720 = 13680.
    const int R = int(1440.0 * (dc.deviceCaps(plat::DeviceCap::HorzSize) / 25.4)) - 720;
    const plat::Pen oldPen = dc.selectPen(plat::Pen{plat::PenStyle::Solid, 1, 0});
    dc.moveTo({720, -1434});
    dc.lineTo({R, -1434});
    const plat::LogFont oldFont = dc.selectFont(Arial(-200, 700));
    const u32 oldAlign = dc.setTextAlign(plat::ta::Left);
    const plat::ColorRef oldColour = dc.setTextColor(0);
    dc.textOut({820, -936}, "TAV 320");
    dc.setTextAlign(plat::ta::Center);
    dc.textOut({R / 2, -936}, plat::loadString(IDS_FREQUENCY_BAND_EDITOR));
    dc.selectFont(Arial(-120, 400));
    dc.setTextAlign(plat::ta::Right);
    const std::time_t now = std::time(nullptr);
    char date[32] = {}, time[32] = {};
    // If the time cannot be converted, both texts stay empty and the labels are still printed.
    if (const std::tm* t = std::localtime(&now)) {
        std::strftime(date, sizeof date, "%m/%d/%y", t);
        std::strftime(time, sizeof time, "%H:%M:%S", t);
    }
    dc.textOut({R - 100, -936}, std::string("Date: ") + date + "  Time: " + time);
    dc.textOut({R - 100, -1152}, plat::loadString(IDS_APP_TITLE));
    // Without these resets the rows would come out right-aligned in the 6 point font.
    dc.setTextAlign(oldAlign);
    dc.setTextColor(oldColour);
    dc.selectFont(oldFont);
    dc.selectPen(oldPen);
}

// Shows no print dialog and does not call onEndPrinting, so the margins are not written back.
void CFreqDlg::PrintTable(plat::Dc& dc) {
    BandTableJob job(*this);
    plat::PrintInfo info;
    job.onBeginPrinting(dc, info);
    for (int p = 1; p <= info.maxPage; ++p) {
        info.currentPage = p;
        job.onPrint(dc, info);
    }
}

void CFreqDlg::OnPrint() {
    BandTableJob job(*this);
    plat::printDocument(job);
}
