// The measurement-information dialog: its lines from a real area-scan file
// and from documents of every kind, and its printout (as PDF, read back with
// pdftotext, and recorded at several printer resolutions).
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/anadoc.h"
#include "app/measinfo.h"
#include "app/support/doc_fixture.h"
#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "support/test_files.h"
#include "support/highlighted.h"

namespace {

// Matches the whole line, tabs and section heading included, so an expected string also fixes
// whether the line opens a section.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Gives -1 for a missing line. Callers assert a positive index before they look at the lines that
// follow: a -1 cast to size_t and increased by 1 would wrap to 0 and quietly compare the first
// line instead.
int indexOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : int(it - lines.begin());
}

// rfind with position 0 can only match at the start of the string, so this is a pure prefix test.
// The leading tab matters: "FFT" finds only a line that opens that section, while "\tLevel:" finds
// only one further down in a section.
bool anyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Converts the PDF through the external pdftotext program, which must be on the path, and leaves
// the text file beside the PDF. A failed run returns a marker that holds none of the searched
// words, so the caller's checks fail and the marker explains why. If the text file cannot be
// opened, the result is empty.
std::string pdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    const std::string cmd = "pdftotext -q -layout '" + pdf + "' '" + txt + "'";
    if (std::system(cmd.c_str()) != 0) return "<pdftotext failed>";
    std::string out;
    if (FILE* f = std::fopen(txt.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Adds to the scan fixture the two steps most tests share: making a stored scan, and turning a
// document into the dialog's lines.
class MeasInfoTest : public ScanDocTest {
protected:
    // A finished 3 x 2 scan, written by the document and opened again.
    std::unique_ptr<CTavDoc> ScanFile(const std::string& name) {
        const std::string path = tempPath(name);
        EXPECT_TRUE(StartScan(path, 3, 2));
        // Covers all six points of the 3 x 2 grid, which is why the tests can expect 6 valid
        // points. The last argument is true for p = 2 and p = 5 only.
        for (i32 p = 0; p < 6; ++p) MeasurePoint(p, 5 + p, p % 3 == 2);
        // The results have to be written before the path is opened again, because the returned
        // document is read from that file and is not the fixture's own.
        doc->WriteScanResults();
        return OpenStored(path);
    }
    // Builds a fresh dialog on each call, so a test can change a setting and call again to see its
    // effect. Prepare comes before BuildLines, as it hands the dialog the document's file
    // information.
    static std::vector<std::string> LinesOf(CTavDoc& d) {
        CMeasInfoDlg dlg(d);
        dlg.Prepare(d.GetFileInfoRequest());
        return dlg.BuildLines();
    }
};

TEST_F(MeasInfoTest, AnAreaScanFileListsItsGridSettingsAndOffsets) {
    auto stored = ScanFile("info.arz");
    ASSERT_TRUE(stored);
    const std::vector<std::string> lines = LinesOf(*stored);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "File\tName:\tinfo.arz");
    EXPECT_TRUE(anyStartsWith(lines, "\tMeasurement date:\t"));
    EXPECT_TRUE(anyStartsWith(lines, "\tMeasurement time:\t"));
    EXPECT_TRUE(has(lines, "\tFile version:\t5.20"));
    EXPECT_TRUE(has(lines, "Grid\tGrid size:\t6"));   // the number of points
    EXPECT_TRUE(has(lines, "\tGrid size X:\t3"));
    EXPECT_TRUE(has(lines, "\tGrid size Y:\t2"));
    EXPECT_TRUE(has(lines, "\tSelected points:\t6"));
    EXPECT_TRUE(has(lines, "\tValid points:\t6"));
    EXPECT_TRUE(has(lines, "Acquisition\tType:\tADC-Board"));
    EXPECT_TRUE(has(lines, "General\tChannel select:\tChannel A & B"));
    EXPECT_TRUE(has(lines, "\tAveraging:\tMagnitude"));
    // This count and the band count below are read from the reopened document, so the test holds
    // whatever the fixture's settings are.
    EXPECT_TRUE(has(lines, plat::formatC("\tAveraging count:\t%d", stored->m_Adc.m_nAverages)));
    EXPECT_TRUE(has(lines, plat::formatC("\tSelected band count:\t%d", stored->m_Bands.GetBandCount())));
    EXPECT_TRUE(has(lines, "Frequency\tBandwidth:\t1000 Hz"));
    EXPECT_TRUE(has(lines, "FFT\tLines:\t200"));
    EXPECT_TRUE(has(lines, "\tSample frequency:\t2560 Hz"));
    EXPECT_TRUE(has(lines, "Trigger\tSource:\tOff"));
    EXPECT_TRUE(has(lines, "Generator\tDevice:\tNot active"));
    // The search text contains the document's own offset, so the line is found only if the dialog
    // printed that very number. The two lines after it are then checked by position, which fixes
    // their order as well.
    const int offsets = indexOf(lines, plat::formatC("File offset\tFrequency data:\t%d Byte", stored->m_nSpectraBase));
    ASSERT_GT(offsets, 0);
    EXPECT_NE(stored->m_nSpectraBase, 0);
    EXPECT_EQ(lines[std::size_t(offsets) + 1], "\tTime data:\tNot available");
    EXPECT_EQ(lines[std::size_t(offsets) + 2],
              plat::formatC("\tPoint status array:\t%d Byte", int(stored->m_nGridOffset) + 8));
    // Every line but a section's first begins with a tab: three columns at most.
    for (const std::string& l : lines) EXPECT_LE(std::count(l.begin(), l.end(), '\t'), 2) << l;
}

TEST_F(MeasInfoTest, TheDialogShowsTheLinesInItsList) {
    auto stored = ScanFile("shown.arz");
    ASSERT_TRUE(stored);
    plat::ModalScript script;
    // Copied out of the handler because the list can only be examined while the dialog is open. If
    // the handler never ran, the 0 would fail the comparison at the end.
    int shown = 0;
    script.answerDialog(CMeasInfoDlg::IDD, [&](plat::Window& w) {
        auto& dlg = dynamic_cast<CMeasInfoDlg&>(w);
        auto* list = dlg.itemAs<plat::ListBox>(CMeasInfoDlg::IDC_LIST);
        shown = list ? list->getCount() : -1;
        EXPECT_EQ(list->getText(0), "File\tName:\tshown.arz");
        // Section, label and value stand in columns at 42 and 126 dialog units.
        EXPECT_EQ(list->tabStopPixels(), (std::vector<int>{dlg.mapDialogRect(plat::Rect(0, 0, 42, 0)).right,
                                                          dlg.mapDialogRect(plat::Rect(0, 0, 126, 0)).right}));
        EXPECT_EQ(dlg.text(), "Measurement Information");
        return plat::id::Ok;
    });
    // Opens the dialog modally, so the scripted answer must already be in place; otherwise nothing
    // would end the dialog.
    stored->OnFileInfo();
    EXPECT_TRUE(script.ok());
    // Compares the rows in the list with lines built separately from the same document, so a line
    // lost or doubled while filling the list shows up.
    EXPECT_EQ(shown, int(LinesOf(*stored).size()));
}

// The lines are only to be read: as the dialog opens, after a click on a
// line and after a key, none is selected or drawn highlighted.
TEST_F(MeasInfoTest, NoLineOfTheListCanBeSelected) {
    CMeasInfoDlg dlg(*doc);
    dlg.Prepare(doc->GetFileInfoRequest());
    // Modeless, so that control returns to the test and it can send mouse and key events itself.
    ASSERT_TRUE(dlg.createModeless(nullptr, true));
    plat::pumpEvents();
    // Goes past the platform's list box to the Qt widget inside it, since QTest needs a real
    // widget to send events to.
    auto* list = qobject_cast<QListWidget*>(dlg.item(CMeasInfoDlg::IDC_LIST)->inner());
    ASSERT_NE(list, nullptr);
    // Makes sure that item 1, the click target below, exists and that the key has further lines to
    // move to.
    ASSERT_GT(list->count(), 10);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // visualItemRect is in viewport coordinates, so the click goes to the viewport; the key goes
    // to the list widget, which handles the keyboard.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(dlg.itemAs<plat::ListBox>(CMeasInfoDlg::IDC_LIST)->getCurSel(), -1);
    // Looks at the drawn pixels as well, because a row could be painted as highlighted even though
    // the selection is empty.
    EXPECT_EQ(highlightedPixels(list), 0);
    dlg.destroy();
}

TEST_F(MeasInfoTest, ANewDocumentHasNoFileAndNoOffsets) {
    const std::vector<std::string> lines = LinesOf(*doc);
    EXPECT_EQ(lines[0], "File\tName:\tNone");
    // The same heading as for a stored file, but with words in place of a byte count, so the
    // section stays when there are no offsets to show.
    const int at = indexOf(lines, "File offset\tFrequency data:\tNot available");
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[std::size_t(at) + 1], "\tTime data:\tNot available");
    EXPECT_EQ(lines[std::size_t(at) + 2], "\tPoint status array:\tNot available");
}

TEST_F(MeasInfoTest, OnlyTheAreaScanExtensionCountsAsAnAreaScanFile) {
    struct Case {
        const char* path;
        int kind;
    };
    // The extension is compared without regard to case: run.arz and RUN.ARZ both give kind 1, and
    // .fld gives 2.
    for (const Case c : {Case{"/data/run.arz", 1}, Case{"/data/RUN.ARZ", 1}, Case{"C:\\old\\scan.fld", 2}}) {
        doc->m_strPathName = c.path;
        CMeasInfoDlg dlg(*doc);
        dlg.Prepare(doc->GetFileInfoRequest());
        EXPECT_EQ(dlg.m_nFileKind, c.kind) << c.path;
    }
    // The document still has the last path of the loop, so this also checks that a backslash path
    // is cut down to its file name. The line has no "File" heading yet; in the finished list the
    // name line carries it.
    CMeasInfoDlg dlg(*doc);
    dlg.Prepare(doc->GetFileInfoRequest());
    EXPECT_EQ(dlg.m_strLine, "\tName:\tscan.fld");
}

TEST_F(MeasInfoTest, FileVersionsReadWithAPointBeforeTheLastTwoDigits) {
    // The version is read by its hexadecimal digits: 0x510 is 1296 in decimal but shows as 5.10.
    // The low two digits keep their zeros, so 0x500 gives 5.00, and 0x20 gives 0.20 with a zero
    // before the point.
    for (auto [version, text] : {std::pair{0x510, "5.10"}, std::pair{0x500, "5.00"}, std::pair{0x20, "0.20"}}) {
        doc->m_nFileVersion = version;
        EXPECT_TRUE(has(LinesOf(*doc), std::string("\tFile version:\t") + text)) << version;
    }
}

TEST_F(MeasInfoTest, AFastScanShowsItsBandAndNoFrequencySections) {
    ScanSettings s;
    s.fast = true;
    // Configures the board first and sets the single fields afterwards, so that the values below
    // are the ones the dialog sees.
    ConfigureSettings(app.adc, s);
    // 1250.5 is exact in a float, so the printed text needs no rounding.
    app.adc.m_fastScan.m_fCentre = 1250.5f;
    app.adc.m_fastScan.m_nPercent = 10;
    app.adc.m_fastScan.m_nAverageMode = 0;
    // A source is set on purpose: the fast scan is still expected to show the trigger as Off and
    // to leave out its level line.
    app.adc.m_nTriggerSource = 2;
    const std::vector<std::string> lines = LinesOf(*doc);
    EXPECT_TRUE(has(lines, "Fast Scan\tCenter Frequency:\t1250.5 Hz"));
    EXPECT_TRUE(has(lines, "\tBandwidth:\t10 %"));
    EXPECT_TRUE(has(lines, "\tAveraging:\tOff"));
    EXPECT_FALSE(anyStartsWith(lines, "\tAveraging count:"));
    // Without a leading tab these prefixes match section headings only, so the "\tBandwidth:" line
    // of the fast scan section does not get in the way.
    EXPECT_FALSE(anyStartsWith(lines, "Frames"));
    EXPECT_FALSE(anyStartsWith(lines, "Frequency"));
    EXPECT_FALSE(anyStartsWith(lines, "FFT"));
    EXPECT_TRUE(has(lines, "Trigger\tSource:\tOff"));
    EXPECT_FALSE(anyStartsWith(lines, "\tLevel:"));
}

TEST_F(MeasInfoTest, ChannelBOnlyPutsTheRangesHeadingOnItsLine) {
    // Zero selects channel B alone. The heading of a section stands on its first line, so with the
    // lines of channel A gone, "Ranges" has to move to the first line of channel B.
    app.adc.m_calib.m_nChannels = 0;
    const std::vector<std::string> lines = LinesOf(*doc);
    EXPECT_TRUE(has(lines, "General\tChannel select:\tChannel B"));
    EXPECT_TRUE(anyStartsWith(lines, "Ranges\tUnit channel B:\t"));
    EXPECT_FALSE(anyStartsWith(lines, "\tRange channel A:"));
    EXPECT_FALSE(anyStartsWith(lines, "\tCalibration factor A:"));
    EXPECT_FALSE(anyStartsWith(lines, "\tWindow channel A:"));
}

TEST_F(MeasInfoTest, TriggerAndFramesLines) {
    app.adc.m_nTriggerSource = 3;
    app.adc.m_nTriggerLevel = 20;
    app.adc.m_nPretrigger = 10;
    app.adc.m_nTriggerSlope = 1;
    app.adc.m_nFrames = 4;
    app.adc.m_bBoundariesAuto = 1;
    app.adc.m_bBoundariesFullyAuto = 1;
    app.adc.m_nPulsesPerCycle = 2;
    const std::vector<std::string> lines = LinesOf(*doc);
    // Finds the heading line and checks the next three by position, so both the texts and their
    // order are fixed. Source 3 reads External and slope 1 reads Negative slope.
    const int at = indexOf(lines, "Trigger\tSource:\tExternal");
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[std::size_t(at) + 1], "\tLevel:\t20 %");
    EXPECT_EQ(lines[std::size_t(at) + 2], "\tPretrigger:\t10 %");
    EXPECT_EQ(lines[std::size_t(at) + 3], "\tEdge:\tNegative slope");
    const int frames = indexOf(lines, "Frames\tCount:\t4");
    ASSERT_GT(frames, 0);
    EXPECT_EQ(lines[std::size_t(frames) + 1], "\tBoundary Mode:\tAutomatic");
    EXPECT_EQ(lines[std::size_t(frames) + 2], "\tPulse Per Cycle:\t2");
    // Only this flag is cleared and the fully automatic one stays 1, which shows that Manual
    // depends on this flag alone.
    app.adc.m_bBoundariesAuto = 0;
    EXPECT_TRUE(has(LinesOf(*doc), "\tBoundary Mode:\tManual"));
}

TEST_F(MeasInfoTest, TheGeneratorsWaveformDecidesItsValueLines) {
    app.funGen.m_bOutputOn = 1;
    app.funGen.m_nWaveform = CFunGen::WAVE_SWEEP;
    app.funGen.m_nSweepMode = 1;
    app.funGen.m_dAmplitude = 0.5;
    app.funGen.m_dStartFrequency = 100;
    app.funGen.m_dStopFrequency = 2000;
    app.funGen.m_dSweepTime = 2.5;
    std::vector<std::string> lines = LinesOf(*doc);
    int at = indexOf(lines, "Generator\tDevice:\tActive");
    ASSERT_GT(at, 0);
    const std::vector<std::string> sweep = {"\tSignal:\tSweep",          "\tAmplitude:\t0.5 V",
                                            "\tSweep type:\tLogarithmic", "\tStart frequency:\t100 Hz",
                                            "\tEnd frequency:\t2000 Hz",  "\tSweep time:\t2.5 s"};
    // Compares the whole run after the heading: sweep[0] with the line at + 1, up to sweep[5] with
    // at + 6.
    for (std::size_t i = 0; i < sweep.size(); ++i) EXPECT_EQ(lines[std::size_t(at) + 1 + i], sweep[i]);
    // The sweep values stay set, yet the sine lines must show none of them up to the amplitude;
    // the frequency now stands between signal and amplitude.
    app.funGen.m_nWaveform = CFunGen::WAVE_SINE;
    app.funGen.m_dFrequency = 440;
    lines = LinesOf(*doc);
    at = indexOf(lines, "Generator\tDevice:\tActive");
    EXPECT_EQ(lines[std::size_t(at) + 1], "\tSignal:\tSine");
    EXPECT_EQ(lines[std::size_t(at) + 2], "\tFrequency:\t440 Hz");
    EXPECT_EQ(lines[std::size_t(at) + 3], "\tAmplitude:\t0.5 V");
    app.funGen.m_nWaveform = CFunGen::WAVE_NOISE;
    lines = LinesOf(*doc);
    at = indexOf(lines, "Generator\tDevice:\tActive");
    // Noise has no frequency line, so the amplitude follows the signal directly although
    // m_dFrequency still holds 440.
    EXPECT_EQ(lines[std::size_t(at) + 1], "\tSignal:\tNoise");
    EXPECT_EQ(lines[std::size_t(at) + 2], "\tAmplitude:\t0.5 V");
}

// A live single-point document in the lock-in mode has no lock-in record:
// its oscillator lines say so instead of reading through a null pointer.
TEST_F(MeasInfoTest, ASinglePointDocumentWithoutALockInRecordSaysNotAvailable) {
    CAnalyzerDoc point;
    ASSERT_TRUE(point.OnNewDocument());
    CMeasInfoDlg dlg(point, true);
    dlg.Prepare(point.GetFileInfoRequest());
    // Set after Prepare and before BuildLines, so that the lines are built for the lock-in
    // amplifier and not for the board.
    dlg.m_bAcquiredWithBoard = false;
    const std::vector<std::string> lines = dlg.BuildLines();
    EXPECT_TRUE(has(lines, "Acquisition\tType:\tLock-In Amplifier"));
    EXPECT_TRUE(has(lines, "Frequency\tOscillator frequency:\tNot available"));
    EXPECT_TRUE(has(lines, "\tTime constant:\tNot available"));
    EXPECT_FALSE(anyStartsWith(lines, "Grid"));
    EXPECT_FALSE(anyStartsWith(lines, "\tSelected band count:"));
}

// --- printout --------------------------------------------------------------------------

TEST_F(MeasInfoTest, ThePrintoutAsPdfHoldsTheHeaderAndEveryLine) {
    auto stored = ScanFile("printed.arz");
    ASSERT_TRUE(stored);
    CMeasInfoDlg dlg(*stored);
    dlg.Prepare(stored->GetFileInfoRequest());
    const std::vector<std::string> lines = dlg.BuildLines();
    const std::string pdf = tempPath("measinfo.pdf");
    // Removes a PDF left by an earlier run, so that the checks below can only pass on what is
    // printed now.
    std::remove(pdf.c_str());
    plat::ModalScript script;
    // Stands in for the user: it sends the output to the PDF file and confirms the dialog. It must
    // be registered before OnPrint opens the dialog.
    script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
        dynamic_cast<plat::PrintDialog&>(w).settings.outputFile = pdf;
        return plat::id::Ok;
    });
    dlg.OnPrint();
    EXPECT_TRUE(script.ok());
    // Resets the settings kept behind this reference, so that the output file chosen here does not
    // carry over to a later test's printout.
    plat::printSettings() = plat::PrintSettings();
    const std::string text = pdfText(pdf);
    EXPECT_GE(count(text, "TAV 320"), 1);
    EXPECT_GE(count(text, "Measurement Information"), 1);
    EXPECT_GE(count(text, "Kestrin Tav"), 1);
    EXPECT_GE(count(text, "Date: "), 1);
    // Searches for single labels and values instead of whole lines, since the tabs of a line
    // become columns on paper and do not come back as tabs in the text.
    EXPECT_NE(text.find("printed.arz"), std::string::npos);
    EXPECT_NE(text.find("Grid size:"), std::string::npos);
    EXPECT_NE(text.find("Selected points:"), std::string::npos);
    EXPECT_NE(text.find(std::to_string(stored->m_nGridOffset + 8) + " Byte"), std::string::npos);
    // Both texts belong to each page's header, so their counts must agree however many pages the
    // list takes.
    EXPECT_EQ(count(text, "TAV 320"), count(text, "Kestrin Tav"));
    // The default margins go back unchanged.
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Left", -1, true), 500);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Top", -1, true), 500);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Right", -1, true), 500);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Bottom", -1, true), 393);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Header", -1, true), 1);
}

TEST_F(MeasInfoTest, ACancelledPrintDialogPrintsNothing) {
    // A value other than the default of 500, so that a cancelled dialog that wrote the defaults
    // back would be noticed.
    CKestApp::SetRegInt("Printer", "Margin Left", 777, true);
    CMeasInfoDlg dlg(*doc);
    plat::ModalScript script;
    script.answerDialog(plat::kPrintDialogId, [](plat::Window&) { return plat::id::Cancel; });
    dlg.OnPrint();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Left", -1, true), 777);
}

// The pages as a recording printer of `dpi` sees them: every text's device
// position, page by page.
struct PrintedPage {
    std::vector<plat::DrawRecord> texts;
};

// Plays the part of the print loop: begin, then prepare and print for each page, then end. The
// device description is filled in for the caller, who needs its height afterwards. The dialog
// keeps its lines per page from this run, and tests read that value once the call returns.
std::vector<PrintedPage> PrintOn(CMeasInfoDlg& dlg, int dpi, plat::DeviceInfo& dev) {
    dev.dpiX = dev.dpiY = dpi;
    dev.widthMm = 210;
    dev.heightMm = 297;
    // An A4 sheet in device pixels, rounded down: at 300 dpi it is 2480 wide and 3507 high.
    dev.width = int(210 / 25.4 * dpi);
    dev.height = int(297 / 25.4 * dpi);
    dev.printing = true;
    plat::Dc dc = plat::Dc::recording(dev);
    plat::PrintInfo info;
    // Has to run before the loop, because it works out info.maxPage, which the loop condition
    // reads.
    dlg.onBeginPrinting(dc, info);
    std::vector<PrintedPage> pages;
    for (int page = 1; page <= info.maxPage; ++page) {
        info.currentPage = page;
        dlg.onPrepareDc(dc, info);
        // The dialog can end the job early by clearing this flag while it prepares a page; that
        // page is then not recorded.
        if (!info.continuePrinting) break;
        // The recording context keeps everything drawn so far, so without this a page would also
        // contain the texts of the pages before it.
        dc.clearRecords();
        dlg.onPrint(dc, info);
        PrintedPage p;
        for (const plat::DrawRecord& r : dc.records())
            if (r.kind == plat::DrawRecord::Kind::Text) p.texts.push_back(r);
        pages.push_back(p);
    }
    dlg.onEndPrinting(dc, info);
    return pages;
}

// The parameter is the printer resolution in dpi.
class MeasInfoPagesTest : public MeasInfoTest, public ::testing::WithParamInterface<int> {};

TEST_P(MeasInfoPagesTest, EveryLineLandsInsideThePrintableArea) {
    CMeasInfoDlg dlg(*doc);
    dlg.Prepare(doc->GetFileInfoRequest());
    // Print a long list: the dialog's lines three times over.
    std::vector<std::string> lines = dlg.BuildLines();
    const std::size_t n = lines.size();
    // Three copies are added to the original, so the list ends up with 4 * n lines. n is taken
    // before the loop because the vector grows inside it.
    for (int k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < n; ++i) lines.push_back(lines[i]);
    dlg.SetLines(lines);
    plat::DeviceInfo dev;
    const std::vector<PrintedPage> pages = PrintOn(dlg, GetParam(), dev);
    ASSERT_FALSE(pages.empty());
    std::size_t listed = 0;
    for (const PrintedPage& p : pages) {
        for (const plat::DrawRecord& r : p.texts) {
            ASSERT_FALSE(r.points.empty());
            EXPECT_GE(r.points[0].y, 0) << r.text;
            EXPECT_LT(r.points[0].y, dev.height) << r.text << " at " << GetParam() << " dpi";
        }
        // Header texts (4) plus the list's columns.
        EXPECT_GT(p.texts.size(), 4u);
        listed += p.texts.size() - 4;
    }
    // A loose lower limit that catches pages drawn without most of their lines; the exact number
    // of texts depends on how many columns each line fills.
    EXPECT_GE(listed, lines.size() / 2);
    // The pages are filled: all but the last hold the same number of lines.
    EXPECT_EQ(int(pages.size()), (int(lines.size()) + dlg.m_nLinesPerPage - 1) / dlg.m_nLinesPerPage);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, MeasInfoPagesTest, ::testing::Values(300, 600, 1200));

TEST_F(MeasInfoTest, TwoPagesOfLinesMakeTwoPagesAndOneMoreAThird) {
    CMeasInfoDlg dlg(*doc);
    plat::DeviceInfo dev;
    dlg.SetLines({"x"});
    // This print serves only to make the dialog work out its lines per page at 600 dpi; the
    // recorded page is ignored.
    PrintOn(dlg, 600, dev);
    const int perPage = dlg.m_nLinesPerPage;
    ASSERT_GT(perPage, 1);
    // Exactly two full pages, the case where a wrong rounding would add an empty third one. With
    // 50 lines per page, 100 lines make two pages and 101 make three.
    dlg.SetLines(std::vector<std::string>(std::size_t(2 * perPage), "\tline\tvalue"));
    EXPECT_EQ(PrintOn(dlg, 600, dev).size(), 2u);
    dlg.SetLines(std::vector<std::string>(std::size_t(2 * perPage + 1), "\tline\tvalue"));
    const auto pages = PrintOn(dlg, 600, dev);
    ASSERT_EQ(pages.size(), 3u);
    // The test line starts with a tab, so its first column is empty and leaves no text record;
    // only "line" and "value" are counted.
    EXPECT_EQ(pages[2].texts.size(), 4u + 2u);   // the header and one line of two columns
}

TEST_F(MeasInfoTest, ChangedMarginsMoveTheListButNotTheHeader) {
    CKestApp::SetRegInt("Printer", "Margin Left", 500, true);
    CKestApp::SetRegInt("Printer", "Margin Top", 500, true);
    CMeasInfoDlg dlg(*doc);
    dlg.SetLines({"First"});
    plat::DeviceInfo dev;
    const auto before = PrintOn(dlg, 600, dev);
    // The same dialog prints again without being rebuilt, so the margins must be read from the
    // settings at each print.
    CKestApp::SetRegInt("Printer", "Margin Left", 1000, true);
    CKestApp::SetRegInt("Printer", "Margin Top", 1500, true);
    const auto after = PrintOn(dlg, 600, dev);
    ASSERT_EQ(before[0].texts.size(), after[0].texts.size());
    // The list is drawn after the header, so with a single line in it the last text of the page is
    // that line.
    const plat::DrawRecord& first = before[0].texts.back();
    const plat::DrawRecord& moved = after[0].texts.back();
    EXPECT_EQ(first.text, "First");
    // Margins are in thousandths of an inch: (1000 - 500) / 1000 * 600 dpi = 300 pixels across,
    // and (1500 - 500) / 1000 * 600 = 600 down.
    EXPECT_EQ(moved.points[0].x - first.points[0].x, 300);   // half an inch at 600 dpi
    EXPECT_EQ(moved.points[0].y - first.points[0].y, 600);   // one inch
    // The first text recorded belongs to the header and must stay at the same device position
    // under both margin settings.
    EXPECT_EQ(after[0].texts[0].points[0], before[0].texts[0].points[0]);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Left", -1, true), 1000);
}

} // namespace
