/*
 * Draws a grey picture of the rig's plate and serves it as frames, packed DIBs and bitmap files.
 * The picture is built in layers: background() caches plate, wall and markers, renderFrame()
 * copies that and adds the laser spot, and packedRect() cuts a rectangle out of the result.
 * Drawing goes through one mapping between pixels and plate points, pixelOf() and its inverse
 * plateAt(). The board calls log themselves before they check anything, so failed calls appear in
 * the log too. Frame size, overlay and captures work only between openBoard() and closeBoard().
 */
#include "simulator/sim_video.h"

#include <cmath>
#include <fstream>

#include "platform/devices/lebytes.h"
#include "platform/system/settings.h"

namespace sim {

namespace {

constexpr double kSquare = 0.020;   // m, side of the plate's chequer squares
constexpr size_t kMaxCalls = 1000;

// Fixed grain of the picture: a value in -amplitude..amplitude per pixel.
int grain(int i, int j, int amplitude) {
    // A hash of the pixel's position alone, so a pixel has the same grain in every frame. The
    // products wrap in u32, which is well defined.
    u32 h = u32(i) * 73856093u ^ u32(j) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Amplitude 8 takes h modulo 17, 0..16, and shifts it to -8..8.
    return int(h % u32(2 * amplitude + 1)) - amplitude;
}

u8 clampGrey(int v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); }

// Pixel (i, j) of a W x H frame, when it lies in it.
void putPixel(std::vector<u8>& frame, int W, int H, int i, int j, u8 g) {
    // Dropping outside pixels lets markers and the spot overhang the frame's edge.
    if (i >= 0 && i < W && j >= 0 && j < H) frame[size_t(j) * size_t(W) + size_t(i)] = g;
}

} // namespace

VideoOptions VideoOptions::fromSettings() {
    VideoOptions o;
    plat::SettingsStore& s = plat::machineSettings();
    const char* section = "Simulator\\Video";
    o.width = s.getInt(section, "Width", o.width);
    o.height = s.getInt(section, "Height", o.height);
    o.viewWidth = s.getFloat(section, "ViewWidth", float(o.viewWidth));
    o.centreX = s.getFloat(section, "CentreX", float(o.centreX));
    o.centreY = s.getFloat(section, "CentreY", float(o.centreY));
    o.fault = deviceFault("Video");
    // A frame the board could not have.
    if (o.width < 8 || o.width > 4096) o.width = 640;
    // A size out of range falls back to the default and is not clamped: 5000 gives 480.
    if (o.height < 8 || o.height > 4096) o.height = 480;
    // Written as a negation so that NaN is caught too; the width sets the metres per pixel, by
    // which pixelOf() divides.
    if (!(o.viewWidth > 0)) o.viewWidth = 0.40;
    return o;
}

Rig& SimVideo::rig() const { return rig_ ? *rig_ : sim::rig(); }

void SimVideo::record(std::string call) {
    // The oldest call goes first, so the log keeps its order and its bound.
    if (calls_.size() >= kMaxCalls) calls_.erase(calls_.begin());
    calls_.push_back(std::move(call));
}

bool SimVideo::openBoard() {
    record("open");
    if (openFails_) return false;
    open_ = true;
    return true;
}

void SimVideo::closeBoard() {
    record("close");
    open_ = false;
    // Cleared before showOverlay(), which then hides the picture; reopening the board doesn't
    // bring it back until the overlay is placed again.
    overlayShown_ = false;
    showOverlay();
}

void SimVideo::setupStep(i32 step, i32 a, i32 b) {
    record("setup " + std::to_string(step) + " " + std::to_string(a) + " " + std::to_string(b));
}

void SimVideo::selectInput(i32 input) {
    record("input " + std::to_string(input));
    input_ = input;
}

void SimVideo::setKeyColor(i32 keyColor) {
    record("key " + std::to_string(keyColor));
    keyColor_ = keyColor;
}

void SimVideo::refreshLive() {
    record("refresh");
    // showOverlay() lays down a still picture, so a beam that has moved shows up only after this
    // call or a new placement.
    showOverlay();
}

void SimVideo::placeOverlay(i32 left, i32 top, i32 width, i32 height, i32 show) {
    record("place " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
           std::to_string(height) + " " + std::to_string(show));
    // The rectangle is kept as edges: left 100 and width 320 give right 420. It is stored even
    // when the overlay stays hidden.
    overlay_ = plat::Rect(left, top, left + width, top + height);
    overlayShown_ = open_ && show != 0 && width > 0 && height > 0;
    showOverlay();
}

void SimVideo::hideOverlay() {
    record("hide");
    overlayShown_ = false;
    showOverlay();
}

void SimVideo::stopOverlay() {
    record("stop");
    overlayShown_ = false;
    showOverlay();
}

i32 SimVideo::frameSize(i32 which) {
    record("size " + std::to_string(which));
    // A closed board reports 0, as does any selector other than 0 (width) and 1 (height).
    if (!open_) return 0;
    return which == 0 ? opt_.width : which == 1 ? opt_.height : 0;
}

void SimVideo::setCaptureFormat(i32 width, i32 height, i32 format) {
    record("format " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(format));
    captureWidth_ = width;
    captureHeight_ = height;
    captureFormat_ = format;
}

void SimVideo::freeze() {
    record("freeze");
    frozen_ = true;
}

void SimVideo::resume() {
    record("resume");
    frozen_ = false;
}

PixelPoint SimVideo::pixelOf(PlatePoint p) const {
    const double mpp = opt_.viewWidth / opt_.width;
    // v grows downwards and y upwards, hence the minus. With the default view a pixel is 0.40 /
    // 640 = 0.000625 m, so plate point (0.160, 0.100) lies 16 pixels right of the centre, at (336,
    // 240).
    return {opt_.width / 2.0 + (p.x - opt_.centreX) / mpp, opt_.height / 2.0 - (p.y - opt_.centreY) / mpp};
}

PlatePoint SimVideo::plateAt(PixelPoint p) const {
    const double mpp = opt_.viewWidth / opt_.width;
    // The exact inverse of pixelOf(); change both together, or the drawn plate and the spot drift
    // apart.
    return {opt_.centreX + (p.u - opt_.width / 2.0) * mpp, opt_.centreY - (p.v - opt_.height / 2.0) * mpp};
}

std::vector<PlatePoint> SimVideo::markers() const {
    const RigConfig& c = rig().config();
    const double fx[] = {1.0 / 6, 5.0 / 6, 1.0 / 6, 5.0 / 6, 0.5};
    const double fy[] = {0.25, 0.25, 0.75, 0.75, 0.5};
    std::vector<PlatePoint> m;
    // Positions are fractions of the plate, so they follow its size: a width of 0.30 m puts
    // markers at x = 0.05, 0.15 and 0.25.
    for (int k = 0; k < 5; ++k) m.push_back({fx[k] * c.width, fy[k] * c.height});
    return m;
}

const std::vector<u8>& SimVideo::background() const {
    const int W = opt_.width, H = opt_.height;
    Rig& r = rig();
    const double plate[2] = {r.config().width, r.config().height};
    // The view in opt_ is fixed after construction, so only the plate's size can make the cached
    // picture stale. The first call finds an empty buffer and draws.
    if (background_.size() == size_t(W) * size_t(H) && plate[0] == backgroundPlate_[0] && plate[1] == backgroundPlate_[1])
        return background_;
    backgroundPlate_[0] = plate[0];
    backgroundPlate_[1] = plate[1];
    std::vector<u8>& frame = background_;
    frame.assign(size_t(W) * size_t(H), 0);
    for (int j = 0; j < H; ++j) {
        for (int i = 0; i < W; ++i) {
            // Half a pixel is added to sample the pixel's centre.
            const PlatePoint p = plateAt({i + 0.5, j + 0.5});
            int g;
            if (r.isOnPlate(p)) {
                // The parity of column plus row picks the shade: x = 0.05, y = 0.03 gives 2 + 1 =
                // 3, odd, so the brighter 145 before grain.
                const int square = int(std::floor(p.x / kSquare)) + int(std::floor(p.y / kSquare));
                g = 105 + ((square & 1) ? 40 : 0) + grain(i, j, 8);
            } else {
                g = 40 + grain(i, j, 6);
            }
            frame[size_t(j) * size_t(W) + size_t(i)] = clampGrey(g);
        }
    }
    const auto put = [&](int i, int j, u8 g) { putPixel(frame, W, H, i, j, g); };
    // Drawn after the texture, which would otherwise overwrite them.
    for (const PlatePoint& m : markers()) {
        const PixelPoint c = pixelOf(m);
        const int ci = int(std::floor(c.u)), cj = int(std::floor(c.v));
        // Both strokes are 2 * 6 + 1 = 13 pixels long and cross at the centre.
        for (int k = -kMarkerArm; k <= kMarkerArm; ++k) {
            put(ci + k, cj, kMarker);
            put(ci, cj + k, kMarker);
        }
    }
    return frame;
}

std::vector<u8> SimVideo::renderFrame() const {
    // A copy, so that the spot never gets into the cached background.
    std::vector<u8> frame = background();
    const int W = opt_.width, H = opt_.height;
    Rig& r = rig();
    const auto put = [&](int i, int j, u8 g) { putPixel(frame, W, H, i, j, g); };
    // The laser spot lies on the plate's plane wherever the beam points.
    const PixelPoint s = pixelOf(r.aimedPoint());
    const double R = opt_.spotRadius;
    // Tested before the conversions to int below, which are undefined for infinite, NaN or huge
    // values; a spot wholly outside the frame is skipped as well.
    if (std::isfinite(s.u) && std::isfinite(s.v) && s.u > -R && s.u < W + R && s.v > -R && s.v < H + R) {
        for (int j = int(std::floor(s.v - R)); j <= int(std::ceil(s.v + R)); ++j)
            for (int i = int(std::floor(s.u - R)); i <= int(std::ceil(s.u + R)); ++i) {
                const double du = i + 0.5 - s.u, dv = j + 0.5 - s.v;
                // A pixel belongs to the disc when its centre does. With the spot at (320, 240)
                // and radius 3, pixel (322, 240) has 6.25 + 0.25 = 6.5 <= 9 and is set; (322, 242)
                // has 12.5 and is not.
                if (du * du + dv * dv <= R * R) put(i, j, kSpot);
            }
    }
    return frame;
}

std::vector<u8> SimVideo::packedRect(int x, int y, int w, int h) const {
    const std::vector<u8> frame = renderFrame();
    // DIB rows are padded to multiples of 4 bytes: width 5 takes 8, width 640 stays 640.
    const size_t stride = (size_t(w) + 3) / 4 * 4;
    const size_t headerBytes = 40 + 256 * 4;
    // The zero fill also supplies the header fields not set below, the row padding and black for
    // parts of the rectangle outside the frame.
    std::vector<u8> packed(headerBytes + stride * size_t(h), 0);
    u8* p = packed.data();
    plat::putLe32(p + 0, 40);
    plat::putLe32(p + 4, u32(w));
    // A positive height marks the rows as bottom-up, which the copy loop below relies on.
    plat::putLe32(p + 8, u32(h));
    plat::putLe16(p + 12, 1);
    plat::putLe16(p + 14, 8);
    plat::putLe32(p + 16, 0);
    plat::putLe32(p + 20, u32(stride * size_t(h)));
    plat::putLe32(p + 32, 256);
    // Palette entry k is the grey k, so pixel bytes can be copied as they are; the fourth byte of
    // an entry stays 0.
    for (int k = 0; k < 256; ++k) {
        p[40 + 4 * k] = u8(k);
        p[41 + 4 * k] = u8(k);
        p[42 + 4 * k] = u8(k);
    }
    u8* bits = p + headerBytes;
    for (int r = 0; r < h; ++r) {
        // With y = 10 and h = 100, the first stored row is frame row 109 and the last is row 10.
        const int fy = y + (h - 1 - r);   // bottom row first
        if (fy < 0 || fy >= opt_.height) continue;
        for (int c = 0; c < w; ++c) {
            const int fx = x + c;
            if (fx >= 0 && fx < opt_.width) bits[size_t(r) * stride + size_t(c)] = frame[size_t(fy) * size_t(opt_.width) + size_t(fx)];
        }
    }
    return packed;
}

std::vector<u8> SimVideo::captureDib(i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) {
    record("capture " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height));
    // The 4096 limit bounds the buffer and keeps the size arithmetic small; x and y are free,
    // since packedRect() clips to the frame.
    if (!open_ || captureFails_ || opt_.fault == Fault::Timeout || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096)
        return {};
    return packedRect(x, y, width, height);
}

i32 SimVideo::saveBitmap(const std::string& path, i32 x, i32 y, i32 width, i32 height, i32 mode, i32 flags) {
    record("save " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
           std::to_string(height));
    if (!open_ || saveFails_ || opt_.fault == Fault::Timeout || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096)
        return 0;
    const std::vector<u8> packed = packedRect(x, y, width, height);
    u8 fileHeader[14] = {'B', 'M'};
    plat::putLe32(fileHeader + 2, u32(14 + packed.size()));
    // Offset of the pixel data: 14 + 40 + 1024 = 1078. The four reserved bytes before it stay 0.
    plat::putLe32(fileHeader + 10, 14 + 40 + 256 * 4);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return 0;
    out.write(reinterpret_cast<const char*>(fileHeader), sizeof fileHeader);
    out.write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    // Closing flushes the buffer, so a late write error, such as a full disk, still shows in the
    // result.
    out.close();
    return out ? 1 : 0;
}

SimVideo* installVideoSimulator() {
    if (!devicePresent("Video")) return nullptr;
    auto board = std::make_unique<SimVideo>(VideoOptions::fromSettings());
    // Taken before the move, which leaves board empty.
    SimVideo* p = board.get();
    plat::installVideoLibrary(std::move(board));
    return p;
}

} // namespace sim
