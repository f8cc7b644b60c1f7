#pragma once
// A 32-bit RGB bitmap for memory device contexts (off-screen panes,
// pictures put together before they are shown or saved).
#include <memory>

#include "platform/base/color.h"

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

} // namespace plat
