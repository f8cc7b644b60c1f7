#pragma once
// CUfcDlg: the options of the universal-file export: the object distance of
// the node geometry, node coordinates from a 3-D coordinates file of the
// geometry partner, the direction of vibration, the measured functions that
// are exported, whether the object's elements are written and the dialect of
// the files. The data kinds a file cannot supply are disabled.
#include <string>

#include "platform/ui/dialog.h"

struct CUnvDialogData;

class CUfcDlg : public plat::Dialog {
public:
    static constexpr int IDD = 191;
    static constexpr int IDC_DISTANCE = 1015, IDC_DISPLAY_OBJECT = 1175;
    static constexpr int IDC_SDRC = 1115, IDC_X_AXIS = 1172;
    static constexpr int IDC_REFERENCE = 1178, IDC_AUTO = 1113, IDC_CROSS = 1179, IDC_MEASURED = 1180;
    static constexpr int IDC_FRF = 1176, IDC_COHERENCE = 1177;
    static constexpr int IDC_3D = 2041, IDC_FILE = 2042, IDC_BROWSE = 2043;
    static constexpr float kMinDistance = 0.01f, kMaxDistance = 25.0f;

    explicit CUfcDlg(plat::Window* parent = nullptr);

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnBrowse();
    void OnCheck3dCoordinates();

    // The export's options in and out.
    void SetData(const CUnvDialogData& data);
    void GetData(CUnvDialogData& data) const;
    // Runs the dialog on the export's options; true (and the options
    // changed) on OK.
    static bool Run(CUnvDialogData& data);

    int m_nCompatible = 0;
    int m_bDisplayObject = 0;
    int m_nDirection = -1;
    int m_bFrf = 0;
    int m_bReference = 0;
    float m_fDistance = 1.0f;
    int m_bAuto = 0;
    int m_bCoherence = 0;
    int m_bCross = 0;
    int m_bMeasured = 0;
    int m_b3dCoordinates = 0;
    std::string m_strFile;
    // What the file can supply, set by the export before the dialog runs.
    int m_bSingleChannel = 1;
    int m_bNoAveraging = 1;
    int m_bNoSpectra = 1;
};
