/*
 * Builds the acquisition sheet, picks the pages that fit the mode and runs the sheet modally. The
 * constructor links pages that show each other's values through pointers into their members.
 * Enable rules are worked out first and the page list is built from them, at construction and
 * again when a page reports that the set has changed. A modal run fills the pages from the
 * devices, saves their states and, on OK, hands the pages back to the devices.
 */
#include "app/acqprop.h"

#include "acquisition/adcboard.h"
#include "app/tav.h"
#include "common/kestapp.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

CAcqPropSheet::CAcqPropSheet(CTavApp& app, int captionId, plat::Window* parent, int startPage)
    : PropertySheet(plat::loadString(captionId), parent, startPage, IDD), m_app(app) {
    for (CAcqPage* p : std::initializer_list<CAcqPage*>{&m_PageCalib, &m_PageFft, &m_PageFrame, &m_PageFreq,
                                                        &m_PageGeneral, &m_PageGenerator, &m_PageLockIn, &m_PageRms,
                                                        &m_PageTrigger, &m_PageVib})
        p->m_pApp = &app;
    // The pages that show another page's value read it through these.
    m_PageFreq.m_pLines = &m_PageFft.m_nLines;
    m_PageFreq.m_pSamples = &m_PageFft.m_nSamples;
    m_PageFreq.m_pDomain = &m_PageFft.m_nDomain;
    m_PageFreq.m_pFrames = &m_PageFrame.m_nFrames;
    m_PageFft.m_pBandwidth = &m_PageFreq.m_fBandwidth;
    m_PageFft.m_pUsedStart = &m_PageFreq.m_fUsedStart;
    m_PageFft.m_pUsedStop = &m_PageFreq.m_fUsedStop;
    m_PageFft.m_pBandwidthIndex = &m_PageFreq.m_nBandwidth;
    m_PageFft.m_pFrames = &m_PageFrame.m_nFrames;
    m_PageFrame.m_pDomain = &m_PageFft.m_nDomain;

    // The pages' enable rules start from the live fast-scan switch.
    const int fast = app.m_pAdcBoard && app.m_pAdcBoard->m_fastScan.m_bOn ? 1 : 0;
    CKestApp::SetRegInt(kAcqGeneralSection, "FastScan", fast, true);
    UpdateAllPageEnables();
    BuildPages();
    showApplyButton(false);

    addHandler(UM_ACQ_PAGES_CHANGED, [this](plat::WParam, plat::LParam) {
        UpdateAllPageEnables();
        BuildPages();
        return plat::LResult(0);
    });
    // An applied page refreshes the enable rules but leaves the set of pages as it is.
    addHandler(UM_ACQ_PAGE_APPLIED, [this](plat::WParam, plat::LParam) {
        UpdateAllPageEnables();
        return plat::LResult(0);
    });
}

CAcqPropSheet::~CAcqPropSheet() {
    // The pages are members: they go before the base sheet, which must no
    // longer hold them by then.
    if (isCreated()) destroy();
    while (pageCount() > 0) removePage(0);
}

bool CAcqPropSheet::IsLockInMode() const { return m_app.m_bLockInMode; }

std::vector<CAcqPage*> CAcqPropSheet::ModePages() {
    std::vector<CAcqPage*> pages;
    if (!IsLockInMode())
        pages = {&m_PageGeneral, &m_PageRms, &m_PageFrame, &m_PageFreq,
                 &m_PageFft,     &m_PageTrigger, &m_PageCalib, &m_PageGenerator};
    else
        pages = {&m_PageLockIn};
    pages.push_back(&m_PageVib);
    return pages;
}

// Takes out the pages that follow General or Lock-in and adds them again in a fixed order, so a
// page that has just become enabled returns between its neighbours and not behind the Generator
// page.
void CAcqPropSheet::BuildPages() {
    for (CAcqPage* p : std::initializer_list<CAcqPage*>{&m_PageRms, &m_PageFrame, &m_PageFreq, &m_PageFft,
                                                        &m_PageTrigger, &m_PageCalib, &m_PageVib, &m_PageGenerator})
        if (pageIndex(p) >= 0) removePage(p);
    if (!IsLockInMode()) {
        if (pageIndex(&m_PageGeneral) < 0) addPage(&m_PageGeneral);
        for (CAcqPage* p : std::initializer_list<CAcqPage*>{&m_PageRms, &m_PageFrame, &m_PageFreq, &m_PageFft,
                                                            &m_PageTrigger, &m_PageCalib})
            if (p->IsPageEnabled()) addPage(p);
    } else if (pageIndex(&m_PageLockIn) < 0) {
        addPage(&m_PageLockIn);
    }
    if (m_PageVib.IsPageEnabled()) addPage(&m_PageVib);
    // The generator's settings can be edited whether a generator is there or not.
    if (!IsLockInMode()) addPage(&m_PageGenerator);
}

void CAcqPropSheet::UpdateAllPageEnables() {
    for (CAcqPage* p : ModePages()) p->UpdatePageEnable();
}

void CAcqPropSheet::SaveAllPageStates() {
    for (CAcqPage* p : ModePages()) p->SaveState();
}

bool CAcqPropSheet::RestoreAllPageStates(bool restore) {
    bool changed = false;
    // RestoreState stands left of || so that it runs for each page; the other way round, the first
    // change reported would keep the remaining pages from being restored.
    for (CAcqPage* p : ModePages()) changed = p->RestoreState(restore) || changed;
    return changed;
}

// The states are saved after ToPages so that they hold the live values. The last page is recorded
// before FromPages, which can throw.
int CAcqPropSheet::DoModal() {
    ToPages();
    SaveAllPageStates();
    const int result = doModal();
    m_nLastActivePage = lastActivePage();
    RestoreAllPageStates(result != plat::id::Ok);
    if (result == plat::id::Ok) FromPages();
    return result;
}
