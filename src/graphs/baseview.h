#pragma once
// The common base of the two presentation views (graph view and area view):
// the title line, the print margins kept per user with their conversion into
// printer units, the page header every printout carries, the Export ASCII
// command and the graphics export dialog with its twelve image formats.
//
// The base never draws. A derived view implements the three operations that
// differ per view: the data description of the page header, the ASCII export
// and the saving of the shown picture (file or clipboard).
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/textctrl.h"
#include "platform/base/geometry.h"
#include "platform/gdi/dibsection.h"
#include "platform/ui/document.h"
#include "platform/ui/print.h"

// A bitmap header whose colour table holds palette indices (for pictures that
// are shown through the current logical palette): the 40-byte info header and
// 256 16-bit indices, 552 bytes.
struct PaletteDibHeader {
    plat::BitmapInfoHeader bmiHeader;
    u16 bmiColors[256];
};
static_assert(sizeof(PaletteDibHeader) == 552);

class CBaseView : public plat::View, public plat::Printable {
public:
    CBaseView();
    ~CBaseView() override;

    void onDraw(plat::Dc&) override {}
    void onPrint(plat::Dc&, plat::PrintInfo&) override {}

    // The text in the middle of the page header.
    virtual std::string GetDataDescription();
    // Writes the shown data as text to `path`.
    virtual void ExportAscii(const std::string& path) {}
    // Saves the shown picture to `path` in the imaging format `format` at
    // `bitsPerPixel`, or puts it on the clipboard (path and format ignored).
    virtual void SaveGraphics(const std::string& path, int format, int bitsPerPixel, bool toClipboard) {}

    // The "Printer" section of the per-user profile (thousandths of an inch).
    void LoadPrintMargins();
    void SavePrintMargins();
    // A margin of that section in inches, and back. Every printout writes
    // back what it read, so the way back rounds: a value / 1000 in single
    // precision is often a hair below the value, and truncating would lower
    // the margin by a thousandth at every printout.
    static float MarginInches(int thousandths) { return float(thousandths) / 1000.0f; }
    static int MarginThousandths(float inches) { return int(std::lround(double(inches) * 1000.0)); }
    // Margins and header height in device units of the printer context.
    void CalcPrintRect(plat::Dc* dc);
    // The page header at the top of the printable area, in twips; the context
    // is left in the twips mapping mode. `now` is the local time it shows.
    void PrintHeader(plat::Dc* dc);
    void PrintHeader(plat::Dc* dc, const std::tm& now);

    // The graphics export dialog: in, the proposed name; out, the chosen path,
    // its imaging format code and bits per pixel. False when cancelled or
    // when the typed extension names no supported format.
    bool ExportGraphics(std::string& fileName, int& format, int& bitsPerPixel, bool askReplace);
    static void BuildExportFilters(std::string& filter, std::vector<CFileFilter>& filters);
    // Frees what `header` holds and makes a new palette-index header (width
    // and height 0, for the caller to fill).
    static void CreatePaletteDibHeader(std::unique_ptr<PaletteDibHeader>& header);

    // File > Export ASCII: asks for the file and calls ExportAscii.
    void OnExportAscii();
    // The name Export ASCII proposes for a document title.
    static std::string ProposedAsciiName(const std::string& title);

    bool m_bShowTitle = false;
    std::string m_strTitle;
    int m_nHeaderHeight = 0;     // device units of the printer
    plat::Rect m_rectMargins;    // device units of the printer
    bool m_bHeader = true;
    float m_fLeftMargin = 0.5f;  // inches
    float m_fTopMargin = 0.5f;
    float m_fRightMargin = 0.5f;
    float m_fBottomMargin = 0.393f;

    // The product text at the left of the page header.
    static constexpr const char* kProductText = "TAV 320";
};

// The result of the export dialog for a chosen name: the full path (with the
// extension of the selected filter added to a name without one), the format
// code and bits per pixel; nothing when a typed extension is not supported.
struct ExportChoice {
    std::string path;
    int format = 0;
    int bitsPerPixel = 0;
    bool supported = false;
};
ExportChoice ResolveExportName(const std::string& chosenPath, int filterIndex, const std::vector<CFileFilter>& filters);
