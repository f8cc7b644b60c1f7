#pragma once
// The drawing objects and modes of a device context (see dc.h): pens,
// brushes, raster operations, mapping modes, text alignment, blit
// operations, device capabilities and text metrics.
#include "platform/base/color.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"

namespace plat {

// A colour that names an entry of the selected palette instead of an RGB
// value: on index bitmaps the index itself is written, on RGB surfaces the
// palette's colour (black without a palette).
constexpr ColorRef paletteIndex(int index) { return 0x01000000u | ColorRef(index & 0xFF); }
constexpr bool isPaletteIndex(ColorRef c) { return (c >> 24) == 0x01; }

enum class PenStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Null = 5 };

// Width 0 is one device pixel whatever the mapping; other widths are logical
// units. Styled pens are drawn one pixel wide; a wider styled pen is solid.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColorRef color = rgb(0, 0, 0);
    constexpr bool operator==(const Pen&) const = default;
};

enum class HatchStyle { Horizontal = 0, Vertical = 1, ForwardDiagonal = 2, BackwardDiagonal = 3, Cross = 4, DiagonalCross = 5 };

struct Brush {
    enum class Kind { Solid, Hatched, Null };
    Kind kind = Kind::Solid;
    ColorRef color = rgb(255, 255, 255);
    HatchStyle hatch = HatchStyle::Horizontal;

    static constexpr Brush solid(ColorRef c) { return {Kind::Solid, c, HatchStyle::Horizontal}; }
    static constexpr Brush hatched(HatchStyle h, ColorRef c) { return {Kind::Hatched, c, h}; }
    static constexpr Brush null() { return {Kind::Null, 0, HatchStyle::Horizontal}; }
    constexpr bool operator==(const Brush&) const = default;
};

// Mixing of the pen or brush (P) with the destination (D), per bit of the
// pixel value (RGB bits, or the palette index on index bitmaps).
enum class Rop2 {
    Black = 1, NotMergePen = 2, MaskNotPen = 3, NotCopyPen = 4, MaskPenNot = 5, Not = 6, XorPen = 7,
    NotMaskPen = 8, MaskPen = 9, NotXorPen = 10, Nop = 11, MergeNotPen = 12, CopyPen = 13,
    MergePenNot = 14, MergePen = 15, White = 16
};

enum class BkMode { Transparent = 1, Opaque = 2 };
enum class FillMode { Alternate = 1, Winding = 2 };

// Text = one logical unit per pixel, y down; Twips = 1/1440 inch, y up;
// Isotropic / Anisotropic = window and viewport extents (isotropic keeps
// the aspect ratio by shrinking one viewport extent).
enum class MapMode { Text = 1, Twips = 6, Isotropic = 7, Anisotropic = 8 };

// Text alignment flags (horizontal | vertical).
namespace ta {
constexpr u32 Left = 0, Right = 2, Center = 6, HorizontalMask = 6;
constexpr u32 Top = 0, Bottom = 8, Baseline = 24, VerticalMask = 24;
} // namespace ta

// extTextOut options.
namespace eto {
constexpr u32 Opaque = 2, Clipped = 4;
}

// Blits: the source (S), the brush (P) and the destination (D).
enum class BlitOp {
    SrcCopy,     // S
    SrcAnd,      // S & D
    SrcPaint,    // S | D
    SrcInvert,   // S ^ D
    NotSrcCopy,  // ~S
    DstInvert,   // ~D
    PatCopy,     // P
    PatInvert,   // P ^ D
    Blackness,
    Whiteness
};

enum class DeviceCap {
    HorzRes,     // width in device pixels
    VertRes,
    HorzSize,    // width in millimetres
    VertSize,
    BitsPixel,
    LogPixelsX,  // device pixels per inch
    LogPixelsY,
    Planes
};

// Metrics of the selected font in logical units.
struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 400;
    bool italic = false;
};

} // namespace plat
