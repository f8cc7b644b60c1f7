#pragma once
// A first cut of the device context: lines, rectangles, fills, pixels and
// text on a window's backing store (or any image the layer owns). Lines
// leave out their end point and rectangles their right and bottom edges, as
// the drawing code of the program expects; anti-aliasing is off.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/color.h"
#include "platform/base/geometry.h"

class QPainter;
class QImage;

namespace plat {

class Dc {
public:
    // Draws on `image`, clipped to `clip` when it is not empty. `onDone` runs
    // when the context ends (the window then shows what was drawn).
    Dc(QImage& image, const Rect& clip, std::function<void(const Rect&)> onDone = {});
    ~Dc();
    Dc(Dc&&) noexcept;
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    void setPen(ColorRef color, int width = 1);
    void setNullPen();
    void setBrush(ColorRef color);
    void setNullBrush();
    void setTextColor(ColorRef color);
    void setBkColor(ColorRef color);
    // Transparent: text is drawn without its background box.
    void setBkTransparent(bool transparent);
    void setFont(const std::string& face, int height, int weight = 400);

    Point moveTo(Point p);   // returns the previous position
    void lineTo(Point p);
    void rectangle(const Rect& r);
    void ellipse(const Rect& r);
    void fillRect(const Rect& r, ColorRef color);
    void setPixel(Point p, ColorRef color);
    ColorRef getPixel(Point p) const;
    void textOut(Point p, std::string_view text);
    Size textExtent(std::string_view text) const;
    // The clip rectangle (the whole surface when nothing clips).
    Rect clipBox() const;

    QPainter& painter();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
