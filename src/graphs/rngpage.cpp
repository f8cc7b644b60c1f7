/*
 * Runs the page on which axis limits, rounding and logarithmic X scaling are entered. Edits only
 * mark the page as modified, while a click on a check box also reads all controls into the
 * members. The owner's choices about the second axis and logarithmic scaling are applied when the
 * dialog is initialised.
 */
#include "graphs/rngpage.h"

#include "graphs/graph_dialogs.h"

namespace {
// Digits, minus sign and decimal point; the Y edits also take the exponent letter.
constexpr u16 kMaskX = 0x13;
constexpr u16 kMaskY = 0x33;
} // namespace

CRangePage::CRangePage() : PropertyPage(IDD_GRAPH_RANGES) {
    for (int id : {IDC_X_MAX, IDC_X_MIN, IDC_Y_MAX, IDC_Y_MIN, IDC_SECOND_Y_MAX, IDC_SECOND_Y_MIN})
        onEditChange(id, [this] { setModified(true); });
    onClicked(IDC_ROUND_VALUES, [this] {
        UpdateData(true);
        setModified(true);
    });
    onClicked(IDC_LOG_SCALING, [this] {
        UpdateData(true);
        setModified(true);
    });
}

void CRangePage::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_X_MAX, m_fXMax);
    plat::ddx::text(dx, IDC_Y_MAX, m_fYMax);
    plat::ddx::text(dx, IDC_SECOND_Y_MAX, m_fY2Max);
    plat::ddx::text(dx, IDC_X_MIN, m_fXMin);
    plat::ddx::text(dx, IDC_Y_MIN, m_fYMin);
    plat::ddx::text(dx, IDC_SECOND_Y_MIN, m_fY2Min);
    plat::ddx::check(dx, IDC_ROUND_VALUES, m_bRoundValues);
    plat::ddx::check(dx, IDC_LOG_SCALING, m_bLogX);
}

// Rounding can be chosen only while logarithmic scaling is off. The box is updated after reading
// the controls; for the initial state onInitDialog does it.
bool CRangePage::UpdateData(bool save) {
    const bool ok = updateData(save);
    if (save && isCreated()) enableItem(IDC_ROUND_VALUES, !m_bLogX);
    return ok;
}

void CRangePage::EnableLogScaling(bool allowed) {
    m_bLogAllowed = allowed;
    // Before the page exists only the flag is kept, and onInitDialog passes it in again.
    if (!isCreated()) return;
    showItem(IDC_LOG_SCALING, allowed);
    UpdateData(true);
}

bool CRangePage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    const int ids[6] = {IDC_X_MAX, IDC_Y_MAX, IDC_SECOND_Y_MAX, IDC_X_MIN, IDC_Y_MIN, IDC_SECOND_Y_MIN};
    for (int i = 0; i < 6; ++i)
        m_Edits[i].SubclassDlgItem(u32(ids[i]), this, ids[i] == IDC_X_MAX || ids[i] == IDC_X_MIN ? kMaskX : kMaskY);
    // Read only here, so it must be set before the page is created.
    if (m_nSecondAxis != 0) {
        if (m_nSecondAxis == 1) {
            setItemText(IDC_SECOND_HEAD_1, "Left");
            setItemText(IDC_SECOND_HEAD_2, "Right");
        }
        for (int id : {IDC_SECOND_HEAD_1, IDC_SECOND_HEAD_2, IDC_SECOND_Y_MAX, IDC_SECOND_Y_MIN}) showItem(id, true);
    }
    EnableLogScaling(m_bLogAllowed);
    enableItem(IDC_ROUND_VALUES, !m_bLogX);
    return true;
}
