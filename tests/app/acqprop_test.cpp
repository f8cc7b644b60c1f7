// The acquisition sheet as data: the page sets of the modes and of fast scan,
// every page's exchange with the live board record (PC430 against XR470),
// the vibrometer, lock-in amplifier and generator, the cross-checks on OK,
// the valid flags, and applying all or nothing around a running measurement.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/acqprop.h"
#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/acqsheet_bench.h"
#include "common/kestapp.h"
#include "platform/base/error.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"
#include "simulator/sim_instruments.h"

// The toolkit last: its keywords would clash with the simulator's names.
#include <QLineEdit>
#include <QSize>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "support/real_widgets.h"
#include "support/tab_clicks.h"

namespace {

// --- page sets -------------------------------------------------------------------------

TEST_F(AcqSheetTest, ThePageSetFollowsTheModeAndTheLiveFastScanSwitch) {
    StartOn();
    // A new sheet is built for each state, because the page set is taken from the live mode and
    // switch when the sheet is made.
    EXPECT_EQ(Captions(*NewSheet()), (std::vector<std::string>{"General", "Frames", "Frequency", "FFT or Time",
                                                               "Trigger", "Ranges", "Vibrometer", "Generator"}));
    board_->m_fastScan.m_bOn = 1;
    EXPECT_EQ(Captions(*NewSheet()),
              (std::vector<std::string>{"General", "Fast Scan", "Ranges", "Vibrometer", "Generator"}));
    // Building the sheet copies the live switch into the profile. The default passed here is 0, so
    // a missing entry would fail the test.
    EXPECT_EQ(CKestApp::GetRegInt(kAcqGeneralSection, "FastScan", 0, true), 1);
    // Fast scan is still on at this point: lock-in mode takes precedence over it and leaves two
    // pages.
    app->m_bLockInMode = true;
    EXPECT_EQ(Captions(*NewSheet()), (std::vector<std::string>{"Lock-in Amplifier", "Vibrometer"}));
}

TEST_F(AcqSheetTest, FastScanSwitchedInTheSheetRebuildsItAndCancelLeavesEverythingAsItWas) {
    StartOn();
    // Copies by value, so that the comparison after Cancel is against the state before the sheet
    // opened.
    const CAdc before = *board_;
    const CVibController vibBefore = *app->m_pVibController;
    plat::ModalScript script;
    std::vector<std::string> shown;
    const int r = RunSheet(script, [&](CAcqPropSheet& s) {
        // The click rebuilds the page set while the sheet is open. The captions are taken right
        // after it, and the Fast Scan page exists from here on.
        s.m_PageGeneral.itemAs<plat::Button>(CAcqPageGeneral::IDC_FAST_SCAN)->click();
        shown = Captions(s);
        Show(s, "Fast Scan");
        // An edit on a page that the original set did not have; Cancel has to drop it together
        // with the switch.
        s.m_PageRms.setItemText(CAcqPageRms::IDC_FREQUENCY, "2500");
        return plat::id::Cancel;
    });
    EXPECT_EQ(r, plat::id::Cancel);
    EXPECT_EQ(shown, (std::vector<std::string>{"General", "Fast Scan", "Ranges", "Vibrometer", "Generator"}));
    EXPECT_TRUE(script.ok());
    // Nothing reached the devices, and the page the sheet was left on is remembered.
    EXPECT_EQ(board_->m_fastScan.m_bOn, before.m_fastScan.m_bOn);
    EXPECT_EQ(board_->m_fastScan.m_fCentre, before.m_fastScan.m_fCentre);
    EXPECT_EQ(app->m_pVibController->m_nFilterMode, vibBefore.m_nFilterMode);
    EXPECT_EQ(app->m_pVibController->m_fFilterFrequency, vibBefore.m_fFilterFrequency);
    // Index 1 is Fast Scan in the five-page set, the page that was open when Cancel came.
    EXPECT_EQ(lastPage, 1);
    // The restored General page wrote the live switch back into the profile.
    EXPECT_EQ(CKestApp::GetRegInt(kAcqGeneralSection, "FastScan", 1, true), 0);
    // With fast scan off again a new sheet is back to the full set of eight pages.
    EXPECT_EQ(Captions(*NewSheet()).size(), 8u);
}

TEST_F(AcqSheetTest, OpeningInFastScanLeavesTheControllersFilterAlone) {
    StartOn();
    board_->m_fastScan.m_bOn = 1;
    CVibController& vib = *app->m_pVibController;
    // A user filter at 1200 Hz differs in both mode and frequency from what the Frequency page
    // starts with in fast scan, so a page that wrote itself back would show.
    vib.m_nFilterMode = CVibController::FILTER_USER;
    vib.m_fFilterFrequency = 1200.0f;
    plat::ModalScript script;
    CAcqPageFreq* freq = nullptr;
    RunSheet(script, [&](CAcqPropSheet& s) {
        // The pointer is kept just to prove that the sheet really ran. It is compared with null
        // afterwards and not followed, since the page belongs to the sheet.
        freq = &s.m_PageFreq;
        return plat::id::Cancel;
    });
    // The page starts from the anti-alias filter; the controller keeps its own.
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(vib.m_nFilterMode, CVibController::FILTER_USER);
    EXPECT_EQ(vib.m_fFilterFrequency, 1200.0f);
    // A second sheet, filled but not shown, gives access to what ToPages puts on the page.
    auto sheet = NewSheet();
    sheet->ToPages();
    EXPECT_EQ(sheet->m_PageFreq.m_nFilterMode, 0);
    // The page keeps its cut-off in kHz while the computed frequency is in Hz, hence the division
    // by 1000.
    EXPECT_FLOAT_EQ(sheet->m_PageFreq.m_fCutoff, sheet->m_PageFreq.ComputeAntialiasFrequency() / 1000.0f);
}

TEST_F(AcqSheetTest, PagesThatLeaveAndComeBackWorkAgain) {
    StartOn();
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Ranges");
        Show(s, "General");
        // Two clicks switch fast scan on and off again: pages such as FFT or Time leave the sheet
        // and return to it.
        for (int i = 0; i < 2; ++i) s.m_PageGeneral.itemAs<plat::Button>(CAcqPageGeneral::IDC_FAST_SCAN)->click();
        EXPECT_EQ(Captions(s).size(), 8u);
        Show(s, "Ranges");
        CAcqPageCalib& c = s.m_PageCalib;
        // Ranges has now been shown twice. Five entries mean the list was filled afresh and not
        // added to a second time.
        EXPECT_EQ(c.m_PrefixCombo.getCount(), 5);
        // Entry 0 is Kilo. Choosing it after the rebuild and finding it in the record after OK
        // shows that the page's controls are still connected.
        c.m_PrefixCombo.chooseIndex(0);
        Show(s, "FFT or Time");
        EXPECT_GT(Entries(s.m_PageFft, CAcqPageFft::IDC_WINDOW_A).size(), 0u);
        return plat::id::Ok;
    });
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_calib.m_unitA.m_nPrefix, CUnit::Kilo);
}

// In every mode the sheet opens at the size of its largest page and keeps
// it whatever page is clicked: the tabs never move under the pointer.
TEST_F(AcqSheetTest, TheSheetKeepsItsSizeOverClicksOnEveryTab) {
    StartOn();
    struct Mode {
        const char* name;
        bool fastScan, lockIn;
    };
    for (const Mode& m : {Mode{"scan", false, false}, Mode{"fast scan", true, false}, Mode{"lock-in", false, true}}) {
        // Both switches are set for every mode, so nothing is carried over from the pass before.
        // They must be set before the sheet is built, which picks its pages by them.
        board_->m_fastScan.m_bOn = m.fastScan ? 1 : 0;
        app->m_bLockInMode = m.lockIn;
        plat::ModalScript script;
        std::vector<QSize> sizes;
        RunSheet(script, [&](CAcqPropSheet& s) {
            // The clicks go to real widgets, so the sheet has to be an active window first.
            EXPECT_TRUE(ActivateForReal(s)) << m.name;
            sizes = SizesOverTabClicks(s);
            return plat::id::Cancel;
        });
        // The loop below would pass without comparing anything on an empty list. More than two
        // sizes also means that both tabs of the lock-in sheet, the smallest set, are covered.
        ASSERT_GT(sizes.size(), 2u) << m.name;
        for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], sizes[0]) << m.name << " click " << i;
        EXPECT_TRUE(script.ok()) << m.name;
    }
}

// Channel A's unit box stands in Channel A's column, beside the calibration
// factor, and clear of Channel B's column.
TEST_F(AcqSheetTest, ChannelAsUnitBoxStandsUnderTheChannelAHeading) {
    StartOn();
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        EXPECT_TRUE(ActivateForReal(s));
        // The page is reached with a mouse click on the real tab bar and not through Show, so that
        // the layout is the one a user gets.
        QTabBar* tabs = FindWidget<QTabBar>(s);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Ranges") QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        // The pending events are handled before any geometry is read; until then the widgets may
        // not be in their final places.
        plat::pumpEvents();
        CAcqPageCalib& page = s.m_PageCalib;
        EXPECT_EQ(s.activePage(), &page);
        // Finds a heading by its text, ampersand included, since that marks the shortcut letter
        // and is part of the caption. A missing heading is reported as a failure and gives an
        // empty rectangle, so the test runs on to close the sheet.
        const auto heading = [&](const std::string& text) {
            for (plat::Window* w : page.children())
                if (auto* c = dynamic_cast<plat::Control*>(w); c && c->windowText() == text) return c->widget()->geometry();
            ADD_FAILURE() << "no heading " << text;
            return QRect();
        };
        const QRect a = heading("Channel &A"), b = heading("Channel &B");
        // These rectangles are relative to the parent widget. They can be compared with each other
        // because the controls stand together on the page.
        const QRect unit = page.item(CAcqPageCalib::IDC_PREFIX)->widget()->geometry();
        const QRect factor = page.item(CAcqPageCalib::IDC_FACTOR)->widget()->geometry();
        const QRect signalB = page.item(CAcqPageCalib::IDC_SIGNAL_B)->widget()->geometry();
        // Qt calls a widget visible when its parents are visible too, so this also confirms that
        // the page is really showing.
        EXPECT_TRUE(page.item(CAcqPageCalib::IDC_PREFIX)->widget()->isVisible());
        EXPECT_GE(unit.left(), a.left()) << "unit " << unit.x() << " A " << a.x() << "+" << a.width();
        // QRect's right() is the last column inside the rectangle, so an equal value still means
        // the box is within the heading's width.
        EXPECT_LE(unit.right(), a.right()) << "unit " << unit.x() << "+" << unit.width() << " A " << a.x() << "+" << a.width();
        EXPECT_LT(unit.right(), b.left());
        EXPECT_GT(unit.left(), factor.right());                  // beside the factor it qualifies
        EXPECT_NEAR(unit.center().y(), factor.center().y(), 2);   // in the factor's row
        EXPECT_GE(signalB.left(), b.left());                     // B's own boxes stay under B
        EXPECT_LE(signalB.right(), b.right());
        return plat::id::Cancel;
    });
    EXPECT_TRUE(script.ok());
}

TEST_F(AcqSheetTest, ThereIsNoApplyNowAndOkIsTheOnlyWayIn) {
    StartOn();
    const double bandwidth = board_->m_dBandwidth;
    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Frequency");
        // A change is pending now, which is when an Apply button would normally become available.
        Combo(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(5);
        EXPECT_FALSE(s.isButtonEnabled(plat::PropertySheet::kApplyNow));
        // Pressing the button in spite of its disabled state must neither close the sheet nor pass
        // the new bandwidth to the board.
        s.pressButton(plat::PropertySheet::kApplyNow);
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(board_->m_dBandwidth, bandwidth);
        return plat::id::Cancel;
    });
    EXPECT_EQ(board_->m_dBandwidth, bandwidth);
}

TEST_F(AcqSheetTest, TheSheetReopensOnThePageLeftLast) {
    StartOn();
    plat::ModalScript script;
    int opened = -1;
    // The final argument, 4, is the page index remembered from the last time. Cancel without
    // changing the page has to leave that memory as it was.
    RunSheet(script, [&](CAcqPropSheet& s) {
        opened = s.activeIndex();
        return plat::id::Cancel;
    }, 4);
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(lastPage, 4);
}

// --- exchange with the board record, PC430 against XR470 -----------------------------------

struct BoardTables {
    const char* board;
    std::vector<std::string> bandwidths;
    std::vector<std::string> ranges;
    double storedBandwidth;    // a bandwidth the list does not hold
    int shownIndex;            // shown as 1 kHz
    int pretriggerMin, pretriggerMax;
    bool oversampling;         // time data offer oversampling
};

class BoardTablesTest : public AcqSheetTest, public ::testing::WithParamInterface<BoardTables> {};

TEST_P(BoardTablesTest, PagesOfferTheInstalledBoardsLists) {
    const BoardTables& c = GetParam();
    StartOn(c.board);
    board_->m_dBandwidth = c.storedBandwidth;
    // The third range is 2.5 V on one board and 2 V on the other. Both must be found at index 2.
    board_->m_dRangeA = board_->IsXr470() ? 2.5 : 2.0;
    auto sheet = NewSheet();
    // The first half checks the page members without a window, the second half the controls of a
    // running sheet. A wrong index and a wrongly filled list therefore fail separately.
    sheet->ToPages();
    // The stored bandwidth is not in the board's list: 3000 Hz on the PC430 and 200 Hz on the
    // XR470. Both are shown as 1 kHz, at index 2 and index 1.
    EXPECT_EQ(sheet->m_PageFreq.m_nBandwidth, c.shownIndex);
    EXPECT_EQ(sheet->m_PageCalib.m_nRangeA, 2);
    EXPECT_EQ(sheet->m_PageTrigger.PretriggerMin(), c.pretriggerMin);
    EXPECT_EQ(sheet->m_PageTrigger.PretriggerMax(), c.pretriggerMax);

    plat::ModalScript script;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Frequency");
        EXPECT_EQ(Entries(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH), c.bandwidths);
        EXPECT_EQ(Combo(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH).getCurSel(), c.shownIndex);
        Show(s, "Ranges");
        EXPECT_EQ(Entries(s.m_PageCalib, CAcqPageCalib::IDC_RANGE_A), c.ranges);
        EXPECT_EQ(Entries(s.m_PageCalib, CAcqPageCalib::IDC_RANGE_B), c.ranges);
        Show(s, "FFT or Time");
        // The oversampling choice belongs to time data, so the domain is switched before its list
        // is read.
        s.m_PageFft.itemAs<plat::Button>(CAcqPageFft::IDC_TIME_DOMAIN)->click();
        EXPECT_EQ(Entries(s.m_PageFft, CAcqPageFft::IDC_OVERSAMPLING).size(), c.oversampling ? 3u : 0u);
        // The record's "4 times" stays chosen when the list is first filled.
        if (c.oversampling) {
            EXPECT_EQ(Combo(s.m_PageFft, CAcqPageFft::IDC_OVERSAMPLING).getCurSel(), 2);
        }
        // With "4 times" (PC430) or the XR470's own filter: up to the samples of the longest record.
        const auto times = Entries(s.m_PageFft, CAcqPageFft::IDC_LINES);
        EXPECT_EQ(times.front(), "64");
        // The multiplication comes first on purpose: with integers 64 / 25 alone would be 2. 6400
        // lines, for example, give 6400 * 64 / 25 = 16384 samples.
        EXPECT_EQ(times.back(), std::to_string(board_->GetMaxLines() * 64 / 25));
        return plat::id::Cancel;
    });
}

// The two boards differ in list length as well as in content, so an index valid on the one may
// mean another value on the other: index 2 is 1 kHz on the PC430 and 2 kHz on the XR470.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardTablesTest,
    ::testing::Values(BoardTables{"AD_PC430_P2_1",
                                  {"0.2", "0.5", "1", "2", "5", "10", "20", "50", "100", "200"},
                                  {"10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV"},
                                  3000.0, 2, -400, 99, true},
                      BoardTables{"AD_XR470",
                                  {"0.5", "1", "2", "5", "10", "20"},
                                  {"10 V", "5 V", "2.5 V", "1 V", "500 mV", "250 mV", "100 mV"},
                                  200.0, 1, -83, 183, false}));

TEST_F(AcqSheetTest, EveryPageTakesTheLiveValuesAndOkGivesThemBack) {
    StartOn();
    // The values are spread over several pages, and most of them are left untouched below. The
    // test thus covers both directions: what was edited has to change, and what was not has to
    // come back as it was.
    board_->m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    board_->m_nAverages = 16;
    board_->m_nTriggerSource = 3;
    board_->m_nTriggerSlope = 1;
    board_->m_nTriggerLevel = 12;
    board_->m_nPretrigger = -20;
    board_->m_nTriggerFailure = 1;
    board_->m_nWaitingTime = 7;
    board_->m_windowB.SetType(CFftWindow::kHanning, 512);
    app->m_pVibController->m_nTracking = CVibController::TRACKING_SLOW;
    auto sheet = NewSheet();
    sheet->ToPages();
    // The page's radio index for magnitude averaging is 1, and the count travels beside it
    // unchanged.
    EXPECT_EQ(sheet->m_PageGeneral.m_nAveraging, 1);
    EXPECT_EQ(sheet->m_PageGeneral.m_nAverageCount, 16);
    EXPECT_EQ(sheet->m_PageTrigger.m_nSource, 3);
    EXPECT_EQ(sheet->m_PageTrigger.m_nSlope, 1);
    EXPECT_EQ(sheet->m_PageTrigger.m_nPretrigger, -20);
    EXPECT_EQ(sheet->m_PageFft.m_windowB.GetType(), CFftWindow::kHanning);
    EXPECT_EQ(sheet->m_PageVib.m_nTracking, 1);   // "Slow" is the second radio
    EXPECT_EQ(sheet->m_PageVib.m_nRange, CAcqPropSheet::VibRangeIndex(app->m_pVibController->m_nRange));

    plat::ModalScript script;
    // Further changes are made through the controls of a second, running sheet, so they pass
    // through the handlers and the reading of the pages.
    const int r = RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Trigger");
        s.m_PageTrigger.setItemText(CAcqPageTrigger::IDC_PRETRIGGER, "-35");
        Show(s, "FFT or Time");
        // The line list doubles from 25, so entry 4 is 400 lines. The record has to follow with
        // 400 * 64 / 25 = 1024 samples.
        Combo(s.m_PageFft, CAcqPageFft::IDC_LINES).chooseIndex(4);   // 400 lines
        Combo(s.m_PageFft, CAcqPageFft::IDC_WINDOW_A).chooseIndex(CFftWindow::kFlatTop);
        Show(s, "Vibrometer");
        s.m_PageVib.itemAs<plat::Button>(CAcqPageVib::IDC_TRACKING_FAST)->click();
        return plat::id::Ok;
    });
    EXPECT_EQ(r, plat::id::Ok);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_nPretrigger, -35);
    EXPECT_EQ(board_->m_nFftLines, 400);
    EXPECT_EQ(board_->m_nSamples, 1024);
    EXPECT_EQ(board_->m_windowA.GetType(), CFftWindow::kFlatTop);
    // Window B and the trigger level were not touched in the sheet; they must survive although
    // their neighbours on the same pages changed.
    EXPECT_EQ(board_->m_windowB.GetType(), CFftWindow::kHanning);
    EXPECT_EQ(board_->m_nTriggerLevel, 12);
    EXPECT_EQ(app->m_pVibController->m_nTracking, CVibController::TRACKING_FAST);
    // The controller took it, and the buffers fit the new line count.
    EXPECT_EQ(sim::simVibController()->trackingCode(), CVibController::TrackingCode(CVibController::TRACKING_FAST));
    // A changed line count needs buffers of a new size. If they kept the old one, later spectra
    // would not fit the number of stored lines.
    EXPECT_EQ(board_->m_spectraB.GetAt(0).GetSize(), board_->m_nStoredLines);
}

TEST_F(AcqSheetTest, EncodingsOfTheInstrumentPages) {
    // The sensitivity list runs against the instrument's numbering: the index is 27 minus the
    // code, so 27 gives 0 and 1 gives 26. A code out of range, such as 40, is shown as the first
    // entry.
    EXPECT_EQ(CAcqPropSheet::SensitivityIndex(27), 0);
    EXPECT_EQ(CAcqPropSheet::SensitivityIndex(1), 26);
    EXPECT_EQ(CAcqPropSheet::SensitivityIndex(40), 0);
    EXPECT_EQ(CAcqPropSheet::SensitivityOfIndex(0), 27);
    EXPECT_EQ(CAcqPropSheet::SensitivityOfIndex(26), 1);
    // A time constant beyond the 25 entries falls back to index 11, which is 100 ms; 24 is the
    // last valid one and stays.
    EXPECT_EQ(CAcqPropSheet::TimeConstantIndex(30), 11);
    EXPECT_EQ(CAcqPropSheet::TimeConstantIndex(24), 24);
    // The tracking conversions have to be inverses of each other, or an untouched page would
    // change the filter on OK.
    for (int t : {0, 1, 2}) EXPECT_EQ(CAcqPropSheet::TrackingOfIndex(CAcqPropSheet::TrackingIndex(t)), t);
    EXPECT_EQ(CAcqPropSheet::TrackingIndex(CVibController::TRACKING_FAST), 2);
    // A range of 3 does not exist and is shown as the first button. Index 4 is the 5 mm/s/V range.
    EXPECT_EQ(CAcqPropSheet::VibRangeIndex(3), 0);
    EXPECT_EQ(CAcqPropSheet::VibRangeOfIndex(4), 5);
}

// --- values out of range ---------------------------------------------------------------------

TEST_F(AcqSheetTest, AValueOutOfRangeGetsTheRangeMessageWithTheFocusOnTheField) {
    StartOn();
    const double amplitude = app->m_pFunGen->m_dAmplitude;
    plat::ModalScript script;
    bool stayed = false, focused = false;
    RunSheet(script, [&](CAcqPropSheet& s) {
        Show(s, "Generator");
        s.m_PageGenerator.setItemText(CAcqPageGenerator::IDC_AMPLITUDE, "0.04");
        // OK is pressed inside the callback, where the sheet can still be examined. Whether it
        // ended and where the focus went must be recorded before the Cancel that closes it.
        s.pressButton(plat::id::Ok);
        stayed = !s.ended();
        focused = plat::Window::focus() == s.m_PageGenerator.item(CAcqPageGenerator::IDC_AMPLITUDE);
        return plat::id::Cancel;
    }, 0, [&] { script.answerMessage(plat::id::Ok); });
    // Two entries: the sheet itself and then the range message at index 1. A second message for
    // the same field would make it three.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].text, "Please enter a number between 0.05 and 10.");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    // The amplitude is compared with the value from before, since the refused entry must not have
    // reached the generator.
    EXPECT_EQ(app->m_pFunGen->m_dAmplitude, amplitude);
}

// --- the user-defined cut-off, left for the sheet's own widgets -----------------------------

struct CutoffLeaving {
    const char* how;
    std::function<void(CAcqPropSheet&)> leave;
};

// GoogleTest finds this overload by its parameter type and prints the name in place of the bytes
// of the structure.
void PrintTo(const CutoffLeaving& c, std::ostream* os) { *os << c.how; }

class CutoffLeavingTest : public AcqSheetTest, public ::testing::WithParamInterface<CutoffLeaving> {};

// Typing 1.3 and leaving the field, by a click on OK, by Tab to the tabs or
// by a click on another tab, gives 1.2: the controller gets 1.2 kHz.
TEST_P(CutoffLeavingTest, TheCutoffIsRoundedWhenTheFieldIsLeft) {
    StartOn();
    plat::ModalScript script;
    std::string shown;
    RunSheet(script, [&](CAcqPropSheet& s) {
        CAcqPageFreq& page = s.m_PageFreq;
        Show(s, "Frequency");
        EXPECT_TRUE(ActivateForReal(s));
        QWidget* user = page.item(CAcqPageFreq::IDC_FILTER_USER)->inner();
        // A click on the real radio button, so that User is chosen and the cut-off field enabled
        // by the same path a user takes.
        QTest::mouseClick(user, Qt::LeftButton, {}, {6, user->height() / 2});   // on its circle
        auto* cutoff = qobject_cast<QLineEdit*>(page.item(CAcqPageFreq::IDC_CUTOFF)->inner());
        QTest::mouseClick(cutoff, Qt::LeftButton);
        // The rounding hangs on losing the focus, so the field must really have it first;
        // otherwise the gesture below would leave nothing.
        EXPECT_EQ(QApplication::focusWidget(), cutoff);
        // Selecting the old text makes the typed 1.3 replace it and not be added to it.
        cutoff->selectAll();
        QTest::keyClicks(cutoff, "1.3");
        // 1.3 kHz is 3.25 steps of 400 Hz and becomes 3 steps, 1.2. The text is read straight
        // afterwards, before the sheet goes on to its cross-checks.
        GetParam().leave(s);
        shown = cutoff->text().toStdString();
        return plat::id::Ok;
    }, 0, [&] { script.answerMessage(plat::id::No, CAcqPropSheet::IDS_FILTER_NOT_ANTIALIAS); });
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(shown, "1.2");
    EXPECT_EQ(app->m_pVibController->m_nFilterMode, CVibController::FILTER_USER);
    // The page works in kHz and the controller in Hz: 1.2 becomes 1200.
    EXPECT_FLOAT_EQ(app->m_pVibController->m_fFilterFrequency, 1200.0f);
}

// The names end up in the test names, where GoogleTest accepts letters, digits and underscores;
// hence AnotherTab in one word.
INSTANTIATE_TEST_SUITE_P(
    SheetWidgets, CutoffLeavingTest,
    ::testing::Values(
        CutoffLeaving{"OK", [](CAcqPropSheet& s) { QTest::mouseClick(FindWidget<QPushButton>(s, "OK"), Qt::LeftButton); }},
        CutoffLeaving{"Tab", [](CAcqPropSheet& s) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        CutoffLeaving{"AnotherTab", [](CAcqPropSheet& s) {
                          QTabBar* tabs = FindWidget<QTabBar>(s);
                          // Tab 0 is General, so the Frequency page is left as well as the field.
                          QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
                      }}),
    [](const auto& info) { return std::string(info.param.how); });

// --- cross-checks on OK ------------------------------------------------------------------------

TEST_F(AcqSheetTest, TimeDataWithAveragingTurnsAveragingOffAndTheTriggerCheckStaysQuiet) {
    StartOn();
    board_->m_nAverageMode = CAdc::AVERAGE_COMPLEX;
    // Complex averaging with neither the reference channel nor a trigger would raise a question of
    // its own. That is the second check this test expects to stay quiet.
    board_->m_calib.m_nChannels = 0;
    board_->m_nTriggerSource = 0;
    auto sheet = NewSheet();
    sheet->ToPages();
    sheet->m_PageFft.m_nDomain = 1;
    plat::ModalScript script;
    // One answer is queued for one message. The time data check has to come first: it switches
    // averaging off, and nothing is left for the complex averaging check to object to.
    script.answerMessage(plat::id::Ok, CAcqPropSheet::IDS_TIME_DATA_NO_AVERAGING);
    // FromPages makes the cross-checks and then hands the values to the record and the
    // instruments, as OK does in the running sheet.
    sheet->FromPages();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_nAverageMode, CAdc::AVERAGE_OFF);
    EXPECT_EQ(board_->m_bFrequencyDomain, 0);
}

TEST_F(AcqSheetTest, ComplexAveragingWithoutReferenceOrTriggerBecomesMagnitude) {
    StartOn();
    board_->m_nAverageMode = CAdc::AVERAGE_COMPLEX;
    // The same start as in the test before, but in the frequency domain. Averaging may stay here,
    // and just its kind is changed from complex to magnitude.
    board_->m_calib.m_nChannels = 0;
    board_->m_nTriggerSource = 0;
    auto sheet = NewSheet();
    sheet->ToPages();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, CAcqPropSheet::IDS_COMPLEX_NEEDS_REFERENCE);
    sheet->FromPages();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_nAverageMode, CAdc::AVERAGE_MAGNITUDE);
}

// The answer given to the question and what must follow from it: Yes lowers the bandwidth and
// keeps the range, No keeps the bandwidth and raises the range. Frequencies are in Hz.
struct RangeLimitCase {
    int answer;
    double bandwidth, vibFilter, stopAtMost;
    int range;
};

class RangeLimitTest : public AcqSheetTest, public ::testing::WithParamInterface<RangeLimitCase> {};

TEST_P(RangeLimitTest, TheSmallRangesLimitTheBandwidthOrTheRangeGoesUp) {
    const RangeLimitCase& c = GetParam();
    StartOn();
    board_->m_dBandwidth = 20000.0;
    // The used band of 12 to 20 kHz lies wholly above the 10 kHz that the small range allows. A
    // limited bandwidth leaves nothing of it.
    board_->m_dRequestedStart = 12000.0;
    board_->m_dRequestedStop = 20000.0;
    app->m_pVibController->m_fFilterFrequency = 56000.0f;   // the anti-alias filter of 20 kHz
    auto sheet = NewSheet();
    sheet->ToPages();
    // The page holds the position of the range button, so the 5 mm/s/V range is converted to its
    // index first.
    sheet->m_PageVib.m_nRange = CAcqPropSheet::VibRangeIndex(5);
    plat::ModalScript script;
    script.answerMessage(c.answer);
    sheet->FromPages();
    // No sheet is run, so the question is the one entry the script has.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("the 5 mm/s/V velocity-range and 20.0 kHz bandwidth"), std::string::npos);
    EXPECT_EQ(board_->m_dBandwidth, c.bandwidth);
    EXPECT_EQ(app->m_pVibController->m_nRange, c.range);
    EXPECT_EQ(app->m_pVibController->m_fFilterFrequency, c.vibFilter);
    EXPECT_LE(board_->m_dRequestedStop, c.stopAtMost);
    // After Yes the old start of 12 kHz would lie above the new stop of 10 kHz, so the start must
    // go back to 0.
    if (c.answer == plat::id::Yes) {
        EXPECT_EQ(board_->m_dRequestedStart, 0.0);
    }
    // The range is in mm/s per volt and the factor in m/s per volt: 5 gives 0.005 and 10 gives
    // 0.01. Factor B therefore has to follow a range that the check raised.
    EXPECT_DOUBLE_EQ(board_->m_calib.m_dFactorB, c.range * 0.001);
}

// The filter stays at 2.8 times the bandwidth in both cases: 28 kHz for 10 kHz and 56 kHz for 20
// kHz. With No the range moves up one step, from 5 to 10.
INSTANTIATE_TEST_SUITE_P(Answers, RangeLimitTest,
                         ::testing::Values(RangeLimitCase{plat::id::Yes, 10000.0, 28000.0f, 10000.0, 5},
                                           RangeLimitCase{plat::id::No, 20000.0, 56000.0f, 20000.0, 10}));

TEST_F(AcqSheetTest, FastScanAboveTenKilohertzOnASmallRangeIsValidatedAtTenKilohertz) {
    StartOn();
    board_->m_fastScan.m_bOn = 1;
    auto sheet = NewSheet();
    sheet->ToPages();
    // In fast scan the centre frequency takes the place of the bandwidth in this check: 15 kHz is
    // too high for the 1 mm/s/V range.
    sheet->m_PageRms.m_fFrequency = 15000.0f;
    sheet->m_PageVib.m_nRange = CAcqPropSheet::VibRangeIndex(1);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes);
    sheet->FromPages();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("a frequency of 15.0 kHz"), std::string::npos);
    // Yes cuts the centre down to 10 kHz and leaves the range at 1, just as it cuts the bandwidth
    // in a normal scan.
    EXPECT_FLOAT_EQ(board_->m_fastScan.m_fCentre, 10000.0f);
    EXPECT_EQ(app->m_pVibController->m_nRange, 1);
    // The cut-off of this page goes to the controller as it stands, without the factor of 1000
    // that the Frequency page's value needs. It is read after FromPages, when the centre has
    // already been lowered.
    EXPECT_EQ(app->m_pVibController->m_fFilterFrequency, sheet->m_PageRms.m_fCutoff);
}

TEST_F(AcqSheetTest, AFilterThatIsNotAntialiasIsOfferedAntialias) {
    StartOn();
    auto sheet = NewSheet();
    sheet->ToPages();
    // Mode 2 is the user filter and the cut-off is 1.2 kHz. Written into the members directly, it
    // skips the page's handlers.
    sheet->m_PageFreq.m_nFilterMode = 2;
    sheet->m_PageFreq.m_fCutoff = 1.2f;
    plat::ModalScript script;
    // Yes accepts the anti-alias filter, which replaces the mode as well as the frequency. The
    // test on leaving the cut-off field answers the same question with No.
    script.answerMessage(plat::id::Yes, CAcqPropSheet::IDS_FILTER_NOT_ANTIALIAS);
    sheet->FromPages();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(app->m_pVibController->m_nFilterMode, CVibController::FILTER_ANTIALIAS);
    EXPECT_EQ(app->m_pVibController->m_fFilterFrequency, sheet->m_PageFreq.ComputeAntialiasFrequency());
}

TEST_F(AcqSheetTest, AMultiSineWithOtherWindowsIsOfferedRectangleWindows) {
    StartOn();
    app->m_pFunGen->m_bOutputOn = 1;
    // Window A is given something other than a rectangle, which is what the question on the pseudo
    // random waveform is about.
    board_->m_windowA.SetType(CFftWindow::kHanning, 512);
    auto sheet = NewSheet();
    sheet->ToPages();
    sheet->m_PageGenerator.m_nWaveform = CFunGen::WAVE_PSEUDO_RANDOM;
    plat::ModalScript script;
    // Yes replaces the windows and keeps the waveform: the record ends with the rectangle, and the
    // generator runs the pseudo random signal chosen on the page.
    script.answerMessage(plat::id::Yes);
    sheet->FromPages();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].text.find("Pseudo random"), std::string::npos);
    EXPECT_EQ(board_->m_windowA.GetType(), CFftWindow::kRectangle);
    EXPECT_EQ(app->m_pFunGen->m_nWaveform, CFunGen::WAVE_PSEUDO_RANDOM);
}

TEST_F(AcqSheetTest, LockInModeAppliesTheAmplifierAndTheVibrometerOnly) {
    StartOn();
    app->m_bLockInMode = true;
    // A copy of the whole board record, to compare with once the lock-in settings have been
    // applied.
    const CAdc before = *board_;
    const double genFrequency = app->m_pFunGen->m_dFrequency;
    auto sheet = NewSheet();
    sheet->ToPages();
    sheet->m_PageLockIn.m_dFrequency = 2500.0;
    // Index 3 in the list stands for the instrument's code 27 - 3 = 24, the value expected in the
    // amplifier below.
    sheet->m_PageLockIn.m_nSensitivity = 3;
    sheet->m_PageVib.m_nRange = CAcqPropSheet::VibRangeIndex(125);
    // No answer is queued, because the checks on bandwidth, filter and averaging have no place in
    // lock-in mode and must not ask anything.
    plat::ModalScript script;
    sheet->FromPages();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(app->m_pLockIn->m_dFrequency, 2500.0);
    EXPECT_EQ(app->m_pLockIn->m_nSensitivity, 24);
    // The calibration depends on the vibrometer's range, so choosing 125 on the one page has to
    // change the amplifier's record too.
    EXPECT_DOUBLE_EQ(app->m_pLockIn->m_dCalibration, CTavApp::LockInFullScale(125));
    EXPECT_EQ(app->m_pVibController->m_nRange, 125);
    // The board and the generator have no page in this mode. Their settings must come through
    // unchanged, although their page objects exist and were not shown.
    EXPECT_EQ(board_->m_dBandwidth, before.m_dBandwidth);
    EXPECT_EQ(board_->m_calib, before.m_calib);
    EXPECT_EQ(app->m_pFunGen->m_dFrequency, genFrequency);
}

// --- valid flags --------------------------------------------------------------------------------

struct FlagCase {
    const char* change;
    std::function<void(CAcqPropSheet&)> edit;
    bool timeValid, spectraValid, slicesValid;
};

class ValidFlagsTest : public AcqSheetTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ValidFlagsTest, OnlyWhatAChangeTouchesIsInvalidated) {
    StartOn();
    auto sheet = NewSheet();
    sheet->ToPages();
    // The flags are set after the station has started and the pages are filled, so a flag found
    // cleared at the end was cleared by FromPages.
    board_->m_bTimeDataValid = board_->m_bSpectraValid = board_->m_bFrameSlicesValid = 1;
    GetParam().edit(*sheet);
    // The script has no answers: the changes are chosen so that applying them raises no question.
    plat::ModalScript script;
    sheet->FromPages();
    // The change is named in the failure text, since the same three comparisons serve all the
    // cases.
    EXPECT_EQ(board_->m_bTimeDataValid != 0, GetParam().timeValid) << GetParam().change;
    EXPECT_EQ(board_->m_bSpectraValid != 0, GetParam().spectraValid) << GetParam().change;
    EXPECT_EQ(board_->m_bFrameSlicesValid != 0, GetParam().slicesValid) << GetParam().change;
}

// The trigger level concerns the next measurement and leaves the data alone. A new factor or line
// count spoils the time data and the spectra but not the slices. New boundaries keep the time
// data, from which spectra and slices have to be made again.
INSTANTIATE_TEST_SUITE_P(
    Changes, ValidFlagsTest,
    ::testing::Values(FlagCase{"trigger level", [](CAcqPropSheet& s) { s.m_PageTrigger.m_nLevel = 40; }, true, true,
                               true},
                      FlagCase{"factor A", [](CAcqPropSheet& s) { s.m_PageCalib.m_fFactorA *= 2.0f; }, false, false,
                               true},
                      FlagCase{"boundaries", [](CAcqPropSheet& s) { s.m_PageFrame.m_bAutoBoundaries = 1; }, true,
                               false, false},
                      FlagCase{"lines", [](CAcqPropSheet& s) { s.m_PageFft.m_nLines = 800; }, false, false, true}));

// --- the Settings command around a measurement -----------------------------------------------------

class SettingsCommandTest : public AcqSheetTest {
protected:
    // The order counts: the base class prepares the bench, StartOn brings up the station, and then
    // the application goes to the acquisition view, from which the tests start their measurements.
    void SetUp() override {
        AcqSheetTest::SetUp();
        StartOn();
        app->m_LiveVideo.m_bTransformValid = 1;
        app->OnViewAcquisition();
    }
};

TEST_F(SettingsCommandTest, OkDuringARunningMeasurementStopsItAppliesAndRestartsIt) {
    app->OnStartMeasurement();
    ASSERT_TRUE(app->m_bRunning);
    bool stoppedWhileOpen = true;
    plat::ModalScript script;
    // The command creates the sheet itself, so the test gets at it through the dialog's id. The
    // cast to a reference throws if another window should turn up under that id.
    script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) {
        auto& s = dynamic_cast<CAcqPropSheet&>(w);
        // Taken while the sheet is open, because the measurement runs again by the time the
        // command returns.
        stoppedWhileOpen = !app->m_bRunning;
        Show(s, "Frequency");
        Combo(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(3);   // 2 kHz
        return plat::id::Ok;
    });
    EXPECT_TRUE(plat::executeCommand(*app, ID_ACQUISITION_SETTINGS));
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(stoppedWhileOpen);
    EXPECT_EQ(board_->m_dBandwidth, 2000.0);
    // The restart has to restore the kind of measurement too: running, and continuous as before.
    EXPECT_TRUE(app->m_bRunning);
    EXPECT_TRUE(app->m_bContinuous);
}

TEST_F(SettingsCommandTest, AFailureOnApplyLeavesThePreviousSettingsLiveAndSaysSo) {
    app->OnStartMeasurement();
    // The record and the range are copied before the command, since they are what has to be back
    // in place after the failure.
    const CAdc before = *board_;
    const int range = app->m_pVibController->m_nRange;
    plat::ModalScript script;
    script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) {
        auto& s = dynamic_cast<CAcqPropSheet&>(w);
        Show(s, "FFT or Time");
        Combo(s.m_PageFft, CAcqPageFft::IDC_LINES).chooseIndex(5);   // 800 lines
        Show(s, "Vibrometer");
        s.m_PageVib.itemAs<plat::Button>(CAcqPageVib::IDC_RANGE_FIRST + 1)->click();   // 125 mm/s/V
        // The controller stops confirming what it is told.
        sim::simVibController()->options().mismatch = true;
        return plat::id::Ok;
    });
    // The controller's own complaints (the new range, then the old one
    // put back), then the application's.
    script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
    // The application's message comes last, after the old settings have been put back, so it is
    // queued behind the two from the controller.
    script.answerMessage(plat::id::Ok, IDS_SETTINGS_NOT_EFFECTUATED);
    plat::executeCommand(*app, ID_ACQUISITION_SETTINGS);
    EXPECT_TRUE(script.ok());
    // The new line count had no fault of its own, but settings are applied all or nothing: the
    // failing controller takes the board's changes back as well.
    EXPECT_EQ(board_->m_nFftLines, before.m_nFftLines);
    EXPECT_EQ(board_->m_nSamples, before.m_nSamples);
    EXPECT_EQ(board_->m_calib, before.m_calib);
    EXPECT_EQ(app->m_pVibController->m_nRange, range);
    // The buffers have to fit the restored line count again, not the 800 lines that were tried.
    EXPECT_EQ(board_->m_spectraB.GetAt(0).GetSize(), board_->m_nStoredLines);
    // Nothing restarts on settings that did not take effect.
    EXPECT_FALSE(app->m_bRunning);
}

TEST_F(SettingsCommandTest, AGeneratorThatRefusesPutsTheBoardBackToo) {
    app->m_pFunGen->m_bOutputOn = 1;
    const CAdc before = *board_;
    const double amplitude = app->m_pFunGen->m_dAmplitude;
    auto sheet = NewSheet();
    sheet->ToPages();
    // The three members are set together because no handler runs here to derive one from another:
    // index 4 is 5 kHz in the list, and the used band has to end within it.
    sheet->m_PageFreq.m_nBandwidth = 4;
    sheet->m_PageFreq.m_fBandwidth = 5.0f;
    sheet->m_PageFreq.m_fUsedStop = 5.0f;
    sheet->m_PageGenerator.m_dAmplitude = 2.0;
    // Switched off after the pages are filled and before they are applied, so that the generator
    // falls silent just when it is given the new amplitude.
    sim::simGenerator()->options().switchedOff = true;
    plat::ModalScript script;
    // The bus asks about the silent generator, for the new settings and again
    // while the old ones are put back: both times the user gives up.
    script.answerMessage(plat::id::Cancel).answerMessage(plat::id::Cancel);
    // The error reaches the caller after the old settings are back. The checks below therefore
    // find the previous bandwidth, amplitude and buffer size.
    EXPECT_THROW(sheet->FromPages(), plat::ErrorId);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_dBandwidth, before.m_dBandwidth);
    EXPECT_EQ(app->m_pFunGen->m_dAmplitude, amplitude);
    EXPECT_EQ(board_->m_spectraB.GetAt(0).GetSize(), board_->m_nStoredLines);
    // Two questions and no more: one from applying and one from putting back. A failure during the
    // second must not start another round.
    ASSERT_EQ(script.asked().size(), 2u);
    // With a start position of 0, rfind tests whether the text begins with these words; whatever
    // follows them is left open.
    EXPECT_EQ(script.asked()[0].text.rfind("IEEE write failed.", 0), 0u);
    sim::simGenerator()->options().switchedOff = false;   // for the switch-off at the end
}

TEST_F(SettingsCommandTest, OkTellsEveryWindowThatTheSettingsChangedAndCancelDoesNot) {
    // A window inside the main frame, as every view is.
    struct Listener : plat::Window {
        int told = 0;
        // The handler counts the notices and returns 0. It is installed in the constructor, so it
        // is ready before the window joins the main frame.
        Listener() {
            addHandler(UM_SETTINGS_CHANGED, [this](plat::WParam, plat::LParam) {
                ++told;
                return plat::LResult(0);
            });
        }
    } listener;
    ASSERT_TRUE(listener.create(app->m_pMainFrame, plat::Rect(0, 0, 10, 10)));
    int& told = listener.told;
    // Cancel goes first, so its count of 0 cannot be owed to an earlier OK; the counter is reset
    // in each pass as well.
    for (int button : {plat::id::Cancel, plat::id::Ok}) {
        told = 0;
        plat::ModalScript script;
        script.answerDialog(CAcqPropSheet::IDD, [button](plat::Window&) { return button; });
        plat::executeCommand(*app, ID_ACQUISITION_SETTINGS);
        EXPECT_TRUE(script.ok());
        // The test asks whether the window was told, not how often, since several notices for one
        // OK would do no harm.
        EXPECT_EQ(told > 0, button == plat::id::Ok) << button;
    }
    // The listener lives on the stack. It has to leave the main frame before it goes out of scope,
    // or the frame would be left with a child that no longer exists.
    listener.destroy();
}

TEST_F(SettingsCommandTest, CancelChangesNothingAndTheMeasurementGoesOn) {
    app->OnStartMeasurement();
    const CAdc before = *board_;
    plat::ModalScript script;
    script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) {
        auto& s = dynamic_cast<CAcqPropSheet&>(w);
        Show(s, "Frequency");
        // A real change, to 20 kHz, is pending when Cancel comes, so the unchanged bandwidth below
        // shows that it was dropped.
        Combo(s.m_PageFreq, CAcqPageFreq::IDC_BANDWIDTH).chooseIndex(6);
        return plat::id::Cancel;
    });
    plat::executeCommand(*app, ID_ACQUISITION_SETTINGS);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(board_->m_dBandwidth, before.m_dBandwidth);
    // Opening the sheet stops the measurement, and after Cancel it must be running again without
    // the user having to start it.
    EXPECT_TRUE(app->m_bRunning);
}

} // namespace
