/*
 * Lets the user choose what a universal file export contains, and hands the choices back only when
 * the dialog is confirmed. Run copies the caller's record into the dialog's members, the data
 * exchange moves values between those members and the controls, and an accepted dialog is copied
 * back into the record. Three limits in the record decide which spectrum boxes can be used, and
 * the 3D box decides whether a geometry file can be named.
 */
#include "app/ufcdlg.h"

#include "app/uff.h"
#include "platform/ui/modal.h"

CUfcDlg::CUfcDlg(plat::Window* parent) : plat::Dialog(IDD, parent) {
    onClicked(IDC_BROWSE, [this] { OnBrowse(); });
    onClicked(IDC_3D, [this] { OnCheck3dCoordinates(); });
}

void CUfcDlg::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_DISTANCE, m_fDistance);
    // Checks the distance field exchanged just above, so the two calls must stay in this order.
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
        // The two limits are tested independently and only ever disable, so they add up: with both
        // set, IDC_MEASURED is the one spectrum box left enabled.
        if (m_bNoAveraging)
            for (int id : {IDC_COHERENCE, IDC_AUTO, IDC_CROSS}) enableItem(id, false);
        if (m_bSingleChannel)
            for (int id : {IDC_FRF, IDC_REFERENCE, IDC_COHERENCE, IDC_CROSS}) enableItem(id, false);
    }
    // No click has happened yet, so the state that OnCheck3dCoordinates keeps up later has to be
    // set here once.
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
    request.noReadOnlyReturn = true;
    // With no path returned the old name stays. A chosen path goes into the control alone;
    // m_strFile receives it at the next exchange.
    if (const auto path = plat::fileDialog(request)) setItemText(IDC_FILE, *path);
}

void CUfcDlg::OnCheck3dCoordinates() {
    // Brings m_b3dCoordinates up to date with the click before it is tested below.
    updateData(true);
    enableItem(IDC_FILE, m_b3dCoordinates != 0);
    enableItem(IDC_BROWSE, m_b3dCoordinates != 0);
}

void CUfcDlg::SetData(const CUnvDialogData& d) {
    m_fDistance = d.Distance;
    m_bDisplayObject = d.Elements;
    m_nDirection = d.Vibration_direction;
    m_nCompatible = d.Compatible;
    m_bReference = d.Reference;
    m_bMeasured = d.Measured_spectrum;
    m_bAuto = d.Auto;
    m_bCross = d.Cross;
    m_bFrf = d.Frf;
    m_bCoherence = d.Coherence;
    m_b3dCoordinates = d.b3dCoordinates;
    m_strFile = d.strGeometryFile;
    // These three limits must be in place before doModal, because onInitDialog reads them. They go
    // one way: GetData does not return them.
    m_bNoSpectra = d.bNoSpectra;
    m_bNoAveraging = d.bNoAveraging;
    m_bSingleChannel = d.bOneChannel;
}

void CUfcDlg::GetData(CUnvDialogData& d) const {
    d.Distance = m_fDistance;
    d.Elements = m_bDisplayObject;
    d.Vibration_direction = m_nDirection;
    d.Compatible = m_nCompatible;
    d.Reference = m_bReference;
    d.Measured_spectrum = m_bMeasured;
    d.Auto = m_bAuto;
    d.Cross = m_bCross;
    d.Frf = m_bFrf;
    d.Coherence = m_bCoherence;
    d.b3dCoordinates = m_b3dCoordinates;
    d.strGeometryFile = m_strFile;
}

bool CUfcDlg::Run(CUnvDialogData& data) {
    CUfcDlg dlg;
    dlg.SetData(data);
    // Any result other than Ok leaves the caller's data untouched.
    if (dlg.doModal() != plat::id::Ok) return false;
    dlg.GetData(data);
    return true;
}
