// The backend of monochrome bitmaps: every colour is written as the nearer
// of black and white.
#include "platform/gdi/bitmap.h"
#include "platform/gdi/raster_backend.h"

namespace plat::detail {

namespace {

class MonoBackend final : public RasterBackend<Mono1Format> {
public:
    MonoBackend(Dc::Impl& dc, MonoBitmap& bitmap) : RasterBackend(dc), bitmap_(bitmap) {}

    Size surface() const override { return {bitmap_.width(), bitmap_.height()}; }

protected:
    Pixels lock() override { return pixels(); }
    Pixels view() const override { return pixels(); }

private:
    Pixels pixels() const {
        if (bitmap_.isNull()) return {};
        return {bitmap_.row(0), std::ptrdiff_t(bitmap_.stride())};
    }

    MonoBitmap& bitmap_;
};

} // namespace

std::unique_ptr<DcBackend> makeMonoBackend(Dc::Impl& dc, MonoBitmap& bitmap) {
    return std::make_unique<MonoBackend>(dc, bitmap);
}

} // namespace plat::detail
