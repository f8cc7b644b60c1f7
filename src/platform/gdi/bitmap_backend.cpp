// The backends of 32-bit surfaces: a bitmap (or any 32-bit image), and a
// window's backing store, which is a bitmap with the limit of the paint and
// a report of what was drawn on when the context ends.
#include "platform/gdi/raster_backend.h"

namespace plat::detail {

namespace {

class BitmapBackend : public RasterBackend<Rgb32Format> {
public:
    BitmapBackend(Dc::Impl& dc, QImage& image) : RasterBackend(dc), image_(image) {}

    Size surface() const override { return {image_.width(), image_.height()}; }

protected:
    // bits() detaches a shared image once here, never inside the loops.
    Pixels lock() override { return {image_.isNull() ? nullptr : image_.bits(), image_.bytesPerLine()}; }
    Pixels view() const override {
        return {image_.isNull() ? nullptr : const_cast<u8*>(image_.constBits()), image_.bytesPerLine()};
    }
    QImage* paintImage() override { return &image_; }

private:
    QImage& image_;
};

class WindowBackend final : public BitmapBackend {
public:
    WindowBackend(Dc::Impl& dc, QImage& image, const Rect& limit, std::function<void(const Rect&)> onDone)
        : BitmapBackend(dc, image), limit_(limit), onDone_(std::move(onDone)) {}

    Rect limit() const override { return limit_; }
    void finish() override {
        BitmapBackend::finish();
        if (!onDone_) return;
        const Rect t = touched();
        if (t.isEmpty()) {
            onDone_(Rect());
            return;
        }
        const Rect onSurface = intersect(t, dc_.surfaceRect());
        const int k = dc_.pixelScale;
        onDone_(Rect(onSurface.left / k, onSurface.top / k, (onSurface.right + k - 1) / k, (onSurface.bottom + k - 1) / k));
    }

private:
    Rect limit_;
    std::function<void(const Rect&)> onDone_;
};

} // namespace

std::unique_ptr<DcBackend> makeWindowBackend(Dc::Impl& dc, QImage& image, const Rect& limit,
                                             std::function<void(const Rect&)> onDone) {
    return std::make_unique<WindowBackend>(dc, image, limit, std::move(onDone));
}

std::unique_ptr<DcBackend> makeBitmapBackend(Dc::Impl& dc, QImage& image) {
    return std::make_unique<BitmapBackend>(dc, image);
}

} // namespace plat::detail
