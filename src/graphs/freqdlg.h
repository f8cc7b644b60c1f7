#pragma once
// CFreqDlg: the modeless "Frequency Band Editor" of the band view. It shows
// the band list as a table (Start, End, Peak, Bandwidth; each row keeps its
// band's start and end as hidden values, its identity), lets the user type
// or change a band's edges, delete rows, copy, paste, load, save and print
// the table, and recompute the peaks. The list is changed only through the
// view's band operations; the table is kept in step with it.
//
// The dialog's logic works on a plat::Grid: in the window the grid control
// of its template, in tests an in-memory grid (AttachGrid).
#include <string>
#include <vector>

#include "platform/grid/grid.h"
#include "platform/grid/gridctrl.h"
#include "platform/ui/dialog.h"

class CFreqBandView;
namespace plat { class Dc; }

constexpr int IDD_FREQ_BAND_EDITOR = 224;
constexpr int IDC_BAND_GRID = 2162;
constexpr int IDC_BAND_PRINT = 2160;
constexpr int IDC_BAND_LOAD = 2168;
constexpr int IDC_BAND_SAVE = 2169;
constexpr int IDC_BAND_CALC_PEAKS = 2179;
constexpr int IDS_INVALID_NUMBER = 6227;
constexpr int IDS_FREQUENCY_BAND_EDITOR = 4897;
constexpr const char* kEditorSection = "Frequency Band  Editor";   // two blanks, as stored

class CFreqDlg : public plat::Dialog, public plat::GridListener {
public:
    enum Column { COL_START, COL_END, COL_PEAK, COL_BANDWIDTH, COL_START_VALUE, COL_END_VALUE, COL_COUNT };
    // Text cells keep at most this many characters.
    static constexpr int kCellChars = 19;

    CFreqDlg();
    ~CFreqDlg() override;

    // The modeless window next to the view's window.
    bool Create(CFreqBandView* view);
    // Stores the position and destroys the window.
    void DestroyWindow();
    // The logic on a grid of the caller's (no window).
    void AttachGrid(CFreqBandView* view, plat::Grid* grid);
    plat::Grid* GetGrid() const { return m_pGrid; }
    bool HasGrid() const { return m_pGrid != nullptr; }

    // ---- keeping the table in step with the band list
    void SetupGrid();
    void FillGrid();
    void UpdateBandRow(float start, float end, float peak, int row);
    void DeleteBandRow(float start, float end);
    void ClearGrid();
    void SelectBandRow(float start, float end);
    void DeselectBandRow(float start, float end);
    void EnsureEmptyLastRow();
    void AppendEmptyRow();
    void GoToLastRow();
    int FindRow(float start, float end) const;

    // ---- rows
    static plat::GridRecord InitRow();
    static void FormatRow(plat::GridRecord& row, float start, float end, float peak);
    // "%f" without its trailing zeros, at most kCellChars characters.
    static std::string FormatNumber(float f);
    // False for text with more than one point (or no number).
    static bool ParseFrequency(const std::string& text, float* f);
    // The name Save proposes for a document title.
    static std::string SaveName(const std::string& title);

    // ---- buttons
    void OnLoad();
    void OnSave();
    void OnCalcPeaks();
    void OnPrint();
    void OnCloseEditor();

    // ---- printing
    struct PrintSettings {
        int header = 1;
        float left = 0.5f, top = 0.5f, right = 0.5f, bottom = 0.393f;   // inches
    };
    void LoadPrintMargins();
    void SavePrintMargins() const;
    // Lines that fit below the table's origin on the page of `dc` (at least 1).
    int CalcLinesPerPage(plat::Dc& dc) const;
    void PrintTable(plat::Dc& dc);
    void PrintPage(plat::Dc& dc);
    void PrintHeader(plat::Dc& dc);
    // The texts of the printed table: the column header, then one per row.
    std::vector<std::string> PrintedLines() const;

    // ---- grid notifications
    bool onGridChar(u32 ch) override;
    bool onGridKey(u32 key, bool shift, bool ctrl) override;
    bool onGridEditFinished(int row, int col, const std::string& text) override;
    bool onGridClick(int row, int col) override;
    void onGridKillFocus() override;
    bool onGridCopy() override;
    bool onGridPaste() override;

    CFreqBandView* m_pView = nullptr;
    int m_bAllSelected = 0;
    int m_bNewBand = 0;
    PrintSettings m_Print;
    int m_nLinesPerPage = 0;

protected:
    bool onInitDialog() override;
    void onCancel() override;
    void onOK() override;

private:
    bool Editable() const;
    void DeleteKey();
    void RestorePosition();
    void StorePosition();

    plat::Grid* m_pGrid = nullptr;
    plat::GridControl m_GridCtrl;
};
