// The backend of recording contexts: nothing is drawn, every call is kept
// with its device coordinates (layout tests of printouts).
#include <QImage>
#include <QPainter>

#include "platform/gdi/dc_p.h"

namespace plat::detail {

namespace {

// Each recorded call starts from dc_.record(kind), adds its geometry and colour and appends the
// result, so records_ keeps the order of the calls. Colours are resolved during the call: a pen
// changed later does not alter records already made.
class RecordingBackend final : public DcBackend {
public:
    RecordingBackend(Dc::Impl& dc, const DeviceInfo& device) : DcBackend(dc), dev_(device) {}

    Size surface() const override { return {dev_.width, dev_.height}; }
    int bitsPerPixel() const override { return dev_.bitsPerPixel; }
    const DeviceInfo* device() const override { return &dev_; }
    // Hands out the live vector, not a copy. Later drawing appends to it and may move its
    // elements, so references into it must not be held across a draw.
    std::vector<DrawRecord>* records() override { return &records_; }

    // Drawing the layer does not offer goes to a scratch image that is thrown away.
    QPainter& painter() override {
        // finish() drops only the painter. The next call here replaces the image too, which is
        // allowed because no painter is left on it.
        if (!painter_) {
            scratch_ = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
            painter_ = std::make_unique<QPainter>(scratch_.get());
        }
        return *painter_;
    }
    void finish() override { painter_.reset(); }

    void polyline(const std::vector<Point>& dp) override { addPoints(DrawRecord::Kind::Line, dp); }
    void polygon(const std::vector<Point>& dp) override { addPoints(DrawRecord::Kind::Polygon, dp); }
    void rectangle(const Rect& r) override { addRect(DrawRecord::Kind::Rectangle, r, dc_.resolve(dc_.s.pen.color)); }
    void ellipse(const Rect& r) override { addRect(DrawRecord::Kind::Ellipse, r, dc_.resolve(dc_.s.pen.color)); }
    void fillRect(const Rect& r, const Brush& brush) override { addRect(DrawRecord::Kind::Fill, r, dc_.resolve(brush.color)); }
    void fillRegion(const Region& rg, const Brush& brush) override {
        // One record for each rectangle: an L-shaped region of two rectangles gives two Fill
        // records, an empty region none.
        for (const Rect& r : rg.rects()) fillRect(r, brush);
    }
    void invertRegion(const Region& rg) override {
        for (const Rect& r : rg.rects()) addRect(DrawRecord::Kind::Invert, r, 0);
    }
    void setPixel(Point p, ColorRef color) override {
        DrawRecord rec = dc_.record(DrawRecord::Kind::Pixel);
        rec.points = {p};
        rec.color = dc_.resolve(color);
        records_.push_back(std::move(rec));
    }
    void blit(const Rect& dstDev, const DcBackend&, const Rect&, BlitOp) override {
        // Only the destination is kept; the source and the operation leave no trace in the record,
        // and the colour is 0.
        addRect(DrawRecord::Kind::Blit, dstDev, 0);
    }
    void drawIcon(Point p, const QImage& icon) override {
        addRect(DrawRecord::Kind::Blit, Rect(p, Size{icon.width(), icon.height()}), 0);
    }
    void drawText(Point o, std::string_view utf8, const Rect* opaque, const Rect*) override {
        DrawRecord r = dc_.record(DrawRecord::Kind::Text);
        r.points = {o};
        // Copied, since the record can outlive the characters the view points to.
        r.text = std::string(utf8);
        r.color = dc_.resolve(dc_.s.text);
        if (opaque) r.rect = *opaque;
        records_.push_back(std::move(r));
    }

private:
    void addPoints(DrawRecord::Kind kind, const std::vector<Point>& dp) {
        DrawRecord r = dc_.record(kind);
        r.points = dp;
        r.color = dc_.resolve(dc_.s.pen.color);
        records_.push_back(std::move(r));
    }
    void addRect(DrawRecord::Kind kind, const Rect& rect, ColorRef color) {
        DrawRecord r = dc_.record(kind);
        r.rect = rect;
        r.color = color;
        records_.push_back(std::move(r));
    }

    DeviceInfo dev_;
    std::vector<DrawRecord> records_;
    std::unique_ptr<QImage> scratch_;
    // Declared after scratch_ so that it is destroyed first: a QPainter must end before the image
    // it paints on goes away.
    std::unique_ptr<QPainter> painter_;
};

} // namespace

std::unique_ptr<DcBackend> makeRecordingBackend(Dc::Impl& dc, const DeviceInfo& device) {
    return std::make_unique<RecordingBackend>(dc, device);
}

} // namespace plat::detail
