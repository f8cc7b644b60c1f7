/*
 * Carries the user preferences between the settings store, the page members and the dialog
 * controls. DoModal fills both pages from the store, runs the sheet and saves after OK, so a
 * cancelled sheet leaves the store as it was. The dB references are floats kept in integer
 * settings as bit patterns, which the two conversion functions translate. The page members must be
 * loaded before the dialog starts, since its initial state comes from them.
 */
#include "app/prefdlg.h"

#include <bit>

#include "common/kestapp.h"
#include "platform/base/text.h"

namespace {

constexpr const char* kSection = "Preferences";
constexpr u32 kOne = 0x3F800000;   // 1.0f

// The default has to be a bit pattern too: a missing key yields 0x3F800000, which reads back as
// 1.0. A plain integer 1 would come back as a tiny number near 1.4e-45.
float readReference(const char* key) {
    return FloatFromBits(u32(CKestApp::GetRegInt(kSection, key, int(kOne), true)));
}

void writeReference(const char* key, float value) {
    CKestApp::SetRegInt(kSection, key, int(BitsFromFloat(value)), true);
}

} // namespace

// Reinterprets the 32 bits without converting the number: 0x40000000 becomes 2.0, where an
// ordinary cast would give 1073741824.
float FloatFromBits(u32 bits) { return std::bit_cast<float>(bits); }
u32 BitsFromFloat(float value) { return std::bit_cast<u32>(value); }

// --- dB reference page ----------------------------------------------------------

CRefDbPage::CRefDbPage() : plat::PropertyPage(IDD) {
    onClicked(IDC_FIXED, [this] { OnFixedValue(); });
    onClicked(IDC_AUTOMATIC, [this] { OnAutomatic(); });
}

void CRefDbPage::doDataExchange(plat::DataExchange& dx) {
    // Index 0 stands for automatic and 1 for fixed. This exchange comes before the loop because
    // the range check there depends on the choice just read.
    plat::ddx::radio(dx, IDC_AUTOMATIC, m_nFixed);
    // The order must match kEditIds entry by entry; a swap would tie an edit field to another
    // quantity without any compile error.
    float* const values[7] = {&m_fAcceleration, &m_fDispForce, &m_fDisplacement, &m_fForce,
                              &m_fVelForce,     &m_fVelocity,  &m_fVoltage};
    for (int i = 0; i < 7; ++i) {
        plat::ddx::text(dx, kEditIds[i], *values[i]);
        // Only a fixed reference is used; an automatic one keeps what it has.
        if (m_nFixed) plat::ddv::minMaxFloat(dx, *values[i], kMinReference, 3.4e38f);
    }
}

void CRefDbPage::enableEdits(bool enable) {
    for (int id : kEditIds) enableItem(id, enable);
}

bool CRefDbPage::onInitDialog() {
    plat::PropertyPage::onInitDialog();
    enableEdits(m_nFixed != 0);
    // The escaped bytes are the UTF-8 form of the superscript two.
    setItemText(IDC_UNIT_LABEL, "m/s\xC2\xB2");
    return true;
}

// The two click handlers switch only the edit fields; m_nFixed follows at the next data exchange.
void CRefDbPage::OnFixedValue() { enableEdits(true); }
void CRefDbPage::OnAutomatic() { enableEdits(false); }

void CRefDbPage::Load() {
    m_nFixed = CKestApp::GetRegInt(kSection, "dB_Fixed", 0, true) != 0 ? 1 : 0;
    m_fDisplacement = readReference("dB_Displacement");
    m_fVelocity = readReference("dB_Velocity");
    m_fAcceleration = readReference("dB_Acceleration");
    m_fForce = readReference("dB_Force");
    m_fVoltage = readReference("dB_Voltage");
    m_fVelForce = readReference("dB_FRF_Vel_Force");
    m_fDispForce = readReference("dB_FRF_Disp_Force");
}

// Writes the seven references in automatic mode as well, so the fixed values are still there when
// the user returns to them.
void CRefDbPage::Save() const {
    CKestApp::SetRegInt(kSection, "dB_Fixed", m_nFixed == 0 ? 0 : 1, true);
    writeReference("dB_Displacement", m_fDisplacement);
    writeReference("dB_Velocity", m_fVelocity);
    writeReference("dB_Acceleration", m_fAcceleration);
    writeReference("dB_Force", m_fForce);
    writeReference("dB_Voltage", m_fVoltage);
    writeReference("dB_FRF_Vel_Force", m_fVelForce);
    writeReference("dB_FRF_Disp_Force", m_fDispForce);
}

// --- frame page -------------------------------------------------------------------

CRefFramePage::CRefFramePage() : plat::PropertyPage(IDD) {}

void CRefFramePage::doDataExchange(plat::DataExchange& dx) { plat::ddx::radio(dx, IDC_MAGNITUDE, m_nAverageMethod); }

void CRefFramePage::Load() { m_nAverageMethod = CKestApp::GetRegInt(kSection, "Frame Average Mode", 0, true); }

void CRefFramePage::Save() const {
    CKestApp::SetRegInt(kSection, "Frame Average Mode", m_nAverageMethod == 0 ? 0 : 1, true);
}

// --- sheet ---------------------------------------------------------------------------

CPrefPropSheet::CPrefPropSheet(int captionId, plat::Window* parent, int firstPage)
    : plat::PropertySheet(plat::loadString(captionId), parent, firstPage, kScriptId) {
    // The order of adding sets the page index used by firstPage and lastActivePage: 0 is the dB
    // page, 1 the frame page.
    addPage(&m_dbPage);
    addPage(&m_framePage);
    showApplyButton(false);
}

void CPrefPropSheet::LoadAll() {
    m_dbPage.Load();
    m_framePage.Load();
}

void CPrefPropSheet::SaveAll() const {
    m_dbPage.Save();
    m_framePage.Save();
}

int CPrefPropSheet::DoModal() {
    LoadAll();
    const int result = doModal();
    // Kept after Cancel as well as OK, so a caller can reopen the sheet on the same page.
    m_nLastActivePage = lastActivePage();
    if (result == plat::id::Ok) SaveAll();
    return result;
}
