#pragma once
// A 32-bit RGB bitmap for memory device contexts (off-screen panes,
// pictures put together before they are shown or saved).
#include <memory>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/types.h"

class QImage;

namespace plat {

class Bitmap {
public:
    Bitmap();
    // A bitmap of that size filled with `fill`; a side <= 0 gives a null bitmap.
    Bitmap(int width, int height, ColorRef fill = rgb(255, 255, 255));
    ~Bitmap();
    Bitmap(const Bitmap& o);
    Bitmap& operator=(const Bitmap& o);
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;

    bool create(int width, int height, ColorRef fill = rgb(255, 255, 255));
    bool isNull() const;
    int width() const;
    int height() const;
    // 0xFFFFFFFF outside the bitmap.
    ColorRef pixel(int x, int y) const;
    void setPixel(int x, int y, ColorRef c);
    void fill(ColorRef c);

    QImage& image();
    const QImage& image() const;
    static Bitmap fromImage(const QImage& image);

private:
    std::unique_ptr<QImage> image_;
};

// A monochrome bitmap, one bit per pixel (0 black, 1 white): masks and the
// marker symbols. A memory context on it (Dc(MonoBitmap&)) writes every
// colour as the nearer of black and white. Blitted onto a colour context it
// is expanded with that context's colours first: 1 bits become its
// background colour, 0 bits its text colour, and then the blit operation
// applies (SrcAnd with the default black on white blacks out the 0 bits,
// SrcPaint with text colour c and background black paints them in c).
class MonoBitmap {
public:
    MonoBitmap() = default;
    // A side <= 0 gives a null bitmap.
    MonoBitmap(int width, int height, bool white = true) { create(width, height, white); }
    bool create(int width, int height, bool white = true);
    // From one string per row: '#' black, anything else white (rows may
    // differ in length; the widest sets the width).
    static MonoBitmap fromRows(const std::vector<std::string>& rows);

    bool isNull() const { return bits_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Rows top-down, most significant bit first, each padded to 4 bytes.
    std::size_t stride() const { return stride_; }
    u8* row(int y) { return bits_.data() + std::size_t(y) * stride_; }
    const u8* row(int y) const { return bits_.data() + std::size_t(y) * stride_; }
    // True for white; false outside the bitmap.
    bool bit(int x, int y) const;
    void setBit(int x, int y, bool white);   // nothing outside the bitmap

private:
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::vector<u8> bits_;
};

} // namespace plat
