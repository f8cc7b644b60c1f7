#pragma once
// The video capture library, by role. The live-video class calls these in
// place of the board vendor's library; the simulated station installs its
// video board here at start-up. Without an installed library every call
// fails the way a missing board does (open gives false, captures give
// nothing).
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace plat {

class VideoLibrary {
public:
    virtual ~VideoLibrary();

    virtual bool openBoard() = 0;                              // non-zero on success
    virtual void closeBoard() = 0;
    virtual void setupStep(i32 step, i32 a, i32 b) {}          // the set-up calls without meaning for the host
    virtual void selectInput(i32 input) = 0;                   // 0..2
    virtual void setKeyColor(i32 keyColor) = 0;                // overlay key colour (palette index)
    virtual void refreshLive() = 0;
    virtual void placeOverlay(i32 left, i32 top, i32 width, i32 height, i32 show) = 0;
    virtual void hideOverlay() = 0;                            // made before each placement
    virtual void stopOverlay() = 0;                            // when the acquisition modes are left
    virtual i32 frameSize(i32 which) = 0;                      // 0 width, 1 height (low 16 bits)
    virtual void setCaptureFormat(i32 width, i32 height, i32 format) = 0;
    virtual void freeze() = 0;
    virtual void resume() = 0;
    // A rectangle of the picture as a packed DIB (40-byte header, 256-entry
    // colour table, bottom-up rows padded to 4 bytes); empty on failure.
    virtual std::vector<u8> captureDib(i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) = 0;
    // Writes a rectangle of the picture as an 8-bit bitmap file; > 0 on success.
    virtual i32 saveBitmap(const std::string& path, i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) = 0;
};

// The installed library (a library that fails every call when none is).
VideoLibrary& videoLibrary();
// Installs a library (nullptr removes it); returns the previous one.
std::unique_ptr<VideoLibrary> installVideoLibrary(std::unique_ptr<VideoLibrary> library);
bool isVideoLibraryInstalled();

} // namespace plat
