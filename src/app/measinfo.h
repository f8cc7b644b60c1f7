#pragma once
// CMeasInfoDlg: File > Info. One list of text lines that says how the active
// measurement was taken (file, grid, acquisition type, averaging, fast scan
// or frames, frequency and FFT, trigger, ranges, vibrometer, generator and
// where the data lie in the file), built from the document's settings when
// the dialog opens; its Print button prints the list page by page.
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/print.h"

class CAnalyzerDoc;
class CTavDoc;
struct CFileInfoRequest;

class CMeasInfoDlg : public plat::Dialog, public plat::Printable {
public:
    static constexpr int IDD = 196;
    static constexpr int IDC_LIST = 2020;
    static constexpr int IDC_PRINT = 2052;
    // Tab stops of the list, in dialog units, and of the printout, in
    // average character widths.
    static constexpr int kTabStop1 = 42, kTabStop2 = 126;
    static constexpr int kPrintTab1 = 15, kPrintTab2 = 45;

    // An area-scan document (file kind 1) or a single-point one (kind 3).
    explicit CMeasInfoDlg(CTavDoc& doc);
    explicit CMeasInfoDlg(CAnalyzerDoc& doc, bool singlePoint);

    // File > Info of a document: prepares the inputs (name line, file kind,
    // acquisition type) and runs the dialog.
    static void ShowFor(CAnalyzerDoc& doc, const CFileInfoRequest& request);
    // The inputs as File > Info prepares them.
    void Prepare(const CFileInfoRequest& request);

    bool onInitDialog() override;
    void doDataExchange(plat::DataExchange& dx) override;

    // The lines of the list, built from the document's state now.
    std::vector<std::string> BuildLines() const;
    const std::vector<std::string>& Lines() const { return m_lines; }
    // The lines the list shows and the printout prints.
    void SetLines(std::vector<std::string> lines) { m_lines = std::move(lines); }

    // Print button: the print dialog, then the pages.
    void OnPrint();
    void LoadMargins();
    void SaveMargins() const;
    void PrintPageHeader(plat::Dc& dc) const;
    // Lines that fit on a page below the header: the printable height less
    // the top margin and the header, in the list font's line height.
    static int LinesPerPage(const plat::Dc& dc, float topMargin, int lineHeight);

    // plat::Printable
    void onBeginPrinting(plat::Dc& dc, plat::PrintInfo& info) override;
    void onPrepareDc(plat::Dc& dc, plat::PrintInfo& info) override;
    void onPrint(plat::Dc& dc, plat::PrintInfo& info) override;
    void onEndPrinting(plat::Dc& dc, plat::PrintInfo& info) override;

    // Inputs.
    std::string m_strLine;
    int m_nFileKind = 1;
    bool m_bAcquiredWithBoard = true;
    bool m_bSinglePoint = false;
    // The printout's margins (inches), header flag and page size.
    int m_nPrinterHeader = 1;
    float m_fMarginLeft = 0.5f, m_fMarginTop = 0.5f, m_fMarginRight = 0.5f, m_fMarginBottom = 0.393f;
    int m_nLinesPerPage = 1;
    CTavDoc* m_pTavDoc;
    CAnalyzerDoc* m_pDoc;

private:
    void addGridSection(std::vector<std::string>& out) const;
    void addAcquisitionSection(std::vector<std::string>& out) const;
    void addBandwidthLine(std::vector<std::string>& out) const;
    static void addValueLine(std::vector<std::string>& out, int labelId, double value, const char* unit);

    std::vector<std::string> m_lines;
    int m_nLineHeight = 0;
    int m_nTabChar = 0;
};
