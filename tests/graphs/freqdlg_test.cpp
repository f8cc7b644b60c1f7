// The band editor's logic on an in-memory grid: typed bands, refusals, keys,
// clicks, the Delete key, clipboard-free files and the printout.
#include "graphs/freqdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/adc.h"
#include "common/kestapp.h"
#include "graphs/fbndview.h"
#include "graphs/support/test_graph.h"
#include "platform/gdi/dc.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"

namespace {

using Band = std::array<float, 3>;
using plat::key::Delete;

float Shape(float x) { return x == 150.0f ? 9.0f : (x == 420.0f ? 8.0f : 1.0f); }

class BandEditorTest : public ::testing::Test {
protected:
    BandEditorTest() : bands(4, 1, 0, 0, 0, 1) {}
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        set.m_Curves = {LinearCurve(101, 0.0f, 10.0f, Shape)};
        view.m_DataSets = {{&set}};
        adc.m_dActualStart = 0.0;
        adc.m_dActualStop = 1000.0;
        view.SetAcquisition(&adc);
        Attach(true);
    }
    void TearDown() override { plat::ModalScript::setFailureHandler(nullptr); }
    void Attach(bool editable) {
        view.AttachBands(&bands, &thirdOctave, true, editable);
        view.m_bEditorOpen = 1;
        dlg().AttachGrid(&view, &grid);
    }
    CFreqDlg& dlg() { return view.GetEditor(); }
    std::vector<Band> Bands() const {
        std::vector<Band> out;
        for (int b = 0; b < bands.GetBandCount(); ++b)
            out.push_back({bands.Record(b, 0).GetStart(), bands.Record(b, 0).GetEnd(), bands.Record(b, 0).GetPeak()});
        return out;
    }
    // The texts of a row: start, end, peak, bandwidth.
    std::vector<std::string> Row(int r) const {
        return {grid.cellText(r, 0), grid.cellText(r, 1), grid.cellText(r, 2), grid.cellText(r, 3)};
    }
    void Drag(float from, float to) { ASSERT_GE(view.CommitBand(&from, &to, true), 0); }

    CLineView set;
    CAdc adc;
    CBandDataArray bands;
    int thirdOctave = 0;
    plat::Grid grid;   // outlives the view, whose editor lets go of it
    CFreqBandView view;
};

TEST_F(BandEditorTest, TypedBandWaitsForItsSecondEdgeThenJoinsTheList) {
    ASSERT_EQ(grid.rowCount(), 1);   // the empty row
    EXPECT_TRUE(grid.userEdit(0, 0, "200"));
    EXPECT_EQ(grid.cellText(0, 0), "200");
    EXPECT_TRUE(bands.GetBandCount() == 0);
    EXPECT_TRUE(grid.userEdit(0, 1, "100"));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"100", "200", "150", "100"}));
    EXPECT_EQ(Bands(), (std::vector<Band>{{100.0f, 200.0f, 150.0f}}));
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);   // the new empty row
    EXPECT_EQ(dlg().m_bNewBand, 1);
}

TEST_F(BandEditorTest, RefusedInputKeepsTheCell) {
    EXPECT_FALSE(grid.userChar('a'));
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_INVALID_NUMBER).answerMessage(plat::id::Ok, IDS_OUTSIDE_BANDWIDTH);
    EXPECT_FALSE(grid.userEdit(0, 0, "1.2.3"));
    EXPECT_FALSE(grid.userEdit(0, 0, "1200"));
    EXPECT_FALSE(grid.userEdit(0, 0, "12x"));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(grid.cellText(0, 0), "");
}

TEST_F(BandEditorTest, RefusedChangeOfABandKeepsTheOldBand) {
    Drag(100, 200);
    Drag(100, 300);
    ASSERT_EQ(grid.rowCount(), 3);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_IDENTICAL_BAND);
    // 100..300 changed to 100..200 would repeat the first band.
    const int row = dlg().FindRow(100.0f, 300.0f);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(grid.userEdit(row, 1, "200"));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(Bands(), (std::vector<Band>{{100.0f, 200.0f, 150.0f}, {100.0f, 300.0f, 150.0f}}));
    EXPECT_EQ(Row(row), (std::vector<std::string>{"100", "300", "150", "200"}));
}

TEST_F(BandEditorTest, MouseBandKeepsAHalfTypedLastRow) {
    EXPECT_TRUE(grid.userEdit(0, 0, "500"));
    Drag(100, 200);
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"100", "200", "150", "100"}));
    EXPECT_EQ(grid.cellText(1, 0), "500");
}

TEST_F(BandEditorTest, MouseBandBecomesTheCurrentRow) {
    Drag(100, 200);
    grid.setCurrent(0, 1);
    Drag(300, 400);
    const int row = dlg().FindRow(300.0f, 400.0f);
    ASSERT_GE(row, 1);
    EXPECT_EQ(grid.currentRow(), row);
    EXPECT_EQ(grid.currentColumn(), CFreqDlg::COL_START);
}

// The all-rows flag goes when an empty row is appended (Delete All, Delete
// of every row), the new-band flag when the dialog starts again.
TEST_F(BandEditorTest, SelectAllAndNewBandFlagsAreClearedWhereTheRowsChange) {
    const std::function<void()> actions[] = {
        [&] { view.OnDeleteAllBands(); },
        [&] { grid.userKey(Delete, false, false); },
    };
    for (const auto& act : actions) {
        Drag(100, 200);
        grid.userClick(plat::kGridCornerRow, plat::kGridHeaderColumn);
        ASSERT_EQ(dlg().m_bAllSelected, 1);
        act();
        EXPECT_EQ(bands.GetBandCount(), 0);
        EXPECT_EQ(dlg().m_bAllSelected, 0);
        EXPECT_EQ(grid.rowCount(), 1);
    }
    EXPECT_TRUE(grid.userEdit(0, 0, "200"));
    EXPECT_TRUE(grid.userEdit(0, 1, "100"));
    ASSERT_EQ(dlg().m_bNewBand, 1);
    dlg().AttachGrid(&view, &grid);
    EXPECT_EQ(dlg().m_bNewBand, 0);
}

TEST_F(BandEditorTest, DeleteKeyRemovesSelectedRowsBands) {
    Drag(100, 200);
    Drag(300, 400);
    Drag(500, 600);
    Drag(700, 800);
    ASSERT_EQ(grid.rowCount(), 5);
    for (int r : {0, 2, 4}) grid.selectRow(r, true);   // row 4 is the empty row
    EXPECT_FALSE(grid.userKey(Delete, false, false));
    EXPECT_EQ(Bands(), (std::vector<Band>{{300.0f, 400.0f, 300.0f}, {700.0f, 800.0f, 700.0f}}));
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cellText(2, 0), "");   // a new empty last row
    // Delete on the empty last row leaves the bands and one empty row.
    grid.setCurrent(2, 0);
    grid.userKey(Delete, false, false);
    EXPECT_EQ(bands.GetBandCount(), 2);
    EXPECT_EQ(grid.rowCount(), 3);
    // Without a selection the current row goes.
    grid.setCurrent(0, 1);
    grid.userKey(Delete, false, false);
    EXPECT_EQ(Bands(), (std::vector<Band>{{700.0f, 800.0f, 700.0f}}));
}

TEST_F(BandEditorTest, KeysMoveBetweenStartAndEnd) {
    Drag(100, 200);
    Drag(300, 400);
    struct Case {
        int row, col;
        u32 key;
        bool shift, ctrl;
        bool passed;
        int toRow, toCol;
    } cases[] = {
        {0, 1, plat::key::Tab, false, false, false, 1, 0},   // End -> Start of the next row
        {1, 0, plat::key::Tab, true, false, false, 0, 1},    // Shift+Tab from Start -> End above
        {0, 0, plat::key::Tab, true, false, true, 0, 0},     // first row: the grid's
        {0, 1, plat::key::Right, false, false, false, 0, 1}, // not into Peak
        {1, 0, plat::key::End, false, false, false, 1, 1},
        {1, 0, plat::key::Right, false, true, false, 1, 1},
        {1, 0, plat::key::Right, false, false, true, 1, 1},  // the grid moves on
    };
    for (const Case& c : cases) {
        grid.setCurrent(c.row, c.col);
        EXPECT_EQ(grid.userKey(c.key, c.shift, c.ctrl), c.passed) << c.key;
        EXPECT_EQ(grid.currentRow(), c.toRow) << c.key;
        EXPECT_EQ(grid.currentColumn(), c.toCol) << c.key;
    }
}

TEST_F(BandEditorTest, ClicksIntoReadOnlyColumnsAndTheCornerCell) {
    Drag(100, 200);
    Drag(300, 400);
    EXPECT_FALSE(grid.userClick(0, CFreqDlg::COL_PEAK));
    EXPECT_FALSE(grid.userClick(0, CFreqDlg::COL_BANDWIDTH));
    EXPECT_TRUE(grid.userClick(0, CFreqDlg::COL_END));
    view.m_nSelectedBand = 1;
    grid.userClick(plat::kGridCornerRow, plat::kGridHeaderColumn);
    EXPECT_EQ(grid.selectedRows().size(), 3u);
    grid.userClick(plat::kGridCornerRow, plat::kGridHeaderColumn);
    EXPECT_TRUE(grid.selectedRows().empty());
    EXPECT_TRUE(grid.isHighlighted(1));
}

TEST_F(BandEditorTest, ReadOnlyListIsGreyAndCannotBeTyped) {
    Drag(100, 200);
    Attach(false);
    EXPECT_EQ(grid.rowCount(), 1);   // no empty row
    EXPECT_FALSE(grid.column(0).editable);
    EXPECT_EQ(grid.column(0).background, plat::ColorRef(0xC0C0C0));
    EXPECT_FALSE(grid.userEdit(0, 0, "300"));
    EXPECT_TRUE(grid.userPaste());   // left to the grid: the bands stay
    grid.setCurrent(0, 0);
    grid.userKey(Delete, false, false);
    EXPECT_EQ(bands.GetBandCount(), 1);
}

// A clipboard of the test's own.
struct FakeClipboard : CBandTableUi {
    std::string text;
    bool PutClipboardText(plat::Window*, const std::string& t) override {
        text = t;
        return true;
    }
    Fetch GetClipboardText(plat::Window*, std::string* t) override {
        *t = text;
        return Fetch::Ok;
    }
    bool ShowMessage(int, const std::string&, Box) override { return true; }
};

TEST_F(BandEditorTest, CopyAndPasteGoThroughTheBandList) {
    FakeClipboard clipboard;
    CBandTableUi* previous = SetBandTableUi(&clipboard);
    Drag(100, 200);
    Drag(300, 450);
    EXPECT_FALSE(grid.userCopy());   // the grid's own copy is not wanted
    EXPECT_NE(clipboard.text.find("100.000000\t200.000000\t150.000000"), std::string::npos) << clipboard.text;
    view.OnDeleteAllBands();
    EXPECT_FALSE(grid.userPaste());
    EXPECT_EQ(Bands(), (std::vector<Band>{{100.0f, 200.0f, 150.0f}, {300.0f, 450.0f, 420.0f}}));
    EXPECT_EQ(grid.rowCount(), 3);
    SetBandTableUi(previous);
}

TEST(BandEditorNames, SaveNameReplacesTheLastExtension) {
    EXPECT_EQ(CFreqDlg::SaveName("plate.arz"), "plate.txt");
    EXPECT_EQ(CFreqDlg::SaveName("a.b.arz"), "a.b.txt");
    EXPECT_EQ(CFreqDlg::SaveName("plate"), "plate.txt");
    EXPECT_EQ(CFreqDlg::FormatNumber(1e30f).size(), 19u);   // bounded, whatever the value
    EXPECT_EQ(CFreqDlg::FormatNumber(120.5f), "120.5");
}

std::string TempFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// A band dragged, edited in the table, saved with a configured delimiter and
// loaded back into an emptied list.
TEST_F(BandEditorTest, DraggedEditedSavedAndLoadedBack) {
    CKestApp::SetRegInt("ASCII", "Delimiter", ';', false);
    const std::string path = TempFile("band_editor_roundtrip.txt");
    Drag(100, 200);
    ASSERT_TRUE(grid.userEdit(0, 1, "450"));
    EXPECT_EQ(Bands(), (std::vector<Band>{{100.0f, 450.0f, 150.0f}}));
    plat::ModalScript script;
    script.answerFile(path).answerFile(path);
    dlg().OnSave();
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        EXPECT_NE(s.str().find("Band No.;Start;End;Peak;Bandwidth"), std::string::npos) << s.str();
    }
    view.OnDeleteAllBands();
    EXPECT_EQ(grid.rowCount(), 1);
    dlg().OnLoad();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(Bands(), (std::vector<Band>{{100.0f, 450.0f, 150.0f}}));
    EXPECT_EQ(Row(0), (std::vector<std::string>{"100", "450", "150", "350"}));
    CKestApp::SetRegString("ASCII", "Delimiter", nullptr, false);
    std::remove(path.c_str());
}

// ------------------------------------------------------------------ printing

plat::DeviceInfo Letter(int dpi) {
    plat::DeviceInfo d;
    d.dpiX = d.dpiY = dpi;
    d.widthMm = 203;
    d.heightMm = 266;
    d.width = d.widthMm * dpi * 10 / 254;
    d.height = d.heightMm * dpi * 10 / 254;
    d.printing = true;
    return d;
}

TEST_F(BandEditorTest, PrintedRowsStayOnThePageAtEveryResolution) {
    for (int k = 0; k < 80; ++k) bands.InsertBand(float(k * 10), float(k * 10 + 5), float(k * 10));
    dlg().FillGrid();
    for (int dpi : {300, 600, 1200}) {
        plat::Dc dc = plat::Dc::recording(Letter(dpi));
        dlg().PrintTable(dc);
        const int lpp = dlg().m_nLinesPerPage;
        ASSERT_GE(lpp, 1);
        // Row numbers stand where the column header starts.
        int left = -1, lowest = 0, rows = 0;
        for (const plat::DrawRecord& r : dc.records())
            if (r.kind == plat::DrawRecord::Kind::Text && r.text == "Band No.") left = r.points[0].x;
        for (const plat::DrawRecord& r : dc.records())
            if (r.kind == plat::DrawRecord::Kind::Text && r.points[0].x == left && r.text != "Band No.") {
                lowest = std::max(lowest, r.points[0].y);
                ++rows;
            }
        EXPECT_EQ(rows, 81) << dpi;   // 80 bands and the empty row, numbered
        EXPECT_LT(lowest, Letter(dpi).height) << dpi;
    }
}

TEST_F(BandEditorTest, TinyPageStillPrintsOneRowPerPage) {
    Drag(100, 200);
    plat::DeviceInfo tiny = Letter(72);
    tiny.heightMm = 20;
    tiny.height = 56;
    plat::Dc dc = plat::Dc::recording(tiny);
    dlg().PrintTable(dc);
    EXPECT_EQ(dlg().m_nLinesPerPage, 1);
}

TEST_F(BandEditorTest, PrintTableOriginAndPagination) {
    Drag(100, 200);
    Drag(300, 400);
    Drag(500, 600);
    const std::vector<std::string> lines = dlg().PrintedLines();
    ASSERT_EQ(lines.size(), 5u);   // header, three bands, the empty row
    EXPECT_EQ(lines[0], "Band No.\tStart / Hz\tEnd / Hz\tPeak / Hz\tBandwidth / Hz");
    EXPECT_EQ(lines[1], "1\t100\t200\t150\t100");
    EXPECT_EQ(lines[4], "4\t\t\t\t");
    plat::Dc dc = plat::Dc::recording(Letter(600));
    dlg().PrintTable(dc);
    // The header line stands one line below the origin at 0.5 + 0.6 inch.
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Text && r.text.rfind("Band No.", 0) == 0) {
            EXPECT_EQ(r.points[0].x, 300);
            EXPECT_GT(r.points[0].y, 660);
            EXPECT_LT(r.points[0].y, 660 + 200);
        }
}

std::string PdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    if (std::system(("pdftotext -q -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return "<pdftotext failed>";
    std::ifstream in(txt);
    std::stringstream s;
    s << in.rdbuf();
    std::remove(txt.c_str());
    return s.str();
}

// The Print button, with the print dialog answered by a file: `pdf`.
void PrintToPdf(CFreqDlg& dlg, const std::string& pdf) {
    plat::ModalScript script;
    script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
        static_cast<plat::PrintDialog&>(w).settings.outputFile = pdf;
        return plat::id::Ok;
    });
    dlg.OnPrint();
    EXPECT_TRUE(script.ok());
}

TEST_F(BandEditorTest, PrintsTheTableToPdf) {
    Drag(100, 200);
    Drag(300, 450);
    const std::string pdf = TempFile("band_table.pdf");
    PrintToPdf(dlg(), pdf);
    const std::string text = PdfText(pdf);
    for (const char* s : {"TAV 320", "Frequency Band Editor", "Kestrin Tav", "Band No.", "Bandwidth / Hz", "100",
                          "450", "150"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Bottom", 0, true), 393);
    CKestApp::SetRegString("Printer", nullptr, nullptr, true);
    std::remove(pdf.c_str());
}


// The printout reads the shared "Printer" margins and writes them back: every
// stored value survives unchanged. In single precision many thousandths are
// a hair below their value (251 / 1000 among them), so truncation on the
// way back would lower them by one at every printout.
TEST(BandTableMargins, EveryStoredValueComesBackUnchanged) {
    std::vector<int> drifted;
    for (int value = 0; value <= 20000; ++value)
        if (CBaseView::MarginThousandths(CBaseView::MarginInches(value)) != value && drifted.size() < 8)
            drifted.push_back(value);
    EXPECT_TRUE(drifted.empty()) << ::testing::PrintToString(drifted);
}

// Two printouts with the margins of the stored range's ends (0 and 20 in)
// and values that truncation would lower: each prints at the margins it
// read and writes them back unchanged.
TEST_F(BandEditorTest, PrintoutWritesBackTheMarginsItRead) {
    Drag(100, 200);
    struct Margins {
        int left, top, right, bottom;
    };
    const Margins sets[] = {{251, 502, 1004, 2001}, {0, 20000, 253, 1017}, {20000, 0, 0, 20000}, {506, 1009, 20000, 0}};
    const std::string pdf = TempFile("band_margins.pdf");
    for (const Margins& m : sets) {
        const std::pair<const char*, int> stored[] = {
            {"Margin Left", m.left}, {"Margin Top", m.top}, {"Margin Right", m.right}, {"Margin Bottom", m.bottom}};
        for (const auto& [key, value] : stored) CKestApp::SetRegInt("Printer", key, value, true);
        const auto where = testing::Message() << m.left << " " << m.top << " " << m.right << " " << m.bottom;
        for (int printout = 0; printout < 2; ++printout) {
            PrintToPdf(dlg(), pdf);
            for (const auto& [key, value] : stored)
                EXPECT_EQ(CKestApp::GetRegInt("Printer", key, 0, true), value) << key << " " << where;
        }
        // The table's header stands at the left margin, one line below the
        // top margin and the page header's 0.6 inch.
        plat::Dc dc = plat::Dc::recording(Letter(600));
        dlg().PrintTable(dc);
        const auto header = std::find_if(dc.records().begin(), dc.records().end(), [](const plat::DrawRecord& r) {
            return r.kind == plat::DrawRecord::Kind::Text && r.text.rfind("Band No.", 0) == 0;
        });
        ASSERT_NE(header, dc.records().end()) << where;
        EXPECT_NEAR(header->points[0].x, m.left * 0.6, 1.0) << where;
        EXPECT_GT(header->points[0].y, (m.top + 600) * 0.6 - 1.0) << where;
        EXPECT_LT(header->points[0].y, (m.top + 600) * 0.6 + 200) << where;
        for (const auto& [key, value] : stored)
            EXPECT_EQ(CKestApp::GetRegInt("Printer", key, 0, true), value) << key << " " << where;
    }
    CKestApp::SetRegString("Printer", nullptr, nullptr, true);
    std::remove(pdf.c_str());
}

} // namespace
