// The picture the video board hands over (a packed bitmap: header, colour
// table and rows in one block of a stated length) on arbitrary bytes, for
// both boards: the first input byte chooses the board ("VID_WIN_TV" or the
// second board), the rest is what its capture returns. A capture whose
// header, colour table or rows do not lie inside the block must be refused
// (the picture stays as it was, the user is told); an accepted one is
// resampled into a picture of the board's frame size.
#include <cstdint>
#include <memory>
#include <vector>

#include "acquisition/video.h"
#include "common/kestapp.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/devices/video.h"
#include "platform/system/clock.h"
#include "simulator/rig.h"
#include "simulator/sim_video.h"
#include "support/video_forward.h"

namespace {

// The simulated board, except that a capture returns the input.
class CaptureFromInput : public ForwardingVideoLibrary {
public:
    CaptureFromInput(std::vector<u8> capture, sim::Rig* rig)
        : ForwardingVideoLibrary(std::make_unique<sim::SimVideo>(sim::VideoOptions(), rig)), capture_(std::move(capture)) {}
    std::vector<u8> captureDib(i32, i32, i32, i32, i32, i32) override { return capture_; }

private:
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
