/*
 * Checks the answers of the video calls with no library installed, then installs one that logs its
 * calls, checks that they arrive in order, and removes it again.
 */
#include <gtest/gtest.h>

#include "platform/devices/video.h"

using namespace plat;

namespace {

// Records the roles called, answers with a fixed frame.
class FakeVideo : public VideoLibrary {
public:
    // Borrowed: the test's vector must outlive the library that writes to it.
    std::vector<std::string>* log;
    explicit FakeVideo(std::vector<std::string>* l) : log(l) {}
    bool openBoard() override { log->push_back("open"); return true; }
    void closeBoard() override { log->push_back("close"); }
    void selectInput(i32 input) override { log->push_back("input " + std::to_string(input)); }
    void setKeyColor(i32 key) override { log->push_back("key " + std::to_string(key)); }
    void refreshLive() override {}
    void placeOverlay(i32, i32, i32 w, i32 h, i32) override { log->push_back("place " + std::to_string(w)); }
    void hideOverlay() override {}
    void stopOverlay() override {}
    i32 frameSize(i32 which) override { return which == 0 ? 640 : 480; }
    void setCaptureFormat(i32, i32, i32) override {}
    void freeze() override {}
    void resume() override {}
    // 40 + 1024 + 4 gives 1068 bytes whatever area is asked for, the size the test expects.
    std::vector<u8> captureDib(i32, i32, i32, i32, i32, i32) override { return std::vector<u8>(40 + 1024 + 4, 0); }
    i32 saveBitmap(const std::string&, i32, i32, i32, i32, i32, i32) override { return 1; }
};

} // namespace

TEST(VideoLibrary, MissingBoardFailsAndAnInstalledOneAnswersByRole) {
    // Fatal, since the failure answers below hold only while nothing is installed.
    ASSERT_FALSE(isVideoLibraryInstalled());
    EXPECT_FALSE(videoLibrary().openBoard());
    EXPECT_EQ(videoLibrary().frameSize(0), 0);
    EXPECT_TRUE(videoLibrary().captureDib(0, 0, 1, 1, 2, 0).empty());
    EXPECT_EQ(videoLibrary().saveBitmap("/tmp/x.bmp", 0, 0, 1, 1, 2, 0), 0);

    std::vector<std::string> log;
    installVideoLibrary(std::make_unique<FakeVideo>(&log));
    EXPECT_TRUE(videoLibrary().openBoard());
    videoLibrary().selectInput(1);
    videoLibrary().setKeyColor(253);
    videoLibrary().placeOverlay(0, 0, 320, 240, 1);
    EXPECT_EQ(videoLibrary().frameSize(1), 480);
    EXPECT_EQ(videoLibrary().captureDib(0, 0, 1, 1, 2, 0).size(), 1068u);
    // The frame size and capture calls log nothing, so just four entries remain.
    EXPECT_EQ(log, (std::vector<std::string>{"open", "input 1", "key 253", "place 320"}));
    // Installing null hands back the previous library, and the calls fail again as at the start.
    EXPECT_NE(installVideoLibrary(nullptr), nullptr);
    EXPECT_FALSE(videoLibrary().openBoard());
}
