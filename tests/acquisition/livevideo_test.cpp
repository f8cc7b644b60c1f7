/*
 * Runs CLiveVideo against a simulated camera and a simulated D/A board that share one sim::Rig, so
 * a beam moved through the D/A side appears as a spot in the camera's picture. The camera logs
 * each library call as a string, and the tests compare these logs, the pixels and the message
 * boxes with what is expected. Settings are written first, then the object is made and InitVideo
 * opens the board, and only then are frames grabbed. The calibration tests feed pairs of picture
 * point and beam position straight into the fit. The last test joins both halves: it calibrates on
 * grabbed pictures and checks the aim against the camera's own geometry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/dacboard.h"
#include "acquisition/video.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/system/binaryfile.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "simulator/sim_dac.h"
#include "simulator/sim_video.h"
#include "support/video_forward.h"

using plat::Clock;

namespace {

// u and v mean something only while found is true; an image without a spot leaves both at 0, which
// is also a valid position.
struct Spot {
    bool found = false;
    double u = 0, v = 0;   // centroid in pixel units (pixel i covers [i, i+1))
};

// Averages the centres of all pixels that have exactly the spot's grey. Two spot pixels at x = 10
// and x = 11 add 10.5 + 11.5 = 22, and 22 / 2 = 11.0 is the edge between them, so the result is
// finer than one pixel.
Spot findSpot(CDIB& image) {
    Spot s;
    double su = 0, sv = 0;
    int n = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (*image.GetPixelAddress(x, y) == sim::SimVideo::kSpot) {
                su += x + 0.5;
                sv += y + 0.5;
                ++n;
            }
    // The test on n avoids a division by zero and leaves found false when no pixel matched.
    if (n) s = {true, su / n, sv / n};
    return s;
}

// Centres of the cross markers: black pixels with black arms on four sides.
std::vector<std::pair<int, int>> findCrosses(CDIB& image) {
    std::vector<std::pair<int, int>> found;
    const int arm = sim::SimVideo::kMarkerArm;
    // GetPixelAddress returns a pointer that is checked for null before the grey is read, so a
    // position without a pixel counts as not black.
    auto black = [&](int x, int y) {
        const u8* p = image.GetPixelAddress(x, y);
        return p && *p == sim::SimVideo::kMarker;
    };
    // Starting and ending one arm length inside the border keeps all four arms within the image.
    for (int y = arm; y < image.GetHeight() - arm; ++y)
        for (int x = arm; x < image.GetWidth() - arm; ++x) {
            // Tests the centre first and then walks outwards on all four sides at once, stopping
            // at the first pixel that is not black. A cross therefore needs 4 * arm + 1 black
            // pixels, and the calibration test relies on one hit for each marker.
            bool all = black(x, y);
            for (int k = 1; all && k <= arm; ++k)
                all = black(x - k, y) && black(x + k, y) && black(x, y - k) && black(x, y + k);
            if (all) found.emplace_back(x, y);
        }
    return found;
}

// Builds the whole chain from settings over driver and D/A board to the camera library for each
// test, and takes it down again, because the settings, the driver list and the application boards
// outlive a single test.
class LiveVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the virtual clock starting at 0, measured output times come from the simulation and
        // not from the speed of the machine.
        Clock::setVirtual(true, 0);
        // Turns a complaint of the modal script into a test failure, so a dialog that goes wrong
        // is reported instead of passing unnoticed.
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        CKestApp::SetRegInt("Computer Hardware", "DAC_Active", 1, false);
        CKestApp::SetRegString("Computer Hardware", "DAC_Board", "DA_CIO_DAC02", false);
        configureVideo(1, "VID_WIN_TV");
        // The D/A simulation gets the same rig as the camera; without that, moving the beam would
        // not move the spot in the picture.
        dacBoard = std::make_shared<sim::SimDac>(sim::DacOptions(), &rig);
        plat::registerDriver(sim::SimDac::kDeviceName, dacBoard);
        dac = std::make_unique<CDacBoard>();
        CVideoImage::SetApplicationBoards(dac.get(), nullptr);
        installCamera(sim::VideoOptions());
    }
    void TearDown() override {
        plat::installVideoLibrary(nullptr);
        // The application's board pointers are cleared before dac is destroyed, so none of them is
        // left pointing to a deleted board.
        CVideoImage::SetApplicationBoards(nullptr, nullptr);
        dac.reset();
        plat::unregisterDriver(sim::SimDac::kDeviceName);
        // Some tests write to the "Video" section themselves; deleting whole sections keeps an
        // input, key colour or still picture from reaching the next test.
        for (const char* s : {"Computer Hardware", "Video", "Peripheral Hardware"}) plat::machineSettings().deleteSection(s);
        plat::ModalScript::setFailureHandler(nullptr);
        Clock::setVirtual(false);
    }
    // Ownership goes to the installed library, while camera stays behind as a plain pointer for
    // reading the call log and switching failures on. Installing another camera repoints it, so a
    // pointer saved earlier must not be used afterwards.
    void installCamera(const sim::VideoOptions& options) {
        auto v = std::make_unique<sim::SimVideo>(options, &rig);
        camera = v.get();
        plat::installVideoLibrary(std::move(v));
    }
    // Has to run before the CLiveVideo under test is initialised, since the board is chosen from
    // these two values.
    static void configureVideo(int active, const char* board) {
        CKestApp::SetRegInt("Computer Hardware", "Video_Active", active, false);
        CKestApp::SetRegString("Computer Hardware", "Video_Board", board, false);
    }
    // Looks for a whole log entry, arguments included; part of an entry does not match.
    static bool contains(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Declared first and so destroyed last: the D/A simulation and the camera hold its address.
    sim::Rig rig;
    std::shared_ptr<sim::SimDac> dacBoard;
    std::unique_ptr<CDacBoard> dac;
    sim::SimVideo* camera = nullptr;
};

} // namespace

// A camera is installed here but switched off in the settings, so an empty call log proves that
// the object itself held back, not that there was nothing to call. Frame size and grey frame then
// come from fixed substitutes.
TEST_F(LiveVideoTest, WithoutABoardNoLibraryCallIsMade) {
    configureVideo(0, "VID_WIN_TV");
    CLiveVideo live;
    live.InitVideo();
    EXPECT_EQ(live.GetBoardType(), CLiveVideo::kBoardNone);
    EXPECT_EQ(live.IsOverlayActive(), 0);
    int w, h;
    live.GetFrameSize(w, h);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(h, 576);
    u8 grey[8];
    // The substitute grey picture is a ramp that restarts in each row: 4 columns by 2 rows give 0,
    // 1, 2, 3 twice. The next call passes a null buffer, which has to be tolerated.
    live.GrabGreyFrame(grey, 4, 2);
    EXPECT_EQ(std::vector<u8>(grey, grey + 8), (std::vector<u8>{0, 1, 2, 3, 0, 1, 2, 3}));
    live.GrabGreyFrame(nullptr, 4, 2);
    live.GrabFrame();
    live.SetOverlayRect(plat::Rect(0, 0, 10, 10));
    live.RefreshLive();
    live.StopOverlay();
    live.CloseVideo();
    EXPECT_TRUE(camera->calls().empty());
    EXPECT_GE(live.m_dMsPerOutput, 0.0001);
}

// Covers two ways of losing the board. An unknown name gives message 6062 before the library is
// touched; a known name whose open fails gives 6064 after exactly one "open".
TEST_F(LiveVideoTest, UnknownBoardAndFailedOpenFallBackToTheStillPicture) {
    configureVideo(1, "VID_OTHER");
    {
        // The inner block ends this script and the first CLiveVideo before the second script is
        // set up.
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, 6062);
        CLiveVideo live;
        live.InitVideo();
        EXPECT_EQ(live.GetBoardType(), CLiveVideo::kBoardNone);
        EXPECT_TRUE(script.ok());
        EXPECT_TRUE(camera->calls().empty());
    }
    // The still picture of the configuration, turned into the shared greys.
    const std::string still = plat::tempDirectory() + "still.bmp";
    {
        CDIB pic;
        ASSERT_TRUE(pic.Create(50, 30));
        *pic.GetPixelAddress(3, 4) = 200;
        // The file object goes out of scope with this block, so the bitmap is closed before
        // InitVideo reads it.
        auto f = plat::BinaryFile::open(still, plat::BinaryFile::Mode::CreateTruncate);
        ASSERT_TRUE(f && pic.SaveToFile(*f));
    }
    CKestApp::SetRegString("Video", "LiveVideoSimulation", still, false);
    configureVideo(1, "VID_WIN_TV");
    camera->setOpenFails(true);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6064);
    CLiveVideo live;
    live.InitVideo();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(live.GetBoardType(), CLiveVideo::kBoardNone);
    EXPECT_EQ(live.IsOverlayActive(), 0);
    EXPECT_EQ(camera->calls(), std::vector<std::string>{"open"});
    ASSERT_EQ(live.m_Image.GetWidth(), 50);
    // The 256 greys are squeezed into 64 levels starting at 16: 200 / 4 + 16 = 66, black becomes
    // 16, and 255 would become 63 + 16 = 79.
    EXPECT_EQ(*live.m_Image.GetPixelAddress(3, 4), 200 / 4 + 16);
    EXPECT_EQ(*live.m_Image.GetPixelAddress(0, 0), 16);
}

// Compares the complete log, so an additional, missing or reordered set-up call fails as well as a
// wrong input number. "Channel_A" and "S-Video" both select input 0.
TEST_F(LiveVideoTest, SetUpCallsInOrderAndInputChoice) {
    struct Case {
        const char* input;
        int number;
    };
    for (const Case& c : {Case{"Channel_A", 0}, Case{"Channel_B", 1}, Case{"TV", 2}, Case{"S-Video", 0}}) {
        CKestApp::SetRegString("Video", "Input", c.input, false);
        // 0x100FD is 65536 + 253. The expected "key 253" shows that the high part is dropped
        // before the colour reaches the library.
        CKestApp::SetRegInt("Video", "KeyColor", 0x100FD, false);
        // The CLiveVideo of the previous pass was destroyed after its checks; clearing here also
        // removes whatever it logged while closing.
        camera->clearCalls();
        CLiveVideo live;
        live.InitVideo();
        const std::vector<std::string> expected = {"open",           "setup 319 0 0", "input " + std::to_string(c.number),
                                                   "setup 306 0 0", "setup 7 0 0",   "key 253"};
        EXPECT_EQ(camera->calls(), expected) << c.input;
        EXPECT_EQ(live.IsOverlayActive(), 1);
        EXPECT_EQ(live.GetBoardType(), CLiveVideo::kBoardWinTv);
        // Measured on the simulated D/A board: 20 us per write.
        EXPECT_NEAR(live.m_dMsPerOutput, 0.02, 0.002);
    }
}

// The rectangle is given by its edges but placed by position and size: 740 - 100 = 640 and 530 -
// 50 = 480. The old overlay is hidden before the new one is placed, and the stored rectangle
// survives StopOverlay and CloseVideo.
TEST_F(LiveVideoTest, OverlayPlacementRefreshAndClose) {
    CLiveVideo live;
    live.InitVideo();
    camera->clearCalls();
    live.SetOverlayRect(plat::Rect(100, 50, 740, 530));
    live.RefreshLive();
    live.StopOverlay();
    live.CloseVideo();
    EXPECT_EQ(camera->calls(), (std::vector<std::string>{"hide", "place 100 50 640 480 1", "refresh", "stop", "close"}));
    EXPECT_EQ(live.m_OverlayRect, plat::Rect(100, 50, 740, 530));
}

TEST_F(LiveVideoTest, GrabbedFrameOfTheFirstBoardShowsTheSpotWhereTheBeamIs) {
    CLiveVideo live;
    live.InitVideo();
    int w, h;
    // The stated width is the board's 640 less 2, rounded down to a multiple of 4: 638 becomes
    // 636. GrabFrame below takes the full 638 columns, so the two widths differ on purpose.
    live.GetFrameSize(w, h);
    EXPECT_EQ(w, 636);
    EXPECT_EQ(h, 480);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{3000, -2000}, std::pair{-5000, 4000}}) {
        live.MoveBeamTo(x, y);
        camera->clearCalls();
        live.GrabFrame();
        EXPECT_EQ(camera->calls(), (std::vector<std::string>{"size 0", "size 1", "format 638 480 3", "freeze",
                                                             "capture 0 0 638 480", "resume"}));
        ASSERT_EQ(live.m_Image.GetWidth(), 638);
        ASSERT_EQ(live.m_Image.GetHeight(), 480);
        const Spot s = findSpot(live.m_Image);
        ASSERT_TRUE(s.found);
        // The expected place comes from the rig's aim through the camera's geometry, independent
        // of the picture. The 0.3 pixel margin allows for a centroid made of whole pixels.
        const sim::PixelPoint truth = camera->pixelOf(rig.aimedPoint());
        EXPECT_NEAR(s.u, truth.u, 0.3) << x << "," << y;
        EXPECT_NEAR(s.v, truth.v, 0.3) << x << "," << y;
    }
    // The picture is the camera's, pixel for pixel.
    const std::vector<u8> frame = camera->renderFrame();
    // The rendered frame has rows of 640 although only 638 columns were captured, so pixel (41,
    // 37) is found at 37 * 640 + 41 = 23721. The beam has not moved since the last grab, so both
    // show the same spot.
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 638; x += 41) EXPECT_EQ(*live.m_Image.GetPixelAddress(x, y), frame[size_t(y) * 640 + size_t(x)]);
}

// The picture around the spot is drawn once; the spot moves with the beam
// and leaves nothing where it was.
TEST_F(LiveVideoTest, TheCamerasSpotFollowsTheBeamAndLeavesNoTrace) {
    rig.setBeamCounts(0, 0);
    const std::vector<u8> first = camera->renderFrame();
    rig.setBeamCounts(4000, -3000);
    const std::vector<u8> moved = camera->renderFrame();
    // The beam already stands at its second place, so the first spot position has to be computed
    // from its counts, while the second can be read from the current aim.
    const sim::PixelPoint a = camera->pixelOf(rig.pointFromCounts(0, 0)), b = camera->pixelOf(rig.aimedPoint());
    const int W = camera->options().width;
    size_t changed = 0;
    for (size_t i = 0; i < moved.size(); ++i) {
        if (moved[i] == first[i]) continue;
        ++changed;
        // Turns the running index back into a pixel centre. With rows of 640, index 1285 is column
        // 5 of row 2, giving u = 5.5 and v = 2.5.
        const double u = double(i % size_t(W)) + 0.5, v = double(i / size_t(W)) + 0.5;
        const double near = std::min(std::hypot(u - a.u, v - a.v), std::hypot(u - b.u, v - b.v));
        EXPECT_LE(near, camera->options().spotRadius + 1.0) << u << "," << v;
    }
    // Without this check the loop would also pass if the spot had not moved at all.
    EXPECT_GT(changed, 0u);
    rig.setBeamCounts(0, 0);
    EXPECT_EQ(camera->renderFrame(), first);
}

TEST_F(LiveVideoTest, ABoardStatingAFrameLargerThanABoardGivesIsRefusedWithAMessage) {
    // Width and height are the expected answer of GetFrameSize, 0 by 0 when refused. Up to 2048 is
    // accepted on either side; 2048 columns less 2 are 2046, which rounds down to 2044.
    struct Case { int boardWidth, boardHeight, width, height; bool refused; };
    const Case cases[] = {
        {770, 576, 768, 576, false},      // the largest television frame
        {2048, 2048, 2044, 2048, false},  // the bound itself
        {2049, 576, 0, 0, true},
        {768, 2049, 0, 0, true},
        {65534, 65535, 0, 0, true},       // the most the library's answer can state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boardWidth) + " x " + std::to_string(c.boardHeight));
        sim::VideoOptions o;
        o.width = c.boardWidth;
        o.height = c.boardHeight;
        installCamera(o);
        CLiveVideo live;
        live.InitVideo();
        plat::ModalScript script;
        // Starting at -1 shows that a refusal really writes 0 into both values and does not just
        // leave them alone.
        int w = -1, h = -1;
        // Two answers are needed because GetFrameSize and the later GrabFrame each ask the board
        // again and each report the refusal.
        if (c.refused) script.answerMessage(plat::id::Ok).answerMessage(plat::id::Ok);
        live.GetFrameSize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        if (!c.refused) continue;
        // A grab asks for no capture and leaves the picture as it was.
        camera->clearCalls();
        // Comparing the header's address, not only the size, shows that the image was not even
        // created anew.
        const auto* header = live.m_Image.GetHeader();
        const int width = live.m_Image.GetWidth(), height = live.m_Image.GetHeight();
        live.GrabFrame();
        EXPECT_EQ(camera->calls(), (std::vector<std::string>{"size 0", "size 1"}));
        EXPECT_EQ(live.m_Image.GetHeader(), header);
        EXPECT_EQ(live.m_Image.GetWidth(), width);
        EXPECT_EQ(live.m_Image.GetHeight(), height);
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 2u);
        for (const auto& asked : script.asked())
            EXPECT_NE(asked.text.find("The video board states a frame of " + std::to_string(c.boardWidth) + " x " +
                                      std::to_string(c.boardHeight) + " pixels"),
                      std::string::npos);
    }
}

// This board captures through a visible overlay, so GrabFrame moves the overlay to the origin at
// full size, captures, and then puts it back at the user's place. The 720 captured columns become
// 717 in the image.
TEST_F(LiveVideoTest, SecondBoardMovesTheOverlayAsideAndCutsThreeColumns) {
    configureVideo(1, "VID_CINEMA_PRO");
    sim::VideoOptions o;
    o.width = 720;
    o.height = 540;
    installCamera(o);
    CLiveVideo live;
    live.InitVideo();
    live.SetOverlayRect(plat::Rect(10, 20, 410, 320));
    camera->clearCalls();
    live.GrabFrame();
    EXPECT_EQ(live.m_Image.GetWidth(), 717);
    EXPECT_EQ(live.m_Image.GetHeight(), 540);
    // Bitmap rows are padded to a multiple of 4 bytes, so 717 pixels still occupy 720 bytes;
    // addressing rows by the width would slant the picture.
    EXPECT_EQ(live.m_Image.GetStride(), 720u);
    EXPECT_EQ(camera->calls(), (std::vector<std::string>{"hide", "place 0 0 728 540 1", "format 720 540 0", "freeze",
                                                         "capture 0 0 720 540", "resume", "hide",
                                                         "place 10 20 400 300 1"}));
    EXPECT_EQ(live.m_OverlayRect, plat::Rect(10, 20, 410, 320));
    EXPECT_TRUE(findSpot(live.m_Image).found);

    // A failed capture is reported, keeps the image and still restores the overlay.
    camera->setCaptureFails(true);
    camera->clearCalls();
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6024);
    live.GrabFrame();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(live.m_Image.GetWidth(), 717);
    // Only the last entry matters here: the overlay has to return to 400 by 300 at (10, 20) even
    // when the capture failed in between.
    EXPECT_EQ(camera->calls().back(), "place 10 20 400 300 1");
}

// After a good grab, a failing one must give message 6024 and leave both the size and the sampled
// pixel as they were.
TEST_F(LiveVideoTest, FailedCaptureKeepsTheImage) {
    CLiveVideo live;
    live.InitVideo();
    live.GrabFrame();
    const u8 before = *live.m_Image.GetPixelAddress(100, 100);
    camera->setCaptureFails(true);
    live.MoveBeamTo(0, 0);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6024);
    live.GrabFrame();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(live.m_Image.GetWidth(), 638);
    EXPECT_EQ(*live.m_Image.GetPixelAddress(100, 100), before);
}

TEST_F(LiveVideoTest, GreyFrameComesThroughAPrivateTemporaryFile) {
    CLiveVideo live;
    live.InitVideo();
    const auto files = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(plat::tempDirectory())) n += e.is_regular_file();
        return n;
    };
    // Counted after InitVideo, so the later comparisons see only files that the grey grab itself
    // leaves behind.
    const int filesBefore = files();
    std::vector<u8> buffer(636 * 480, 0xAA);
    live.GrabGreyFrame(buffer.data(), 636, 480);
    EXPECT_TRUE(contains(camera->calls(), "save 0 0 636 480"));
    EXPECT_EQ(files(), filesBefore) << "the frame file is removed again";
    // The bitmap's rows as it stores them, bottom row first.
    const std::vector<u8> frame = camera->renderFrame();
    // Row r of the buffer is row 479 - r of the camera: r = 0 is the bottom row 479 and r = 29 is
    // row 450. Buffer rows are 636 bytes, a multiple of 4 and thus without padding, while the
    // camera's are 640.
    for (int r = 0; r < 480; r += 29)
        for (int c = 0; c < 636; c += 31)
            EXPECT_EQ(buffer[size_t(r) * 636 + size_t(c)], frame[size_t(479 - r) * 640 + size_t(c)]) << r << "," << c;

    camera->setSaveFails(true);
    std::vector<u8> untouched(64 * 48, 0x5A);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6024);
    live.GrabGreyFrame(untouched.data(), 64, 48);
    EXPECT_TRUE(script.ok());
    // A failed save must leave each byte of the caller's buffer alone, and the next check wants no
    // temporary file left on this path either.
    EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](u8 b) { return b == 0x5A; }));
    EXPECT_EQ(files(), filesBefore);
}

namespace {

// A library that saves a picture of another size than it was asked for.
class NarrowSavingCamera : public ForwardingVideoLibrary {
public:
    using ForwardingVideoLibrary::ForwardingVideoLibrary;
    // Passes on the result of the real save, so the call looks successful and only a comparison of
    // the picture's size can reveal the 4 missing columns.
    i32 saveBitmap(const std::string& path, i32 x, i32 y, i32 w, i32 h, i32 mode, i32 flags) override {
        return in->saveBitmap(path, x, y, w - 4, h, mode, flags);
    }
};

} // namespace

TEST_F(LiveVideoTest, GreyFrameOfAnotherSizeIsNotCopied) {
    auto wrapper = std::make_unique<NarrowSavingCamera>(std::make_unique<sim::SimVideo>(sim::VideoOptions(), &rig));
    // The log is kept by the wrapped camera, so its address is taken before the wrapper is moved
    // into the library.
    camera = wrapper->in.get();
    plat::installVideoLibrary(std::move(wrapper));
    CLiveVideo live;
    live.InitVideo();
    std::vector<u8> buffer(64 * 48, 0x5A);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 6024);
    live.GrabGreyFrame(buffer.data(), 64, 48);
    EXPECT_TRUE(contains(camera->calls(), "save 0 0 60 48"));
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](u8 b) { return b == 0x5A; }));
}

// No GrabFrame is called here: the width of 638 after Save shows that saving fetched a frame
// first. A plain CVideoImage then reads the same stream back, so the stored form has to suit both
// classes.
TEST_F(LiveVideoTest, WriteImageGrabsFirstWithABoard) {
    CLiveVideo live;
    live.InitVideo();
    const std::string path = plat::tempDirectory() + "live.bin";
    {
        CBinOStream out(path);
        live.Save(out);
    }
    EXPECT_EQ(live.m_Image.GetWidth(), 638);
    CVideoImage stored;
    CBinIStream in(path);
    stored.Load(in);
    EXPECT_EQ(stored.m_Image.GetWidth(), 638);
    EXPECT_EQ(stored.m_Image.GetHeight(), 480);
}

// --- calibration ---------------------------------------------------------------------

namespace {

// A live image whose beam tangents are +-0.1 at +-16384 counts.
class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The limit is the full angle in degrees: 2 * atan(0.1) is about 11.42, half of it is
        // 5.71, and the tangent of that is 0.1. It is set before any point is added because the
        // fit works with these tangents.
        const float m = float(2.0 * std::atan(0.1) * 180.0 / 3.14159265358979323846);
        live.m_fMaxDeflectionX = m;
        live.m_fMaxDeflectionY = m;
        live.ResetCalibration();
    }
    // x and y are fractions of the picture, cx and cy beam counts. With stepped the moved flag is
    // set and the click adds a point; without it the flag stays as the previous click left it,
    // cleared, and the click replaces that point.
    void click(float x, float y, int cx, int cy, bool stepped = true) {
        live.m_nBeamX = cx;
        live.m_nBeamY = cy;
        if (stepped) live.m_bBeamMoved = 1;
        const float p[2] = {x, y};
        live.AddCalibrationPoint(p);
    }
    CLiveVideo live;
};

} // namespace

TEST_F(CalibrationTest, ThreePointsGiveTheFullTransform) {
    click(0.25f, 0.25f, -16384, -16384);
    click(0.75f, 0.25f, 16384, -16384);
    click(0.25f, 0.75f, -16384, 16384);
    EXPECT_EQ(live.m_nCalibCount, 3);
    EXPECT_EQ(live.m_bTransformValid, 1);
    const double expect[6] = {-0.2, -0.2, 0.4, 0.0, 0.0, 0.4};
    // Offset plus scale reproduces the clicks: x = 0.25 gives -0.2 + 0.4 * 0.25 = -0.1 and x =
    // 0.75 gives 0.1. The cross terms vanish because picture and beam axes are parallel.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(live.m_T[i], expect[i], 1e-6) << "T" << i;
    EXPECT_EQ(live.m_bBeamMoved, 0);
}

TEST_F(CalibrationTest, DegenerateSetsOfPoints) {
    // Collinear: the matrix is exactly singular, so each axis is fitted alone.
    click(0.25f, 0.25f, -16384, -16384);
    click(0.5f, 0.5f, 0, 0);
    click(0.75f, 0.75f, 16384, 16384);
    EXPECT_EQ(live.m_bTransformValid, 1);
    EXPECT_EQ(live.m_T[3], 0.0);
    EXPECT_EQ(live.m_T[4], 0.0);
    // Each axis alone still has a slope: the tangent rises by 0.2 while the picture coordinate
    // rises by 0.5, which gives 0.4.
    EXPECT_NEAR(live.m_T[2], 0.4, 1e-6);
    EXPECT_NEAR(live.m_T[5], 0.4, 1e-6);

    live.ResetCalibration();
    click(0.25f, 0.25f, -16384, -16384);
    // Both points have x = 0.25, so nothing determines the horizontal scale and the transform
    // stays invalid although the vertical positions differ.
    click(0.25f, 0.75f, -16384, 16384);
    EXPECT_EQ(live.m_bTransformValid, 0);

    live.ResetCalibration();
    click(0.25f, 0.25f, -16384, -16384);
    EXPECT_EQ(live.m_bTransformValid, 0);
    EXPECT_EQ(live.m_nCalibCount, 1);
}

TEST_F(CalibrationTest, ClickingAgainWithoutAStepReplacesThePoint) {
    click(0.25f, 0.25f, -16384, -16384);
    click(0.3f, 0.2f, -16384, -16384, false);
    EXPECT_EQ(live.m_nCalibCount, 1);
    // Had the second click been added instead, this sum would be 0.25 + 0.3 = 0.55 and the squares
    // below 0.0625 + 0.09 = 0.1525.
    EXPECT_NEAR(live.m_dCalibSums[CLiveVideo::kSumX], 0.3, 1e-7);
    EXPECT_NEAR(live.m_dCalibSums[CLiveVideo::kSumXX], 0.09, 1e-7);
}

TEST_F(CalibrationTest, ReplacedPointTakesOutWhatItPutInAfterAnyBeamMove) {
    // The first click, then the beam goes elsewhere by a path that is not a
    // step (a click in the picture, a grid point): the next click replaces
    // the first one, and the sums are those of the second alone.
    click(0.25f, 0.25f, -16384, -16384);
    click(0.75f, 0.25f, 16384, -16384);
    // This click replaces the one at (0.75, 0.25), but the beam now stands elsewhere. The sums
    // come out right only if that point is removed with the beam position it was added with, not
    // the current one.
    click(0.6f, 0.7f, 9000, 12000, false);

    // The reference object receives just the two points that should remain. The sums are compared
    // within 1e-12, because adding and subtracting a value can leave a rounding error.
    CLiveVideo fresh;
    fresh.m_fMaxDeflectionX = live.m_fMaxDeflectionX;
    fresh.m_fMaxDeflectionY = live.m_fMaxDeflectionY;
    fresh.ResetCalibration();
    for (auto [x, y, cx, cy] : {std::tuple{0.25f, 0.25f, -16384, -16384}, std::tuple{0.6f, 0.7f, 9000, 12000}}) {
        fresh.m_nBeamX = cx;
        fresh.m_nBeamY = cy;
        fresh.m_bBeamMoved = 1;
        const float p[2] = {x, y};
        fresh.AddCalibrationPoint(p);
    }
    EXPECT_EQ(live.m_nCalibCount, 2);
    for (int i = 0; i < CLiveVideo::kSumCount; ++i)
        EXPECT_NEAR(live.m_dCalibSums[i], fresh.m_dCalibSums[i], 1e-12) << "sum " << i;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(live.m_T[i], fresh.m_T[i], 1e-9) << "T" << i;
}

TEST_F(LiveVideoTest, CalibrationOnTheCameraPictureRecoversTheHiddenGeometry) {
    CLiveVideo live;
    live.InitVideo();
    live.ResetCalibration();
    // The user steps the beam around the plate and clicks the spot each time.
    const std::pair<int, int> steps[] = {{4, 0}, {0, 400}, {5, 800}, {7, 800}, {3, 800}, {2, 400}};
    for (auto [direction, n] : steps) {
        live.StepBeam(direction, n);
        live.GrabFrame();
        const Spot s = findSpot(live.m_Image);
        ASSERT_TRUE(s.found) << "beam at " << live.m_nBeamX << "," << live.m_nBeamY;
        // Dividing the centroid by the image size gives the fractions that AddCalibrationPoint
        // works with, independent of the picture's resolution.
        const float p[2] = {float(s.u / live.m_Image.GetWidth()), float(s.v / live.m_Image.GetHeight())};
        live.AddCalibrationPoint(p);
    }
    EXPECT_EQ(live.m_nCalibCount, 6);
    ASSERT_EQ(live.m_bTransformValid, 1);

    // The markers as the picture shows them, with the spot parked off it.
    live.MoveBeamTo(32000, 32000);
    live.GrabFrame();
    // Collected before the loop, because each pass there moves the spot onto a marker and
    // overwrites the picture.
    const auto crosses = findCrosses(live.m_Image);
    ASSERT_EQ(crosses.size(), camera->markers().size());
    const double W = live.m_Image.GetWidth(), H = live.m_Image.GetHeight();
    // Within 1 mm on the plate (1.6 pixels of the picture).
    for (auto [cx, cy] : crosses) {
        SCOPED_TRACE(testing::Message() << "marker at pixel " << cx << "," << cy);
        const float p[2] = {float((cx + 0.5) / W), float((cy + 0.5) / H)};
        live.MoveBeamToImagePoint(p);
        const sim::PlatePoint aimed = rig.aimedPoint();
        // The camera's own mapping from pixel to plate was never given to CLiveVideo, so agreement
        // with the aimed point means that the clicks alone recovered it. The grab that follows
        // checks the same aim once more in the picture.
        const sim::PlatePoint shown = camera->plateAt({cx + 0.5, cy + 0.5});
        EXPECT_NEAR(aimed.x, shown.x, 0.001);
        EXPECT_NEAR(aimed.y, shown.y, 0.001);
        live.GrabFrame();
        const Spot s = findSpot(live.m_Image);
        ASSERT_TRUE(s.found);
        EXPECT_NEAR(s.u, cx + 0.5, 1.6);
        EXPECT_NEAR(s.v, cy + 0.5, 1.6);
    }
}
