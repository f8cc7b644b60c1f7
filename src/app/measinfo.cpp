/*
 * Turns a document's settings into the lines of text that the information list shows and the
 * printout reuses. ShowFor picks a constructor by the document's real type, Prepare sets the name
 * line, file kind and acquisition type, and opening the dialog calls BuildLines, which reads those
 * inputs, so Prepare has to run first. BuildLines appends one section after another to a single
 * vector, with helpers for the longer ones. The document is held by plain pointers and read in
 * place, so it must outlive the dialog. m_pTavDoc is null for a document that is not an area scan,
 * and the grid, band and lock-in parts test it before use.
 */
#include "app/measinfo.h"

#include <cctype>
#include <ctime>

#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/anadoc.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "common/adc.h"
#include "common/utils.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"

namespace {

// Some ids are reached by adding a setting to the first of a run: IDS_AVERAGING_OFF, IDS_SOURCE_A
// and IDS_FILTER_ANTIALIAS each start three consecutive strings (4817 to 4819, 4835 to 4837, 4898
// to 4900). Those runs must stay unbroken and in the order of the setting's values, though not
// every member is named here.
enum : int {
    IDS_FILE = 4800, IDS_NAME = 4801, IDS_GRID_SIZE = 4803, IDS_GRID_X = 4804, IDS_GRID_Y = 4805,
    IDS_SELECTED_POINTS = 4806, IDS_VALID_POINTS = 4807, IDS_TYPE_BOARD = 4808, IDS_TIME = 4809, IDS_DATE = 4810,
    IDS_VERSION = 4811, IDS_TYPE_LOCKIN = 4812, IDS_GENERAL = 4813, IDS_TWO_CHANNELS = 4814, IDS_CHANNEL_B = 4815,
    IDS_ACQUISITION = 4816, IDS_AVERAGING_OFF = 4817, IDS_AVERAGE_COUNT = 4820, IDS_BAND_COUNT = 4821,
    IDS_BANDWIDTH = 4822, IDS_BAND_FROM = 4823, IDS_BAND_TO = 4824, IDS_OSCILLATOR = 4825, IDS_TIME_CONSTANT = 4826,
    IDS_FFT = 4827, IDS_LINES = 4828, IDS_WINDOW_A = 4829, IDS_WINDOW_B = 4830, IDS_SAMPLE_LENGTH = 4831,
    IDS_SAMPLE_FREQUENCY = 4832, IDS_OVERSAMPLING = 4833, IDS_TRIGGER = 4834, IDS_SOURCE_A = 4835,
    IDS_SOURCE_OFF = 4838, IDS_LEVEL = 4839, IDS_PRETRIGGER = 4840, IDS_RISING = 4841, IDS_FALLING = 4842,
    IDS_UNIT_A = 4844, IDS_UNIT_B = 4845, IDS_RANGE_A = 4846, IDS_RANGE_B = 4847, IDS_FILE_OFFSET = 4848,
    IDS_FREQ_DATA = 4849, IDS_TIME_DATA = 4850, IDS_POINT_STATUS = 4851, IDS_FREQ_NONE = 4852, IDS_TIME_NONE = 4853,
    IDS_STATUS_NONE = 4854, IDS_VIB_RANGE = 4855, IDS_CALIBRATION_A = 4856, IDS_RANGES = 4868, IDS_VIBROMETER = 4869,
    IDS_NO_ANTIALIAS = 4871, IDS_TRACKING_OFF = 4872, IDS_TRACKING_SLOW = 4873, IDS_TRACKING_FAST = 4874,
    IDS_FRAMES = 4875, IDS_FRAME_COUNT = 4876, IDS_BOUNDARY_AUTO = 4877, IDS_BOUNDARY_HALF = 4878,
    IDS_BOUNDARY_MANUAL = 4879, IDS_PULSES = 4880, IDS_GENERATOR = 4881, IDS_DEVICE_ACTIVE = 4882,
    IDS_SIGNAL = 4883, IDS_GEN_FREQUENCY = 4884, IDS_AMPLITUDE = 4885, IDS_SWEEP_LINEAR = 4886,
    IDS_SWEEP_LOG = 4887, IDS_START_FREQUENCY = 4888, IDS_END_FREQUENCY = 4889, IDS_SWEEP_TIME = 4890,
    IDS_DEVICE_INACTIVE = 4896, IDS_FILTER_ANTIALIAS = 4898, IDS_CUTOFF = 4901, IDS_FAST_SCAN = 4902,
    IDS_CENTRE = 4903, IDS_OSCILLATOR_NONE = 4904, IDS_TIME_CONSTANT_NONE = 4905, IDS_FREQUENCY = 4606,
    IDS_GRID = 7002,
};

std::string str(int id) { return plat::loadString(id); }

// A string-table format with integers.
std::string fmt(int id, int a) { return plat::formatC(str(id).c_str(), a); }

// The value is rounded to four decimals before the trimming, so anything smaller than 0.00005 in
// size is shown as zero.
std::string trimmed(double value) {
    std::string s = plat::formatC("%.4f", value);
    TrimNumberString(s);
    return s;
}

// Version 0x520 reads 5.20; at least three hex digits, so that 0x20 reads 0.20.
std::string versionText(i32 version) {
    std::string s = plat::formatC("%03x", unsigned(version));
    // The point goes before the last two hex digits, so 0x1234 reads 12.34. The minimum width of
    // three keeps at least one digit in front of it.
    s.insert(s.size() - 2, ".");
    return s;
}

// The waveform names; value lines: 1 frequency and amplitude, 2 amplitude,
// 3 the sweep's lines.
struct Waveform {
    int nameId;
    int lines;
};
// Indexed by the generator's m_nWaveform, so the order of the entries must follow that numbering.
// The name ids are not consecutive, which is why they are looked up here instead of being
// computed.
constexpr Waveform kWaveforms[8] = {{4891, 1}, {4893, 1}, {4894, 1}, {4892, 1},
                                    {4023, 2}, {4020, 2}, {4021, 2}, {4895, 3}};

// The length test comes first because the index s.size() - t.size() is unsigned and would wrap for
// a short name. The casts to unsigned char are needed because tolower is undefined for negative
// values, which bytes above 127 can be where char is signed.
bool endsWithIgnoringCase(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) !=
            std::tolower(static_cast<unsigned char>(t[i])))
            return false;
    return true;
}

} // namespace

// Both pointers refer to the same document: m_pDoc serves the settings that all documents have,
// m_pTavDoc the grid, bands and lock-in record.
CMeasInfoDlg::CMeasInfoDlg(CTavDoc& doc) : plat::Dialog(IDD), m_pTavDoc(&doc), m_pDoc(&doc) {
    onClicked(IDC_PRINT, [this] { OnPrint(); });
}

// Leaves m_pTavDoc null, which makes Prepare test for the single-point file ending and BuildLines
// leave out the grid and the band count.
CMeasInfoDlg::CMeasInfoDlg(CAnalyzerDoc& doc, bool singlePoint)
    : plat::Dialog(IDD), m_nFileKind(3), m_bSinglePoint(singlePoint), m_pTavDoc(nullptr), m_pDoc(&doc) {
    onClicked(IDC_PRINT, [this] { OnPrint(); });
}

// The path stored in m_strPathName wins, and the document's own pathName() is asked only when that
// is empty. With neither, the name reads None and kind 0 makes BuildLines report no data offsets.
void CMeasInfoDlg::Prepare(const CFileInfoRequest& request) {
    const std::string path = m_pDoc->m_strPathName.empty() ? m_pDoc->pathName() : m_pDoc->m_strPathName;
    if (path.empty()) {
        m_strLine = str(IDS_NAME) + "None";
        m_nFileKind = 0;
    } else {
        m_strLine = str(IDS_NAME) + plat::filePart(path);
        // The ending decides whether offsets can be listed: an area scan named scan.arz gets kind
        // 1, a single point named a.PTZ kind 3. Any other ending gives kind 2, which BuildLines
        // treats like kind 0.
        if (m_pTavDoc) m_nFileKind = endsWithIgnoringCase(path, "ARZ") ? 1 : 2;
        else m_nFileKind = endsWithIgnoringCase(path, "ptz") ? 3 : 2;
    }
    m_bAcquiredWithBoard = request.acquisitionData;
}

// The dynamic type decides, so an area scan passed as a CAnalyzerDoc still gets its grid section.
// The dialog lives on the stack, since doModal returns only after it is closed.
void CMeasInfoDlg::ShowFor(CAnalyzerDoc& doc, const CFileInfoRequest& request) {
    if (auto* area = dynamic_cast<CTavDoc*>(&doc)) {
        CMeasInfoDlg dlg(*area);
        dlg.Prepare(request);
        dlg.doModal();
    } else {
        CMeasInfoDlg dlg(doc, true);
        dlg.Prepare(request);
        dlg.doModal();
    }
}

void CMeasInfoDlg::doDataExchange(plat::DataExchange& dx) { (void)dx.prepareCtrl(IDC_LIST); }

bool CMeasInfoDlg::onInitDialog() {
    plat::Dialog::onInitDialog();
    // Kept in the member as well as in the list, so that OnPrint prints what was shown and not a
    // later state of the document.
    m_lines = BuildLines();
    if (auto* list = itemAs<plat::ListBox>(IDC_LIST)) {
        // Section, label and value in three columns.
        list->setTabStops({kTabStop1, kTabStop2});
        list->resetContent();
        for (const std::string& line : m_lines) list->addString(line);
    }
    return true;
}

void CMeasInfoDlg::addValueLine(std::vector<std::string>& out, int labelId, double value, const char* unit) {
    out.push_back(str(labelId) + trimmed(value) + unit);
}

// Needs an area document, since m_pTavDoc is used without a test; BuildLines checks it before the
// call.
void CMeasInfoDlg::addGridSection(std::vector<std::string>& out) const {
    const CScanPoints& grid = m_pTavDoc->m_Grid;
    const int nx = grid.GetNx(), ny = grid.GetNy();
    int selected = 0, valid = 0;
    // Bounded by the grid's point count as well as by nx * ny, so that no status is read past the
    // stored points. The two status bits are counted independently: a point with status 0x11
    // counts as both selected and valid.
    for (int i = 0; i < nx * ny && i < grid.GetCount(); ++i) {
        if (grid.GetStatus(i) & 0x1) ++selected;
        if (grid.GetStatus(i) & 0x10) ++valid;
    }
    out.push_back(str(IDS_GRID) + fmt(IDS_GRID_SIZE, nx * ny));   // the number of points
    out.push_back(fmt(IDS_GRID_X, nx));
    out.push_back(fmt(IDS_GRID_Y, ny));
    out.push_back(fmt(IDS_SELECTED_POINTS, selected));
    out.push_back(fmt(IDS_VALID_POINTS, valid));
    out.push_back("");
}

// For a fast scan this takes the place of the whole frequency, frame and FFT part, since only a
// centre frequency and a bandwidth in percent describe it.
void CMeasInfoDlg::addBandwidthLine(std::vector<std::string>& out) const {
    const CFastScanBand& fast = m_pDoc->m_pAdc->m_fastScan;
    out.push_back("");
    out.push_back(str(IDS_FAST_SCAN) + str(IDS_CENTRE) + trimmed(double(fast.m_fCentre)) + " Hz");
    addValueLine(out, IDS_BANDWIDTH, double(fast.m_nPercent), " %");
}

void CMeasInfoDlg::addAcquisitionSection(std::vector<std::string>& out) const {
    const CAdc& adc = *m_pDoc->m_pAdc;
    const bool fft = adc.m_bFrequencyDomain != 0;
    if (adc.IsMultiFrame()) {
        out.push_back("");
        out.push_back(str(IDS_FRAMES) + fmt(IDS_FRAME_COUNT, adc.m_nFrames));
        // The pulse count is listed for both automatic kinds only; manual boundaries get a single
        // line.
        if (adc.m_bBoundariesAuto) {
            out.push_back(str(adc.m_bBoundariesFullyAuto ? IDS_BOUNDARY_AUTO : IDS_BOUNDARY_HALF));
            out.push_back(fmt(IDS_PULSES, adc.m_nPulsesPerCycle));
        } else {
            out.push_back(str(IDS_BOUNDARY_MANUAL));
        }
    }
    out.push_back("");
    if (m_bAcquiredWithBoard) {
        out.push_back(str(IDS_FREQUENCY) + str(IDS_BANDWIDTH) + trimmed(adc.m_dBandwidth) + " Hz");
        addValueLine(out, IDS_BAND_FROM, adc.GetStartFrequency(), " Hz");
        // The lock-in record belongs to the area document, so the pointer to that document has to
        // be tested first.
        addValueLine(out, IDS_BAND_TO, adc.GetStopFrequency(), " Hz");
    } else if (m_pTavDoc && m_pTavDoc->m_pLockIn) {
        const CLockInAmplifier& lockIn = *m_pTavDoc->m_pLockIn;
        out.push_back(str(IDS_FREQUENCY) + str(IDS_OSCILLATOR) + trimmed(lockIn.m_dFrequency) + " Hz");
        out.push_back(str(IDS_TIME_CONSTANT) + lockIn.GetTimeConstantText());
    } else {
        // A live single-point document in the lock-in mode has no lock-in
        // record of its own.
        out.push_back(str(IDS_FREQUENCY) + str(IDS_OSCILLATOR_NONE));
        out.push_back(str(IDS_TIME_CONSTANT_NONE));
    }
    out.push_back("");
    // The section title stands on the section's first line only. In the time domain no FFT lines
    // are written, so the sample length line has to carry it.
    bool headed = false;
    if (fft) {
        out.push_back(str(IDS_FFT) + fmt(IDS_LINES, adc.m_nFftLines));
        headed = true;
        if (adc.IsTwoChannel()) out.push_back(str(IDS_WINDOW_A) + adc.m_windowA.GetName());
        out.push_back(str(IDS_WINDOW_B) + adc.m_windowB.GetName());
    }
    out.push_back((headed ? "" : str(IDS_FFT)) + fmt(IDS_SAMPLE_LENGTH, adc.m_nSamples));
    // The sampling rate is derived from the bandwidth at 2.56 samples per hertz: a bandwidth of
    // 20000 Hz is listed as 51200 Hz.
    addValueLine(out, IDS_SAMPLE_FREQUENCY, adc.m_dBandwidth * 2.56, " Hz");
    out.push_back(fmt(IDS_OVERSAMPLING, adc.m_nOversampling));
}

std::vector<std::string> CMeasInfoDlg::BuildLines() const {
    std::vector<std::string> out;
    const CAdc& adc = *m_pDoc->m_pAdc;
    const bool fast = adc.m_fastScan.m_bOn != 0;
    // File.
    out.push_back(str(IDS_FILE) + m_strLine);
    const std::time_t t = std::time_t(m_pDoc->m_Time);
    // localtime returns null for a time it cannot convert, and the date and time lines are then
    // left out. Its result is a shared buffer, so both texts are formatted at once.
    if (const std::tm* local = std::localtime(&t)) {
        char date[32] = {}, time[32] = {};
        std::strftime(date, sizeof date, "%m/%d/%y", local);
        std::strftime(time, sizeof time, "%H:%M:%S", local);
        if (date[0] != 0) {
            out.push_back(str(IDS_DATE) + date);
            out.push_back(str(IDS_TIME) + time);
        }
    }
    out.push_back(str(IDS_VERSION) + versionText(m_pDoc->m_nFileVersion));
    out.push_back("");
    if (!m_bSinglePoint && m_pTavDoc) addGridSection(out);
    out.push_back(str(IDS_ACQUISITION) + str(m_bAcquiredWithBoard ? IDS_TYPE_BOARD : IDS_TYPE_LOCKIN));
    out.push_back("");
    // General.
    out.push_back(str(IDS_GENERAL) + str(adc.IsTwoChannel() ? IDS_TWO_CHANNELS : IDS_CHANNEL_B));
    // A fast scan has its own averaging mode and count, which replace the general ones here and in
    // the count line.
    const int mode = fast ? adc.m_fastScan.m_nAverageMode : adc.m_nAverageMode;
    // The mode is an offset from the "off" string: mode 2 gives 4819, and a value outside 0 to 2
    // shows the text for off.
    out.push_back(str(IDS_AVERAGING_OFF + (mode >= 0 && mode <= 2 ? mode : 0)));
    if (mode != 0) out.push_back(fmt(IDS_AVERAGE_COUNT, fast ? adc.m_fastScan.m_nAverages : adc.m_nAverages));
    if (!m_bSinglePoint && m_pTavDoc) out.push_back(fmt(IDS_BAND_COUNT, m_pTavDoc->m_Bands.GetBandCount()));
    if (fast) addBandwidthLine(out);
    else addAcquisitionSection(out);
    // Trigger.
    out.push_back("");
    // A fast scan is reported as untriggered whatever source is set, which also suppresses the
    // level, pretrigger and slope lines.
    const int source = fast ? 0 : adc.m_nTriggerSource;
    // Sources 1 to 3 map to consecutive strings, so source 2 gives 4836.
    out.push_back(str(IDS_TRIGGER) + str(source >= 1 && source <= 3 ? IDS_SOURCE_A + source - 1 : IDS_SOURCE_OFF));
    if (!fast && source != 0) {
        out.push_back(fmt(IDS_LEVEL, adc.m_nTriggerLevel));
        out.push_back(fmt(IDS_PRETRIGGER, adc.m_nPretrigger));
        out.push_back(str(adc.m_nTriggerSlope == 0 ? IDS_RISING : IDS_FALLING));
    }
    // Ranges.
    out.push_back("");
    const CChannelCalib& calib = adc.m_calib;
    // Channel A is listed only for two-channel measurements, so the section title moves to channel
    // B's line when A is absent.
    bool rangesHeaded = false;
    if (adc.IsTwoChannel()) {
        out.push_back(str(IDS_RANGES) + str(IDS_UNIT_A) + calib.m_unitA.GetQuantityName());
        rangesHeaded = true;
        addValueLine(out, IDS_RANGE_A, adc.m_dRangeA, " V");
        // Dividing by the unit's factor expresses the calibration in the displayed unit: a factor
        // of 0.05 with a unit factor of 0.001 reads 50 per volt.
        out.push_back(str(IDS_CALIBRATION_A) + trimmed(calib.m_dFactorA / calib.m_unitA.GetFactor()) + " " +
                      calib.m_unitA.GetText() + " / V");
    }
    out.push_back((rangesHeaded ? "" : str(IDS_RANGES)) + str(IDS_UNIT_B) + calib.m_unitB.GetQuantityName());
    addValueLine(out, IDS_RANGE_B, adc.m_dRangeB, " V");
    // Vibrometer.
    out.push_back("");
    const CVibController& vib = *m_pDoc->m_pVibController;
    out.push_back(str(IDS_VIBROMETER) + str(IDS_VIB_RANGE) + trimmed(double(vib.m_nRange)) + " mm/s / V");
    const int tracking = vib.m_nTracking;
    out.push_back(str(tracking == CVibController::TRACKING_FAST   ? IDS_TRACKING_FAST
                      : tracking == CVibController::TRACKING_SLOW ? IDS_TRACKING_SLOW
                                                                  : IDS_TRACKING_OFF));
    if (vib.CanSetFilter()) {
        // An unknown filter mode falls back to the first of the three filter strings. The cutoff
        // is kept in Hz and shown in kHz, so 5000 reads 5.
        const int filter = vib.m_nFilterMode >= 0 && vib.m_nFilterMode <= 2 ? vib.m_nFilterMode : 0;
        out.push_back(str(IDS_FILTER_ANTIALIAS + filter));
        addValueLine(out, IDS_CUTOFF, double(vib.m_fFilterFrequency) / 1000.0, " kHz");
    } else {
        out.push_back(str(IDS_NO_ANTIALIAS));
    }
    // Generator.
    out.push_back("");
    const CFunGen& gen = *m_pDoc->m_pFunGen;
    if (gen.m_bOutputOn) {
        out.push_back(str(IDS_GENERATOR) + str(IDS_DEVICE_ACTIVE));
        // Clamped because the value indexes kWaveforms; an unknown waveform is listed as entry 0.
        const int w = gen.m_nWaveform >= 0 && gen.m_nWaveform < 8 ? gen.m_nWaveform : 0;
        out.push_back(str(IDS_SIGNAL) + str(kWaveforms[w].nameId));
        if (kWaveforms[w].lines == 1) addValueLine(out, IDS_GEN_FREQUENCY, gen.m_dFrequency, " Hz");
        addValueLine(out, IDS_AMPLITUDE, gen.m_dAmplitude, " V");
        if (kWaveforms[w].lines == 3) {
            out.push_back(str(gen.m_nSweepMode == 0 ? IDS_SWEEP_LINEAR : IDS_SWEEP_LOG));
            addValueLine(out, IDS_START_FREQUENCY, gen.m_dStartFrequency, " Hz");
            addValueLine(out, IDS_END_FREQUENCY, gen.m_dStopFrequency, " Hz");
            addValueLine(out, IDS_SWEEP_TIME, gen.m_dSweepTime, " s");
        }
    } else {
        out.push_back(str(IDS_GENERATOR) + str(IDS_DEVICE_INACTIVE));
    }
    // File offsets.
    out.push_back("");
    const std::string head = str(IDS_FILE_OFFSET);
    // Fast scans count as spectra even when the frequency-domain flag is off.
    const bool spectra = adc.m_bFrequencyDomain != 0 || fast;
    const int freq = m_pDoc->m_nSpectraBase, time = m_pDoc->m_nTimeBase;
    // An offset of 0 means that the data are not in the file. An area file holds either spectra or
    // time data, so at most one of the two offsets is listed.
    switch (m_nFileKind) {
    case 1:
        out.push_back(head + (spectra && freq != 0 ? fmt(IDS_FREQ_DATA, freq) : str(IDS_FREQ_NONE)));
        out.push_back(!spectra && time != 0 ? fmt(IDS_TIME_DATA, time) : str(IDS_TIME_NONE));
        // The status offset lies 8 past the grid's own offset: 1024 is listed as 1032.
        if (m_pTavDoc) out.push_back(fmt(IDS_POINT_STATUS, int(m_pTavDoc->m_nGridOffset) + 8));
        else out.push_back(str(IDS_STATUS_NONE));
        break;
    case 3:
        out.push_back(head + (spectra && freq != 0 ? fmt(IDS_FREQ_DATA, freq) : str(IDS_FREQ_NONE)));
        // Here time data do not exclude spectra, so both offsets can appear together.
        out.push_back(m_pDoc->HasTimeData() && time != 0 ? fmt(IDS_TIME_DATA, time) : str(IDS_TIME_NONE));
        break;
    default:
        out.push_back(head + str(IDS_FREQ_NONE));
        out.push_back(str(IDS_TIME_NONE));
        out.push_back(str(IDS_STATUS_NONE));
        break;
    }
    return out;
}
