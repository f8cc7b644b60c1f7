/*
 * Holds what the views share for printing and exporting: margins, page header, picture file choice
 * and the ASCII export command. Margins travel from the profile into members in inches, and
 * CalcPrintRect turns those into device units for one printer context; without LoadPrintMargins
 * the class defaults are used. PrintHeader works in twips with fixed positions and does not look
 * at the margins. ExportGraphics only settles path, format and depth and saves nothing itself,
 * while OnExportAscii passes the chosen path to the virtual ExportAscii.
 */
#include "graphs/baseview.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "common/kestapp.h"
#include "graphs/graph_ids.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/modal.h"

namespace {

constexpr const char* kPrinterSection = "Printer";

// Device units of `inches` at `pixels` over `millimetres`, rounded.
int ToDevice(int pixels, double inches, int millimetres) {
    // A context that reports no size gives 0 instead of a division by zero. Otherwise 4800 pixels
    // over 203 mm at 0.5 inch give 300.3, so 300.
    if (millimetres <= 0) return 0;
    return int(pixels * inches * 25.4 / millimetres + 0.5);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 may be; hence the
    // unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

CBaseView::CBaseView() { onCommand(ID_FILE_EXPORT_ASCII, [this] { OnExportAscii(); }); }

CBaseView::~CBaseView() = default;

// Without an override the middle of the header's first row stays blank.
std::string CBaseView::GetDataDescription() { return {}; }

void CBaseView::LoadPrintMargins() {
    // The defaults are thousandths of an inch like the stored values: 500 becomes 0.5 and 393
    // becomes 0.393.
    const auto margin = [](const char* key, int def) { return MarginInches(CKestApp::GetRegInt(kPrinterSection, key, def, true)); };
    m_fLeftMargin = margin("Margin Left", 500);
    m_fRightMargin = margin("Margin Right", 500);
    m_fTopMargin = margin("Margin Top", 500);
    m_fBottomMargin = margin("Margin Bottom", 393);
    m_bHeader = CKestApp::GetRegInt(kPrinterSection, "Header", 1, true) != 0;
}

void CBaseView::SavePrintMargins() {
    // Keys and unit must stay the same as in LoadPrintMargins, or a saved margin would not be
    // found again.
    const auto margin = [](const char* key, float inches) {
        CKestApp::SetRegInt(kPrinterSection, key, MarginThousandths(inches), true);
    };
    margin("Margin Left", m_fLeftMargin);
    margin("Margin Right", m_fRightMargin);
    margin("Margin Top", m_fTopMargin);
    margin("Margin Bottom", m_fBottomMargin);
    CKestApp::SetRegInt(kPrinterSection, "Header", m_bHeader ? 1 : 0, true);
}

void CBaseView::CalcPrintRect(plat::Dc* dc) {
    const int horzRes = dc->deviceCaps(plat::DeviceCap::HorzRes);
    const int vertRes = dc->deviceCaps(plat::DeviceCap::VertRes);
    const int horzSize = dc->deviceCaps(plat::DeviceCap::HorzSize);
    const int vertSize = dc->deviceCaps(plat::DeviceCap::VertSize);
    // Each direction uses its own pixel count and millimetre size, since the resolution across and
    // down may differ. m_rectMargins holds four distances from the edges, not the corners of a
    // rectangle.
    m_nHeaderHeight = ToDevice(vertRes, 0.6, vertSize);
    m_rectMargins.left = ToDevice(horzRes, m_fLeftMargin, horzSize);
    m_rectMargins.right = ToDevice(horzRes, m_fRightMargin, horzSize);
    m_rectMargins.top = ToDevice(vertRes, m_fTopMargin, vertSize);
    m_rectMargins.bottom = ToDevice(vertRes, m_fBottomMargin, vertSize);
}

void CBaseView::PrintHeader(plat::Dc* dc) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    PrintHeader(dc, *std::localtime(&t));
}

void CBaseView::PrintHeader(plat::Dc* dc, const std::tm& now) {
    const plat::Pen oldPen = dc->selectPen(plat::Pen{plat::PenStyle::Solid, 1, plat::rgb(0, 0, 0)});
    dc->setMapMode(plat::MapMode::Twips);
    const double pageInches = dc->deviceCaps(plat::DeviceCap::HorzSize) / 25.4;
    // A twip is 1/1440 inch, so this ends half an inch before the right edge: a width of 203 mm
    // gives 10788. The mapping mode must be set before anything is drawn at these positions.
    const int right = int(1440.0 * pageInches - 720.0);

    // The rule under the two text rows (twips: y runs upwards).
    dc->moveTo({720, -1434});
    dc->lineTo({right, -1434});

    const plat::LogFont oldFont = dc->selectFont(plat::makeLogFont("Arial", -200, 700));
    const plat::ColorRef oldColor = dc->setTextColor(plat::rgb(0, 0, 0));
    const plat::BkMode oldMode = dc->setBkMode(plat::BkMode::Transparent);
    const u32 oldAlign = dc->setTextAlign(plat::ta::Left | plat::ta::Top);
    dc->textOut({820, -936}, kProductText);

    dc->setTextAlign(plat::ta::Center | plat::ta::Top);
    dc->textOut({right / 2, -936}, GetDataDescription());
    if (m_bShowTitle) dc->textOut({right / 2, -1152}, m_strTitle);

    // The font returned here is the bold one from above and is dropped; oldFont still holds the
    // caller's font for the end.
    dc->selectFont(plat::makeLogFont("Arial", -120, 400));
    dc->setTextAlign(plat::ta::Right | plat::ta::Top);
    // tm_mon counts from 0 and tm_year from 1900, so a tm_year of 124 prints as 24.
    const std::string stamp = plat::formatC("Date: %02d/%02d/%02d  Time: %02d:%02d:%02d", now.tm_mon + 1,
                                            now.tm_mday, now.tm_year % 100, now.tm_hour, now.tm_min, now.tm_sec);
    dc->textOut({right - 100, -936}, stamp);
    dc->textOut({right - 100, -1152}, plat::loadString(IDS_APP_TITLE));

    // The caller gets back its alignment, background mode, text colour, font and pen; only the
    // mapping mode stays changed.
    dc->setTextAlign(oldAlign);
    dc->setBkMode(oldMode);
    dc->setTextColor(oldColor);
    dc->selectFont(oldFont);
    dc->selectPen(oldPen);
}

void CBaseView::BuildExportFilters(std::string& filter, std::vector<CFileFilter>& filters) {
    // The order matters: the dialog's filter index, counted from 1, selects an entry of this list,
    // and the filter string is built from the same list.
    filters = {
        {"Bitmap", "bmp", 6, 8},   {"TIFF", "tif", 3, 8},         {"PNG", "png", 75, 8},
        {"TARGA", "tga", 4, 8},    {"Metafile", "wmf", 15, 8},    {"Photoshop 3.0", "psd", 76, 8},
        {"PCX", "pcx", 1, 8},      {"JPEG", "jpg", 10, 24},       {"Postscript", "eps", 16, 8},
        {"WordPerfect", "wpg", 54, 8}, {"SUN", "ras", 55, 8},     {"Macintosh Pict", "pct", 56, 8},
    };
    filter.clear();
    // Each entry adds a label and a pattern, as in "Bitmap (*.bmp)|*.bmp|"; the extra bar after
    // the loop closes the list.
    for (const CFileFilter& f : filters) filter += f.m_strName + " (*." + f.m_strExt + ")|*." + f.m_strExt + "|";
    filter += "|";
}

ExportChoice ResolveExportName(const std::string& chosenPath, int filterIndex, const std::vector<CFileFilter>& filters) {
    ExportChoice choice;
    choice.path = chosenPath;
    // Without filters nothing is supported; the clamp below also needs at least one entry for a
    // valid range.
    if (filters.empty()) return choice;
    const std::string name = plat::filePart(chosenPath);
    // Only the file part is searched, so a dot in a folder name does not count as an extension.
    // "plot" with filter 2 becomes "plot.tif" with format 3 and 8 bits.
    if (name.find('.') == std::string::npos) {
        const CFileFilter& f = filters[std::size_t(std::clamp(filterIndex, 1, int(filters.size())) - 1)];
        choice.path += "." + f.m_strExt;
        choice.format = f.m_nFormat;
        choice.bitsPerPixel = f.m_nBitsPerPixel;
        choice.supported = true;
        return choice;
    }
    // A typed extension outranks the selected filter, and case is ignored: "plot.JPG" gives the
    // JPEG entry with 24 bits, while "plot.jpeg" matches nothing.
    const std::string ext = Lower(plat::extension(name));
    for (const CFileFilter& f : filters) {
        if (ext == "." + Lower(f.m_strExt)) {
            choice.format = f.m_nFormat;
            choice.bitsPerPixel = f.m_nBitsPerPixel;
            choice.supported = true;
            return choice;
        }
    }
    return choice;
}

bool CBaseView::ExportGraphics(std::string& fileName, int& format, int& bitsPerPixel, bool askReplace) {
    std::string filter;
    std::vector<CFileFilter> filters;
    BuildExportFilters(filter, filters);
    plat::FileDialogRequest request;
    request.open = false;
    request.filter = filter;
    request.filterIndex = 1;
    request.hideReadOnly = true;
    request.noReadOnlyReturn = true;
    request.overwritePrompt = askReplace;
    for (;;) {
        request.initialName = fileName;
        const std::optional<plat::FileDialogChoice> chosen = plat::chooseFile(request);
        if (!chosen) return false;
        // The caller's name changes from here on, even when the function later returns false;
        // format and bitsPerPixel are set only on success.
        fileName = chosen->path;
        const bool typedExtension = plat::filePart(fileName).find('.') != std::string::npos;
        // A name without extension is saved as the type the user chose; the
        // dialog opens on that type again when the user declines to replace.
        request.filterIndex = chosen->filterIndex;
        const ExportChoice choice = ResolveExportName(fileName, chosen->filterIndex, filters);
        if (!choice.supported) {
            plat::messageBoxId(IDS_FORMAT_NOT_SUPPORTED, plat::mb::Ok | plat::mb::IconExclamation);
            return false;
        }
        // The dialog was given the name without its extension, so the completed path needs its own
        // question. On No the loop reopens the dialog with the name as chosen, still without the
        // extension.
        if (!typedExtension && askReplace && std::filesystem::exists(choice.path)) {
            const std::string question = plat::formatMessageId(IDS_FILE_EXISTS_REPLACE, {choice.path});
            if (plat::messageBox(question, plat::mb::YesNo | plat::mb::IconExclamation) == plat::id::No) continue;
        }
        fileName = choice.path;
        format = choice.format;
        bitsPerPixel = choice.bitsPerPixel;
        return true;
    }
}

void CBaseView::CreatePaletteDibHeader(std::unique_ptr<PaletteDibHeader>& header) {
    header = std::make_unique<PaletteDibHeader>();
    header->bmiHeader = plat::BitmapInfoHeader{};
    header->bmiHeader.biBitCount = 8;
    // Entry i holds index i, so a pixel value selects the palette entry of the same number.
    for (int i = 0; i < 256; ++i) header->bmiColors[i] = u16(i);
}

std::string CBaseView::ProposedAsciiName(const std::string& title) {
    // Only the part after the last dot is replaced: "run.1.dat" gives "run.1.txt", "run" gives
    // "run.txt", and an empty title gives ".txt".
    const std::size_t dot = title.rfind('.');
    return (dot == std::string::npos ? title : title.substr(0, dot)) + ".txt";
}

void CBaseView::OnExportAscii() {
    plat::FileDialogRequest request;
    request.open = false;
    request.defaultExt = "txt";
    request.initialName = ProposedAsciiName(document() ? document()->title() : std::string());
    request.hideReadOnly = true;
    request.noReadOnlyReturn = true;
    request.overwritePrompt = true;
    request.filter = "ASCII Files (*.txt)|*.txt||";
    // A cancelled dialog returns no path, and nothing is exported.
    if (const std::optional<std::string> path = plat::fileDialog(request)) ExportAscii(*path);
}
