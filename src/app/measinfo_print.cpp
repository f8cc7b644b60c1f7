// The printout of the measurement information: the list of lines, page by
// page, in twips, each page with a header that names the product model, the
// dialog's title, the date and time of printing and the product title.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/measinfo.h"
#include "common/kestapp.h"
#include "platform/base/text.h"

namespace {

constexpr const char* kPrinter = "Printer";
constexpr int kTwipsPerInch = 1440;
constexpr double kHeaderInches = 0.6;
constexpr int IDS_PRODUCT_TITLE = 128;

// Margins are stored as whole thousandths of an inch, so 393 reads back as 0.393. The default is
// given in the same unit.
float readMargin(const char* key, int defaultValue) {
    return float(CKestApp::GetRegInt(kPrinter, key, defaultValue, true)) / 1000.0f;
}

// Rounded to the nearest thousandth: truncating would lose a thousandth of
// an inch on every printout (0.393 is 392.99997 thousandths as a float).
void writeMargin(const char* key, float inches) {
    CKestApp::SetRegInt(kPrinter, key, int(std::lround(double(inches) * 1000.0)), true);
}

// Adding a half and truncating rounds correctly only for values that are not negative.
int roundPixels(double v) { return int(v + 0.5); }

} // namespace

void CMeasInfoDlg::LoadMargins() {
    m_fMarginLeft = readMargin("Margin Left", 500);
    m_fMarginRight = readMargin("Margin Right", 500);
    m_fMarginTop = readMargin("Margin Top", 500);
    m_fMarginBottom = readMargin("Margin Bottom", 393);
    m_nPrinterHeader = CKestApp::GetRegInt(kPrinter, "Header", 1, true);
}

void CMeasInfoDlg::SaveMargins() const {
    writeMargin("Margin Left", m_fMarginLeft);
    writeMargin("Margin Right", m_fMarginRight);
    writeMargin("Margin Top", m_fMarginTop);
    writeMargin("Margin Bottom", m_fMarginBottom);
    CKestApp::SetRegInt(kPrinter, "Header", m_nPrinterHeader, true);
}

void CMeasInfoDlg::OnPrint() {
    // Lines already built or set are printed as they are; only an empty list is built now.
    if (m_lines.empty()) m_lines = BuildLines();
    plat::printDocument(*this);
}

// Works in twips. A page of 3000 pixels at 300 dpi is 14400 twips high; less 720 for a half-inch
// margin and 864 for the header, 12816 remain, which is 55 lines of 230. The result is at least 1
// because the page count divides by it.
int CMeasInfoDlg::LinesPerPage(const plat::Dc& dc, float topMargin, int lineHeight) {
    const int dpi = std::max(1, dc.deviceCaps(plat::DeviceCap::LogPixelsY));
    const double height = double(dc.deviceCaps(plat::DeviceCap::VertRes)) * kTwipsPerInch / dpi;
    const double room = height - double(topMargin) * kTwipsPerInch - kHeaderInches * kTwipsPerInch;
    return std::max(1, int(room / std::max(1, lineHeight)));
}

// The order matters: the map mode comes before the font so that 200 means twips (10 points), the
// metrics are read with that font selected, and the margins must be loaded before the lines per
// page are worked out.
void CMeasInfoDlg::onBeginPrinting(plat::Dc& dc, plat::PrintInfo& info) {
    LoadMargins();
    dc.setBkTransparent(true);
    dc.setMapMode(plat::MapMode::Twips);
    dc.setFont("Arial", -200, 400);
    const plat::TextMetrics tm = dc.textMetrics();
    m_nLineHeight = tm.height + tm.externalLeading;
    m_nTabChar = tm.aveCharWidth;
    m_nLinesPerPage = LinesPerPage(dc, m_fMarginTop, m_nLineHeight);
    const int lines = int(m_lines.size());
    // Rounds up: 120 lines at 55 a page give 174 / 55, so 3 pages. An empty list still prints one
    // page with its header.
    info.setMaxPage(std::max(1, (lines + m_nLinesPerPage - 1) / m_nLinesPerPage));
}

void CMeasInfoDlg::onPrepareDc(plat::Dc&, plat::PrintInfo& info) {
    info.continuePrinting = info.currentPage <= info.maxPage;
}

// Drawn at fixed twip positions from the page origin, so the margins do not move it. Negative y
// runs down the page. The save and restore keep its pen, fonts and alignment from leaking into the
// list.
void CMeasInfoDlg::PrintPageHeader(plat::Dc& dc) const {
    const int level = dc.save();
    const double widthInches = dc.deviceCaps(plat::DeviceCap::HorzSize) / 25.4;
    // The rule ends half an inch (720 twips) before the right edge: a width of 254 mm is 10
    // inches, so it ends at 13680.
    const int right = int(kTwipsPerInch * widthInches - 720);
    dc.setPen(plat::PenStyle::Solid, 1, plat::rgb(0, 0, 0));
    dc.moveTo({720, -1434});
    dc.lineTo({right, -1434});
    dc.setFont("Arial", -200, 700);
    dc.setTextColor(plat::rgb(0, 0, 0));
    dc.setTextAlign(plat::ta::Left | plat::ta::Top);
    dc.textOut({820, -936}, "TAV 320");
    dc.setTextAlign(plat::ta::Center | plat::ta::Top);
    // The template's caption stands in when the dialog has no window or an empty title.
    dc.textOut({right / 2, -936}, isCreated() && !text().empty() ? text() : dialogTemplate().caption);
    dc.setFont("Arial", -120, 400);
    dc.setTextAlign(plat::ta::Right | plat::ta::Top);
    const std::time_t now = std::time(nullptr);
    char date[16] = {}, time[16] = {};
    if (const std::tm* local = std::localtime(&now)) {
        std::strftime(date, sizeof date, "%m/%d/%y", local);
        std::strftime(time, sizeof time, "%H:%M:%S", local);
    }
    dc.textOut({right - 100, -936}, std::string("Date: ") + date + "  Time: " + time);
    dc.textOut({right - 100, -1152}, plat::loadString(IDS_PRODUCT_TITLE));
    dc.restore(level);
}

void CMeasInfoDlg::onPrint(plat::Dc& dc, plat::PrintInfo& info) {
    dc.setMapMode(plat::MapMode::Twips);
    dc.setBkTransparent(true);
    // The previous page moved the origin to its text area, and the header needs it back at the
    // corner.
    dc.setViewportOrg({0, 0});
    PrintPageHeader(dc);
    const double horzRes = dc.deviceCaps(plat::DeviceCap::HorzRes), vertRes = dc.deviceCaps(plat::DeviceCap::VertRes);
    const double horzSize = std::max(1, dc.deviceCaps(plat::DeviceCap::HorzSize));
    const double vertSize = std::max(1, dc.deviceCaps(plat::DeviceCap::VertSize));
    // The viewport origin is in device pixels, so inches are converted through the size in
    // millimetres: 3000 pixels over 254 mm with a margin of 0.5 give 150.
    const int left = roundPixels(horzRes * m_fMarginLeft * 25.4 / horzSize);
    const int top = roundPixels(vertRes * m_fMarginTop * 25.4 / vertSize);
    const int head = roundPixels(vertRes * 25.4 * kHeaderInches / vertSize);
    dc.setViewportOrg({left, top + head});
    dc.setFont("Arial", -200, 400);
    dc.setTextColor(plat::rgb(0, 0, 0));
    dc.setTextAlign(plat::ta::Left | plat::ta::Top);
    const int stops[2] = {kPrintTab1 * m_nTabChar, kPrintTab2 * m_nTabChar};
    // Pages count from 1: with 55 lines a page, page 2 starts at index 55.
    const int first = (info.currentPage - 1) * m_nLinesPerPage;
    const int last = std::min(int(m_lines.size()), first + m_nLinesPerPage);
    for (int i = first; i < last; ++i) {
        const int y = -(i - first + 1) * m_nLineHeight;
        // The columns start at the tab stops (a third tab and on stay at the last).
        const std::string& line = m_lines[std::size_t(i)];
        std::size_t start = 0;
        // The <= lets an empty line, or the empty part after a closing tab, end the loop through
        // the missing tab. Empty parts draw nothing but still advance the column.
        for (int column = 0; start <= line.size(); ++column) {
            const std::size_t tab = line.find('\t', start);
            const std::string part = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            const int x = column == 0 ? 0 : stops[std::min(column, 2) - 1];
            if (!part.empty()) dc.textOut({x, y}, part);
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
    }
}

// Writes back what LoadMargins read, so the first printout leaves the defaults in the registry.
void CMeasInfoDlg::onEndPrinting(plat::Dc&, plat::PrintInfo&) { SaveMargins(); }
