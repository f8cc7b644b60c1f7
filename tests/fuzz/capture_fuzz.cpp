// The picture the video board hands over (a packed bitmap: header, colour
// table and rows in one block of a stated length) on arbitrary bytes, for
// both boards: the first input byte chooses the board ("VID_WIN_TV" or the
// second board), the rest is what its capture returns. A capture whose
// header, colour table or rows do not lie inside the block must be refused
// (the picture stays as it was, the user is told); an accepted one is
// resampled into a picture of the board's frame size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/video.h"
#include "common/kestapp.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/devices/video.h"
#include "platform/system/clock.h"
#include "simulator/rig.h"
#include "simulator/sim_video.h"

namespace {

// The simulated board, except that a capture returns the input.
class CaptureFromInput : public plat::VideoLibrary {
public:
    CaptureFromInput(std::vector<u8> capture, sim::Rig* rig)
        : in(std::make_unique<sim::SimVideo>(sim::VideoOptions(), rig)), capture_(std::move(capture)) {}
    bool openBoard() override { return in->openBoard(); }
    void closeBoard() override { in->closeBoard(); }
    void setupStep(i32 step, i32 a, i32 b) override { in->setupStep(step, a, b); }
    void selectInput(i32 input) override { in->selectInput(input); }
    void setKeyColor(i32 keyColor) override { in->setKeyColor(keyColor); }
    void refreshLive() override { in->refreshLive(); }
    void placeOverlay(i32 l, i32 t, i32 w, i32 h, i32 show) override { in->placeOverlay(l, t, w, h, show); }
    void hideOverlay() override { in->hideOverlay(); }
    void stopOverlay() override { in->stopOverlay(); }
    i32 frameSize(i32 which) override { return in->frameSize(which); }
    void setCaptureFormat(i32 w, i32 h, i32 format) override { in->setCaptureFormat(w, h, format); }
    void freeze() override { in->freeze(); }
    void resume() override { in->resume(); }
    std::vector<u8> captureDib(i32, i32, i32, i32, i32, i32) override { return capture_; }
    i32 saveBitmap(const std::string& path, i32 x, i32 y, i32 w, i32 h, i32 mode, i32 flags) override {
        return in->saveBitmap(path, x, y, w, h, mode, flags);
    }

private:
    std::unique_ptr<sim::SimVideo> in;
    std::vector<u8> capture_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    plat::Clock::setVirtual(true);
    CKestApp::SetRegInt("Computer Hardware", "Video_Active", 1, false);
    CKestApp::SetRegString("Computer Hardware", "Video_Board", data[0] % 2 ? "VID_CINEMA_PRO" : "VID_WIN_TV", false);
    sim::Rig rig;
    plat::installVideoLibrary(std::make_unique<CaptureFromInput>(std::vector<u8>(data + 1, data + size), &rig));
    {
        CLiveVideo live;
        live.InitVideo();
        live.GrabFrame();
        CDIB& image = live.m_Image;
        if (image.GetHeader()) {
            fuzzRequire(image.GetWidth() >= 0 && image.GetHeight() >= 0);
            fuzzRequire(image.GetPixelAreaSize() >= image.GetStride() * std::size_t(image.GetHeight()));
        }
        std::vector<u8> grey(64 * 48);
        live.GrabGreyFrame(grey.data(), 64, 48);
        live.CloseVideo();
    }
    plat::installVideoLibrary(nullptr);
    return 0;
}
