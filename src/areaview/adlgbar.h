#pragma once
// CAreaDlgBar: the info bar at the right edge of an area window: the band
// list with the selected band's frequency range, the frame list of
// multi-frame documents, the phase angle of the animation and the cursor
// readout of the selected grid point. It lays out and formats what its frame
// decides to show, and sends the user's choices to the frame.
#include <string>
#include <vector>

#include "common/complex.h"
#include "common/textctrl.h"
#include "common/unitstr.h"
#include "platform/ui/bar.h"

class CAreaDlgBar : public plat::DialogBar {
public:
    static constexpr int IDD_WITHOUT_FRAMES = 161, IDD_WITH_FRAMES = 221;
    enum : int {
        IDC_BAND = 1054, IDC_FRAME = 2175, IDC_START_FREQ = 2054, IDC_END_FREQ = 2055, IDC_ANGLE = 1058,
        IDC_ANGLE_LABEL = 1078, IDC_DEGREE = 1077, IDC_READOUT_GROUP = 1067,
        IDC_X_LABEL = 1068, IDC_X = 1060, IDC_Y_LABEL = 1069, IDC_Y = 1061, IDC_STATUS_LABEL = 1081, IDC_STATUS = 1080,
        IDC_ROW1_LABEL = 1071, IDC_ROW1 = 1063, IDC_ROW2_LABEL = 1070, IDC_ROW2 = 1062,
        IDC_REAL_LABEL = 1072, IDC_REAL = 1064, IDC_IMAG_LABEL = 1073, IDC_IMAG = 1065,
        IDC_INST_LABEL = 1074, IDC_INST = 1066, IDC_UNIT_LABEL = 1076, IDC_UNIT = 1075,
    };

    explicit CAreaDlgBar(int templateId = IDD_WITHOUT_FRAMES);
    ~CAreaDlgBar() override;

    // Docked at the frame's right edge; the frame list with template 221.
    bool Create(plat::FrameWindow& parent, int templateId);
    void InitFonts();
    void doDataExchange(plat::DataExchange& dx) override;

    void FillBandList(bool wholeBand, int n, int selectedBand, const std::vector<float>& peaks, bool thirdOctave);
    void SelectBand(int band);
    int GetBandIndex();
    static std::string FormatFrequency(float frequency, bool thirdOctave);
    void ShowBandRange(float start, float end, bool thirdOctave);
    void FillFrameList(int count);
    // The angle in whole degrees, written without notifying the bar itself.
    void ShowPhase(CAngle phase);
    static std::string PhaseText(CAngle phase);
    void EnableAngleEdit(bool enable);
    void ShowAngleControls(bool show);

    // What the readout shows: per row whether it is shown, its label (string
    // id) and value text.
    struct ReadoutField { bool shown = false; int label = 0; std::string text; };
    struct ReadoutModel {
        bool valid = false;
        std::string x, y, status;
        ReadoutField row1, row2, real, imag, inst, unit;
    };
    static ReadoutModel ComputeReadout(bool valid, bool hasData, bool phaseAvailable, bool isRms, bool isInstantaneous,
                                       bool indexShown, int index, int column, int row, CPolarComplex value,
                                       const std::string& state, CAngle viewPhase, const CUnitStr& unit);
    void UpdateReadout(bool valid, bool hasData, bool phaseAvailable, bool isRms, bool isInstantaneous, bool indexShown,
                       int index, int column, int row, CPolarComplex value, const std::string& state, CAngle viewPhase,
                       const CUnitStr& unit);
    const ReadoutModel& GetReadoutModel() const { return m_Model; }

    void OnSelChangeBand();
    void OnSelChangeFrame();
    void OnChangeAngle();

    bool m_bWholeBand = false;
    bool m_bFrameList = false;
    CKestFont m_Font;
    CStaticText m_EndFreq, m_StartFreq, m_Row1, m_Unit, m_Imag, m_Inst, m_Row2, m_Real, m_X, m_Y, m_Status;
    std::string m_strRow2Label, m_strRow1Label, m_strInstLabel, m_strRealLabel, m_strAngle;

private:
    plat::ComboBox* Combo(int id) const { return itemAs<plat::ComboBox>(id); }
    plat::Window* Parent() const { return parent(); }
    std::vector<CStaticText*> Fields();
    ReadoutModel m_Model;
};
