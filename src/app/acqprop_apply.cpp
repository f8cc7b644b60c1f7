// The acquisition sheet's copies between the live devices and its pages,
// and the cross-checks on OK.
#include <cmath>
#include <functional>

#include "acquisition/adcboard.h"
#include "app/acqprop.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/tav.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/ui/modal.h"

namespace {

// Oversampling factors by the page's index. They apply to time data on boards other than the
// XR470, which is given 64 in either domain.
constexpr int kOversamplingOfIndex[3] = {1, 2, 4};

bool askYes(const std::string& text, u32 icon = 0) {
    return plat::messageBox(text, plat::mb::YesNo | icon) == plat::id::Yes;
}

} // namespace

// --- encodings ---------------------------------------------------------------------

int CAcqPropSheet::VibRangeIndex(int mmPerSV) {
    // The match is exact: a range that is not in the table shows as index 0, which is 1000 mm/s/V.
    for (int i = 0; i < 6; ++i)
        if (CAcqPageVib::kRanges[i] == mmPerSV) return i;
    return 0;
}

// An index outside 0..5, such as the page's initial -1 when there is no controller to fill it,
// also gives 1000 mm/s/V.
int CAcqPropSheet::VibRangeOfIndex(int index) { return CAcqPageVib::kRanges[index >= 0 && index < 6 ? index : 0]; }

// The page lists Off, Slow, Fast; the controller codes 1 fast and 2 slow.
int CAcqPropSheet::TrackingIndex(int tracking) { return tracking == 1 ? 2 : tracking == 2 ? 1 : 0; }
// Swapping 1 and 2 is its own inverse, so this undoes TrackingIndex; other values, the page's
// initial -1 included, mean off.
int CAcqPropSheet::TrackingOfIndex(int index) { return index == 1 ? 2 : index == 2 ? 1 : 0; }

// The two scales run in opposite directions: device code 26 is index 1 and code 1 is index 26.
// Code 27 lands on index 0 through the fallback, together with codes that are out of range.
int CAcqPropSheet::SensitivityIndex(int device) { return device >= 1 && device <= 26 ? 27 - device : 0; }
// Index 0 and anything outside 1..26 give code 27, so an unset page (-1) ends up on the 1 V entry.
int CAcqPropSheet::SensitivityOfIndex(int index) { return index >= 1 && index <= 26 ? 27 - index : 27; }

// Page and amplifier number the time constants alike, so this one range check serves both
// directions: LockInToPage and PageToLockIn both call it.
int CAcqPropSheet::TimeConstantIndex(int device) {
    return device >= 0 && device < CLockInAmplifier::kTimeConstantCount ? device
                                                                        : CLockInAmplifier::kDefaultTimeConstant;
}

// --- live devices -> pages ------------------------------------------------------------

void CAcqPropSheet::ToPages() {
    // Reads the devices of the current mode only; the vibrometer controller belongs to both modes.
    // Where a device is absent, its page keeps the values it already has.
    if (!IsLockInMode()) {
        AdcToPages();
        GeneratorToPage();
    } else {
        LockInToPage();
    }
    VibToPage();
}

void CAcqPropSheet::AdcToPages() {
    const CAdcBoard* board = m_app.m_pAdcBoard;
    if (!board) return;
    const bool xr = board->IsXr470();
    m_PageRms.m_fFrequency = board->m_fastScan.m_fCentre;
    m_PageRms.m_nBandPercent = board->m_fastScan.m_nPercent;

    m_PageGeneral.m_nChannelSelect = board->m_calib.m_nChannels == 1 ? 1 : 0;
    const int avg = board->m_nAverageMode;
    m_PageGeneral.m_nAveraging = avg == 1 || avg == 2 ? avg : 0;
    m_PageGeneral.m_nAverageCount = board->m_nAverages;
    m_PageGeneral.m_bRemeasure = m_app.m_bAutoRemeasure ? 1 : 0;
    m_PageGeneral.m_bFastScan = board->m_fastScan.m_bOn ? 1 : 0;

    m_PageFreq.m_nBandwidth = CAcqPageFreq::BandwidthIndex(board->m_dBandwidth, xr);
    // The bandwidth of the entry shown: a record's bandwidth that the list
    // does not hold would otherwise check the used band against a value the
    // page does not show.
    m_PageFreq.m_fBandwidth = float(CAcqPageFreq::Bandwidths(xr)[std::size_t(m_PageFreq.m_nBandwidth)]) / 1000.0f;
    // The page works in kHz and the record in Hz; PagesToAdc multiplies by 1000 again. These are
    // the requested band edges, not the actual ones that CommitAdc compares.
    m_PageFreq.m_fUsedStart = float(board->m_dRequestedStart / 1000.0);
    m_PageFreq.m_fUsedStop = float(board->m_dRequestedStop / 1000.0);

    const CVibController* vib = m_app.m_pVibController;
    if (vib && vib->CanSetFilter()) {
        const float antialias = m_PageFreq.ComputeAntialiasFrequency();
        if (board->m_fastScan.m_bOn) {
            // Fast scan sets the filter itself: the page starts from the
            // bandwidth's anti-alias filter, and the controller keeps its own
            // setting unless OK is pressed.
            m_PageFreq.m_nFilterMode = 0;
            m_PageFreq.m_fCutoff = antialias / 1000.0f;
        } else {
            const int mode = vib->m_nFilterMode;
            // Modes 1 and 2 are shown as they are. In any other mode the page shows anti-alias (0)
            // only if the controller's cut-off equals the frequency for this bandwidth; otherwise
            // it shows 2 with the controller's own cut-off, so that the page does not present a
            // different filter as the anti-alias one.
            m_PageFreq.m_nFilterMode = mode == 1 ? 1 : mode == 2 ? 2 : vib->m_fFilterFrequency == antialias ? 0 : 2;
            m_PageFreq.m_fCutoff = vib->m_fFilterFrequency / 1000.0f;
        }
    }

    m_PageFft.m_nLines = board->m_nFftLines;
    m_PageFft.m_nSamples = board->m_nSamples;
    m_PageFft.m_windowB = board->m_windowB;
    m_PageFft.m_windowA = board->m_windowA;
    if (board->m_bFrequencyDomain) {
        m_PageFft.m_nDomain = 0;
    } else {
        m_PageFft.m_nDomain = 1;
        if (!xr) {
            // A factor other than 1, 2 or 4 leaves the page's index unchanged. In the frequency
            // domain the index is not read at all, because PagesToAdc sets a fixed factor there.
            for (int i = 0; i < 3; ++i)
                if (board->m_nOversampling == kOversamplingOfIndex[i]) m_PageFft.m_nOversampling = i;
        }
    }

    const int failure = board->m_nTriggerFailure;
    m_PageTrigger.m_nFailure = failure == 1 || failure == 2 ? failure : 0;
    m_PageTrigger.m_nSlope = board->m_nTriggerSlope == 1 ? 1 : 0;
    const int source = board->m_nTriggerSource;
    m_PageTrigger.m_nSource = source >= 1 && source <= 3 ? source : 0;
    m_PageTrigger.m_nLevel = board->m_nTriggerLevel;
    m_PageTrigger.m_nPretrigger = board->m_nPretrigger;
    m_PageTrigger.m_nWaitingTime = board->m_nWaitingTime;

    m_PageCalib.m_nRangeB = CAcqPageCalib::RangeIndex(board->m_dRangeB, xr);
    m_PageCalib.m_nRangeA = CAcqPageCalib::RangeIndex(board->m_dRangeA, xr);
    m_PageCalib.m_unitA = board->m_calib.m_unitA;
    m_PageCalib.m_unitB = board->m_calib.m_unitB;
    m_PageCalib.m_fFactorA = float(board->m_calib.m_dFactorA);
    // Derived from the unit for display on the page; on the way back PagesToAdc takes the unit
    // itself and does not read this flag.
    m_PageCalib.m_bIntegrateB = board->m_calib.m_unitB.m_nQuantity == CUnit::Displacement ? 1 : 0;

    m_PageFrame.m_nFrames = board->m_nFrames;
    m_PageFrame.m_bAutoBoundaries = board->m_bBoundariesAuto;
    m_PageFrame.m_bUsePulses = board->m_bBoundariesFullyAuto;
    m_PageFrame.m_nPulses = board->m_nPulsesPerCycle;
}

void CAcqPropSheet::GeneratorToPage() {
    const CFunGen* gen = m_app.m_pFunGen;
    if (!gen) return;
    m_PageGenerator.m_nWaveform = gen->m_nWaveform >= 0 && gen->m_nWaveform <= 7 ? gen->m_nWaveform : 0;
    m_PageGenerator.m_dAmplitude = gen->m_dAmplitude;
    m_PageGenerator.m_dFrequency = gen->m_dFrequency;
    m_PageGenerator.m_dStartFrequency = gen->m_dStartFrequency;
    m_PageGenerator.m_dStopFrequency = gen->m_dStopFrequency;
    m_PageGenerator.m_dSweepTime = gen->m_dSweepTime;
    m_PageGenerator.m_nSweepType = gen->m_nSweepMode == CFunGen::SWEEP_LOG ? 1 : 0;
}

void CAcqPropSheet::VibToPage() {
    const CVibController* vib = m_app.m_pVibController;
    if (!vib) return;
    m_PageVib.m_nRange = VibRangeIndex(vib->m_nRange);
    m_PageVib.m_nTracking = TrackingIndex(vib->m_nTracking);
}

void CAcqPropSheet::LockInToPage() {
    const CLockInAmplifier* lockIn = m_app.m_pLockIn;
    if (!lockIn) return;
    m_PageLockIn.m_dFrequency = lockIn->m_dFrequency;
    m_PageLockIn.m_dAmplitude = lockIn->m_dAmplitude;
    // A mode outside 0..2 leaves the page's selection alone. If that is still -1, PageToLockIn
    // turns it into 0.
    if (lockIn->m_nReferenceMode >= 0 && lockIn->m_nReferenceMode <= 2) m_PageLockIn.m_nReference = lockIn->m_nReferenceMode;
    m_PageLockIn.m_nSensitivity = SensitivityIndex(lockIn->m_nSensitivity);
    m_PageLockIn.m_nTimeConstant = TimeConstantIndex(lockIn->m_nTimeConstant);
    m_PageLockIn.m_bFastTransfer = lockIn->m_bFastTransfer;
}

// --- pages -> live devices ---------------------------------------------------------------

void CAcqPropSheet::FromPages() {
    CAdcBoard* board = m_app.m_pAdcBoard;
    CVibController* vib = m_app.m_pVibController;
    CLockInAmplifier* lockIn = m_app.m_pLockIn;
    CFunGen* gen = m_app.m_pFunGen;
    const bool lockInMode = IsLockInMode();
    // Each mode needs its main device; without it OK changes nothing, not even the vibrometer
    // controller.
    if (!lockInMode && !board) return;
    if (lockInMode && !lockIn) return;

    // The previous settings of every device, to go back to when one fails.
    CAdc prevAdc;
    // Assigning the board to a CAdc copies just the settings record, and the roll-back writes back
    // just that part.
    if (board) prevAdc = *board;
    const CVibController prevVib = vib ? *vib : CVibController();
    const CLockInAmplifier prevLockIn = lockIn ? *lockIn : CLockInAmplifier();
    const CFunGen prevGen = gen ? *gen : CFunGen();
    const bool prevRemeasure = m_app.m_bAutoRemeasure;

    // The pending settings start as copies of the live ones, so fields that no page edits keep
    // their values. The questions asked while they are filled in come before any device has
    // changed; in lock-in mode the adc member is carried along unused.
    Pending next{board ? CAdc(*board) : CAdc(), prevVib, prevLockIn, prevRemeasure};
    if (lockInMode) PageToLockIn(next);
    else PagesToAdc(next);
    CFunGen nextGen = prevGen;

    // Each flag is raised before its device is written, so a device that fails halfway through is
    // put back too.
    bool vibTouched = false, lockInTouched = false, adcTouched = false, genTouched = false;
    try {
        if (vib) {
            vibTouched = true;
            *vib = next.vib;
            // Apply reports failure by its return value here; throwing turns that into the same
            // roll-back path that the other devices use.
            if (!vib->Apply()) plat::throwId(plat::ErrorId::kAlreadyReported);
        }
        if (lockInMode) {
            lockInTouched = true;
            *lockIn = next.lockIn;
            lockIn->m_dCalibration = next.lockIn.m_dCalibration;
            lockIn->Apply();
        } else {
            adcTouched = true;
            m_app.m_bAutoRemeasure = next.autoRemeasure;
            CommitAdc(next.adc);
            if (gen) {
                // Has to follow CommitAdc, because it looks at the fast-scan switch and FFT
                // windows now live on the board and may change those windows. If that fails,
                // adcTouched is already set and the board is restored as well.
                PageToGenerator(nextGen);
                genTouched = true;
                static_cast<CFunGen&>(*gen) = nextGen;
                // Validation works on the live object after the copy, so Apply sends the checked
                // values.
                gen->Validate();
                // Without a generator there is nothing that could refuse.
                if (!gen->Apply() && gen->IsAvailable()) plat::throwId(plat::ErrorId::kAlreadyReported);
            }
        }
    } catch (const plat::ErrorId&) {
        // Back to what was live before OK, each device on its own: one that
        // fails again must not keep the others from their old settings. What
        // the devices say while going back has been shown by them.
        const auto restore = [](const std::function<void()>& step) {
            try {
                step();
            } catch (const plat::ErrorId&) {
            }
        };
        // The devices go back in the reverse of the order in which they were applied: generator,
        // board, lock-in amplifier, controller.
        if (genTouched) restore([&] {
            static_cast<CFunGen&>(*gen) = prevGen;
            gen->Apply();
        });
        if (adcTouched) restore([&] {
            m_app.m_bAutoRemeasure = prevRemeasure;
            static_cast<CAdc&>(*board) = prevAdc;
            board->Configure();
        });
        if (lockInTouched) restore([&] {
            *lockIn = prevLockIn;
            lockIn->m_dCalibration = prevLockIn.m_dCalibration;
            lockIn->Apply();
        });
        if (vibTouched) restore([&] {
            *vib = prevVib;
            vib->Apply();
        });
        // Sent after the roll-back, so that windows which react by reading the settings find the
        // restored ones.
        if (adcTouched) BroadcastSettingsChanged();
        // Rethrows the error that started the roll-back; errors raised while restoring were caught
        // inside the lambda and do not replace it.
        throw;
    }
    if (!lockInMode) BroadcastSettingsChanged();
}

void CAcqPropSheet::PagesToAdc(Pending& next) {
    CAdc& adc = next.adc;
    // FromPages has already made sure that a board exists in this mode. It is consulted just for
    // its model; the changes go to the copy.
    const CAdcBoard& board = *m_app.m_pAdcBoard;
    const bool xr = board.IsXr470();

    adc.m_calib.m_nChannels = m_PageGeneral.m_nChannelSelect == 1 ? 1 : 0;
    const int avg = m_PageGeneral.m_nAveraging;
    adc.m_nAverageMode = avg == 1 || avg == 2 ? avg : 0;
    adc.m_nAverages = m_PageGeneral.m_nAverageCount;
    next.autoRemeasure = m_PageGeneral.m_bRemeasure != 0;
    adc.m_fastScan.m_bOn = FastScan() ? 1 : 0;

    // Also writes the filter cut-off into the RMS page, where PageToVib picks it up for fast scan,
    // so this must come before the PageToVib call below.
    adc.m_fastScan.Validate(m_PageRms.m_fFrequency, m_PageRms.m_nBandPercent, &m_PageRms.m_fCutoff);

    adc.m_dBandwidth = double(m_PageFreq.m_fBandwidth) * 1000.0;
    adc.m_dRequestedStart = double(m_PageFreq.m_fUsedStart) * 1000.0;
    adc.m_dRequestedStop = double(m_PageFreq.m_fUsedStop) * 1000.0;

    adc.m_nFftLines = m_PageFft.m_nLines;
    adc.m_windowA = m_PageFft.m_windowA;
    adc.m_windowB = m_PageFft.m_windowB;

    if (m_PageFft.m_nDomain != 1) {
        adc.m_bFrequencyDomain = 1;
        adc.m_nOversampling = xr ? 64 : 4;
    } else {
        adc.m_bFrequencyDomain = 0;
        const int os = m_PageFft.m_nOversampling;
        adc.m_nOversampling = xr ? 64 : kOversamplingOfIndex[os >= 0 && os <= 2 ? os : 2];
        // Time data is not averaged: the user is told and averaging is switched off. This comes
        // before the complex-averaging check below, which therefore sees the corrected mode.
        if (adc.m_nAverageMode != CAdc::AVERAGE_OFF) {
            plat::messageBoxId(IDS_TIME_DATA_NO_AVERAGING, plat::mb::Ok | plat::mb::IconExclamation);
            adc.m_nAverageMode = CAdc::AVERAGE_OFF;
        }
    }

    const int failure = m_PageTrigger.m_nFailure;
    adc.m_nTriggerFailure = failure == 1 || failure == 2 ? failure : 0;
    adc.m_nTriggerSlope = m_PageTrigger.m_nSlope == 1 ? 1 : 0;
    const int source = m_PageTrigger.m_nSource;
    adc.m_nTriggerSource = source >= 1 && source <= 3 ? source : 0;
    // Complex averaging is kept only with a trigger source or channel setting 1. With source 0 and
    // channel setting 0 it becomes magnitude averaging; with source 3 it stays complex.
    if (adc.m_nTriggerSource == 0 && adc.m_nAverageMode == CAdc::AVERAGE_COMPLEX && adc.m_calib.m_nChannels == 0) {
        plat::messageBoxId(IDS_COMPLEX_NEEDS_REFERENCE, plat::mb::Ok | plat::mb::IconInformation);
        adc.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    }
    adc.m_nTriggerLevel = i16(m_PageTrigger.m_nLevel);
    adc.m_nPretrigger = i16(m_PageTrigger.m_nPretrigger);
    adc.m_nWaitingTime = i16(m_PageTrigger.m_nWaitingTime);

    const auto ranges = CAcqPageCalib::RangesMicrovolts(xr);
    // The table is in microvolts and the record in volts, so an entry of 500000 would become 0.5.
    // An index outside 0..6 takes the first entry.
    auto rangeVolts = [&](int index) { return double(ranges[index >= 0 && index < 7 ? std::size_t(index) : 0]) / 1e6; };
    adc.m_dRangeB = rangeVolts(m_PageCalib.m_nRangeB);
    adc.m_dRangeA = rangeVolts(m_PageCalib.m_nRangeA);

    adc.m_calib.m_unitA = m_PageCalib.m_unitA;
    adc.m_calib.m_unitB = m_PageCalib.m_unitB;
    adc.m_calib.m_dFactorA = double(m_PageCalib.m_fFactorA);

    // The bandwidth goes in by reference: PageToVib may lower it to 10 kHz and pull in the
    // requested band of the same record.
    PageToVib(next, adc.m_dBandwidth);
    // Must follow PageToVib, which may raise the range to 10. The factor turns mm/s/V into m/s/V:
    // range 125 gives 0.125.
    adc.SetCalibrationB(next.vib.m_nRange * 0.001);

    // Fast scan works without frames, whatever the Frame page holds, and so takes the derived
    // sample count on the next line.
    adc.m_nFrames = FastScan() ? 0 : m_PageFrame.m_nFrames;
    // Without frames the record length follows from the FFT lines at 2.56 samples per line: 400
    // lines give 400 * 64 / 25 = 1024. Multiplying first matters, since 64 / 25 alone would be cut
    // to 2 in integer arithmetic.
    adc.m_nSamples = adc.m_nFrames >= 1 ? m_PageFft.m_nSamples : adc.m_nFftLines * 64 / 25;
    adc.m_bBoundariesAuto = m_PageFrame.m_bAutoBoundaries;
    adc.m_bBoundariesFullyAuto = m_PageFrame.m_bUsePulses;
    adc.m_nPulsesPerCycle = m_PageFrame.m_nPulses;
}

// Serves both modes. The frequency refers to the value that the small ranges limit, the bandwidth
// in acquisition mode or the oscillator frequency in lock-in mode, and is changed in place when
// the user agrees to lower it. The range may change instead, so callers must compute calibrations
// from it afterwards.
void CAcqPropSheet::PageToVib(Pending& next, double& frequency) {
    CVibController& vib = next.vib;
    const CVibController* live = m_app.m_pVibController;
    const bool acquisition = !IsLockInMode();
    const bool fast = acquisition && FastScan();
    int range = VibRangeOfIndex(m_PageVib.m_nRange);
    vib.m_nTracking = TrackingOfIndex(m_PageVib.m_nTracking);

    // Asks the live controller whether it has a settable filter; with no controller the answer is
    // no and the filter fields of the copy stay as they are.
    const bool filterSettable = live && live->CanSetFilter();
    // The question is the last operand, so it appears only when the Frequency page's filter would
    // be used and is not the anti-alias one. Yes changes the page itself, from which the mode and
    // cut-off are read further down; No keeps the user's filter.
    if (acquisition && filterSettable && !fast && m_PageFreq.m_nFilterMode != 0 &&
        plat::messageBoxId(IDS_FILTER_NOT_ANTIALIAS, plat::mb::YesNo) == plat::id::Yes) {
        m_PageFreq.m_nFilterMode = 0;
        m_PageFreq.m_fCutoff = m_PageFreq.ComputeAntialiasFrequency() / 1000.0f;
    }
    // The lock-in amplifier needs the filter open, and a controller without
    // a filter keeps what it records: the mode and cut-off come from the
    // Frequency page only in acquisition mode on a controller that has one.
    const bool setFilter = acquisition && filterSettable;
    if (setFilter) {
        // Fast scan uses mode 2 because its cut-off comes from the RMS page and not from the
        // Frequency page.
        const int mode = fast ? 2 : m_PageFreq.m_nFilterMode;
        vib.m_nFilterMode = mode == 1 || mode == 2 ? mode : 0;
    }
    if (!fast) {
        if (setFilter) vib.m_fFilterFrequency = m_PageFreq.m_fCutoff * 1000.0f;
        // The ranges below 10, which are 5 and 1 mm/s/V, go up to 10 kHz. With range 5 and a 20
        // kHz bandwidth, Yes lowers the bandwidth to 10 kHz and keeps range 5, while No keeps 20
        // kHz and moves to range 10. Exactly 10 kHz raises no question.
        if (range < 10 && frequency > 10000.0) {
            const std::string text =
                plat::formatC(plat::loadString(IDS_RANGE_LIMITS_BANDWIDTH).c_str(), range, frequency / 1000.0);
            if (askYes(text)) {
                frequency = 10000.0;
                if (acquisition) {
                    // Replaces the cut-off taken from the page above, which was chosen for the
                    // wider bandwidth.
                    if (setFilter) vib.m_fFilterFrequency = 28000.0f;
                    CAdc& adc = next.adc;
                    // Keeps the requested band inside the reduced bandwidth. A band of 2 to 20 kHz
                    // becomes 2 to 10 kHz; for 12 to 20 kHz the stop drops to 10 kHz, below the
                    // start, so the start goes to 0.
                    if (10000.0 < adc.m_dRequestedStop) adc.m_dRequestedStop = 10000.0;
                    if (adc.m_dRequestedStop < adc.m_dRequestedStart) adc.m_dRequestedStart = 0.0;
                }
            } else {
                range = 10;
            }
        }
    } else {
        // In fast scan the limit is checked against the centre frequency on the RMS page and not
        // against the bandwidth passed in.
        if (range < 10 && m_PageRms.m_fFrequency > 10000.0f) {
            const std::string text = plat::formatC(plat::loadString(IDS_RANGE_LIMITS_FREQUENCY).c_str(), range,
                                                   double(m_PageRms.m_fFrequency) / 1000.0);
            // Validating again with a 10 kHz centre also renews the page's cut-off, which is read
            // just below.
            if (askYes(text))
                next.adc.m_fastScan.Validate(10000.0f, m_PageRms.m_nBandPercent, &m_PageRms.m_fCutoff);
            else
                range = 10;
        }
        // The RMS page holds its cut-off in Hz, so it is not scaled as the Frequency page's kHz
        // value is.
        if (setFilter) vib.m_fFilterFrequency = m_PageRms.m_fCutoff;
    }
    vib.m_nRange = i16(range);
}

void CAcqPropSheet::PageToLockIn(Pending& next) {
    CLockInAmplifier& lockIn = next.lockIn;
    lockIn.m_dFrequency = m_PageLockIn.m_dFrequency;
    lockIn.m_dAmplitude = m_PageLockIn.m_dAmplitude;
    const int ref = m_PageLockIn.m_nReference;
    lockIn.m_nReferenceMode = ref == 1 || ref == 2 ? ref : 0;
    lockIn.m_nSensitivity = SensitivityOfIndex(m_PageLockIn.m_nSensitivity);
    lockIn.m_nTimeConstant = TimeConstantIndex(m_PageLockIn.m_nTimeConstant);
    lockIn.m_bFastTransfer = m_PageLockIn.m_bFastTransfer;
    // The 10 kHz limit of the small ranges applies to the oscillator.
    PageToVib(next, lockIn.m_dFrequency);
    // Must follow PageToVib: the full scale depends on the range finally chosen, not on the one
    // selected on the page.
    lockIn.m_dCalibration = CTavApp::LockInFullScale(next.vib.m_nRange);
}

// Puts the new record on the board, marks measured data that no longer fits it as invalid, then
// configures the hardware. The previous record is copied first because the comparisons need it
// after the board has been overwritten.
void CAcqPropSheet::CommitAdc(const CAdc& next) {
    CAdcBoard& board = *m_app.m_pAdcBoard;
    const CAdc prev = board;
    static_cast<CAdc&>(board) = next;
    // Validation comes before the comparisons, so that data is judged by the settings that really
    // take effect; a value corrected back to the old one discards nothing.
    board.ValidateSettings();
    const bool calibChanged = !(board.m_calib == prev.m_calib);
    // A change of bandwidth, frame count or calibration invalidates time data and spectra alike. A
    // new sample count alone affects the time data, and a new line count alone the spectra.
    // Without frames the two go together: from 400 to 800 lines the samples go from 1024 to 2048.
    const bool common = board.m_dBandwidth != prev.m_dBandwidth || board.m_nFrames != prev.m_nFrames || calibChanged;
    if (common || board.m_nSamples != prev.m_nSamples) board.m_bTimeDataValid = 0;
    if (common || board.m_bFrequencyDomain != prev.m_bFrequencyDomain || board.m_dActualStart != prev.m_dActualStart ||
        board.m_dActualStop != prev.m_dActualStop || board.m_nFftLines != prev.m_nFftLines)
        board.m_bSpectraValid = 0;
    // New frame boundaries cut the same time data differently, so the slices and the spectra are
    // dropped while the time data is left alone here.
    if (board.m_bBoundariesAuto != prev.m_bBoundariesAuto ||
        board.m_bBoundariesFullyAuto != prev.m_bBoundariesFullyAuto ||
        board.m_nPulsesPerCycle != prev.m_nPulsesPerCycle) {
        board.m_bFrameSlicesValid = 0;
        board.m_bSpectraValid = 0;
    }
    board.Configure();
}

void CAcqPropSheet::PageToGenerator(CFunGen& next) {
    const int wave = m_PageGenerator.m_nWaveform;
    next.m_nWaveform = wave >= 1 && wave <= 7 ? wave : 0;
    int nameId = 0;
    // The name doubles as a switch: for waveforms other than these two it stays 0 and no question
    // about the windows follows.
    if (next.m_nWaveform == CFunGen::WAVE_PERIODIC_CHIRP) nameId = IDS_PERIODIC_CHIRP;
    if (next.m_nWaveform == CFunGen::WAVE_PSEUDO_RANDOM) nameId = IDS_PSEUDO_RANDOM;
    CAdcBoard& board = *m_app.m_pAdcBoard;
    const bool rectangles = board.m_windowA.GetType() == CFftWindow::kRectangle &&
                            board.m_windowB.GetType() == CFftWindow::kRectangle;
    // The output state comes from the live generator, since no page sets it. The question is
    // skipped when the output is off, in fast scan, or when both channels already use the
    // rectangle window.
    if (next.m_bOutputOn && nameId != 0 && !board.m_fastScan.m_bOn && !rectangles) {
        const std::string text = plat::formatMessageId(IDS_USE_RECTANGLE_WINDOW, {plat::loadString(nameId)});
        if (askYes(text, plat::mb::IconExclamation)) {
            board.m_windowA.SetType(CFftWindow::kRectangle, 512);
            board.m_windowB.SetType(CFftWindow::kRectangle, 512);
            // CommitAdc has already configured the board with the old windows, so the change needs
            // a second pass.
            board.Configure();
        }
    }
    next.m_dStartFrequency = m_PageGenerator.m_dStartFrequency;
    next.m_dFrequency = m_PageGenerator.m_dFrequency;
    next.m_dAmplitude = m_PageGenerator.m_dAmplitude;
    next.m_dSweepTime = m_PageGenerator.m_dSweepTime;
    next.m_dStopFrequency = m_PageGenerator.m_dStopFrequency;
    next.m_nSweepMode = m_PageGenerator.m_nSweepType == 1 ? CFunGen::SWEEP_LOG : CFunGen::SWEEP_LINEAR;
}

// Tells the windows below the main window and then, separately, the active frame that the settings
// have changed. Without a main window there is nobody to tell.
void CAcqPropSheet::BroadcastSettingsChanged() {
    plat::Window* main = m_app.mainWindow();
    if (!main) return;
    main->sendToDescendants(UM_SETTINGS_CHANGED, 0, 0, true);
    if (m_app.m_pMainFrame)
        if (plat::FrameWindow* active = m_app.m_pMainFrame->activeFrame()) active->send(UM_SETTINGS_CHANGED, 0, 0);
}
