// What the video library hands over, on arbitrary bytes. The first input
// byte chooses:
//   0, 1: the picture of a capture (a packed bitmap: header, colour table and
//         rows in one block of a stated length), of the first board
//         ("VID_WIN_TV") or the second; the rest is what the capture returns.
//         A capture whose header, colour table or rows do not lie inside the
//         block must be refused (the picture stays as it was, the user is
//         told); an accepted one is resampled into a picture of the board's
//         frame size;
//   2:    the temporary bitmap file the library writes for a grey frame (of
//         the first board); the rest is that file. Only a bitmap of the size
//         asked for is copied into the frame, anything else is refused with
//         the frame left untouched and the user told; the file is removed;
//   3:    the frame size the first board states: the next four bytes are its
//         width and height (16 bits each, little-endian), the rest is what a
//         capture returns. A size larger than a board gives is refused (no
//         frame, the user told, no capture asked for); frames and pictures
//         never exceed it.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/video.h"
#include "common/kestapp.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/devices/lebytes.h"
#include "platform/devices/video.h"
#include "platform/system/clock.h"
#include "simulator/rig.h"
#include "simulator/sim_video.h"
#include "support/video_forward.h"

namespace {

constexpr int kMaxFrameSide = 2048;   // the largest side a board's frame can have

// The simulated board, except that a capture returns the input.
class CaptureFromInput : public ForwardingVideoLibrary {
public:
    CaptureFromInput(std::vector<u8> capture, sim::Rig* rig)
        : ForwardingVideoLibrary(std::make_unique<sim::SimVideo>(sim::VideoOptions(), rig)), capture_(std::move(capture)) {}
    std::vector<u8> captureDib(i32, i32, i32, i32, i32, i32) override { return capture_; }
    i32 frameSize(i32 which) override {
        ForwardingVideoLibrary::frameSize(which);
        return which == 0 ? width_ : which == 1 ? height_ : 0;
    }
    // A small frame unless the input states one: resampling a capture into
    // a frame of television size costs the fuzzer most of its time and finds
    // nothing a small one does not.
    i32 width_ = 66, height_ = 48;
    // The temporary bitmap holds the input too.
    i32 saveBitmap(const std::string& path, i32, i32, i32, i32, i32, i32) override {
        saved_ = path;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(capture_.data()), std::streamsize(capture_.size()));
        return out ? 1 : 0;
    }
    std::string saved_;

private:
    std::vector<u8> capture_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    const int mode = data[0] % 4;
    plat::Clock::setVirtual(true);
    CKestApp::SetRegInt("Computer Hardware", "Video_Active", 1, false);
    CKestApp::SetRegString("Computer Hardware", "Video_Board", mode == 1 ? "VID_CINEMA_PRO" : "VID_WIN_TV", false);
    sim::Rig rig;
    const size_t sizeBytes = mode == 3 ? std::min<size_t>(size - 1, 4) : 0;
    auto library = std::make_unique<CaptureFromInput>(std::vector<u8>(data + 1 + sizeBytes, data + size), &rig);
    CaptureFromInput& board = *library;
    if (sizeBytes == 4) {
        board.width_ = plat::getLe16(data + 1);
        board.height_ = plat::getLe16(data + 3);
    }
    plat::installVideoLibrary(std::move(library));
    {
        CLiveVideo live;
        live.InitVideo();
        if (mode == 3) {
            int width = -1, height = -1;
            live.GetFrameSize(width, height);
            fuzzRequire(width >= 0 && width <= kMaxFrameSide && height >= 0 && height <= kMaxFrameSide);
        }
        if (mode != 2) {
            live.GrabFrame();
            CDIB& image = live.m_Image;
            if (image.GetHeader()) {
                fuzzRequire(image.GetWidth() >= 0 && image.GetHeight() >= 0);
                fuzzRequire(image.GetPixelAreaSize() >= image.GetStride() * std::size_t(image.GetHeight()));
                fuzzRequire(image.GetWidth() <= kMaxFrameSide && image.GetHeight() <= kMaxFrameSide);
            }
        }
        constexpr int kWidth = 64, kHeight = 48;
        std::vector<u8> grey(kWidth * kHeight + 1, 0xA5);
        live.GrabGreyFrame(grey.data(), kWidth, kHeight);
        fuzzRequire(grey.back() == 0xA5);   // nothing written past the frame
        if (mode == 2) fuzzRequire(!board.saved_.empty() && !std::filesystem::exists(board.saved_));
        live.CloseVideo();
    }
    plat::installVideoLibrary(nullptr);
    return 0;
}
