#include "app/ufcdlg.h"

#include <cstdlib>

#include "common/kestapp.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace {
constexpr const char* kSection = "UFF";
} // namespace

CUfcDlg::CUfcDlg(plat::Window* parent) : plat::Dialog(IDD, parent) {
    onClicked(IDC_BROWSE, [this] { OnBrowse(); });
    onClicked(IDC_3D, [this] { OnCheck3dCoordinates(); });
}

void CUfcDlg::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_DISTANCE, m_fDistance);
    plat::ddv::minMaxFloat(dx, m_fDistance, kMinDistance, kMaxDistance);
    plat::ddx::check(dx, IDC_3D, m_b3dCoordinates);
    plat::ddx::text(dx, IDC_FILE, m_strFile);
    plat::ddx::check(dx, IDC_DISPLAY_OBJECT, m_bDisplayObject);
    plat::ddx::radio(dx, IDC_X_AXIS, m_nDirection);
    plat::ddx::check(dx, IDC_REFERENCE, m_bReference);
    plat::ddx::check(dx, IDC_MEASURED, m_bMeasured);
    plat::ddx::check(dx, IDC_AUTO, m_bAuto);
    plat::ddx::check(dx, IDC_FRF, m_bFrf);
    plat::ddx::check(dx, IDC_CROSS, m_bCross);
    plat::ddx::check(dx, IDC_COHERENCE, m_bCoherence);
    plat::ddx::radio(dx, IDC_SDRC, m_nCompatible);
}

bool CUfcDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    // A disabled box keeps its value (the export has cleared it already).
    if (m_bNoSpectra) {
        for (int id : {IDC_REFERENCE, IDC_MEASURED, IDC_CROSS, IDC_AUTO, IDC_COHERENCE, IDC_FRF}) enableItem(id, false);
    } else {
        if (m_bNoAveraging)
            for (int id : {IDC_COHERENCE, IDC_AUTO, IDC_CROSS}) enableItem(id, false);
        if (m_bSingleChannel)
            for (int id : {IDC_FRF, IDC_REFERENCE, IDC_COHERENCE, IDC_CROSS}) enableItem(id, false);
    }
    enableItem(IDC_FILE, m_b3dCoordinates != 0);
    enableItem(IDC_BROWSE, m_b3dCoordinates != 0);
    return true;
}

void CUfcDlg::OnBrowse() {
    plat::FileDialogRequest request;
    request.open = true;
    request.filter = "All Files (*.*)|*.*||";
    request.initialName = itemText(IDC_FILE);
    request.hideReadOnly = true;
    if (const auto path = plat::fileDialog(request)) setItemText(IDC_FILE, *path);
}

void CUfcDlg::OnCheck3dCoordinates() {
    updateData(true);
    enableItem(IDC_FILE, m_b3dCoordinates != 0);
    enableItem(IDC_BROWSE, m_b3dCoordinates != 0);
}

void CUfcDlg::LoadProfile() {
    const std::string distance = CKestApp::GetRegString(kSection, "Distance", "1.0", true);
    char* end = nullptr;
    const float d = std::strtof(distance.c_str(), &end);
    // A stored text that is no number keeps the default.
    m_fDistance = end != distance.c_str() ? d : 1.0f;
    m_bDisplayObject = CKestApp::GetRegInt(kSection, "Elements", 0, true);
    m_nDirection = CKestApp::GetRegInt(kSection, "Vibration_direction", 2, true);
    m_nCompatible = CKestApp::GetRegInt(kSection, "Compatible", 0, true);
    m_bReference = CKestApp::GetRegInt(kSection, "Reference", 0, true);
    m_bMeasured = CKestApp::GetRegInt(kSection, "Measured_spectrum", 0, true);
    m_bAuto = CKestApp::GetRegInt(kSection, "Auto", 0, true);
    m_bCross = CKestApp::GetRegInt(kSection, "Cross", 0, true);
    m_bFrf = CKestApp::GetRegInt(kSection, "Frf", 0, true);
    m_bCoherence = CKestApp::GetRegInt(kSection, "Coherence", 0, true);
    m_b3dCoordinates = CKestApp::GetRegInt(kSection, "3D-Coordinate", 0, true);
    m_strFile = CKestApp::GetRegString(kSection, "Gemora", "", true);
}

void CUfcDlg::SaveProfile() const {
    CKestApp::SetRegString(kSection, "Distance", plat::formatC("%f", double(m_fDistance)), true);
    CKestApp::SetRegInt(kSection, "Elements", m_bDisplayObject, true);
    CKestApp::SetRegInt(kSection, "Vibration_direction", m_nDirection, true);
    CKestApp::SetRegInt(kSection, "Compatible", m_nCompatible, true);
    CKestApp::SetRegInt(kSection, "Reference", m_bReference, true);
    CKestApp::SetRegInt(kSection, "Measured_spectrum", m_bMeasured, true);
    CKestApp::SetRegInt(kSection, "Auto", m_bAuto, true);
    CKestApp::SetRegInt(kSection, "Cross", m_bCross, true);
    CKestApp::SetRegInt(kSection, "Frf", m_bFrf, true);
    CKestApp::SetRegInt(kSection, "Coherence", m_bCoherence, true);
    CKestApp::SetRegInt(kSection, "3D-Coordinate", m_b3dCoordinates, true);
    CKestApp::SetRegString(kSection, "Gemora", m_strFile, true);
}
