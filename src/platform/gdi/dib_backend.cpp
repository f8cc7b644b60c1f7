// The backend of 8-bit palette-index sections: every colour is written as
// the nearest index of the selected palette, rows are stored bottom-up.
#include "platform/gdi/raster_backend.h"

namespace plat::detail {

namespace {

class DibBackend final : public RasterBackend<Index8Format> {
public:
    DibBackend(Dc::Impl& dc, DibSection& dib) : RasterBackend(dc), dib_(dib) {}

    Size surface() const override { return dib_.isCreated() ? Size{dib_.width(), std::max(0, dib_.height())} : Size{}; }

protected:
    Pixels lock() override { return pixels(); }
    Pixels view() const override { return pixels(); }

private:
    Pixels pixels() const {
        if (!dib_.isCreated() || dib_.height() <= 0) return {};
        const auto stride = std::ptrdiff_t(dib_.stride());
        return {dib_.bits() + std::ptrdiff_t(dib_.height() - 1) * stride, -stride};
    }

    DibSection& dib_;
};

} // namespace

std::unique_ptr<DcBackend> makeDibBackend(Dc::Impl& dc, DibSection& dib) { return std::make_unique<DibBackend>(dc, dib); }

} // namespace plat::detail
