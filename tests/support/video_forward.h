/*
 * Wraps a simulated board behind the video library interface: each override hands its arguments
 * unchanged to the one owned board and returns that board's answer, so all state stays in the
 * board.
 */
#pragma once
// A video library that passes every call to a simulated board, for tests and
// harnesses that change one answer of the board (override that call).
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/video.h"
#include "simulator/sim_video.h"

// Wraps the board instead of deriving from it, so a call the board makes on itself never reaches
// an override in a subclass, and a dynamic_cast of this object to sim::SimVideo gives null.
class ForwardingVideoLibrary : public plat::VideoLibrary {
public:
    // Takes over ownership; inner must not be null, as every call goes straight through it.
    explicit ForwardingVideoLibrary(std::unique_ptr<sim::SimVideo> inner) : in(std::move(inner)) {}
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
    std::vector<u8> captureDib(i32 x, i32 y, i32 w, i32 h, i32 mode, i32 flags) override {
        return in->captureDib(x, y, w, h, mode, flags);
    }
    i32 saveBitmap(const std::string& path, i32 x, i32 y, i32 w, i32 h, i32 mode, i32 flags) override {
        return in->saveBitmap(path, x, y, w, h, mode, flags);
    }

    // Public and of the simulator's own type, so that a harness can reach the board past any
    // override.
    std::unique_ptr<sim::SimVideo> in;
};
