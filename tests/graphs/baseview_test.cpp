// The base view: export filters and the export dialog's decisions, the print
// margins and their profile round trip, printer units, the page header, the
// palette-index header and Export ASCII.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/kestapp.h"
#include "graphs/baseview.h"
#include "graphs/graph_ids.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

// Gives the page header a fixed description to print and records the paths handed to ExportAscii()
// instead of writing files, so a test can check both.
class DescribedView : public CBaseView {
public:
    std::string GetDataDescription() override { return "Point 12 Velocity"; }
    void ExportAscii(const std::string& path) override { exported.push_back(path); }
    std::vector<std::string> exported;
};

// Describes a printer by its pixel size, its millimetre size and its dpi, which have to agree:
// 4800 pixels over 203 mm is about 600 dpi.
plat::DeviceInfo Printer(int width, int height, int widthMm, int heightMm, int dpi) {
    plat::DeviceInfo d;
    d.width = width;
    d.height = height;
    d.widthMm = widthMm;
    d.heightMm = heightMm;
    d.dpiX = d.dpiY = dpi;
    d.printing = true;
    return d;
}

// Returns the first text record that matches the whole string exactly, or null. The result points
// into the records of the Dc, so use it before clearRecords().
const plat::DrawRecord* FindText(const plat::Dc& dc, const std::string& text) {
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Text && r.text == text) return &r;
    return nullptr;
}

} // namespace

TEST(BaseViewExport, FilterTextListsTheTwelveFormatsInOrder) {
    std::string filter;
    std::vector<CFileFilter> filters;
    CBaseView::BuildExportFilters(filter, filters);
    // Each format contributes a "label|pattern|" pair and one more bar closes the list. The
    // position of a pair, counted from 1, is the filter index used by the tests below.
    EXPECT_EQ(filter,
              "Bitmap (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|PNG (*.png)|*.png|TARGA (*.tga)|*.tga|Metafile (*.wmf)|*.wmf|"
              "Photoshop 3.0 (*.psd)|*.psd|PCX (*.pcx)|*.pcx|JPEG (*.jpg)|*.jpg|Postscript (*.eps)|*.eps|"
              "WordPerfect (*.wpg)|*.wpg|SUN (*.ras)|*.ras|Macintosh Pict (*.pct)|*.pct||");
    // Stops the test here if the size is wrong, because the loop indexes twelve entries.
    ASSERT_EQ(filters.size(), 12u);
    // Same order as the filter text: the eighth entry is JPEG with code 10, the one format
    // expected at 24 bits per pixel instead of 8.
    const int codes[] = {6, 3, 75, 4, 15, 76, 1, 10, 16, 54, 55, 56};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(filters[i].m_nFormat, codes[i]);
        EXPECT_EQ(filters[i].m_nBitsPerPixel, codes[i] == 10 ? 24 : 8);
    }
}

TEST(BaseViewExport, ChosenNamesResolveToFormats) {
    std::string filter;
    std::vector<CFileFilter> filters;
    CBaseView::BuildExportFilters(filter, filters);
    struct Case {
        const char* chosen;
        int filterIndex;
        const char* path;
        int format;
        int bpp;
        bool supported;
    };
    // A typed extension is matched without regard to case and beats the filter index: "a.Pct" with
    // index 1 gives 56, not the bitmap's 6. The index matters when there is no extension, and then
    // its extension is appended. In "run1.2" the ".2" counts as an extension, so the name is
    // refused rather than becoming "run1.2.bmp".
    const Case cases[] = {
        {"/d/pic.BMP", 1, "/d/pic.BMP", 6, 8, true},
        {"/d/pic.gif", 1, "/d/pic.gif", 0, 0, false},
        {"/d/pic", 8, "/d/pic.jpg", 10, 24, true},
        {"/d/pic", 1, "/d/pic.bmp", 6, 8, true},
        {"/d.x/pic", 3, "/d.x/pic.png", 75, 8, true},   // a dot in the folder is no extension
        {"/d/run1.2", 1, "/d/run1.2", 0, 0, false},
        {"/d/a.Pct", 1, "/d/a.Pct", 56, 8, true},
    };
    for (const Case& c : cases) {
        const ExportChoice got = ResolveExportName(c.chosen, c.filterIndex, filters);
        EXPECT_EQ(got.path, c.path) << c.chosen;
        EXPECT_EQ(got.supported, c.supported) << c.chosen;
        // The zeros in the refused rows are placeholders; format and depth are compared for
        // supported names alone.
        if (c.supported) {
            EXPECT_EQ(got.format, c.format) << c.chosen;
            EXPECT_EQ(got.bitsPerPixel, c.bpp) << c.chosen;
        }
    }
}

TEST(BaseViewExport, DialogAsksBeforeReplacingAndNoReopensIt) {
    const std::string base = tempPath("picture");
    // The file on disk has the extension while the scripted answer does not, so the replace
    // question can come up only if the check uses the completed name.
    writeFile(base + ".bmp", {1, 2, 3});
    CBaseView view;
    plat::ModalScript script;
    // Answers are used up in order: file, No, file, Yes. The entries of asked() follow the same
    // order, so 1 is the first question and 2 the reopened dialog.
    script.answerFile(base).answerMessage(plat::id::No).answerFile(base).answerMessage(plat::id::Yes);
    std::string name = "picture";
    int format = 0, bpp = 0;
    ASSERT_TRUE(view.ExportGraphics(name, format, bpp, true));
    EXPECT_EQ(name, base + ".bmp");
    EXPECT_EQ(format, 6);
    EXPECT_EQ(bpp, 8);
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[1].text, base + ".bmp already exist.\nDo you want to replace it?");
    EXPECT_EQ(script.asked()[1].flags, plat::mb::YesNo | plat::mb::IconExclamation);
    const plat::FileDialogRequest& again = script.asked()[2].file;
    // The dialog starts from the name as it was typed, without the ".bmp" that was added for the
    // check.
    EXPECT_EQ(again.initialName, base);   // the same name again
    EXPECT_FALSE(again.open);
    EXPECT_TRUE(again.overwritePrompt);
    EXPECT_TRUE(again.defaultExt.empty());
    EXPECT_TRUE(script.ok());
}

// The type chosen under "Files of type" decides the format of a name typed
// without extension; a typed extension still decides by itself.
TEST(BaseViewExport, ChosenTypeDecidesFormatOfANameWithoutExtension) {
    struct Case {
        const char* typed;
        int filterIndex;
        const char* saved;
        int format;
        int bpp;
    };
    // Filter indexes count from 1, so 8 is JPEG and 12 the last entry, Macintosh Pict.
    const Case cases[] = {
        {"shot", 8, "shot.jpg", 10, 24},
        {"shot", 3, "shot.png", 75, 8},
        {"shot", 12, "shot.pct", 56, 8},
        {"shot", 0, "shot.bmp", 6, 8},          // no choice made: the type it opened with
        {"shot.tif", 8, "shot.tif", 3, 8},      // the typed extension wins
    };
    for (const Case& c : cases) {
        CBaseView view;
        plat::ModalScript script;
        // One file answer and no message answer: the target must not exist yet, or a replace
        // question would find the script empty.
        script.answerFile(tempPath(c.typed), c.filterIndex);
        // Differs from the typed names, so the check on the name below shows that the call
        // replaced it.
        std::string name = "proposed";
        int format = 0, bpp = 0;
        ASSERT_TRUE(view.ExportGraphics(name, format, bpp, true)) << c.filterIndex;
        EXPECT_EQ(name, tempPath(c.saved));
        EXPECT_EQ(format, c.format) << c.filterIndex;
        EXPECT_EQ(bpp, c.bpp) << c.filterIndex;
        EXPECT_TRUE(script.ok());
    }
}

// Declining to replace reopens the dialog on the type the user had chosen.
TEST(BaseViewExport, ReplaceQuestionUsesTheChosenTypesFile) {
    const std::string base = tempPath("chosen");
    writeFile(base + ".png", {1, 2, 3});
    CBaseView view;
    plat::ModalScript script;
    // The second file answer carries no filter index, yet the result must still be PNG. The type
    // chosen the first time, 3, therefore has to survive the reopening.
    script.answerFile(base, 3).answerMessage(plat::id::No).answerFile(base).answerMessage(plat::id::Yes);
    std::string name = "chosen";
    int format = 0, bpp = 0;
    ASSERT_TRUE(view.ExportGraphics(name, format, bpp, true));
    EXPECT_EQ(name, base + ".png");
    EXPECT_EQ(format, 75);
    ASSERT_EQ(script.asked().size(), 4u);
    EXPECT_EQ(script.asked()[1].text, base + ".png already exist.\nDo you want to replace it?");
    EXPECT_EQ(script.asked()[2].file.filterIndex, 3);
    EXPECT_TRUE(script.ok());
}

TEST(BaseViewExport, UnsupportedExtensionAndCancel) {
    CBaseView view;
    std::string name = "x";
    // No format has the code -7, so finding it at the end shows that neither the refusal nor the
    // cancel wrote to the format.
    int format = -7, bpp = -7;
    {
        plat::ModalScript script;
        script.answerFile(tempPath("pic.gif")).answerMessage(plat::id::Ok, IDS_FORMAT_NOT_SUPPORTED);
        EXPECT_FALSE(view.ExportGraphics(name, format, bpp, false));
        EXPECT_TRUE(script.ok());
        // The last argument of ExportGraphics() reaches the dialog as its overwrite prompt: false
        // here, true in the replace test above.
        EXPECT_FALSE(script.asked()[0].file.overwritePrompt);
    }
    {
        plat::ModalScript script;
        // An empty answer stands for cancelling the dialog.
        script.answerFile(std::nullopt);
        EXPECT_FALSE(view.ExportGraphics(name, format, bpp, true));
        EXPECT_TRUE(script.ok());
    }
    EXPECT_EQ(format, -7);
}

// Margins are floats in inches in the view and whole thousandths of an inch in the settings, so
// 0.393 is stored as 393. The first checks expect defaults and need a Printer section without
// stored margins.
TEST(BaseViewMargins, DefaultsSaveBackAndOddValuesDoNotDrift) {
    CBaseView view;
    view.LoadPrintMargins();
    EXPECT_FLOAT_EQ(view.m_fLeftMargin, 0.5f);
    EXPECT_FLOAT_EQ(view.m_fRightMargin, 0.5f);
    EXPECT_FLOAT_EQ(view.m_fTopMargin, 0.5f);
    EXPECT_FLOAT_EQ(view.m_fBottomMargin, 0.393f);
    EXPECT_TRUE(view.m_bHeader);
    view.SavePrintMargins();
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Left", 0, true), 500);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Bottom", 0, true), 393);
    EXPECT_EQ(CKestApp::GetRegInt("Printer", "Header", 0, true), 1);

    // 570 / 1000 in float is 0.56999999: truncating would store 569.
    for (int value : {570, 1, 999, 2345}) {
        // Loads and saves each value once; 2345 becomes 2.345 and must come back as 2345. The
        // header flag is set to 0 as well, because the save above stored 1.
        CKestApp::SetRegInt("Printer", "Margin Top", value, true);
        CKestApp::SetRegInt("Printer", "Header", 0, true);
        view.LoadPrintMargins();
        EXPECT_FALSE(view.m_bHeader);
        view.SavePrintMargins();
        EXPECT_EQ(CKestApp::GetRegInt("Printer", "Margin Top", 0, true), value);
    }
    // Clears what this test stored, since other tests that count on default margins share these
    // settings.
    CKestApp::SetRegString("Printer", nullptr, nullptr, true);
}

TEST(BaseViewPrinting, MarginsAndHeaderInDeviceUnits) {
    plat::Dc dc = plat::Dc::recording(Printer(4800, 6400, 203, 271, 600));
    CBaseView view;
    view.CalcPrintRect(&dc);
    // 6400 * 25.4 * 0.6 / 271 = 359.9; 4800 * 0.5 * 25.4 / 203 = 300.3;
    // 6400 * 0.393 * 25.4 / 271 = 235.7.
    EXPECT_EQ(view.m_nHeaderHeight, 360);
    // The fields hold margin widths in the order left, top, right, bottom, not the corners of a
    // rectangle. LoadPrintMargins() is not called here, so the numbers rest on the default
    // margins: 0.5 inch on three sides and 0.393 at the bottom.
    EXPECT_EQ(view.m_rectMargins, plat::Rect(300, 300, 300, 236));
}

TEST(BaseViewPrinting, PageHeaderTextsAndRuleInTwips) {
    // 1440 device pixels per inch: device units are twips with y downwards.
    plat::Dc dc = plat::Dc::recording(Printer(14400, 20000, 254, 353, 1440));
    DescribedView view;
    view.m_strTitle = "Plate test";
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 mean March 2026, printed as
    // "03/07/26".
    when.tm_year = 126;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;

    view.m_bShowTitle = true;
    view.PrintHeader(&dc, when);
    EXPECT_EQ(dc.mapMode(), plat::MapMode::Twips);
    // 254 mm = 10 in: R = 14400 - 720.
    const plat::DrawRecord* product = FindText(dc, "TAV 320");
    ASSERT_NE(product, nullptr);
    // The half-inch margin is 720 twips; the text starts 100 further in at 820, and 216 below the
    // top margin at 936.
    EXPECT_EQ(product->points[0], (plat::Point{820, 936}));
    // A negative height asks for character height; 200 twips are 10 points, and the 120 of the
    // date line are 6.
    EXPECT_EQ(product->font.height, -200);
    EXPECT_EQ(product->font.weight, 700);
    const plat::DrawRecord* description = FindText(dc, "Point 12 Velocity");
    ASSERT_NE(description, nullptr);
    // Centred on 6840, which is half of R = 13680.
    EXPECT_EQ(description->points[0], (plat::Point{6840, 936}));
    EXPECT_EQ(description->align, plat::ta::Center | plat::ta::Top);
    const plat::DrawRecord* title = FindText(dc, "Plate test");
    ASSERT_NE(title, nullptr);
    // The second text row lies 216 below the first: 936 + 216 = 1152.
    EXPECT_EQ(title->points[0], (plat::Point{6840, 1152}));
    const plat::DrawRecord* stamp = FindText(dc, "Date: 03/07/26  Time: 09:05:03");
    ASSERT_NE(stamp, nullptr);
    // Right-aligned 100 inside the right margin: 13680 - 100 = 13580.
    EXPECT_EQ(stamp->points[0], (plat::Point{13580, 936}));
    EXPECT_EQ(stamp->align, plat::ta::Right | plat::ta::Top);
    EXPECT_EQ(stamp->font.height, -120);
    EXPECT_EQ(stamp->font.weight, 400);
    const plat::DrawRecord* app = FindText(dc, "Kestrin Tav");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->points[0], (plat::Point{13580, 1152}));
    // The rule is recognised by its exact end points, from the left margin at 720 to the right
    // margin at 13680.
    bool rule = false;
    for (const plat::DrawRecord& r : dc.records())
        if (r.kind == plat::DrawRecord::Kind::Line && r.points.size() == 2 && r.points[0] == (plat::Point{720, 1434}) &&
            r.points[1] == (plat::Point{13680, 1434}))
            rule = true;
    EXPECT_TRUE(rule);
    // Everything selected for the header is given back.
    EXPECT_EQ(dc.textAlign(), plat::ta::Left | plat::ta::Top);

    // Without this the title from the first print would still be found. The record pointers taken
    // above must not be used from here on.
    dc.clearRecords();
    view.m_bShowTitle = false;
    view.PrintHeader(&dc, when);
    EXPECT_EQ(FindText(dc, "Plate test"), nullptr);
    // Shows that the header was printed again, so the missing title is not simply an empty page.
    EXPECT_NE(FindText(dc, "Kestrin Tav"), nullptr);
}

TEST(BaseViewBitmaps, PaletteIndexHeader) {
    std::unique_ptr<PaletteDibHeader> header;
    CBaseView::CreatePaletteDibHeader(header);
    ASSERT_TRUE(header);
    // Marks the first header, so that a width of 0 after the second call proves a fresh one was
    // made.
    header->bmiHeader.biWidth = 5;
    CBaseView::CreatePaletteDibHeader(header);   // the old one is freed and replaced
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bmiHeader.biSize, 40u);
    EXPECT_EQ(header->bmiHeader.biWidth, 0);
    EXPECT_EQ(header->bmiHeader.biHeight, 0);
    EXPECT_EQ(header->bmiHeader.biPlanes, 1);
    EXPECT_EQ(header->bmiHeader.biBitCount, 8);
    // In a DIB header a count of 0 means the full table for the bit depth, 256 entries at 8 bits.
    EXPECT_EQ(header->bmiHeader.biClrUsed, 0u);
    // The table holds palette indexes instead of RGB colours, and entry i refers to index i.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(header->bmiColors[i], i);
}

// Only the part after the last dot is replaced, so "a.b.c" keeps "a.b". A name without a dot gets
// the extension appended, and an empty name becomes just ".txt".
TEST(BaseViewAscii, ProposedNames) {
    EXPECT_EQ(CBaseView::ProposedAsciiName("run1.arz"), "run1.txt");
    EXPECT_EQ(CBaseView::ProposedAsciiName("run1"), "run1.txt");
    EXPECT_EQ(CBaseView::ProposedAsciiName("a.b.c"), "a.b.txt");
    EXPECT_EQ(CBaseView::ProposedAsciiName(""), ".txt");
}

TEST(BaseViewAscii, CommandAsksForTheFileAndExports) {
    DescribedView view;
    plat::ModalScript script;
    // The first command gets a name without extension, the second a cancel.
    script.answerFile(tempPath("out")).answerFile(std::nullopt);
    view.routeCommand(ID_FILE_EXPORT_ASCII, nullptr);
    ASSERT_EQ(view.exported.size(), 1u);
    // The view receives the completed path, with the default extension added to the typed name.
    EXPECT_EQ(view.exported[0], tempPath("out") + ".txt");
    const plat::FileDialogRequest& r = script.asked()[0].file;
    EXPECT_EQ(r.defaultExt, "txt");
    EXPECT_EQ(r.filter, "ASCII Files (*.txt)|*.txt||");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_FALSE(r.open);
    view.routeCommand(ID_FILE_EXPORT_ASCII, nullptr);   // cancelled: nothing exported
    // Still the one path from the first command.
    EXPECT_EQ(view.exported.size(), 1u);
    EXPECT_TRUE(script.ok());
}
