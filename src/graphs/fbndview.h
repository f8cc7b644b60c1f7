#pragma once
// CFreqBandView: the view of the "Frequency Band Selection" window. It shows
// the area scan's spectrum (built by its frame) and over it the frequency
// bands of the document's working band list: dragging across the spectrum
// draws a band, a click selects one, Delete removes it, and the band editor
// (CFreqDlg) shows the same list as a table. The view and the editor change
// the list; the document evaluates it when the window closes.
#include <string>
#include <vector>

#include "common/band.h"
#include "graphs/freqdlg.h"
#include "graphs/gview2.h"

class CFreqBandMDI;

constexpr int IDS_IDENTICAL_BAND = 6230;
constexpr int IDS_OUTSIDE_BANDWIDTH = 6231;
constexpr int IDS_ADJUST_BANDS = 6229;
constexpr int IDS_NO_THIRD_OCTAVE = 6240;

class CFreqBandView : public CGraphViewVib2 {
public:
    // One filled rectangle of the band drawing, in pixel columns [left, right).
    struct Fill {
        int left, right;
        plat::ColorRef colour;
        bool operator==(const Fill&) const = default;
    };
    static constexpr plat::ColorRef kBandFill = 0x80FF80;
    static constexpr plat::ColorRef kOverlapFill = 0x008000;
    static constexpr plat::ColorRef kPeakFill = 0xFF8080;
    static constexpr plat::ColorRef kEdgeColour = 0x808080;

    CFreqBandView();
    ~CFreqBandView() override;

    // The document's working list and third-octave flag; the view never owns
    // them. `editable`: the file is writable and holds per-point spectra.
    void AttachBands(CBandDataArray* bands, int* thirdOctave, bool thirdOctaveAvailable, bool editable);
    // The settings the acquisition band comes from (null: the document's).
    void SetAcquisition(const CAdc* adc) { m_pAcquisition = adc; }
    CBandDataArray* GetBands() const { return m_pBands; }
    bool IsEditable() const { return m_pBands && m_bEditable; }
    int GetSelectedBand() const;
    CFreqDlg& GetEditor() { return m_Dlg; }
    // The spectrum the bands are drawn on: curve 0 of pane 0's first data set.
    const CFPointArray* Spectrum() const;

    // ---- band operations (the editor uses them too)
    int CommitBand(float* start, float* end, bool updateEditor);
    bool InsertTypedBand(float start, float end, float* peak);
    void DeleteBand(float start, float end);
    bool IsInBandwidth(float* f);
    bool LoadBands(const std::string& fileName, bool fromClipboard);
    void CalcPeaks();
    // The acquisition band [lowest, highest] of the settings in use.
    bool AcquisitionBand(float* lowest, float* highest) const;

    // ---- drawing and hit test
    void CalcBandPixels();
    int HitTestBand(int x);
    // The bands' and overlaps' fills, in order, for bands given by their
    // pixel columns (left, right) and their start and end.
    static std::vector<Fill> BandFills(const std::vector<int>& left, const std::vector<int>& right,
                                       const CBandDataArray& bands);
    // Draws the bands between rows top and bottom: the fills, then band by
    // band its peak strip and its two edge lines, so a later band's strip
    // covers an earlier band's edge.
    static void DrawBands(plat::Dc& dc, int top, int bottom, const std::vector<int>& left,
                          const std::vector<int>& right, const std::vector<int>& peakLeft,
                          const std::vector<int>& peakRight, const CBandDataArray& bands);
    // The narrowest band whose columns contain x and whose width is below
    // `maxWidth`; the first of equal widths. -1 when none.
    static int HitTestColumns(int x, const std::vector<int>& left, const std::vector<int>& right,
                              const CBandDataArray& bands, float maxWidth);

    // ---- commands
    void OnSelectBands();
    void OnDeleteBand();
    void OnDeleteAllBands();
    void OnFrequencyBandEditor();
    void OnSelectThirdOctaveBands();
    bool CanDeleteBand() const { return IsEditable() && GetSelectedBand() >= 0; }
    bool CanDeleteAllBands() const { return IsEditable() && m_pBands->GetBandCount() > 0; }

    // ---- overrides
    void onInitialUpdate() override;
    int viewKind() const override { return kBandView; }
    void DrawPaneBackground(plat::Dc* dc, int pane) override;
    bool HasData() override { return true; }
    bool FetchCurves() override;

    // ---- members
    std::vector<int> m_LeftCols, m_RightCols, m_PeakLeftCols, m_PeakRightCols;
    int m_nSelectedBand = -1;
    int m_nLeftLimit = 0, m_nRightLimit = 0;
    int m_bEditorOpen = 0;
    int m_bOwnThirdOctave = 0;
    CFreqDlg m_Dlg;
    CBandDataArray* m_pBands = nullptr;
    int* m_pThirdOctave = &m_bOwnThirdOctave;
    int m_bThirdOctaveAvailable = 0;

protected:
    void onLButtonDown(u32 flags, plat::Point p) override;
    void onLButtonUp(u32 flags, plat::Point p) override;
    void onMouseMove(u32 flags, plat::Point p) override;
    void onCaptureChanged() override;
    void onKeyDown(u32 key, u32 repeat, u32 flags) override;

private:
    // Attaches the window's document's working list when nobody did.
    void AttachFromDocument();
    CFreqBandMDI* GetBandFrame() const;
    void InvertColumn(int x0, int x1);   // columns [x0, x1) in every pane
    void EndBandDrag(bool commit);
    void Invalidate();

    bool m_bEditable = false;
    bool m_bBandDrag = false;
    const CAdc* m_pAcquisition = nullptr;
};
