/*
 * Keeps one process-wide owning pointer to the video library and hands out either that library or
 * a fallback whose calls do nothing or report failure. Callers therefore get a usable reference
 * without testing for null.
 */
#include "platform/devices/video.h"

namespace plat {

VideoLibrary::~VideoLibrary() = default;

namespace {

// No board: opening fails, sizes are 0, captures give nothing.
class MissingVideoLibrary final : public VideoLibrary {
public:
    bool openBoard() override { return false; }
    void closeBoard() override {}
    void selectInput(i32) override {}
    void setKeyColor(i32) override {}
    void refreshLive() override {}
    void placeOverlay(i32, i32, i32, i32, i32) override {}
    void hideOverlay() override {}
    void stopOverlay() override {}
    i32 frameSize(i32) override { return 0; }
    void setCaptureFormat(i32, i32, i32) override {}
    void freeze() override {}
    void resume() override {}
    std::vector<u8> captureDib(i32, i32, i32, i32, i32, i32) override { return {}; }
    i32 saveBitmap(const std::string&, i32, i32, i32, i32, i32, i32) override { return 0; }
};

std::unique_ptr<VideoLibrary>& installed() {
    static std::unique_ptr<VideoLibrary> lib;
    return lib;
}

} // namespace

// Fetch the reference again after an install: one obtained earlier still refers to the previous
// library, which lives only as long as its returned owner.
VideoLibrary& videoLibrary() {
    static MissingVideoLibrary missing;
    return installed() ? *installed() : static_cast<VideoLibrary&>(missing);
}

std::unique_ptr<VideoLibrary> installVideoLibrary(std::unique_ptr<VideoLibrary> library) {
    // Moved out first, because assigning over the pointer would destroy the old library.
    std::unique_ptr<VideoLibrary> old = std::move(installed());
    installed() = std::move(library);
    return old;
}

bool isVideoLibraryInstalled() { return installed() != nullptr; }

} // namespace plat
