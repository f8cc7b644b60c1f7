// What leaves the graph view: the ASCII export byte for byte, the picture
// for the clipboard and image files, printing to PDF and the preview.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/kestapp.h"
#include "graphs/graph_ids.h"
#include "graphs/support/test_graph.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/modal.h"
#include "platform/ui/print.h"
#include "support/test_files.h"
#include "support/when_modal.h"

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<u8> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Writes the PDF's text to a file next to it with the pdftotext tool. If the command fails, a
// marker comes back in place of the text, so the search for the expected words fails and prints
// the reason.
std::string PdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    const std::string cmd = "pdftotext -q -layout '" + pdf + "' '" + txt + "'";
    if (std::system(cmd.c_str()) != 0) return "<pdftotext failed>";
    return ReadText(txt);
}

class Described : public TestGraph {
public:
    using TestGraph::TestGraph;
    std::string GetDataDescription() override { return "Point 7 Velocity"; }
};

// A spectrum graph of one pane with one data set.
void MakeSpectrum(TestGraph& v) {
    v.SetDefaults(0, 20000, {{0, 0.01f}});
    v.Seed();
    v.m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0.0001f, "");
    v.m_YAxes[0].SetQuantityName("Velocity", CUnitStr(CUnitStr::kMetrePerSecond), 0, 0.0001f, "");
    // 801 samples 25 apart end exactly at 20000. The peak of 0.008 falls on sample 240, at 6000,
    // and drops to half 300 to either side, so the picture test can look for the curve's colour at
    // a known point.
    v.AddDataSet(0, {LinearCurve(801, 0, 25, [](float f) { return 0.008f / (1 + std::pow((f - 6000) / 300, 2.0f)); })},
                 0, 0xFF0000, "Vib");
    v.BuildAllTickLabels();
}

} // namespace

TEST(GraphExport, AsciiFileByteForByte) {
    TestGraph v(1);
    v.SetDefaults(0, 1000, {{0, 10}});
    v.Seed();
    v.m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0, "");
    v.m_YAxes[0].SetQuantityName("Velocity", CUnitStr(CUnitStr::kMetrePerSecond), 0, 0, "");
    CFPointArray c = LinearCurve(3, 100, 100, [](float) { return 0.0f; });
    // The values try the number format: 2.5 stays as it is, 0.00001 becomes 1e-5 without a padded
    // exponent, and 12345678 is rounded to six significant digits, 1.23457e+7.
    c[0].y = 2.5f;
    c[1].y = 0.00001f;
    c[2].y = 12345678.0f;
    v.AddDataSet(0, {c}, 0, 0xFF0000, "Vib");
    const std::string path = tempPath("graph.txt");
    v.ExportAscii(path);
    EXPECT_EQ(ReadText(path),
              "Frequency\tVib\r\n[ Hz ]\t[ m/s ]\r\n100\t2.5\r\n200\t1e-5\r\n300\t1.23457e+7\r\n");

    // A semicolon delimiter; a data set of frames writes one cell per curve,
    // and a curve shorter than the reference gets empty cells.
    CKestApp::SetRegInt("ASCII", "Delimiter", 59, false);
    // 59 is the character code of the semicolon. This curve has samples at 100 and 200 only, so
    // the row for 300 ends in a bare delimiter. The header names a set once, however many curves
    // it has.
    CFPointArray shorter = LinearCurve(2, 100, 100, [](float x) { return x / 100; });
    v.AddDataSet(0, {c, shorter}, 0, 0, "Frames");
    v.ExportAscii(path);
    EXPECT_EQ(ReadText(path), "Frequency;Vib;Frames\r\n[ Hz ];[ m/s ];[ m/s ]\r\n100;2.5;2.5;1\r\n"
                              "200;1e-5;1e-5;2\r\n300;1.23457e+7;1.23457e+7;\r\n");
    // A null value removes the entry, so tests that run later do not inherit the semicolon.
    CKestApp::SetRegString("ASCII", "Delimiter", nullptr, false);
}

TEST(GraphExport, AsciiFileThatCannotBeCreated) {
    TestGraph v(1);
    v.SetDefaults(0, 1, {{0, 1}});
    v.Seed();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    // The folder does not exist, so opening the file fails. The script has to be in place before
    // the export, since it answers the message box while ExportAscii is still running.
    const std::string path = tempPath("no-such-folder/graph.txt");
    v.ExportAscii(path);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Cannot open file " + path + " to create ASCII file.");
    EXPECT_EQ(script.asked()[0].flags & plat::mb::IconMask, plat::mb::IconStop);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(GraphExport, PictureOfTheWholeViewInStaticColours) {
    TestGraph v(1);
    MakeSpectrum(v);
    v.m_bShowTitle = true;
    v.m_strTitle = "Spectrum";
    ASSERT_TRUE(v.Show(500, 300));
    plat::DibSection dib;
    ASSERT_TRUE(v.RenderPicture(dib));
    EXPECT_EQ(dib.width(), 500);
    EXPECT_EQ(dib.height(), 300);
    const plat::Palette& pal = CGraphView::StaticColorPalette();
    // The picture stores palette indices; looking them up in the static palette gives colours that
    // can be compared.
    auto colourAt = [&](int x, int y) {
        const plat::PaletteEntry e = pal.entry(dib.index(x, y));
        return plat::rgb(e.red, e.green, e.blue);
    };
    // The background outside the panes, the plot background inside, the
    // curve's colour at its peak; every index one of the 20 static colours.
    EXPECT_EQ(colourAt(1, 1), plat::rgb(192, 192, 192));
    const plat::Rect pane = v.m_PaneRects[0];
    EXPECT_EQ(colourAt(pane.right - 4, pane.top + 4), plat::rgb(255, 255, 255));
    EXPECT_EQ(colourAt(v.m_XAxis.ValueToPixelByTicks(6000), v.m_YAxes[0].ValueToPixelByTicks(0.008f)), 0xFF0000u);
    // Looks at every seventh pixel both ways, 72 x 43 of them. The allowed indices are the first
    // ten and the last ten of 256.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 500; x += 7) {
            const int i = dib.index(x, y);
            EXPECT_TRUE(i < 10 || i >= 246) << x << "," << y << " index " << i;
        }
    v.destroy();
}

// The library's failure comes in a plain box: its text and OK, no icon.
TEST(GraphExport, ALibraryFailureIsShownInAPlainBox) {
    TestGraph v(1);
    MakeSpectrum(v);
    ASSERT_TRUE(v.Show(400, 300));
    std::string text;
    // Both variables start with values the checks reject, so the test fails if no box appears.
    QMessageBox::Icon icon = QMessageBox::Warning;
    // Registered first because SaveGraphics does not return while its box is open. The callback
    // reads the box and then clicks OK to let the call go on.
    whenModal<QMessageBox>(qApp, [&](QMessageBox* box) {
        text = box->text().toStdString();
        icon = box->icon();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    v.SaveGraphics(tempPath("plain.xyz"), 99, 8, false);   // no such format
    EXPECT_EQ(text, "An error occurred while saving graphics.\nError code : -3");
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    v.destroy();
}

TEST(GraphExport, SaveGraphicsWritesTheFileOrReportsTheCode) {
    TestGraph v(1);
    MakeSpectrum(v);
    ASSERT_TRUE(v.Show(400, 300));
    const std::string png = tempPath("graph.png");
    v.SaveGraphics(png, 75, 8, false);
    const std::vector<u8> bytes = readFile(png);
    // Stops the test before the signature is indexed if the file is too short. A PNG file starts
    // with a byte that is not a letter, and the next three spell the name.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[3], 'G');
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    v.SaveGraphics(tempPath("graph.xyz"), 99, 8, false);   // no such format
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "An error occurred while saving graphics.\nError code : -3");
    // Copy: the picture goes to the clipboard without a message.
    plat::ModalScript quiet;
    v.routeCommand(plat::cmd::EditCopy, nullptr);
    EXPECT_TRUE(quiet.asked().empty());
    v.destroy();
}

TEST(GraphPrinting, OnePageToPdfUnderThePageHeader) {
    const std::string pdf = tempPath("graph.pdf");
    Described v(2);
    v.SetDefaults(0, 20000, {{0, 0.01f}, {-180, 180}});
    v.Seed();
    v.m_XAxis.SetQuantityName("Frequency", CUnitStr(CUnitStr::kHertz), 0, 0.0001f, "");
    v.m_YAxes[0].SetQuantityName("Velocity", CUnitStr(CUnitStr::kMetrePerSecond), 0, 0.0001f, "");
    v.m_YAxes[1].SetQuantityName("Phase", CUnitStr(CUnitStr::kDegree), 0, 0.0001f, "");
    v.AddDataSet(0, {LinearCurve(801, 0, 25, [](float f) { return 0.004f + 0.004f * std::sin(f / 900); })});
    v.AddDataSet(1, {LinearCurve(801, 0, 25, [](float f) { return 170 * std::sin(f / 2000); })});
    v.BuildAllTickLabels();
    v.m_strTitle = "Plate test";
    v.m_bShowTitle = true;
    ASSERT_TRUE(v.Show(640, 400));
    // Printing lays the view out for the page, so the window's rectangles are kept here for the
    // comparison after the next paint.
    const std::vector<plat::Rect> panesBefore = v.m_PaneRects;

    plat::ModalScript script;
    // The callback plays the user: it directs the output to the file and accepts. The cast to a
    // reference throws if the window under this id is of another class.
    script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
        auto& dlg = dynamic_cast<plat::PrintDialog&>(w);
        EXPECT_EQ(dlg.maxPage, 1);
        dlg.settings.outputFile = pdf;
        return plat::id::Ok;
    });
    v.routeCommand(plat::cmd::FilePrint, nullptr);
    EXPECT_TRUE(script.ok());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = PdfText(pdf);
    // The units show prefixes that suit the ranges: 20000 Hz is printed in kHz and 0.01 m/s as 10
    // mm/s. The label -100 belongs to the second pane's axis from -180 to 180, so finding it shows
    // that this pane is printed too.
    for (const char* want : {"TAV 320", "Kestrin Tav", "Point 7 Velocity", "Plate test", "Date:", "Time:",
                             "Frequency [ kHz ]", "Velocity [ mm/s ]", "-100"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    // The window kept its size and its layout comes back with the next paint.
    EXPECT_EQ(v.clientRect(), plat::Rect(0, 0, 640, 400));
    v.Paint();
    EXPECT_EQ(v.m_PaneRects, panesBefore);
    // The print settings live outside the view, so without the reset the file name from the dialog
    // could carry over to later printing.
    plat::printSettings() = plat::PrintSettings();
    v.destroy();
}

TEST(GraphPrinting, PreviewLaysOutTheSameWhateverTheWindowSize) {
    std::vector<std::vector<plat::ColorRef>> firstRows;
    // One pixel row of the page is collected for each window size, and the two must match exactly.
    // That holds only if the preview lays out for the paper and not for the window.
    for (plat::Size size : {plat::Size{300, 200}, plat::Size{900, 700}}) {
        TestGraph v(1);
        MakeSpectrum(v);
        ASSERT_TRUE(v.Show(size.cx, size.cy));
        plat::ModalScript script;
        std::vector<plat::ColorRef> row;
        script.answerDialog(plat::kPrintPreviewId, [&](plat::Window& w) {
            auto& pv = dynamic_cast<plat::PrintPreview&>(w);
            EXPECT_EQ(pv.pageCount(), 1);
            const plat::Bitmap& page = pv.page(0);
            const int y = page.height() / 3;
            for (int x = 0; x < page.width(); ++x) row.push_back(page.pixel(x, y));
            return plat::id::Cancel;
        });
        v.routeCommand(plat::cmd::FilePrintPreview, nullptr);
        EXPECT_TRUE(script.ok());
        firstRows.push_back(row);
        v.destroy();
    }
    ASSERT_EQ(firstRows.size(), 2u);
    EXPECT_TRUE(firstRows[0] == firstRows[1]);
    // Two blank pages would also match, so the row has to hold some pixels that are not white.
    int ink = 0;
    for (plat::ColorRef c : firstRows[0]) ink += c != plat::rgb(255, 255, 255);
    EXPECT_GT(ink, 2);   // pane outlines and the curve cross the row
}
