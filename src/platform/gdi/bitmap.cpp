/*
 * Implements two pictures: a colour one that wraps a QImage, and a one-bit one that packs its own
 * rows of bytes. The colour type allocates its QImage in every constructor and afterwards replaces
 * only the contents, so its methods dereference the pointer unchecked. In both types, pixel access
 * checks coordinates first, which also covers null pictures, whose sides are 0.
 */
#include "platform/gdi/bitmap.h"

#include <QImage>

#include <algorithm>

namespace plat {

namespace {
QRgb toRgb(ColorRef c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
} // namespace

Bitmap::Bitmap() : image_(std::make_unique<QImage>()) {}
Bitmap::Bitmap(int width, int height, ColorRef fill) : Bitmap() { create(width, height, fill); }
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(const Bitmap& o) : image_(std::make_unique<QImage>(*o.image_)) {}
Bitmap& Bitmap::operator=(const Bitmap& o) {
    *image_ = *o.image_;
    return *this;
}
// Swapping contents instead of taking the pointer leaves the source a valid null bitmap.
Bitmap::Bitmap(Bitmap&& o) noexcept : image_(std::make_unique<QImage>()) { image_->swap(*o.image_); }
Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    // The source receives this bitmap's former picture; it does not become null.
    image_->swap(*o.image_);
    return *this;
}

bool Bitmap::create(int width, int height, ColorRef fill) {
    if (width <= 0 || height <= 0) {
        *image_ = QImage();
        return false;
    }
    *image_ = QImage(width, height, QImage::Format_RGB32);
    // QImage is null when its pixel memory could not be allocated.
    if (image_->isNull()) return false;
    image_->fill(toRgb(fill));
    return true;
}

bool Bitmap::isNull() const { return image_->isNull(); }
int Bitmap::width() const { return image_->width(); }
int Bitmap::height() const { return image_->height(); }

ColorRef Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0xFFFFFFFF;
    const QRgb c = image_->pixel(x, y);
    return rgb(u8(qRed(c)), u8(qGreen(c)), u8(qBlue(c)));
}

void Bitmap::setPixel(int x, int y, ColorRef c) {
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    image_->setPixel(x, y, toRgb(c));
}

void Bitmap::fill(ColorRef c) {
    if (!image_->isNull()) image_->fill(toRgb(c));
}

QImage& Bitmap::image() { return *image_; }
const QImage& Bitmap::image() const { return *image_; }

Bitmap Bitmap::fromImage(const QImage& image) {
    Bitmap b;
    if (!image.isNull()) *b.image_ = image.convertToFormat(QImage::Format_RGB32);
    return b;
}

bool MonoBitmap::create(int width, int height, bool white) {
    // The same bounds as every other picture of the layer.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        *this = MonoBitmap();
        return false;
    }
    width_ = width;
    height_ = height;
    // Rounds up to whole 32-bit words: width 32 gives 4 bytes, width 33 gives 8.
    stride_ = ((std::size_t(width) + 31) / 32) * 4;
    bits_.assign(stride_ * std::size_t(height), white ? u8(0xFF) : u8(0));
    return true;
}

MonoBitmap MonoBitmap::fromRows(const std::vector<std::string>& rows) {
    std::size_t w = 0;
    for (const std::string& r : rows) w = std::max(w, r.size());
    MonoBitmap m;
    // Clamped before narrowing to int. With no rows, or only empty ones, a side is 0, create fails
    // and the null bitmap is returned.
    if (!m.create(int(std::min<std::size_t>(w, 32767)), int(std::min<std::size_t>(rows.size(), 32767)), true)) return m;
    // Starting from all white, only '#' needs writing, so the missing tail of a shorter row stays
    // white.
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < int(rows[std::size_t(y)].size()) && x < m.width(); ++x)
            if (rows[std::size_t(y)][std::size_t(x)] == '#') m.setBit(x, y, false);
    return m;
}

bool MonoBitmap::bit(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // For x = 10 this reads byte 1 and shifts by 5, the bit that setBit reaches with mask 0x20.
    return (row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

void MonoBitmap::setBit(int x, int y, bool white) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    u8& b = row(y)[x >> 3];
    const u8 m = u8(0x80 >> (x & 7));
    b = white ? u8(b | m) : u8(b & ~m);
}

} // namespace plat
