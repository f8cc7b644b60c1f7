/*
 * Checks the text forms of a CBandDataArray: clipboard rows, delimited table files and the token
 * parser they share a number format with. The BandText fixture installs a ScriptedUi through
 * SetBandTableUi before a test and puts the former one back afterwards, so messages and clipboard
 * access land in plain members the test can inspect. A test that expects a question has to queue
 * its reply in ui.answers before the call that asks. Return values count the bands one call
 * inserted, not the bands the array holds. The last test runs without the fixture, against the
 * clipboard and scripted message boxes of plat.
 */
#include <clocale>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "common/band.h"
#include "platform/ui/modal.h"

namespace {

// Scripted clipboard and message boxes: records every message and answers the
// questions in order; an unexpected question fails the test.
class ScriptedUi : public CBandTableUi {
public:
    // False makes both clipboard calls fail. It is tested before clipboardHasText, so with both
    // flags false the outcome is CannotOpen and not NoText.
    bool clipboardOpens = true;
    bool clipboardHasText = true;
    std::string clipboard;
    int openCount = 0;
    std::vector<std::pair<int, std::string>> shown;
    // Replies used from the front: true stands for OK, false for Cancel.
    std::deque<bool> answers;

    bool PutClipboardText(plat::Window*, const std::string& text) override {
        ++openCount;
        if (!clipboardOpens) return false;
        clipboard = text;
        clipboardHasText = true;
        return true;
    }
    Fetch GetClipboardText(plat::Window*, std::string* text) override {
        ++openCount;
        if (!clipboardOpens) return Fetch::CannotOpen;
        if (!clipboardHasText) return Fetch::NoText;
        *text = clipboard;
        return Fetch::Ok;
    }
    // Records the message before looking at the box kind, so an unexpected question still appears
    // in shown. OkCancel boxes use up one reply; other kinds return true and leave the queue
    // alone.
    bool ShowMessage(int id, const std::string& text, Box box) override {
        shown.emplace_back(id, text);
        if (box != Box::OkCancel) return true;
        if (answers.empty()) {
            // A fatal assertion needs a function returning void, hence the non-fatal failure. The
            // false that follows acts as Cancel.
            ADD_FAILURE() << "unexpected question " << id;
            return false;
        }
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

class BandText : public ::testing::Test {
protected:
    void SetUp() override { previous_ = SetBandTableUi(&ui); }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture, which is destroyed after
        // TearDown, so it has to be taken out here.
        SetBandTableUi(previous_);
        EXPECT_TRUE(ui.answers.empty()) << "questions not asked";
    }
    static std::string path(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }
    // Opened in binary mode so that CR LF reaches the comparison unchanged.
    static std::string readAll(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void writeAll(const std::string& p, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement. That flushes and closes
        // the file before a caller opens it for reading.
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }
    // Lists the start of each band in array order, taken from frame 0; Record takes the band
    // first, then the frame.
    static std::vector<float> starts(const CBandDataArray& a) {
        std::vector<float> s;
        for (i32 b = 0; b < a.GetBandCount(); ++b) s.push_back(a.Record(b, 0).GetStart());
        return s;
    }

    ScriptedUi ui;
    // The last argument is the number of frames per band: two bands in this array make GetSize()
    // return 4.
    CBandDataArray bands{4, 1, 0, 0, 0, 2};

private:
    CBandTableUi* previous_ = nullptr;
};

} // namespace

// The parser returns the number at the front and cuts the token with its delimiters off the
// string. "100.5\t200" gives 100.5 and leaves "200". In "\t\t5" the token is empty and counts as
// 0, and both tabs go. Overflow as in 1e999 yields infinity.
TEST(ParseBandText, TokensSeparatedByTabsAndLineFeeds) {
    struct Case { const char* text; float value; const char* rest; } cases[] = {
        {"100.5\t200", 100.5f, "200"},
        {"  7e2\r\n8", 700.0f, "8"},
        {"abc\t1", 0.0f, "1"},
        {"\t\t5", 0.0f, "5"},
        {"12 34\t5", 12.0f, "5"},   // a blank does not end the token
        {"-3.25", -3.25f, ""},
        {"+4", 4.0f, ""},
        {"1e999\t", HUGE_VALF, ""},
        {"", 0.0f, ""},
    };
    for (const auto& c : cases) {
        // A modifiable copy, because the call shortens its argument.
        std::string t = c.text;
        EXPECT_EQ(ParseBandText(t), c.value) << c.text;
        EXPECT_EQ(t, c.rest) << c.text;
    }
}

TEST_F(BandText, ClipboardFormExact) {
    // Text left over from before shows that copying an empty array really overwrites the
    // clipboard.
    ui.clipboard = "stale";
    bands.CopyToClipboard(nullptr);
    EXPECT_EQ(ui.clipboard, "");   // no bands: an empty text
    // Inserted in descending order on purpose: the output below is sorted by start.
    bands.InsertBand(300, 400.25f, 350);
    bands.InsertBand(100, 200, 150);
    bands.CopyToClipboard(nullptr);
    // Columns are start, end, peak and bandwidth, with six decimals and a bare line feed.
    // Bandwidth is end minus start: 400.25 - 300 = 100.25.
    EXPECT_EQ(ui.clipboard, "100.000000\t200.000000\t150.000000\t100.000000\n"
                            "300.000000\t400.250000\t350.000000\t100.250000\n");
    EXPECT_TRUE(ui.shown.empty());

    ui.clipboardOpens = false;
    bands.CopyToClipboard(nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].first, 6232);
    EXPECT_EQ(ui.shown[0].second, "Cannot open clipboard.");
}

TEST_F(BandText, TableFileFormExact) {
    bands.InsertBand(100, 200, 150);
    // Picked to show rounding to six significant digits: 1234.5678 becomes 1234.57, 1000000
    // becomes 1e+06, and the bandwidth 998765.4322 becomes 998765.
    bands.InsertBand(1234.5678f, 1000000, 5000.5f);
    bands.InsertBand(0.5f, 0.75f, 0.6f);
    const std::string p = path("bands.txt");
    bands.ExportTable(p, '\t');
    // Band numbers start at 1 and follow the sorted order, so the band at 0.5 is number 1 although
    // it was inserted last. Unlike the clipboard form, lines end in CR LF.
    EXPECT_EQ(readAll(p), "Band No.\tStart\tEnd\tPeak\tBandwidth\r\n"
                          "1\t0.5\t0.75\t0.6\t0.25\r\n"
                          "2\t100\t200\t150\t100\r\n"
                          "3\t1234.57\t1e+06\t5000.5\t998765\r\n");
    // Exporting to the same path replaces the file: the new header stands at offset 0.
    bands.ExportTable(p, ';');
    const std::string semicolon = "Band No.;Start;End;Peak;Bandwidth\r\n1;0.5;0.75;0.6;0.25\r\n2;100";
    EXPECT_EQ(readAll(p).substr(0, semicolon.size()), semicolon);

    // The parent directories do not exist, so creating the file fails and one message is shown.
    bands.ExportTable(path("no/such/dir/bands.txt"), '\t');
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].first, 6069);
    EXPECT_EQ(ui.shown[0].second, "Cannot create file " + path("no/such/dir/bands.txt") +
                                      ". Frequency band list was not saved.");
}

TEST_F(BandText, PasteInsertsAcceptedBands) {
    ui.clipboard = "100\t200\t150\t100\n300\t400\t350\t100\n";
    // The last two arguments are the lowest and highest frequency a band may reach.
    EXPECT_EQ(bands.PasteFromClipboard(nullptr, 0, 1000), 2);
    EXPECT_EQ(starts(bands), (std::vector<float>{100, 300}));
    EXPECT_EQ(bands.GetSize(), 4);   // two frames per band
    // Pasting brings in edges and peak, but no computed spectrum.
    EXPECT_FALSE(bands[0].IsComputed());

    CBandDataArray three(1, 1, 0, 0, 0, 1);
    ui.clipboard = "500\t600\t550";   // the bandwidth is missing: read as 0
    // Accepted although 600 - 500 is 100 and not 0, so a missing bandwidth does not reject the
    // band.
    EXPECT_EQ(three.PasteFromClipboard(nullptr, 0, 1000), 1);
    EXPECT_EQ(three[0].GetPeak(), 550.0f);

    // Our own clipboard form reads back.
    ui.clipboard.clear();
    bands.CopyToClipboard(nullptr);
    CBandDataArray copy(1, 1, 0, 0, 0, 1);
    EXPECT_EQ(copy.PasteFromClipboard(nullptr, 0, 1000), 2);
    EXPECT_EQ(starts(copy), (std::vector<float>{100, 300}));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BandText, RejectedBandsAskOnceAndCancelReportsInserted) {
    const std::string clip = "100\t200\t150\t100\n"
                             "300\t400\t450\t100\n"   // peak outside its edges
                             "500\t600\t550\t100\n"
                             "700\t2000\t800\t1300\n"   // beyond the measurement
                             "800\t900\t850\t100\n";
    ui.clipboard = clip;
    // Rows 2 and 4 are both bad, but one reply is queued. A second question would find the queue
    // empty and fail the test.
    ui.answers = {true};   // OK: go on, later ones skipped silently
    EXPECT_EQ(bands.PasteFromClipboard(nullptr, 0, 1000), 3);
    EXPECT_EQ(starts(bands), (std::vector<float>{100, 500, 800}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].first, 6228);
    EXPECT_EQ(ui.shown[0].second, "Cannot import all frequency bands.");

    CBandDataArray other(1, 1, 0, 0, 0, 1);
    // Cancel comes at row 2, so the valid rows at 500 and 800 are not inserted.
    ui.answers = {false};   // Cancel: the band inserted before stays and is counted
    EXPECT_EQ(other.PasteFromClipboard(nullptr, 0, 1000), 1);
    EXPECT_EQ(other.GetBandCount(), 1);

    ui.answers = {false};
    CBandDataArray low(1, 1, 0, 0, 0, 1);
    // The start of 5 breaks the lower limit of 10; end and peak do not lie below it.
    ui.clipboard = "5\t20\t10\t15\n";
    EXPECT_EQ(low.PasteFromClipboard(nullptr, 10, 1000), 0);   // start below the lowest
}

TEST_F(BandText, PasteClipboardFailures) {
    ui.clipboardHasText = false;
    // With no reply queued, this also proves that the failure is reported by a plain message and
    // not by an OK/Cancel question.
    EXPECT_EQ(bands.PasteFromClipboard(nullptr, 0, 1000), 0);
    ui.clipboardOpens = false;
    EXPECT_EQ(bands.PasteFromClipboard(nullptr, 0, 1000), 0);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].first, 6233);
    EXPECT_EQ(ui.shown[0].second, "Data format in clipboard not supported.");
    EXPECT_EQ(ui.shown[1].first, 6232);
    EXPECT_EQ(bands.GetSize(), 0);
}

TEST_F(BandText, ImportReadsExportedTables) {
    CBandDataArray source(1, 1, 0, 0, 0, 1);
    source.InsertBand(100, 200, 150);
    source.InsertBand(300, 400, 350);
    source.InsertBand(1234.5f, 1300, 1250);
    const std::string p = path("roundtrip.txt");
    // Tab, blank and the configured delimiters all read back, each band once.
    for (char d : {'\t', ' ', ';', ','}) {
        // With a blank as delimiter, the header's own "Band No." splits into one piece more than a
        // data row has, and the rows must still be read correctly. 1234.5 fits in six digits, so
        // the starts can be compared exactly.
        source.ExportTable(p, d);
        CBandDataArray target(1, 1, 0, 0, 0, 3);
        EXPECT_EQ(target.ImportTable(p, 0, 2000), 3) << "delimiter '" << d << "'";
        EXPECT_EQ(starts(target), (std::vector<float>{100, 300, 1234.5f})) << "delimiter '" << d << "'";
        // Three bands of three frames.
        EXPECT_EQ(target.GetSize(), 9);
    }
    // Written by hand: more line ends behind the last band, LF only, extra blanks.
    writeAll(p, "Band No.\tStart\tEnd\tPeak\tBandwidth\n1 10 20 15 10\n\n2\t 30\t40\t35\t10\n\n\n");
    CBandDataArray target(1, 1, 0, 0, 0, 1);
    EXPECT_EQ(target.ImportTable(p, 0, 2000), 2);
    // Reading stops at the first line that does not hold four numbers.
    writeAll(p, "Band No.\tStart\tEnd\tPeak\tBandwidth\r\n1\t10\t20\t15\t10\r\nx\t30\t40\t35\r\n3\t50\t60\t55\t10\r\n");
    CBandDataArray stopped(1, 1, 0, 0, 0, 1);
    // The third row is valid but lies behind the bad one, so it is not reached. Stopping this way
    // asks no question, in contrast to a band rejected for its values.
    EXPECT_EQ(stopped.ImportTable(p, 0, 2000), 1);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(BandText, ImportQuestionsAndMissingFile) {
    const std::string p = path("reject.txt");
    // In rows 2 and 4 the peak lies above the end, 50 > 40 and 90 > 80, so they hold four numbers
    // but are rejected as bands.
    writeAll(p, "Band No.\tStart\tEnd\tPeak\tBandwidth\r\n1\t10\t20\t15\t10\r\n2\t30\t40\t50\t10\r\n"
                "3\t50\t60\t55\t10\r\n4\t70\t80\t90\t10\r\n");
    ui.answers = {true};
    CBandDataArray ok(1, 1, 0, 0, 0, 1);
    EXPECT_EQ(ok.ImportTable(p, 0, 100), 2);
    ui.answers = {false};
    CBandDataArray cancelled(1, 1, 0, 0, 0, 1);
    EXPECT_EQ(cancelled.ImportTable(p, 0, 100), 1);   // the band before Cancel is in, and counted
    EXPECT_EQ(cancelled.GetBandCount(), 1);
    ASSERT_EQ(ui.shown.size(), 2u);

    // Returns 0 although the array still holds the two bands of the earlier import.
    EXPECT_EQ(ok.ImportTable(path("missing.txt"), 0, 100), 0);
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[2].first, 6070);
    EXPECT_EQ(ui.shown[2].second,
              "Cannot open file " + path("missing.txt") + ". Frequency band list was not opened.");
}

TEST_F(BandText, NumbersIgnoreTheUserLocale) {
    // Whatever LC_NUMERIC says, the forms use a decimal point.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale may overwrite the buffer the pointer refers
    // to.
    const std::string saved = old ? old : "C";
    // The first locale that is installed gets tested, then the loop ends. "C" exists everywhere,
    // so the body runs at least once; on a machine without the others, no decimal comma is
    // exercised.
    for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "C"}) {
        if (!std::setlocale(LC_NUMERIC, name)) continue;
        CBandDataArray a(1, 1, 0, 0, 0, 1);
        a.InsertBand(0.5f, 1.25f, 1);
        EXPECT_EQ(a.FormatClipboardText(), "0.500000\t1.250000\t1.000000\t0.750000\n") << name;
        EXPECT_EQ(a.FormatTable('\t'), "Band No.\tStart\tEnd\tPeak\tBandwidth\r\n1\t0.5\t1.25\t1\t0.75\r\n") << name;
        std::string t = "2.5\t";
        EXPECT_EQ(ParseBandText(t), 2.5f) << name;
        break;
    }
    // The locale belongs to the whole process, so later tests would inherit a changed one.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Without installed services the window framework's clipboard and scriptable
// message boxes serve.
TEST(BandTextPlatform, FrameworkClipboardAndMessages) {
    CBandDataArray a(1, 1, 0, 0, 0, 1);
    a.InsertBand(100, 200, 150);
    a.CopyToClipboard(nullptr);
    EXPECT_EQ(plat::clipboardText(), "100.000000\t200.000000\t150.000000\t100.000000\n");

    plat::ModalScript script;
    script.answerMessage(plat::id::Cancel, 6228);
    ASSERT_TRUE(plat::setClipboardText("300\t400\t350\t100\n500\t600\t999\t100\n700\t800\t750\t100\n"));
    // The second row's peak of 999 lies above its end of 600, and the scripted Cancel stops there.
    // One band is added to the one inserted at the top, which gives the two counted next.
    EXPECT_EQ(a.PasteFromClipboard(nullptr, 0, 1000), 1);
    EXPECT_EQ(a.GetBandCount(), 2);

    script.answerMessage(plat::id::Ok);
    a.ExportTable((std::filesystem::temp_directory_path() / "missing" / "x.txt").string(), '\t');
    ASSERT_EQ(script.asked().size(), 2u);
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test.
    EXPECT_EQ(script.asked()[1].text.rfind("Cannot create file ", 0), 0u);
    // Masked because flags may carry other bits beside the icon.
    EXPECT_EQ(script.asked()[1].flags & plat::mb::IconMask, plat::mb::IconStop);
    EXPECT_TRUE(script.ok());
}
