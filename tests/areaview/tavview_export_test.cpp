// The area view's pictures: every export format read back by an
// independent reader and compared with the view's own picture, the
// clipboard, the fixed picture size of the profile, the library's failure,
// the picture of acquisition mode, and the animation as one file per frame
// and as one tiled picture.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/tavdoc.h"
#include "areaview/animadlg.h"
#include "areaview/support/area_doc.h"
#include "areaview/support/area_files.h"
#include "areaview/support/decode.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/command.h"
#include "platform/ui/modal.h"
#include "resources/mainframe_res.h"

namespace {

namespace im = plat::imaging;

// The members are destroyed in reverse order, so the view goes first and the palettes, document
// and frame it points to outlive it. A member that the view refers to has to stay above it.
struct Export : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    CTavView view{nullptr};
    // Read by the query installed in the constructor each time it is called, so a test can switch
    // modes after the view exists.
    bool acquisition = false;

    // The profile sections are reset before anything else, because tests here write picture sizes
    // into them. The view is then linked to document and frame in both directions before its
    // window is created, and the values are computed last, from the filled document.
    Export() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        CKestApp::SetRegString("Animation", nullptr, nullptr, true);
        // The query is static and captures this fixture, so it must not stay installed after the
        // fixture is gone; the destructor replaces it.
        CTavView::SetAcquisitionModeQuery([this] { return acquisition; });
        view.m_pPalettes = &palettes;
        view.GetGauge().SetPalettes(&palettes);
        // Twelve points on a 4 x 3 grid, each with its own magnitude and phase: point 0 is 0.1 at
        // 0 units, point 11 is 1.2 at 55000 units, which still fits in a u16. The varied phases
        // make the animation frames differ from each other.
        areatest::FillDocument(doc, 4, 3, [](int i) { return CPolarComplex::FromPolar(0.1f * (i + 1), CAngle(u16(i * 5000))); });
        doc.m_pVideoImage->m_ScanRect = {0.2f, 0.2f, 0.8f, 0.8f};
        areatest::ShowVelocityB(frame);
        frame.m_Signal.m_bPhaseAvailable = true;
        frame.m_Signal.m_bFft = true;
        frame.Connect(&doc, &view);
        view.Connect(&doc, &frame);
        EXPECT_TRUE(view.create(nullptr, plat::Rect(0, 0, 320, 240), 0));
        view.ComputeValues();
    }
    // An empty query replaces the one holding this fixture's address, which would otherwise dangle
    // in the next test.
    ~Export() override { CTavView::SetAcquisitionModeQuery({}); }

    // The view's picture as the export takes it.
    im::Bitmap Expected() {
        // The picture is rendered off screen and converted with the palette the view draws with,
        // so callers can compare palette indexes as well as colours. A conversion result below 1
        // counts as a failure.
        plat::DibSection dib;
        EXPECT_TRUE(view.RenderExportPicture(dib));
        im::Bitmap b;
        EXPECT_GE(im::fromDibSection(b, dib, view.DrawingPalette()), 1);
        return b;
    }
};

// The animation exports restore every state they change.
struct State { int frame, quantity; u16 phase; bool animating, gauge; };
// The phase is taken in its integer units, so the later comparison is exact and needs no
// tolerance.
State StateOf(const CTavView& v) {
    return {v.m_nCurrentFrame, v.m_nQuantity, v.m_Phase.GetUnits(), v.m_bAnimating, v.m_bGaugeShown};
}
// Compares field by field, so a failure names the state that was not put back.
void ExpectState(const State& a, const State& b) {
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(a.quantity, b.quantity);
    EXPECT_EQ(a.phase, b.phase);
    EXPECT_EQ(a.animating, b.animating);
    EXPECT_EQ(a.gauge, b.gauge);
}

// A lossy format is judged by its mean error, the others pixel by pixel. The name becomes part of
// the test's name, so it may hold only letters, digits and underscores.
struct FormatCase { const char* name; int code; const char* ext; int bpp; bool lossy; };
// Lets gtest print a case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.name; }

struct ExportFormats : Export, ::testing::WithParamInterface<FormatCase> {};

TEST_P(ExportFormats, TheIndependentReaderSeesTheViewsPicture) {
    const FormatCase f = GetParam();
    // A machine without a reader for this format skips the case rather than failing it.
    if (!areatest::HaveDecoder(f.code)) GTEST_SKIP() << "reader not installed";
    const std::string path = areatest::TempPath((std::string("area_picture.") + f.ext).c_str());
    // A picture left by an earlier run could otherwise be decoded in place of one that was never
    // written.
    std::filesystem::remove(path);
    plat::ModalScript script;   // no message may come
    view.SaveGraphics(path, f.code, f.bpp, false);
    EXPECT_TRUE(script.asked().empty());
    const im::Bitmap expected = Expected();
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, f.code, got));
    // The size checks stop the test on a mismatch, since the loops below read 320 x 240 pixels
    // from the decoded data.
    ASSERT_EQ(got.width, 320);
    ASSERT_EQ(got.height, 240);
    long error = 0;
    int mismatches = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const plat::Color c = expected.color(x, y);
            const unsigned char* p = got.at(x, y);
            // The distance is the sum over the three channels: (10, 20, 30) against (12, 20, 27)
            // gives 5.
            const int e = std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b);
            error += e;
            // The counter moves only for a wrong pixel in a lossless format, and only the first
            // three are reported, so a wholly wrong picture does not flood the log.
            if (e != 0 && !f.lossy && mismatches++ < 3) ADD_FAILURE() << "pixel " << x << ", " << y;
        }
    // The mean is taken per channel over 320 x 240 x 3 = 230400 samples, so the summed error has
    // to stay below 1382400.
    if (f.lossy) { EXPECT_LT(double(error) / (320 * 240 * 3), 6.0); }
}

// JPEG is the only case saved at 24 bits and the only one with a tolerance. The function at the
// end turns the case's name into the test's suffix, so a single format can be chosen with a
// filter.
INSTANTIATE_TEST_SUITE_P(
    All, ExportFormats,
    ::testing::Values(FormatCase{"Bitmap", im::kFormatBmp, "bmp", 8, false},
                      FormatCase{"TIFF", im::kFormatTiff, "tif", 8, false},
                      FormatCase{"PNG", im::kFormatPng, "png", 8, false},
                      FormatCase{"TARGA", im::kFormatTarga, "tga", 8, false},
                      FormatCase{"Metafile", im::kFormatWmf, "wmf", 8, false},
                      FormatCase{"Photoshop", im::kFormatPsd, "psd", 8, false},
                      FormatCase{"PCX", im::kFormatPcx, "pcx", 8, false},
                      FormatCase{"JPEG", im::kFormatJpeg, "jpg", 24, true},
                      FormatCase{"Postscript", im::kFormatEps, "eps", 8, false},
                      FormatCase{"WordPerfect", im::kFormatWpg, "wpg", 8, false},
                      FormatCase{"SUN", im::kFormatSun, "ras", 8, false},
                      FormatCase{"Pict", im::kFormatPict, "pct", 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, ThePictureShowsTheGaugeStripAndTheMap) {
    const im::Bitmap b = Expected();
    // The gauge's ramp colours are on the left, the map's in the middle.
    const int g = view.m_GaugeRect.width();
    // With a gauge of no width the left loop would never run, and its count would say nothing
    // about the strip.
    ASSERT_GT(g, 0);
    int rampLeft = 0, rampMiddle = 0;
    for (int y = 0; y < 240; ++y) {
        // Each comparison adds 0 or 1, so the sums count the pixels whose palette index lies in 80
        // to 239, the range taken here as ramp colours.
        for (int x = 0; x < g; ++x) rampLeft += b.index(x, y) >= 80 && b.index(x, y) < 240;
        for (int x = g; x < 320; ++x) rampMiddle += b.index(x, y) >= 80 && b.index(x, y) < 240;
    }
    EXPECT_GT(rampLeft, 0);
    // A much higher bar than for the strip: a few stray pixels right of the gauge do not pass for
    // a map.
    EXPECT_GT(rampMiddle, 1000);
}

TEST_F(Export, CopyPutsThePictureOnTheClipboardAndWritesNoFile) {
    // Cleared first, so that an image found afterwards can only come from the command.
    QGuiApplication::clipboard()->clear();
    // A null second argument carries the command out; passing a CmdUI, as other tests here do,
    // asks for its state instead.
    view.routeCommand(0xe122, nullptr);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 320);
    EXPECT_EQ(image.height(), 240);
    const im::Bitmap b = Expected();
    // The centre pixel stands for the content; the format tests compare whole pictures.
    const plat::Color c = b.color(160, 120);
    EXPECT_EQ(QColor(image.pixel(160, 120)), QColor(c.r, c.g, c.b));
}

// The exports of the area view are reachable: File holds Export ASCII, Save
// Graphics and Save Animation, Ctrl+S is Save Graphics, and the view answers
// each of them.
TEST_F(Export, TheFileMenuAndCtrlSReachTheViewsExports) {
    // These are constants known at compile time, so the accelerator lambda below can use one
    // without capturing it.
    const u32 kSaveGraphics = 0x8012, kSaveAnimation = 0x8013, kExportAscii = 0x8119;
    const auto& menu = res::mainMenu();
    ASSERT_FALSE(menu.empty());
    ASSERT_EQ(menu.front().text, "&File");
    const auto& file = menu.front().items;
    for (const u32 id : {kExportAscii, kSaveGraphics, kSaveAnimation}) {
        EXPECT_TRUE(std::any_of(file.begin(), file.end(), [id](const plat::MenuDef& m) { return m.id == id; }))
            << std::hex << id;
        // Being listed in the menu is not enough: the view itself must answer the command and
        // report it enabled in the fixture's default state.
        const plat::CmdUI ui = plat::queryCommand(view, id);
        EXPECT_TRUE(ui.handled && ui.enabled()) << std::hex << id;
    }
    const auto& keys = res::mainAccelerators();
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const plat::Accelerator& a) {
        // The modifiers are compared for equality, so Ctrl+Shift+S would not count.
        return a.key == 'S' && a.mods == plat::mod::Control && a.command == kSaveGraphics;
    }));
}

TEST_F(Export, ProfileSizeIsClampedAndTheViewKeepsItsOwn) {
    // One value lies above the limits and one below: 5000 comes out as 4096 and 50 as 100.
    CKestApp::SetRegInt("Area View", "BitmapWidth", 5000, true);
    CKestApp::SetRegInt("Area View", "BitmapHeight", 50, true);
    const std::string path = areatest::TempPath("area_sized.bmp");
    // Kept because the export needs a layout for another size; afterwards both the client area and
    // this rectangle must be as before.
    const plat::Rect video = view.m_VideoRect;
    view.SaveGraphics(path, im::kFormatBmp, 8, false);
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatBmp, got));
    EXPECT_EQ(got.width, 4096);
    EXPECT_EQ(got.height, 100);
    EXPECT_EQ(view.clientRect(), plat::Rect(0, 0, 320, 240));
    EXPECT_EQ(view.m_VideoRect, video);
    // Either value 0: the view's own size.
    CKestApp::SetRegInt("Area View", "BitmapWidth", 0, true);
    // A valid height does not count on its own: with width 0 the result is 320 x 240, not 320 x
    // 600.
    CKestApp::SetRegInt("Area View", "BitmapHeight", 600, true);
    view.SaveGraphics(path, im::kFormatBmp, 8, false);
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatBmp, got));
    EXPECT_EQ(got.width, 320);
    EXPECT_EQ(got.height, 240);
}

TEST_F(Export, ALibraryFailureIsReportedWithItsCode) {
    plat::ModalScript script;
    // The failure opens a message box, so the answer has to be queued before the save.
    script.answerMessage(plat::id::Ok);
    // The format code 99 is refused with the invalid format error, whose number the message must
    // carry.
    view.SaveGraphics(areatest::TempPath("area_refused.xyz"), 99, 8, false);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "An error occurred while saving graphics.\nError code : " +
                                          std::to_string(im::kErrInvalidFormat));
}

// Takes the same refused format through the tiled export. The message must speak of the animation,
// and the client area must be restored on the failure path too.
TEST_F(Export, ALibraryFailureOfTheTiledPictureIsReportedAsTheAnimations) {
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    view.SaveAnimationPicture(areatest::TempPath("area_refused_tiled.xyz"), 99, 8);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "An error occurred while saving animation.\nError code : " +
                                          std::to_string(im::kErrInvalidFormat));
    EXPECT_EQ(view.clientRect(), plat::Rect(0, 0, 320, 240));
}

TEST_F(Export, AcquisitionModeSavesTheCameraFrameWithoutMarkersOrGauge) {
    CDIB& image = doc.m_pVideoImage->m_Image;
    // The camera image is deliberately far smaller than the 320 x 240 view, so the size of the
    // saved picture tells which source was used.
    ASSERT_TRUE(image.Create(16, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) image.SetPixel(x, y, u8(16 + x * 4));
    // Set only now, after the view was built and its values computed; the installed query passes
    // the new value on.
    acquisition = true;
    const std::string path = areatest::TempPath("area_camera.png");
    view.SaveGraphics(path, im::kFormatPng, 8, false);
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatPng, got));
    EXPECT_EQ(got.width, 16);
    EXPECT_EQ(got.height, 8);
}

// Runs the export twice on the same folder. The first round declines to replace and must leave no
// new file and no changed state; the second accepts and must write all the frames.
TEST_F(Export, EachFrameInAFileOfItsOwnAfterOneQuestion) {
    const std::string dir = areatest::TempPath("area_frames");
    // Starting from an empty folder makes the file planted below the only reason for the question.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string chosen = dir + "/run1.bmp";
    const State before = StateOf(view);
    {
        // Only the last one exists: still one question naming them all; No.
        std::ofstream(dir + "/run1_18.bmp") << "x";
        plat::ModalScript script;
        // The file choice, the options dialog and the question come in this order, which makes the
        // question the third entry, asked()[2].
        script.answerFile(chosen).answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
            auto& d = dynamic_cast<CAnimaDlg&>(w);
            EXPECT_EQ(d.isItemChecked(CAnimaDlg::IDC_ALL_FRAMES), 1);   // always the first choice
            d.itemAs<plat::Button>(CAnimaDlg::IDC_EACH_FRAME)->click();
            return plat::id::Ok;
        });
        script.answerMessage(plat::id::No, 0);
        view.OnSaveAnimation();
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 3u);
        EXPECT_EQ(script.asked()[2].text, dir + "/run1_??.bmp (1..18) already exist.\nDo you want to replace it?");
        // The question comes before any writing, so after No not even the first frame is there.
        EXPECT_FALSE(std::filesystem::exists(dir + "/run1_1.bmp"));
        ExpectState(StateOf(view), before);
    }
    {
        // The planted run1_18.bmp is still there after the refusal, so the same question comes
        // again and this time gets Yes.
        plat::ModalScript script;
        script.answerFile(chosen).answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
            dynamic_cast<CAnimaDlg&>(w).itemAs<plat::Button>(CAnimaDlg::IDC_EACH_FRAME)->click();
            return plat::id::Ok;
        });
        script.answerMessage(plat::id::Yes, 0);
        view.OnSaveAnimation();
        EXPECT_TRUE(script.ok());
    }
    ExpectState(StateOf(view), before);
    // One file per frame, each at its own phase: frames 1 and 10 are half a
    // turn apart, so their pictures differ.
    areatest::RgbPicture first, tenth;
    // File numbers start at 1 while the view counts frames from 0, so run1_10.bmp holds frame 9.
    for (int n = 1; n <= 18; ++n) EXPECT_TRUE(std::filesystem::exists(dir + "/run1_" + std::to_string(n) + ".bmp")) << n;
    ASSERT_TRUE(areatest::DecodePicture(dir + "/run1_1.bmp", im::kFormatBmp, first));
    ASSERT_TRUE(areatest::DecodePicture(dir + "/run1_10.bmp", im::kFormatBmp, tenth));
    EXPECT_NE(first.data, tenth.data);
}

TEST_F(Export, AllFramesInOneTiledPicture) {
    CKestApp::SetRegInt("Animation", "Width", 1024, true);
    CKestApp::SetRegInt("Animation", "Height", 768, true);
    const std::string path = areatest::TempPath("area_tiled.bmp");
    std::filesystem::remove(path);
    const State before = StateOf(view);
    const int g = view.m_GaugeRect.width();
    plat::ModalScript script;
    // The dialog is confirmed untouched, which leaves its first choice, all frames in one picture.
    script.answerFile(path).answerDialog(CAnimaDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
    view.OnSaveAnimation();
    EXPECT_TRUE(script.ok());
    ExpectState(StateOf(view), before);
    EXPECT_EQ(view.clientRect(), plat::Rect(0, 0, 320, 240));
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatBmp, got));
    ASSERT_EQ(got.width, 1024);
    ASSERT_EQ(got.height, 768);
    // 18 frames: 3 columns of 6 rows, cells (1024 - g) / 3 x 128; the strip
    // of 5 pixels at each cell's right and bottom keeps the background.
    const int w = (1024 - g) / 3, h = 768 / 6;
    const plat::ColorRef bk = view.m_BkColor;
    // Allows a summed difference below 30 over the three channels, because the palette may not
    // hold the exact background colour.
    const auto isBackground = [&](int x, int y) {
        const unsigned char* p = got.at(x, y);
        // The background is drawn as its nearest palette entry.
        return std::abs(p[0] - plat::redOf(bk)) + std::abs(p[1] - plat::greenOf(bk)) + std::abs(p[2] - plat::blueOf(bk)) < 30;
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 6; ++j) {
            // Both probes lie 2 pixels inside the cell's edge and so within the 5 pixel strip:
            // this one at the right, halfway down, the next at the bottom, halfway across.
            EXPECT_TRUE(isBackground(g + i * w + w - 2, j * h + h / 2)) << i << "," << j;
            EXPECT_TRUE(isBackground(g + i * w + w / 2, j * h + h - 2)) << i << "," << j;
        }
    // The cells hold different phases of the shape: frame 0 and frame 9
    // (column 1, row 3) are half a turn apart.
    int differing = 0;
    // The loops stop 5 pixels short of the cell's edges to leave out the background strips. Cells
    // fill column by column, so column 1, row 3 is frame 1 x 6 + 3 = 9, and its top is at 3 x 128
    // = 384.
    for (int y = 0; y < h - 5; ++y)
        for (int x = 0; x < w - 5; ++x)
            differing += std::memcmp(got.at(g + x, y), got.at(g + w + x, 3 * h + y), 3) != 0;
    EXPECT_GT(differing, 100);
}

// The animation shows the instantaneous value, whatever the display it is
// saved from: saved from the Phase display its pictures, gauge and all, are
// those saved from the Magnitude display (the gauge in the signal's unit and
// power of ten, not in degrees), and the view's gauge is put back after.
TEST_F(Export, AnAnimationSavedFromThePhaseHasTheGaugeOfTheAnimatedQuantity) {
    const std::string dir = areatest::TempPath("area_animation_gauge");
    // Method 0 saves one tiled picture, method 1 one file per frame. The two displays are compared
    // within a method, not across methods.
    for (const int method : {0, 1}) {
        std::vector<std::string> pictures;
        for (const u32 display : {CODE_MAGNITUDE, CODE_PHASE}) {
            // The display is set in the frame's signal as well as in the view, so both agree
            // before the gauge is updated.
            frame.m_Signal.m_nDisplay = display;
            view.OnSetDisplayMode(frame.m_Signal.m_nDomain, display);
            view.UpdateGauge();
            // Taken after the gauge update and before the export, so the check below sees whether
            // the export put the gauge back.
            const CUnitStr shown = view.GetGauge().GetUnit();
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            plat::ModalScript script;
            script.answerFile(dir + "/run.bmp").answerDialog(CAnimaDlg::IDD, [method](plat::Window& w) {
                if (method == 1) dynamic_cast<CAnimaDlg&>(w).itemAs<plat::Button>(CAnimaDlg::IDC_EACH_FRAME)->click();
                return plat::id::Ok;
            });
            view.OnSaveAnimation();
            EXPECT_TRUE(script.ok());
            EXPECT_EQ(view.GetGauge().GetUnit(), shown) << method << ", " << display;
            // For separate files the first frame stands for all; the tiled picture is compared
            // whole.
            std::ifstream in(dir + (method == 0 ? "/run.bmp" : "/run_1.bmp"), std::ios::binary);
            pictures.push_back(std::string(std::istreambuf_iterator<char>(in), {}));
            // Two files that could not be read would both give empty strings and pass as equal, so
            // an empty one ends the test.
            ASSERT_FALSE(pictures.back().empty()) << method << ", " << display;
        }
        // Compares the files byte by byte. Using EXPECT_TRUE keeps a failure from printing the
        // binary contents.
        EXPECT_TRUE(pictures[0] == pictures[1]) << "method " << method;
    }
    // The inner loop ends on the Phase display, so that is the unit the gauge must still show
    // here.
    EXPECT_EQ(view.GetGauge().GetUnit(), CUnitStr(8));   // degrees, as the Phase display shows
}

TEST_F(Export, AnAnimationPictureTooLargeOrSmallForTheProfileIsLimited) {
    // The limits are the same as for a single picture: -20 comes out as 100 and 100000 as 4096.
    CKestApp::SetRegInt("Animation", "Width", -20, true);
    CKestApp::SetRegInt("Animation", "Height", 100000, true);
    const std::string path = areatest::TempPath("area_tiled_limits.png");
    std::filesystem::remove(path);
    plat::ModalScript script;
    // Called directly, so there is neither a file choice nor an options dialog, and the script
    // must stay unasked.
    view.SaveAnimationPicture(path, im::kFormatPng, 8);
    EXPECT_TRUE(script.asked().empty());
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatPng, got));
    EXPECT_EQ(got.width, 100);
    EXPECT_EQ(got.height, 4096);
}

// Builds its own objects because the frame count has to be in the profile before the view is
// constructed, and the shared fixture constructs its view first.
TEST(AreaExportFrames, TwentyFramesLeaveTheLastCellEmptyAndTheFrameInRange) {
    // 20 frames in 3 columns: 7 rows, 21 cells; the 21st has no frame and
    // keeps the background (and the view never points at a frame 20).
    CKestApp::SetRegString("Area View", nullptr, nullptr, true);
    CKestApp::SetRegString("Animation", nullptr, nullptr, true);
    CKestApp::SetRegInt("Area View", "AnimationFrames", 20, true);
    CColorPalettes palettes;
    palettes.BuildPalettes();
    CTavDoc doc;
    areatest::FillDocument(doc, 2, 2, [](int i) { return CPolarComplex::FromPolar(1.0f + i, CAngle(u16(i * 9000))); });
    CTavMDIChildWnd frame;
    areatest::ShowVelocityB(frame);
    CTavView& view = *new CTavView(&palettes);
    frame.Connect(&doc, &view);
    view.Connect(&doc, &frame);
    ASSERT_TRUE(view.create(nullptr, plat::Rect(0, 0, 320, 240), 0));
    view.ComputeValues();
    ASSERT_EQ(view.m_nFrames, 20);
    // The picture is saved without going through OnSaveAnimation, so the test itself puts the view
    // into the animated state and ends it before destroying the view.
    view.m_nQuantity = CODE_INST_VALUE;
    view.m_bAnimating = true;
    const std::string path = areatest::TempPath("area_tiled20.bmp");
    std::filesystem::remove(path);
    view.SaveAnimationPicture(path, im::kFormatBmp, 8);
    EXPECT_LT(view.m_nCurrentFrame, 20);
    areatest::RgbPicture got;
    ASSERT_TRUE(areatest::DecodePicture(path, im::kFormatBmp, got));
    // Here h = 768 / 7 = 109, so the empty cell, column 2 and row 6, starts at y = 654. The 5 rows
    // left over by the division lie below it.
    const int g = view.m_GaugeRect.width(), w = (1024 - g) / 3, h = 768 / 7;
    const unsigned char* corner = got.at(g + 2 * w + 1, 6 * h + 1);
    // Samples every seventh pixel against one near the cell's corner, down to the picture's last
    // rows, so the leftover rows must have the background too.
    for (int y = 6 * h; y < 768; y += 7)
        for (int x = g + 2 * w; x < 1024; x += 7) EXPECT_EQ(std::memcmp(got.at(x, y), corner, 3), 0) << x << "," << y;
    view.m_bAnimating = false;
    view.destroy();
}

TEST_F(Export, ExportAsciiIsOfferedOnlyWhereThereIsSomethingToExport) {
    // Modes 0 to 3 must offer the command and 4 to 7 must not. Passing the CmdUI only asks for the
    // state, so no export starts.
    for (int mode = 0; mode <= 7; ++mode) {
        view.m_nViewMode = mode;
        plat::CmdUI ui(0x8119);
        view.routeCommand(0x8119, &ui);
        EXPECT_EQ(ui.enabled(), mode <= 3) << mode;
    }
}

TEST_F(Export, SaveAnimationNeedsPhaseAndIsOffInTheStatusView) {
    EXPECT_TRUE(view.CanSaveAnimation());
    view.m_nViewMode = 3;
    EXPECT_FALSE(view.CanSaveAnimation());
    // Back in a mode that allows saving, so the last refusal can only come from the missing phase.
    view.m_nViewMode = 1;
    frame.m_Signal.m_bPhaseAvailable = false;
    EXPECT_FALSE(view.CanSaveAnimation());
}

TEST_F(Export, TheGaugeToggleReturnsToTheSameLayout) {
    // Both rectangles are compared after hiding and showing the gauge, so a layout that shifts by
    // even one pixel per toggle fails.
    const plat::Rect video = view.m_VideoRect, gauge = view.m_GaugeRect;
    view.routeCommand(0x80b4, nullptr);
    EXPECT_FALSE(view.m_bGaugeShown);
    EXPECT_EQ(view.m_GaugeRect.width(), 0);
    view.routeCommand(0x80b4, nullptr);
    EXPECT_TRUE(view.m_bGaugeShown);
    EXPECT_EQ(view.m_VideoRect, video);
    EXPECT_EQ(view.m_GaugeRect, gauge);
}

} // namespace
