#pragma once
// CTavMDIChildWnd: the MDI child frame of every area-scan window and the
// controller of what its view shows. It holds the signal selection (domain,
// channel, signal, display mode), the selected band and frame and the
// animation clock; it fills the view's values from the document's band
// records, keeps the band list and the cursor readout, and makes its caption
// name the displayed data.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "areaview/adlgbar.h"
#include "common/array.h"
#include "common/band.h"
#include "common/tav_sign.h"
#include "platform/ui/bar.h"
#include "platform/ui/frame.h"
#include "platform/ui/menu.h"

class CTavDoc;
class CTavView;

// Record accessors of one band record per point: the stored powers and cross
// spectrum where the record holds them, else formed from the two spectra.
float GetPowerA(const CBandFrameData& record, i32 i);
float GetPowerB(const CBandFrameData& record, i32 i);
CPolarComplex GetCrossAB(const CBandFrameData& record, i32 i);
CPolarComplex GetCrossBA(const CBandFrameData& record, i32 i);
// The record of a band and frame (frames-per-band x band + frame), or null
// when the array does not hold it.
const CBandFrameData* GetRecord(const CBandDataArray& array, i32 band, i32 frame);

// What the dialog bar's cursor readout shows for the selected cell.
struct CAreaReadout {
    bool valid = false;
    bool hasData = false;
    bool phaseAvailable = false;
    bool isRms = false;
    bool isInstantaneous = false;
    bool indexShown = false;
    i32 index = 0;
    int column = 0, row = 0;
    CPolarComplex value = CPolarComplex::FromPolar(0.0f, CAngle(0));
    std::string state;
    CAngle phase;
    std::string unit;
};

class CTavMDIChildWnd : public plat::MdiChild {
public:
    static constexpr u32 ID_ANIMATION_START_STOP = 0x8097, ID_ANIMATION_START = 0x8086, ID_ANIMATION_STOP = 0x8087;
    static constexpr u32 ID_STEP_FORWARD = 0x808c, ID_STEP_BACKWARD = 0x808d;
    static constexpr u32 ID_SPEED_UP = 0x80f5, ID_SPEED_DOWN = 0x80f6;
    static constexpr u32 ID_NEXT_BAND = 0x8122, ID_PREVIOUS_BAND = 0x8123;
    static constexpr u32 kMinPeriod = 20, kMaxPeriod = 200, kDefaultPeriod = 40;

    CTavMDIChildWnd();
    ~CTavMDIChildWnd() override;

    // The application's idle suppression, one count per animating frame.
    static void SetIdleSuppressor(std::function<void(bool)> suppress);

    CTavDoc* GetAreaDocument() const;
    CTavView* GetAreaView() const;
    // A document and view given directly (before the framework connects them).
    void Connect(CTavDoc* doc, CTavView* view) { m_pDoc = doc; m_pView = view; }

    // The bars are made on the first activation; a live acquisition
    // document's window shows none and switches its view to mode 3.
    void OnMDIActivate(bool active);
    // The framework may activate a new window before its view exists; the
    // view's initial update then does the first activation's work.
    bool FirstActivationPending() const { return m_bFirstActivation; }
    plat::ToolBar& GetToolBar() { return m_ToolBar; }
    // The info bar (null before the first activation or when it failed).
    CAreaDlgBar* GetDlgBar() const { return m_pDlgBar.get(); }
    static constexpr u32 ID_INFO_BAR = 0x80b5;
    static constexpr u32 ID_AREA_TOOLBAR = 0x8060;

    // The toolbar's signal buttons pop up the Area menu's popup whose first
    // item is `firstId` at the button's centre.
    void PopupSignalMenu(u32 buttonId, u32 firstId);
    // The window's own menu: Area with the selection's five popups (which
    // the selection fills), the view's display toggles and the bars; then
    // Animation with the clock's commands and the main frame's Start All
    // and Stop All.
    static const std::vector<plat::MenuDef>& AreaMenu();

    // ---- values (what the view draws)
    float FillViewValues(CPolarComplexArray& values, int nx, int ny);
    CPolarComplex GetPointValue(int index) const;
    std::string GetPointStateText(int index) const;
    void UpdateReadout();
    const CAreaReadout& GetReadout() const { return m_Readout; }

    // ---- signal, band and frame
    void OnDocumentChanged();
    void RecomputeValues();
    void FillBandList();
    int GetBandCount() const;
    bool HasWholeBandEntry() const;
    void ShowBandRange();
    float GetBandStart() const { return m_fBandStart; }
    float GetBandEnd() const { return m_fBandEnd; }
    plat::LResult OnSelectBand(plat::WParam band, plat::LParam);
    plat::LResult OnSelectFrame(plat::WParam index, plat::LParam);
    plat::LResult OnSetPhase(plat::WParam degrees, plat::LParam);
    void OnNextBand();
    void OnPreviousBand();
    std::string GetDataDescription() const;
    // The displayed data named after `title`.
    std::string DescribeData(const std::string& title) const;
    // The caption always names the data, whatever title it is given.
    void UpdateCaption();
    // The caption numbers the window among its document's ("plate.arz:2 [ .. ]").
    std::string composeText(const std::string&) override { return DescribeData(documentTitle()); }

    // ---- animation clock
    void OnAnimationStart();
    void OnAnimationStop();
    void OnAnimationStepForward();
    void OnAnimationStepBackward();
    void OnAnimationFaster();
    void OnAnimationSlower();
    bool IsAnimating() const { return m_bAnimating; }
    u32 GetPeriod() const { return m_nPeriod; }
    // E: the FFT domain with phase and FFT on offer.
    bool AnimationPossible() const;

    // The dynamic signal commands of the main menu go to the selection first.
    bool routeCommand(u32 id, plat::CmdUI* ui) override;
    // The view's minimum client size plus the bars and the border around it.
    plat::Size minTrackSize() const override;

    CSignalSelection m_Signal;
    int m_nBand = 0;
    int m_nFrame = -1;
    plat::Point m_ReadoutCell{-1, -1};

protected:
    // Start and Stop sent as messages (Start All, Stop All, printing) are
    // carried out whatever their update state says.
    bool onCommandMessage(u32 id) override;
    void onMdiActivate(bool active) override;
    void onTimer(u32 id) override;
    void onMove(int x, int y) override;
    void onClose() override;
    void onDestroy() override;

private:
    const CBandFrameData* SelectedRecord(int band) const;
    int FrameSlot() const;
    bool IsLiveDocument() const;

    CTavDoc* m_pDoc = nullptr;
    CTavView* m_pView = nullptr;
    plat::ToolBar m_ToolBar;
    std::unique_ptr<CAreaDlgBar> m_pDlgBar;
    bool m_bAnimating = false;
    u32 m_nPeriod = kDefaultPeriod;
    bool m_bFirstActivation = true;
    float m_fBandStart = 0.0f, m_fBandEnd = 0.0f;
    CAreaReadout m_Readout;
};
