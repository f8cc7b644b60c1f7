/*
 * Runs the control bar beside the area view: band and frame lists, the phase field and the readout
 * of one scan point. The program fills it through the Fill, Show and Update methods, and the
 * user's changes leave as messages to the parent window. Changes the program makes to the lists
 * and the phase are wrapped in Silence, so they are not taken for the user's. For the readout,
 * ComputeReadout first decides what to show as plain data, and UpdateReadout then carries that to
 * the controls.
 */
#include "areaview/adlgbar.h"

#include <cmath>
#include <cstdlib>

#include "areaview/tavmdi.h"
#include "common/engnum.h"
#include "platform/base/text.h"
#include "platform/ui/frame.h"

namespace {

constexpr int IDS_ENTIRE_BANDWIDTH = 4609, IDS_AVERAGE = 4611;
constexpr int IDS_MAG = 4451, IDS_PHA = 4452, IDS_REAL = 4453, IDS_INST = 4455, IDS_UNIT = 4456, IDS_INDEX = 4457,
              IDS_RMS = 4458;

// Degrees of a binary angle read as a signed 16-bit number.
double SignedDegrees(CAngle a) { return i16(a.GetUnits()) * 360.0 / 65536.0; }

} // namespace

CAreaDlgBar::CAreaDlgBar(int templateId) : DialogBar(templateId) {
    m_bFrameList = templateId == IDD_WITH_FRAMES;
    // Paired by position with the list from Fields(), so both must keep the same order and length;
    // otherwise a value turns up in the wrong control.
    const int ids[] = {IDC_END_FREQ, IDC_START_FREQ, IDC_ROW1, IDC_UNIT, IDC_IMAG, IDC_INST,
                       IDC_ROW2, IDC_REAL, IDC_X, IDC_Y, IDC_STATUS};
    std::vector<CStaticText*> fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) subclassItem(ids[i], *fields[i]);
    onSelChange(IDC_BAND, [this] { OnSelChangeBand(); });
    onSelChange(IDC_FRAME, [this] { OnSelChangeFrame(); });
    onEditChange(IDC_ANGLE, [this] { OnChangeAngle(); });
}

CAreaDlgBar::~CAreaDlgBar() = default;

std::vector<CStaticText*> CAreaDlgBar::Fields() {
    return {&m_EndFreq, &m_StartFreq, &m_Row1, &m_Unit, &m_Imag, &m_Inst, &m_Row2, &m_Real, &m_X, &m_Y, &m_Status};
}

bool CAreaDlgBar::Create(plat::FrameWindow& parent, int templateId) {
    // Set again because the template given here may differ from the constructor's, and the frame
    // list methods depend on it.
    m_bFrameList = templateId == IDD_WITH_FRAMES;
    return create(parent, plat::DockSide::Right, templateId);
}

void CAreaDlgBar::InitFonts() {
    m_Font.Create(-11, 400, "MS Sans Serif");
    // Works on the existing child controls, so it has to run after Create.
    for (plat::Window* child : children())
        if (auto* control = dynamic_cast<plat::Control*>(child)) control->setFont(m_Font);
    updateData(false);
    for (CStaticText* f : Fields()) {
        f->m_nAlign = CStaticText::TA_RIGHT;
        f->m_Font = m_Font;
    }
}

void CAreaDlgBar::doDataExchange(plat::DataExchange& dx) {
    plat::ddx::text(dx, IDC_ROW2_LABEL, m_strRow2Label);
    plat::ddx::text(dx, IDC_ROW1_LABEL, m_strRow1Label);
    plat::ddx::text(dx, IDC_INST_LABEL, m_strInstLabel);
    plat::ddx::text(dx, IDC_REAL_LABEL, m_strRealLabel);
    plat::ddx::text(dx, IDC_ANGLE, m_strAngle);
}

std::string CAreaDlgBar::FormatFrequency(float frequency, bool) {
    CEngNum e;
    e.Set(frequency, 1.0, 1000.0, 0.0, 0.0001, CUnitStr(CUnitStr::kHertz));
    return e.FormatWithUnit(frequency, true, true);
}

void CAreaDlgBar::FillBandList(bool wholeBand, int n, int selectedBand, const std::vector<float>& peaks,
                               bool thirdOctave) {
    if (isCreated()) updateData(false);
    m_bWholeBand = wholeBand;
    plat::ComboBox* list = Combo(IDC_BAND);
    if (!list) return;
    // Lasts to the end of the method, so emptying the list and selecting the band do not send a
    // band change.
    Silence quiet(*this);
    list->resetContent();
    if (wholeBand) list->addString(plat::loadString(IDS_ENTIRE_BANDWIDTH));
    for (int k = 1; k <= n; ++k) {
        // A band without a peak value is listed with frequency 0 instead of reading past the
        // vector.
        const float peak = std::size_t(k - 1) < peaks.size() ? peaks[std::size_t(k - 1)] : 0.0f;
        // One-digit numbers get two more blanks, to bring the equals signs into line.
        list->addString(plat::formatC(k <= 9 ? "%i   =  " : "%i =  ", k) + FormatFrequency(peak, thirdOctave));
    }
    SelectBand(selectedBand);
}

void CAreaDlgBar::SelectBand(int band) {
    if (plat::ComboBox* list = Combo(IDC_BAND)) {
        Silence quiet(*this);
        // Band -1 means the entire bandwidth, which takes list position 0 when offered and moves
        // band 0 to position 1. Without that entry, position and band are the same.
        list->setCurSel(m_bWholeBand ? band + 1 : band);
    }
}

// The reverse of SelectBand: with the entire bandwidth listed, position 0 gives -1 and position 3
// gives band 2. If nothing is selected, the first entry is selected and returned.
int CAreaDlgBar::GetBandIndex() {
    plat::ComboBox* list = Combo(IDC_BAND);
    if (!list) return m_bWholeBand ? -1 : 0;
    int sel = list->getCurSel();
    if (sel < 0) {
        Silence quiet(*this);
        list->setCurSel(0);
        sel = 0;
    }
    return m_bWholeBand ? sel - 1 : sel;
}

void CAreaDlgBar::ShowBandRange(float start, float end, bool thirdOctave) {
    m_StartFreq.SetText(FormatFrequency(start, thirdOctave));
    m_EndFreq.SetText(FormatFrequency(end, thirdOctave));
}

void CAreaDlgBar::FillFrameList(int count) {
    if (!m_bFrameList) return;
    plat::ComboBox* list = Combo(IDC_FRAME);
    if (!list) return;
    Silence quiet(*this);
    list->resetContent();
    list->addString(plat::loadString(IDS_AVERAGE));
    // The count includes the average, so 4 gives the average and frames 1 to 3. The list position
    // is thereby the frame number, with 0 for the average.
    for (int i = 1; i < count; ++i) list->addString(plat::formatC("%i", i));
    list->setCurSel(0);
}

std::string CAreaDlgBar::PhaseText(CAngle phase) {
    // A full turn is 65536 units, read as signed: 0xC000 is -16384 and shows as -90. The text
    // stays within -180 and 180.
    return plat::formatC("%i", int(std::round(SignedDegrees(phase))));
}

void CAreaDlgBar::ShowPhase(CAngle phase) {
    // Kept even without a window, since the data exchange writes this member into the field later.
    m_strAngle = PhaseText(phase);
    // Written as the dialog's own data, so its change notification does not
    // come back as a typed phase (which would restart the animation frames).
    if (isCreated()) {
        Silence quiet(*this);
        setItemText(IDC_ANGLE, m_strAngle);
    }
}

void CAreaDlgBar::EnableAngleEdit(bool enable) {
    if (isCreated()) enableItem(IDC_ANGLE, enable);
}

void CAreaDlgBar::ShowAngleControls(bool show) {
    if (!isCreated()) return;
    for (int id : {IDC_ANGLE_LABEL, IDC_DEGREE, IDC_ANGLE}) showItem(id, show);
}

CAreaDlgBar::ReadoutModel CAreaDlgBar::ComputeReadout(bool valid, bool hasData, bool phaseAvailable, bool isRms,
                                                      bool isInstantaneous, bool indexShown, int index, int column,
                                                      int row, CPolarComplex value, const std::string& state,
                                                      CAngle viewPhase, const CUnitStr& unit) {
    ReadoutModel m;
    const float mag = value.GetMagnitude();
    const CAngle phase = value.GetPhase();
    // One scale for the whole readout, chosen for the magnitude.
    CEngNum e;
    e.Set(mag, 1.0, 1000.0, 0.0, 0.001, unit);
    const auto format = [&](double x) { return e.Format(x, false) + e.GetExponentSuffix(); };
    std::string u = e.GetUnitPrefix() + unit.GetText();
    // A dimensionless quantity without a prefix would leave the unit field blank, so it shows 1.
    if (u.empty()) u = "1";
    // An RMS value has no phase. This must come before the branches below, which choose the layout
    // by phaseAvailable.
    if (isRms) phaseAvailable = false;
    m.valid = valid;
    if (valid) {
        m.x = plat::formatC("%i", column + 1);
        m.y = plat::formatC("%i", row + 1);
        m.status = state;
    }
    m.row1.shown = m.row2.shown = hasData;
    // With a phase the two rows hold phase and magnitude, and the unit moves to another field.
    // Without one they hold magnitude and unit.
    if (phaseAvailable) {
        m.row1.label = IDS_PHA;
        m.row2.label = IDS_MAG;
        m.row2.text = format(mag);
    } else {
        m.row1.label = isRms ? IDS_RMS : IDS_MAG;
        m.row2.label = IDS_UNIT;
        m.row1.text = format(mag);
        m.row2.text = u;
    }
    if (hasData && phaseAvailable) {
        m.real.shown = m.imag.shown = m.inst.shown = true;
        m.row1.text = plat::formatC("%.1f \xC2\xB0", SignedDegrees(phase));
        m.real.label = IDS_REAL;
        // Real and imaginary part use the magnitude's scale, so one unit fits all: magnitude 2 at
        // 90 degrees gives 0 and 2.
        m.real.text = format(mag * phase.Cos());
        m.imag.text = format(mag * phase.Sin());
    } else if (indexShown && hasData) {
        m.real.shown = true;
        m.real.label = IDS_INDEX;
        m.real.text = plat::formatC("%i", index);
    }
    if (hasData && isInstantaneous) {
        m.unit.shown = true;
        m.unit.text = u;
        m.inst.label = IDS_INST;
        // The value at the animation's present phase: magnitude 2 at 60 degrees, with the view at
        // 60, gives 2 * cos(120) = -1. The unit then needs a field of its own.
        m.inst.text = format(mag * (phase + viewPhase).Cos());
    } else {
        m.inst.label = IDS_UNIT;
        m.inst.text = u;
    }
    return m;
}

void CAreaDlgBar::UpdateReadout(bool valid, bool hasData, bool phaseAvailable, bool isRms, bool isInstantaneous,
                                bool indexShown, int index, int column, int row, CPolarComplex value,
                                const std::string& state, CAngle viewPhase, const CUnitStr& unit) {
    m_Model = ComputeReadout(valid, hasData, phaseAvailable, isRms, isInstantaneous, indexShown, index, column, row,
                             value, state, viewPhase, unit);
    const ReadoutModel& m = m_Model;
    if (isCreated())
        for (int id : {IDC_READOUT_GROUP, IDC_X_LABEL, IDC_X, IDC_Y_LABEL, IDC_Y, IDC_STATUS_LABEL, IDC_STATUS})
            showItem(id, m.valid);
    m_X.SetText(m.x);
    m_Y.SetText(m.y);
    m_Status.SetText(m.status);
    // A label id of 0 leaves the earlier label text in place. Fields whose label has no text
    // member pass null and are only shown or hidden.
    const auto apply = [&](const ReadoutField& f, int labelId, std::string* label, CStaticText& value, int valueId) {
        if (isCreated()) {
            showItem(labelId, f.shown);
            showItem(valueId, f.shown);
        }
        if (label && f.label) *label = plat::loadString(f.label);
        value.SetText(f.text);
    };
    apply(m.row1, IDC_ROW1_LABEL, &m_strRow1Label, m_Row1, IDC_ROW1);
    apply(m.row2, IDC_ROW2_LABEL, &m_strRow2Label, m_Row2, IDC_ROW2);
    apply(m.real, IDC_REAL_LABEL, &m_strRealLabel, m_Real, IDC_REAL);
    apply(m.imag, IDC_IMAG_LABEL, nullptr, m_Imag, IDC_IMAG);
    apply(m.inst, IDC_INST_LABEL, &m_strInstLabel, m_Inst, IDC_INST);
    apply(m.unit, IDC_UNIT_LABEL, nullptr, m_Unit, IDC_UNIT);
    // The new labels are so far only in the members; this writes them to the window, so it must
    // follow the apply calls.
    if (isCreated()) updateData(false);
    ShowAngleControls(isInstantaneous);
}

void CAreaDlgBar::OnSelChangeBand() {
    // Posted, so the list's handler returns before the parent acts. The entire bandwidth travels
    // as -1, which the receiver has to read back as signed.
    if (Parent()) Parent()->post(UM_SET_BAND, plat::WParam(GetBandIndex()), 0);
}

void CAreaDlgBar::OnSelChangeFrame() {
    if (!m_bFrameList) return;
    plat::ComboBox* list = Combo(IDC_FRAME);
    if (!list) return;
    const int sel = list->getCurSel();
    // With nothing selected, the list returns to the average and no message goes out.
    if (sel < 0) {
        Silence quiet(*this);
        list->setCurSel(0);
        return;
    }
    // Sent, not posted: the parent has dealt with the new frame by the time this returns.
    if (Parent()) Parent()->send(UM_SET_FRAME, plat::WParam(sel), 0);
}

void CAreaDlgBar::OnChangeAngle() {
    // Fetches the typed text into m_strAngle, which would otherwise still hold the earlier phase.
    updateData(true);
    // atol: the leading digits, 0 for none.
    const long degrees = std::atol(m_strAngle.c_str());
    // Goes out at every edit, half-typed numbers included: a lone minus sign posts 0. The degrees
    // are not reduced to one turn here.
    if (Parent()) Parent()->post(UM_SET_PHASE, plat::WParam(degrees), 0);
}
