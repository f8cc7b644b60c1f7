#pragma once
// The simulated video capture board, installed as the video library. Its
// camera looks at the rig's plate: an 8-bit grey picture of the plate (a
// chequered texture with a little fixed grain) in front of a dark wall, five
// black cross markers on the plate, and the laser spot (a white disc) where
// the rig's beam hits the plate's plane.
//
// The camera's view: frame pixel (u, v) (continuous, v downwards, pixel
// (i, j) covering [i, i+1) x [j, j+1)) shows the plate point
//     x = centreX + (u - width / 2) * metresPerPixel
//     y = centreY - (v - height / 2) * metresPerPixel
// with metresPerPixel = viewWidth / width. pixelOf() and plateAt() give this
// truth to tests.
//
// Roles: open (may fail on request), set-up steps and input and key colour
// recorded, overlay placement shown in a window of the program while a Qt
// application runs, frame size, capture size, freeze and resume, captures
// as packed DIBs and bitmap files (each may fail on request).
#include <memory>
#include <string>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/devices/video.h"
#include "simulator/rig.h"
#include "simulator/station.h"

namespace sim {

struct VideoOptions {
    int width = 640;              // frame size the board reports
    int height = 480;
    double viewWidth = 0.40;      // metres of the plate's plane across the frame
    double centreX = 0.150;       // plate point at the frame's centre
    double centreY = 0.100;
    int spotRadius = 3;           // pixels
    Fault fault = Fault::None;    // Timeout: captures and bitmap files fail

    // "Simulator\Video": "Width", "Height", "ViewWidth", "CentreX", "CentreY", "Fault".
    static VideoOptions fromSettings();
};

struct PixelPoint {
    double u = 0, v = 0;
};

class SimVideo final : public plat::VideoLibrary {
public:
    // Grey levels of the picture.
    static constexpr u8 kSpot = 255, kMarker = 0;
    static constexpr int kMarkerArm = 6;   // pixels each side of the centre

    explicit SimVideo(const VideoOptions& options = VideoOptions(), Rig* rig = nullptr);
    ~SimVideo() override;

    bool openBoard() override;
    void closeBoard() override;
    void setupStep(i32 step, i32 a, i32 b) override;
    void selectInput(i32 input) override;
    void setKeyColor(i32 keyColor) override;
    void refreshLive() override;
    void placeOverlay(i32 left, i32 top, i32 width, i32 height, i32 show) override;
    void hideOverlay() override;
    void stopOverlay() override;
    i32 frameSize(i32 which) override;
    void setCaptureFormat(i32 width, i32 height, i32 format) override;
    void freeze() override;
    void resume() override;
    std::vector<u8> captureDib(i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) override;
    i32 saveBitmap(const std::string& path, i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) override;

    // --- truth and picture -------------------------------------------------------
    PixelPoint pixelOf(PlatePoint p) const;
    PlatePoint plateAt(PixelPoint p) const;
    // Plate points of the cross markers.
    std::vector<PlatePoint> markers() const;
    // The present frame, width x height bytes, top row first.
    std::vector<u8> renderFrame() const;
    const VideoOptions& options() const { return opt_; }

    // --- for tests -------------------------------------------------------------
    // Calls in order: "open", "close", "setup 319 0 0", "input 1", "key 253",
    // "refresh", "place l t w h s", "hide", "stop", "size 0", "format w h f",
    // "freeze", "resume", "capture x y w h", "save x y w h" (the last 1000).
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    void setOpenFails(bool fails) { openFails_ = fails; }
    void setCaptureFails(bool fails) { captureFails_ = fails; }
    void setSaveFails(bool fails) { saveFails_ = fails; }
    bool isOpen() const { return open_; }
    bool isFrozen() const { return frozen_; }
    plat::Rect overlayRect() const { return overlay_; }
    bool overlayShown() const { return overlayShown_; }
    int keyColor() const { return keyColor_; }
    int input() const { return input_; }

private:
    struct Window;
    Rig& rig() const;
    void record(std::string call);
    // The frame's rectangle (x, y, w, h) as a packed bottom-up 8-bit DIB.
    std::vector<u8> packedRect(int x, int y, int w, int h) const;
    void showOverlay();
    // The picture without the spot (plate, wall, markers): it stays the
    // same while the frame's size and the plate do, so it is drawn once.
    const std::vector<u8>& background() const;

    VideoOptions opt_;
    Rig* rig_;
    std::vector<std::string> calls_;
    bool openFails_ = false, captureFails_ = false, saveFails_ = false;
    bool open_ = false, frozen_ = false;
    bool overlayShown_ = false;
    plat::Rect overlay_;
    int keyColor_ = 253, input_ = 0;
    int captureWidth_ = 0, captureHeight_ = 0, captureFormat_ = 0;
    std::unique_ptr<Window> window_;
    mutable std::vector<u8> background_;
    mutable double backgroundPlate_[2] = {0, 0};   // the plate's size it shows
};

// Installs the simulated board as the video library when "Simulator\Video"
// is present; returns it (it stays owned by the library slot).
SimVideo* installVideoSimulator();

} // namespace sim
