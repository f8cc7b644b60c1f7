#pragma once
// CFreqBandMDI: the frame of an area-scan file's "Frequency Band Selection"
// window. An analyzer frame whose signal choice is kept to the magnitude
// spectra the area-scan document accumulates over its points, with a toolbar
// of its own (band selection, editor, 3rd Octave check) and a title of its
// own; it fills the band view's spectrum from the accumulated arrays.
#include <string>

#include "graphs/grph2mdi.h"

class CTavDoc;

constexpr int IDR_FREQ_BAND_TOOLBAR = 136;
constexpr u32 ID_SELECT_BANDS = 0x80F2;
constexpr u32 ID_DELETE_BAND = 0x80FA;
constexpr u32 ID_DELETE_ALL_BANDS = 0x80FC;
constexpr u32 ID_FREQUENCY_BAND_EDITOR = 0x813F;
constexpr u32 ID_SELECT_THIRD_OCTAVE_BANDS = 0x815A;
constexpr int IDS_THIRD_OCTAVE_CHECK = 4619;

class CFreqBandMDI : public CGraphMDIVib2 {
public:
    CFreqBandMDI();
    ~CFreqBandMDI() override;

    // Fills the data set's curves (curve 0 the average, curve k frame k) from
    // the document's accumulated spectra for the selected signal. False, with
    // the curves emptied, for a signal the window cannot show or a document
    // without the accumulated arrays it needs.
    bool BuildBandCurves(CLineView* set);
    std::string GetTitleText() override;
    // Every re-initialisation of the selection keeps to the band offers.
    void UpdateSignalSelection() override;

    CTavDoc* GetTavDoc() const;

    // The band window's menu: its Edit menu (the band view's deletions) and
    // its Analyzer menu.
    static const std::vector<plat::MenuDef>& BandMenu();

protected:
    bool onCreate() override;
    void onMdiActivate(bool active) override;
};
