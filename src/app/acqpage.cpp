#include "app/acqpage.h"

#include "acquisition/adcboard.h"
#include "app/tav.h"
#include "common/kestapp.h"

bool CAcqPage::RestoreState(bool restore) {
    if (restore) m_bPageEnabled = m_bSavedPageEnabled;
    return false;
}

bool CAcqPage::onSetActive() {
    // The sheet shows a page through the toolkit alone; as a shown window
    // the page also repaints the texts its handlers change.
    if (isCreated() && !isVisible() && sheet() && sheet()->isVisible()) show(true);
    updateData(false);
    return true;
}

bool CAcqPage::IsXr470() const { return m_pApp && m_pApp->m_pAdcBoard && m_pApp->m_pAdcBoard->IsXr470(); }

int CAcqPage::ProfileFastScan() { return CKestApp::GetRegInt(kAcqGeneralSection, "FastScan", 0, true); }

int CAcqPage::ProfileChannelSelect() { return CKestApp::GetRegInt(kAcqGeneralSection, "ChannelSelect", 1, true); }

bool CAcqPage::TakeValues() { return !isCreated() || updateData(true); }

void CAcqPage::LoadControls() {
    if (isCreated()) updateData(false);
}
