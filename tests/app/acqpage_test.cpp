// The pages of the acquisition sheet on the simulated station: their tables,
// enable rules, range checks and the values their handlers derive.
#include <gtest/gtest.h>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/support/acqsheet_bench.h"
#include "common/kestapp.h"
#include "platform/ui/modal.h"

namespace {

using AcqPageTest = AcqSheetTest;

// --- Frequency ------------------------------------------------------------------------------

TEST(AcqPageFreqRules, TheUserCutoffIsAMultipleOfFourHundredHertz) {
    // The cases pin both ends and the middle. 1.3 kHz is 3.25 steps of 0.4 and lands on 3 steps,
    // 1.2; 1.0 is 2.5 steps and goes down to 0.8. 0.1 would come to no step at all and is lifted
    // to one, 0.4, while 500 stops at 256 steps, 102.4.
    const std::pair<float, float> cases[] = {{1.3f, 1.2f}, {0.1f, 0.4f}, {500.0f, 102.4f}, {1.0f, 0.8f}};
    for (const auto& [typed, snapped] : cases) EXPECT_FLOAT_EQ(CAcqPageFreq::SnapCutoff(typed), snapped) << typed;
}

TEST(AcqPageFreqRules, TheAntialiasFilterFollowsTheBandwidthOfTheBoard) {
    // The first argument is an index into the bandwidth list, and true selects the XR470's shorter
    // list. Index 0 is therefore 200 Hz on the PC430 but 500 Hz on the XR470, which is why the
    // same index gives 400 Hz here and 1200 Hz below.
    EXPECT_EQ(CAcqPageFreq::AntialiasFrequency(0, false), 400.0f);
    EXPECT_EQ(CAcqPageFreq::AntialiasFrequency(7, false), 102400.0f);
    EXPECT_EQ(CAcqPageFreq::AntialiasFrequency(9, false), 250000.0f);
    EXPECT_EQ(CAcqPageFreq::AntialiasFrequency(0, true), 1200.0f);
    // Index 12 lies beyond the ten PC430 entries. It must still give a usable filter, 2800 Hz,
    // instead of reading past the end of the table.
    EXPECT_EQ(CAcqPageFreq::AntialiasFrequency(12, false), 2800.0f);
    // A bandwidth that is not in the list is shown as 1 kHz, which is index 2 on the PC430 and
    // index 1 on the XR470.
    EXPECT_EQ(CAcqPageFreq::BandwidthIndex(3000.0, false), 2);
    EXPECT_EQ(CAcqPageFreq::BandwidthIndex(200.0, true), 1);
    // The lookup has a tolerance: 19999.6 Hz must be found as the 20 kHz entry, index 5, and not
    // fall back to 1 kHz.
    EXPECT_EQ(CAcqPageFreq::BandwidthIndex(19999.6, true), 5);
}

TEST_F(AcqPageTest, FrequencyPageFiltersAndUsedBand) {
    StartOn();
    plat::ModalScript script;
    // The last argument queues the answer to the range message that OK provokes. The sheet itself
    // is the first entry the script records, so the message is found at the back of asked().
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageFreq& f = s.m_PageFreq;
        Show(s, "Frequency");
        // Index 9 is 200 kHz. The texts follow from it: 2.56 times the bandwidth is 512 kHz, and
        // 1000 Hz is 200 kHz spread over 200 lines. The used band opens up to the full 0 to 200
        // kHz.
        Combo(f, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(9);
        EXPECT_FLOAT_EQ(f.m_fCutoff, 250.0f);   // Antialias at 200 kHz
        EXPECT_EQ(f.itemText(CAcqPageFreq::IDC_SAMPLE_FREQUENCY), "Sample Frequency: 512 kHz");
        EXPECT_EQ(f.itemText(CAcqPageFreq::IDC_RESOLUTION), "Resolution: 1000 Hz");
        EXPECT_FLOAT_EQ(f.m_fUsedStop, 200.0f);
        EXPECT_FLOAT_EQ(f.m_fUsedStart, 0.0f);
        f.itemAs<plat::Button>(CAcqPageFreq::IDC_FILTER_OFF)->click();
        // The cut-off still stands at 250 kHz from the anti-alias filter, above what a user filter
        // may have, so choosing User has to bring it down to the largest step, 102.4 kHz.
        f.itemAs<plat::Button>(CAcqPageFreq::IDC_FILTER_USER)->click();
        EXPECT_FLOAT_EQ(f.m_fCutoff, 102.4f);
        EXPECT_TRUE(f.item(CAcqPageFreq::IDC_CUTOFF)->isEnabled());
        Combo(f, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(2);
        // Index 2 made the bandwidth 1 kHz, so a used band ending at 1.5 kHz does not fit. The
        // page's fields are in kHz, hence the limits 0 and 1 in the message.
        f.setItemText(CAcqPageFreq::IDC_USED_STOP, "1.5");
        return plat::id::Ok;   // refused: above the bandwidth
    }, 0, [&] { script.answerMessage(plat::id::Ok); });
    EXPECT_EQ(script.asked().back().text, "Please enter a number between 0 and 1.");
}

TEST_F(AcqPageTest, WithFramesTheFrequencyPageShowsTheLowestEngineSpeed) {
    StartOn();
    board_->m_nFrames = 1;
    board_->m_nSamples = 1024;
    board_->m_dBandwidth = 1000.0;
    auto sheet = NewSheet();
    // The board values have to be in place before ToPages copies them. After it the test edits the
    // page members directly, and UpdateRpmText works from the frame count and sample count of the
    // neighbouring pages, with no window open.
    sheet->ToPages();
    sheet->m_PageFreq.UpdateRpmText();
    // 1000 Hz of bandwidth means 2560 samples a second, so 1024 samples last 0.4 s. Two turns in
    // 0.4 s are 300 turns a minute.
    EXPECT_EQ(sheet->m_PageFreq.m_strRpm, "300");
    // A record of no samples yet counts as the shortest one (256), not as a division by nothing.
    sheet->m_PageFft.m_nSamples = 0;
    sheet->m_PageFreq.UpdateRpmText();
    EXPECT_EQ(sheet->m_PageFreq.m_strRpm, "1200");
    // Without frames there is no engine cycle to fit into the record, so the text is a dash and
    // not a number.
    sheet->m_PageFrame.m_nFrames = 0;
    sheet->m_PageFreq.UpdateRpmText();
    EXPECT_EQ(sheet->m_PageFreq.m_strRpm, "-");
}

TEST_F(AcqPageTest, TheLowPassGroupIsHiddenWhenTheControllerCannotSetItsFilter) {
    // The simulated controller's features are set before the station starts; the ASSERT below
    // stops the test if the controller came up able to set its filter after all.
    SetMachine("Simulator\\VibController", "Older", 1);
    StartOn();
    ASSERT_FALSE(app->m_pVibController->CanSetFilter());
    // A copy by value, not a reference: the comparison at the end needs the filter as it was
    // before the sheet ran.
    const CVibController vib = *app->m_pVibController;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Frequency");
        EXPECT_FALSE(s.m_PageFreq.item(CAcqPageFreq::IDC_FILTER_GROUP)->isVisible());
        EXPECT_FALSE(s.m_PageFreq.item(CAcqPageFreq::IDC_CUTOFF)->isVisible());
        EXPECT_TRUE(s.m_PageFreq.item(CAcqPageFreq::IDC_BANDWIDTH)->isVisible());
        // Index 5 is 10 kHz. Changing the bandwidth would normally bring a new anti-alias
        // frequency with it, so this is the edit that could disturb the controller's filter.
        Combo(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(5);
        return plat::id::Ok;
    });
    // The controller's record keeps its own filter: the page never had one to show.
    EXPECT_EQ(board_->m_dBandwidth, 10000.0);
    // Both mode and frequency are compared, because either one alone could change while the other
    // happened to stay equal.
    EXPECT_EQ(app->m_pVibController->m_nFilterMode, vib.m_nFilterMode);
    EXPECT_EQ(app->m_pVibController->m_fFilterFrequency, vib.m_fFilterFrequency);
}

// --- FFT or Time --------------------------------------------------------------------------------

TEST_F(AcqPageTest, FramesSetTheShortestLineCountAndTheLongestRecord) {
    StartOn();
    auto sheet = NewSheet();
    CAcqPageFft& fft = sheet->m_PageFft;
    struct Case { int frames, samples, lines; };
    // The record is shared between the frames, and the line count must cover one share, with 64
    // samples to 25 lines. Two frames of 4096 get 2048 samples, 800 lines. Three of 256 get about
    // 85, which rounds up to 128 samples, 50 lines. One frame of 16384 needs 6400.
    for (const Case c : {Case{2, 4096, 800}, Case{3, 256, 50}, Case{1, 16384, 6400}}) {
        sheet->m_PageFrame.m_nFrames = c.frames;
        fft.m_nSamples = c.samples;
        EXPECT_EQ(fft.MinimumLinesForFrames().first, c.lines) << c.frames << " " << c.samples;
    }
    // A single frame may use the 16384 samples that belong to 6400 lines. With two frames the
    // record may grow to 24576, half as long again.
    sheet->m_PageFrame.m_nFrames = 1;
    EXPECT_EQ(fft.GetMaxRecordSamples(), 16384);
    sheet->m_PageFrame.m_nFrames = 2;
    EXPECT_EQ(fft.GetMaxRecordSamples(), 24576);
}

TEST_F(AcqPageTest, TheLinesListFollowsDomainAndOversampling) {
    StartOn();
    auto sheet = NewSheet();
    CAcqPageFft& fft = sheet->m_PageFft;
    // Domain 0 is frequency and the list counts lines; domain 1 is time and the same call lists
    // samples, starting at 64 where the lines start at 25.
    fft.m_nDomain = 0;
    auto e = fft.LinesEntries(25, 7);
    EXPECT_EQ(e.front(), "25");
    EXPECT_EQ(e.back(), "6400");
    fft.m_nDomain = 1;
    // The page keeps oversampling as a list index, so 0, 1 and 2 stand for once, 2 times and 4
    // times. Each step halves the longest record: 65536, 32768, 16384.
    const std::pair<int, const char*> longest[] = {{0, "65536"}, {1, "32768"}, {2, "16384"}};
    for (const auto& [os, last] : longest) {
        fft.m_nOversampling = os;
        e = fft.LinesEntries(25, 7);
        EXPECT_EQ(e.front(), "64");
        EXPECT_EQ(e.back(), last) << os;
    }
}

TEST_F(AcqPageTest, FftPageDomainSwitchAndSampleCount) {
    StartOn();
    board_->m_bFrequencyDomain = 0;
    board_->m_nAverageMode = 0;
    board_->m_dBandwidth = 200000.0;
    // The board record holds the factor itself, 4, while the page holds the index of the list
    // entry. The two must not be mixed up when comparing them.
    board_->m_nOversampling = 4;
    board_->m_nFftLines = 400;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageFft& fft = s.m_PageFft;
        Show(s, "FFT or Time");
        // "4 times" is not offered at 200 kHz.
        EXPECT_EQ(Entries(fft, CAcqPageFft::IDC_OVERSAMPLING).size(), 2u);
        // The stored factor 4 has no entry any more, so the selection moves to index 1, the last
        // one left in the shortened list.
        EXPECT_EQ(fft.m_nOversampling, 1);
        // The record's 400 lines appear as samples in the time domain: 400 * 64 / 25 = 1024.
        EXPECT_EQ(Combo(fft, CAcqPageFft::IDC_LINES).getLBText(Combo(fft, CAcqPageFft::IDC_LINES).getCurSel()), "1024");
        fft.itemAs<plat::Button>(CAcqPageFft::IDC_FREQUENCY_DOMAIN)->click();
        EXPECT_EQ(fft.m_nLines, 400);   // 1024 samples read as lines before the list changes
        // The flag records which unit the list is in. It has to change together with the list, or
        // a later read would take a line count for a sample count.
        EXPECT_TRUE(fft.m_bComboShowsLines);
        return plat::id::Cancel;
    });
}

TEST_F(AcqPageTest, ARecordLengthOutOfRangeKeepsTheFftPage) {
    StartOn();
    board_->m_nFrames = 2;
    board_->m_nSamples = 4096;
    auto sheet = NewSheet();
    sheet->ToPages();
    // Written straight into the page member, past any list, to get a length below the minimum of
    // 256.
    sheet->m_PageFft.m_nSamples = 100;
    plat::ModalScript script;
    // No sheet is run here, so the message is the first thing the script is asked and sits at
    // index 0.
    script.answerMessage(plat::id::Ok);
    EXPECT_FALSE(sheet->m_PageFft.ValidateSampleCount());
    // The upper limit is the longest record for the two frames set above, not the 16384 of a
    // single frame.
    EXPECT_EQ(script.asked().at(0).text, "Please enter a number between 256 and 24576.");
}

// --- Ranges -----------------------------------------------------------------------------------------

TEST_F(AcqPageTest, RangesPageUnitsAndFactor) {
    StartOn();
    board_->m_calib.m_unitA = CUnit(CUnit::Velocity, CUnit::Milli);
    // The record keeps the factor in the base unit, 0.005 m/s per volt. With the prefix Milli the
    // page has to show it as 5.
    board_->m_calib.m_dFactorA = 0.005;
    board_->m_calib.m_unitB = CUnit(CUnit::Displacement, CUnit::None);
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageCalib& c = s.m_PageCalib;
        Show(s, "Ranges");
        EXPECT_EQ(c.itemText(CAcqPageCalib::IDC_FACTOR), "5");
        // Integrating B is not enabled on this station: the check is hidden and B is velocity.
        EXPECT_FALSE(c.item(CAcqPageCalib::IDC_INTEGRATE_B)->isVisible());
        // The record said displacement, but without the integration B cannot deliver it, so the
        // page replaces the quantity as soon as it is filled.
        EXPECT_EQ(c.m_unitB.m_nQuantity, CUnit::Velocity);
        EXPECT_FALSE(c.item(CAcqPageCalib::IDC_SIGNAL_B)->isEnabled());
        c.m_PrefixCombo.chooseIndex(1);   // m/s
        // The prefix changes how the factor is written, not its value: the text goes from 5 to
        // 0.005 while m_fFactorA stays at 0.005.
        EXPECT_EQ(c.itemText(CAcqPageCalib::IDC_FACTOR), "0.005");
        EXPECT_FLOAT_EQ(c.m_fFactorA, 0.005f);
        // The list is addressed by the quantity's own number, so the order of its entries has to
        // match the CUnit constants. A voltage needs no conversion: the factor becomes 1 and
        // neither it nor the prefix can be edited.
        Combo(c, CAcqPageCalib::IDC_SIGNAL_A).chooseIndex(CUnit::Voltage);
        EXPECT_FALSE(c.item(CAcqPageCalib::IDC_FACTOR)->isEnabled());
        EXPECT_FALSE(c.m_PrefixCombo.isEnabled());
        EXPECT_FLOAT_EQ(c.m_fFactorA, 1.0f);
        return plat::id::Ok;
    });
    EXPECT_EQ(board_->m_calib.m_unitA, CUnit(CUnit::Voltage, CUnit::None));
    EXPECT_DOUBLE_EQ(board_->m_calib.m_dFactorA, 1.0);
    // OK carries the correction of channel B into the record as well, replacing the displacement
    // stored at the start.
    EXPECT_EQ(board_->m_calib.m_unitB.m_nQuantity, CUnit::Velocity);
}

// --- Fast Scan -----------------------------------------------------------------------------------------

TEST_F(AcqPageTest, FastScanBandTextAndABandThatIsNotListed) {
    StartOn();
    board_->m_fastScan.m_bOn = 1;
    // 40 percent is not among the listed bands. The combo has to show something and takes its
    // first entry, while the text still gives 40 percent of 2000 Hz, 800 Hz.
    board_->m_fastScan.m_nPercent = 40;
    board_->m_fastScan.m_fCentre = 2000.0f;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageRms& r = s.m_PageRms;
        Show(s, "Fast Scan");
        EXPECT_EQ(Combo(r, CAcqPageRms::IDC_BAND).getCurSel(), 0);
        EXPECT_EQ(r.itemText(CAcqPageRms::IDC_BAND_TEXT), "800 Hz");   // 40 % until the page is read
        // Choosing the entry that already shows is still a choice: the page now takes its 75
        // percent, 1500 Hz of 2000 Hz. Index 2 is 33 percent, 660 Hz.
        Combo(r, CAcqPageRms::IDC_BAND).chooseIndex(0);
        EXPECT_EQ(r.itemText(CAcqPageRms::IDC_BAND_TEXT), "1500 Hz");
        Combo(r, CAcqPageRms::IDC_BAND).chooseIndex(2);
        EXPECT_EQ(r.itemText(CAcqPageRms::IDC_BAND_TEXT), "660 Hz");
        EXPECT_TRUE(r.RestoreState(false));
        Combo(r, CAcqPageRms::IDC_BAND).chooseIndex(0);
        return plat::id::Ok;
    });
    // The last band chosen before OK was index 0, so the record gets 75 and the unlisted 40 is
    // gone.
    EXPECT_EQ(board_->m_fastScan.m_nPercent, 75);
}

// --- Generator --------------------------------------------------------------------------------------------

TEST_F(AcqPageTest, GeneratorRangesDependOnTheWaveform) {
    StartOn();
    struct Case { int wave; const char* frequency; const char* amplitude; const char* refused; };
    // The frequency limit belongs to the waveform: 15 MHz passes for a sine, 150 kHz is too much
    // for a triangle, and noise has no frequency to check, so 99999999 passes. The last case keeps
    // a valid frequency and fails on the amplitude.
    const Case cases[] = {{CFunGen::WAVE_SINE, "15000000", "10", nullptr},
                          {CFunGen::WAVE_TRIANGLE, "150000", "1", "Please enter a number between 0.0001 and 100000."},
                          {CFunGen::WAVE_NOISE, "99999999", "1", nullptr},
                          {CFunGen::WAVE_SINE, "1000", "0.04", "Please enter a number between 0.05 and 10."}};
    for (const Case& c : cases) {
        plat::ModalScript script;
        bool ok = false;
        RunSheet(script, [&](CAcqPropSheet& s) {
            CAcqPageGenerator& g = s.m_PageGenerator;
            Show(s, "Generator");
            g.m_nWaveform = c.wave;
            // The waveform has to reach the controls before the texts are typed. Done afterwards,
            // this transfer from members to controls would overwrite both fields.
            g.updateData(false);
            g.setItemText(CAcqPageGenerator::IDC_FREQUENCY, c.frequency);
            g.setItemText(CAcqPageGenerator::IDC_AMPLITUDE, c.amplitude);
            // Reading the controls back runs the range checks; a refusal shows the message and
            // returns false. The sheet is then cancelled, so no case changes the generator.
            ok = g.updateData(true);
            return plat::id::Cancel;
        }, 0, [&] {
            // An answer is queued just for the cases that should be refused, so an accepted value
            // has no message to expect.
            if (c.refused) script.answerMessage(plat::id::Ok);
        });
        EXPECT_EQ(ok, c.refused == nullptr) << c.frequency;
        if (c.refused) {
            EXPECT_EQ(script.asked().back().text, c.refused);
        }
    }
}

TEST_F(AcqPageTest, SweepShowsTheSweepControlsInPlaceOfTheFrequency) {
    StartOn();
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageGenerator& g = s.m_PageGenerator;
        Show(s, "Generator");
        EXPECT_TRUE(g.item(CAcqPageGenerator::IDC_FREQUENCY)->isVisible());
        EXPECT_FALSE(g.item(CAcqPageGenerator::IDC_SWEEP_TIME)->isVisible());
        // A sweep has start, stop and duration in place of one frequency, so the two groups of
        // controls change places.
        Combo(g, CAcqPageGenerator::IDC_WAVEFORM).chooseIndex(CFunGen::WAVE_SWEEP);
        EXPECT_FALSE(g.item(CAcqPageGenerator::IDC_FREQUENCY)->isVisible());
        for (int id : {CAcqPageGenerator::IDC_SWEEP_TIME, CAcqPageGenerator::IDC_START, CAcqPageGenerator::IDC_STOP,
                       CAcqPageGenerator::IDC_LINEAR})
            EXPECT_TRUE(g.item(id)->isVisible()) << id;
        // Noise has neither a single frequency nor a sweep, and both groups are hidden.
        Combo(g, CAcqPageGenerator::IDC_WAVEFORM).chooseIndex(CFunGen::WAVE_NOISE);
        EXPECT_FALSE(g.item(CAcqPageGenerator::IDC_FREQUENCY)->isVisible());
        EXPECT_FALSE(g.item(CAcqPageGenerator::IDC_START)->isVisible());
        return plat::id::Cancel;
    });
}

// --- General and Frames ----------------------------------------------------------------------------------------

TEST_F(AcqPageTest, FastScanDisablesAveragingAndRemeasure) {
    StartOn();
    board_->m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageGeneral& g = s.m_PageGeneral;
        Show(s, "General");
        EXPECT_TRUE(g.item(CAcqPageGeneral::IDC_RATE)->isEnabled());
        // Fast scan measures without averaging or repeated measurement, and the controls for them
        // are greyed at once, without leaving the page.
        g.itemAs<plat::Button>(CAcqPageGeneral::IDC_FAST_SCAN)->click();
        for (int id : {CAcqPageGeneral::IDC_AVERAGE_OFF, CAcqPageGeneral::IDC_AVERAGE_COMPLEX,
                       CAcqPageGeneral::IDC_REMEASURE, CAcqPageGeneral::IDC_RATE})
            EXPECT_FALSE(g.item(id)->isEnabled()) << id;
        // Disabling the field does not exempt its text from the check: 300 is above 256 and the
        // page still refuses it.
        g.setItemText(CAcqPageGeneral::IDC_RATE, "300");
        EXPECT_FALSE(g.updateData(true));
        return plat::id::Cancel;
    }, 0, [&] { script.answerMessage(plat::id::Ok); });
    EXPECT_EQ(script.asked().back().text, "Please enter an integer between 2 and 256.");
}

TEST_F(AcqPageTest, FramesPageBoundaryControls) {
    StartOn();
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageFrame& f = s.m_PageFrame;
        Show(s, "Frames");
        EXPECT_FALSE(f.item(CAcqPageFrame::IDC_AUTO_BOUNDARIES)->isEnabled());
        f.setItemText(CAcqPageFrame::IDC_FRAMES, "3");
        // The text is set from code, so the handler is called by hand to let the page react to the
        // new frame count.
        f.OnChangeFrames();
        EXPECT_EQ(f.m_nFrames, 3);
        EXPECT_TRUE(f.item(CAcqPageFrame::IDC_AUTO_BOUNDARIES)->isEnabled());
        EXPECT_FALSE(f.item(CAcqPageFrame::IDC_PULSES)->isEnabled());
        f.itemAs<plat::Button>(CAcqPageFrame::IDC_AUTO_BOUNDARIES)->click();
        // The pulse controls hang on two conditions: more than one frame, and automatic boundaries
        // switched on.
        EXPECT_TRUE(f.item(CAcqPageFrame::IDC_PULSES)->isEnabled());
        f.itemAs<plat::Button>(CAcqPageFrame::IDC_USE_PULSES)->click();
        // The frame count is the lower limit for the pulses: with 3 frames, 2 pulses are refused
        // and 3 are accepted.
        f.setItemText(CAcqPageFrame::IDC_PULSES, "2");
        EXPECT_FALSE(f.updateData(true));
        f.setItemText(CAcqPageFrame::IDC_PULSES, "3");
        EXPECT_TRUE(f.updateData(true));
        // Switching automatic boundaries off also clears the use of pulses, so no setting stays on
        // behind a disabled control.
        f.itemAs<plat::Button>(CAcqPageFrame::IDC_AUTO_BOUNDARIES)->click();
        EXPECT_EQ(f.m_bUsePulses, 0);
        return plat::id::Cancel;
    }, 0, [&] { script.answerMessage(plat::id::Ok); });
    EXPECT_EQ(script.asked().back().text, "Please enter an integer between 3 and 65536.");
}

TEST_F(AcqPageTest, OnTheXr470OnlyTheFramesFieldIsOffered) {
    StartOn("AD_XR470");
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageFrame& f = s.m_PageFrame;
        Show(s, "Frames");
        // On the PC430 several frames enable the automatic boundaries. Four frames here show that
        // the XR470 keeps them disabled whatever the count.
        f.setItemText(CAcqPageFrame::IDC_FRAMES, "4");
        f.OnChangeFrames();
        EXPECT_TRUE(f.item(CAcqPageFrame::IDC_FRAMES)->isEnabled());
        EXPECT_FALSE(f.item(CAcqPageFrame::IDC_AUTO_BOUNDARIES)->isEnabled());
        EXPECT_FALSE(f.item(CAcqPageFrame::IDC_PULSES)->isEnabled());
        return plat::id::Cancel;
    });
}

// --- Trigger, Vibrometer, Lock-in --------------------------------------------------------------------------------

TEST_F(AcqPageTest, TriggerSourcesEnableWhatTheyUse) {
    StartOn();
    // The falling slope is set first so that its reset to 0, once the trigger is switched off, can
    // be seen at all.
    board_->m_nTriggerSlope = 1;
    board_->m_nTriggerFailure = 2;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageTrigger& t = s.m_PageTrigger;
        Show(s, "Trigger");
        t.itemAs<plat::Button>(CAcqPageTrigger::IDC_SOURCE_EXTERNAL)->click();
        // An external trigger has a slope and a pretrigger but no level. The waiting time depends
        // on the failure choice instead: the automatic timeout leaves it disabled, and entry 1
        // enables it.
        EXPECT_TRUE(t.item(CAcqPageTrigger::IDC_FALLING)->isEnabled());
        EXPECT_FALSE(t.item(CAcqPageTrigger::IDC_LEVEL)->isEnabled());
        EXPECT_TRUE(t.item(CAcqPageTrigger::IDC_PRETRIGGER)->isEnabled());
        EXPECT_FALSE(t.item(CAcqPageTrigger::IDC_WAITING)->isEnabled());   // "Timeout (auto)"
        Combo(t, CAcqPageTrigger::IDC_FAILURE).chooseIndex(1);
        EXPECT_TRUE(t.item(CAcqPageTrigger::IDC_WAITING)->isEnabled());
        t.itemAs<plat::Button>(CAcqPageTrigger::IDC_SOURCE_OFF)->click();
        EXPECT_EQ(t.m_nSlope, 0);
        EXPECT_FALSE(t.item(CAcqPageTrigger::IDC_PRETRIGGER)->isEnabled());
        return plat::id::Cancel;
    });
}

TEST_F(AcqPageTest, WithoutTheReferenceChannelChannelATriggersBecomeChannelB) {
    StartOn();
    // Source 1 is channel A and 2 is channel B. Choosing channel B alone on the General page takes
    // A away, so a trigger on it would have no signal.
    board_->m_nTriggerSource = 1;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "General");
        s.m_PageGeneral.itemAs<plat::Button>(CAcqPageGeneral::IDC_CHANNEL_B)->click();
        CAcqPageTrigger& t = s.m_PageTrigger;
        Show(s, "Trigger");
        EXPECT_EQ(t.m_nSource, 2);
        EXPECT_FALSE(t.item(CAcqPageTrigger::IDC_SOURCE_A)->isEnabled());
        return plat::id::Ok;
    });
    // The moved source must reach the record along with the channel choice; 0 channels here means
    // B without the reference.
    EXPECT_EQ(board_->m_nTriggerSource, 2);
    EXPECT_EQ(board_->m_calib.m_nChannels, 0u);
}

// One typed pretrigger on one board. The value is text because it goes through the edit field and
// its check, as a user's entry would.
struct PretriggerCase {
    const char* board;
    const char* value;
    bool accepted;
};

class PretriggerTest : public AcqSheetTest, public ::testing::WithParamInterface<PretriggerCase> {};

TEST_P(PretriggerTest, ThePretriggerRangeIsTheBoards) {
    StartOn(GetParam().board);
    // A trigger source is set because the pretrigger field is disabled while the trigger is off.
    board_->m_nTriggerSource = 2;
    plat::ModalScript script;
    bool ok = false;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Trigger");
        s.m_PageTrigger.setItemText(CAcqPageTrigger::IDC_PRETRIGGER, GetParam().value);
        ok = s.m_PageTrigger.updateData(true);
        return plat::id::Cancel;
    }, 0, [&] {
        if (!GetParam().accepted) script.answerMessage(plat::id::Ok);
    });
    EXPECT_EQ(ok, GetParam().accepted);
    EXPECT_TRUE(script.ok());
}

// The two values cross the boards' limits in opposite directions. The PC430 takes -400 to 99 and
// the XR470 -83 to 183, so -400 suits the first alone and 150 the second alone.
INSTANTIATE_TEST_SUITE_P(Boards, PretriggerTest,
                         ::testing::Values(PretriggerCase{"AD_PC430_P2_1", "-400", true},
                                           PretriggerCase{"AD_XR470", "-400", false},
                                           PretriggerCase{"AD_PC430_P2_1", "150", false},
                                           PretriggerCase{"AD_XR470", "150", true}));

TEST_F(AcqPageTest, RangesTheControllerDoesNotHaveCannotBeChosen) {
    // The list leaves out 1 mm/s/V. The range buttons run from large to small, so offset 4 is 5
    // mm/s/V and stays available, while offset 5 is the missing one.
    SetMachine("Simulator\\VibController", "Ranges", "5,10,25,125,1000");
    StartOn();
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Vibrometer");
        EXPECT_FALSE(s.m_PageVib.item(CAcqPageVib::IDC_RANGE_FIRST + 5)->isEnabled());   // 1 mm/s/V
        EXPECT_TRUE(s.m_PageVib.item(CAcqPageVib::IDC_RANGE_FIRST + 4)->isEnabled());
        return plat::id::Cancel;
    });
}

TEST_F(AcqPageTest, FastTransferKeepsOnlyTheShortTimeConstants) {
    StartOn();
    app->m_bLockInMode = true;
    app->m_pLockIn->m_nTimeConstant = 11;   // 100 ms
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageLockIn& l = s.m_PageLockIn;
        Show(s, "Lock-in Amplifier");
        EXPECT_EQ(Entries(l, CAcqPageLockIn::IDC_TIME_CONSTANT).size(), 25u);
        // Fast transfer cuts the list from 25 entries to 7. The chosen index 11 no longer exists,
        // and the selection drops to the last entry left, 6.
        l.itemAs<plat::Button>(CAcqPageLockIn::IDC_FAST_TRANSFER)->click();
        EXPECT_EQ(Entries(l, CAcqPageLockIn::IDC_TIME_CONSTANT).size(), 7u);
        EXPECT_EQ(Combo(l, CAcqPageLockIn::IDC_TIME_CONSTANT).getCurSel(), 6);
        // Switching fast transfer off does not bring index 11 back; the shorter time constant
        // stays chosen.
        l.itemAs<plat::Button>(CAcqPageLockIn::IDC_FAST_TRANSFER)->click();
        EXPECT_EQ(Combo(l, CAcqPageLockIn::IDC_TIME_CONSTANT).getCurSel(), 6);
        // Half a hertz above the limit, to show that the upper bound is exact.
        l.setItemText(CAcqPageLockIn::IDC_FREQUENCY, "250000.5");
        EXPECT_FALSE(l.updateData(true));
        return plat::id::Cancel;
    }, 0, [&] { script.answerMessage(plat::id::Ok); });
    EXPECT_EQ(script.asked().back().text, "Please enter a number between 0 and 250000.");
}

TEST_F(AcqPageTest, ALongTimeConstantSurvivesAnUntouchedOk) {
    StartOn();
    app->m_bLockInMode = true;
    // Index 22 lies far beyond the 7 entries of fast transfer, so any stray shortening of the list
    // while pages are shown would lose it.
    app->m_pLockIn->m_nTimeConstant = 22;   // 500 s
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        // Showing one page and moving on to the next fills the list and leaves it again, so the
        // value has to survive the trip through the combo.
        Show(s, "Lock-in Amplifier");
        Show(s, "Vibrometer");
        return plat::id::Ok;
    });
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(app->m_pLockIn->m_nTimeConstant, 22);
}

} // namespace
