// Drawing bitmaps into device contexts, the 8-bit canvas that contexts and
// the raster primitives share, bitmap resources, and repainting on a change
// of palette.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/dib.h"
#include "common/dibpal.h"
#include "common/palette.h"
#include "common/palette_dlg.h"
#include "platform/ui/modal.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/system/settings.h"
#include "resources/bitmaps_pictures.h"

namespace {

using plat::Bitmap;
using plat::ColorRef;
using plat::Dc;
using plat::rgb;

constexpr ColorRef kWhite = rgb(255, 255, 255);

ColorRef colourOf(const plat::RgbQuad& q) { return rgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }
ColorRef colourOf(const plat::PaletteEntry& e) { return rgb(e.red, e.green, e.blue); }

struct TraceLog {
    std::vector<std::string> lines;
    DibTraceSink previous;
    TraceLog() {
        previous = SetDibTraceSink([this](std::string_view m) { lines.emplace_back(m); });
    }
    ~TraceLog() { SetDibTraceSink(previous); }
    bool has(const std::string& m) const { return std::find(lines.begin(), lines.end(), m) != lines.end(); }
};

// A 5 x 3 picture (stride 8) whose every pixel has its own index and colour.
void makeNumbered(CDIB& dib) {
    ASSERT_TRUE(dib.Create(5, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const u8 i = u8(10 + y * 5 + x);
            *dib.GetPixelAddress(x, y) = i;
            dib.GetColorTable()[i] = plat::RgbQuad{u8(3 * i), u8(100 + x), u8(200 + y), 0};
        }
}

TEST(DibDrawTest, DrawPutsThePictureUprightAtItsPlaceThroughTheColourTable) {
    CDIB dib;
    makeNumbered(dib);
    struct Case {
        const char* what;
        int x, y;
    } cases[] = {{"at the origin", 0, 0}, {"inside", 2, 3}, {"cut at the right and bottom", 7, 6}, {"cut at the left", -2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap target(10, 8, kWhite);
        {
            Dc dc(target);
            dib.Draw(dc, c.x, c.y);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                const int px = x - c.x, py = y - c.y;
                const bool inside = px >= 0 && px < 5 && py >= 0 && py < 3;
                const ColorRef want = inside ? colourOf(dib.GetColorTable()[10 + py * 5 + px]) : kWhite;
                ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(DibDrawTest, DrawFollowsTheMappingAndTheRowOrder) {
    // A top-down picture (negative height) of 2 x 2 from a packed bitmap.
    std::vector<u8> packed(40 + 1024 + 8, 0);
    plat::BitmapInfoHeader h;
    h.biWidth = 2;
    h.biHeight = -2;
    std::memcpy(packed.data(), &h, sizeof h);
    auto* table = reinterpret_cast<plat::RgbQuad*>(packed.data() + 40);
    table[1] = {0, 0, 255, 0};   // red
    table[2] = {255, 0, 0, 0};   // blue
    packed[40 + 1024] = 1;       // top-left
    packed[40 + 1024 + 4 + 1] = 2;   // bottom-right
    CDIB dib;
    ASSERT_TRUE(dib.CreateFromPacked(packed.data(), packed.size()));

    Bitmap target(8, 8, kWhite);
    {
        Dc dc(target);
        dc.setMapMode(plat::MapMode::Anisotropic);
        dc.setWindowExt({1, 1});
        dc.setViewportExt({2, 2});
        dc.setViewportOrg({2, 2});
        dib.Draw(dc, 0, 0);   // device rectangle (2, 2)..(6, 6), each pixel 2 x 2
    }
    const ColorRef red = rgb(255, 0, 0), blue = rgb(0, 0, 255), grey0 = rgb(0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            ColorRef want = kWhite;
            if (x >= 2 && x < 6 && y >= 2 && y < 6) {
                const bool right = x >= 4, bottom = y >= 4;
                want = !right && !bottom ? red : right && bottom ? blue : grey0;
            }
            ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
        }
}

TEST(DibDrawTest, BytesBeyondTheUsedColoursDrawBlackAndIndexTargetsGetNearestIndices) {
    CDIB dib;
    ASSERT_TRUE(dib.Create(2, 1));
    dib.GetColorTable()[3] = {0, 0, 250, 0};   // nearly red
    dib.GetColorTable()[20] = {255, 255, 255, 0};
    *dib.GetPixelAddress(0, 0) = 3;
    *dib.GetPixelAddress(1, 0) = 20;
    dib.GetHeader()->biClrUsed = 16;   // entry 20 is not part of the table
    Bitmap target(2, 1, kWhite);
    {
        Dc dc(target);
        dib.Draw(dc, 0, 0);
    }
    EXPECT_EQ(target.pixel(0, 0), rgb(250, 0, 0));
    EXPECT_EQ(target.pixel(1, 0), rgb(0, 0, 0));

    // Into an 8-bit section: the nearest index of the section's palette.
    std::vector<plat::PaletteEntry> e(4, plat::PaletteEntry{255, 255, 255, 0});
    e[2] = {255, 0, 0, 0};
    e[3] = {0, 0, 0, 0};
    plat::Palette palette;
    ASSERT_TRUE(palette.create(e.data(), 4));
    plat::DibSection section;
    ASSERT_TRUE(section.create(3, 1));
    {
        Dc dc(section, palette);
        dib.Draw(dc, 1, 0);
    }
    EXPECT_EQ(section.index(0, 0), 0);
    EXPECT_EQ(section.index(1, 0), 2);
    EXPECT_EQ(section.index(2, 0), 3);
}

TEST(DibDrawTest, TheStartUpPictureIsTakenOverFromItsResourceWithoutCopying) {
    const std::span<u8> block = res::findPackedBitmap(res::IDB_SPLASH);
    ASSERT_FALSE(block.empty());
    CDIB dib;
    ASSERT_TRUE(dib.LoadFromResource(res::IDB_SPLASH));
    EXPECT_FALSE(dib.OwnsMemory());
    EXPECT_EQ(dib.GetWidth(), 672);
    EXPECT_EQ(dib.GetHeight(), 299);
    EXPECT_EQ(dib.GetNumColors(), 256);
    EXPECT_EQ(reinterpret_cast<u8*>(dib.GetHeader()), block.data());
    // The bits follow the 256-entry table; the first memory row is the bottom one.
    EXPECT_EQ(dib.GetPixelAddress(0, 298), block.data() + 40 + 1024);
    EXPECT_EQ(dib.GetPixelAddress(0, 0), block.data() + 40 + 1024 + 298 * 672);
    EXPECT_EQ(block.size(), 40u + 1024u + 672u * 299u);

    // Its palette comes from its own table, and drawing shows that table.
    CDIBPal pal;
    ASSERT_TRUE(pal.Create(&dib));
    EXPECT_EQ(pal.GetNumColors(), 256);
    Bitmap target(672, 299, kWhite);
    {
        Dc dc(target);
        dib.Draw(dc, 0, 0);
    }
    for (const plat::Point p : {plat::Point{0, 0}, plat::Point{336, 190}, plat::Point{671, 298}})
        EXPECT_EQ(target.pixel(p.x, p.y), colourOf(pal.entry(*dib.GetPixelAddress(p.x, p.y)))) << p.x << "," << p.y;
    // Not a one-colour picture.
    EXPECT_NE(*dib.GetPixelAddress(0, 0), *dib.GetPixelAddress(0, 298));

    TraceLog log;
    CDIB other;
    EXPECT_FALSE(other.LoadFromResource(4711));
    EXPECT_TRUE(log.has("DIB resource not found"));
    EXPECT_TRUE(other.OwnsMemory());   // the previous picture stays
    EXPECT_EQ(other.GetWidth(), 16);
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::userSettings().deleteValue("Palette", "Last");   // Red-Green
        ASSERT_TRUE(palettes.Init());
        ASSERT_EQ(palettes.GetCurrent(), 4);
        ASSERT_TRUE(section.create(40, 24));
        ASSERT_TRUE(dib.AttachSection(section));
    }
    CColorPalettes palettes;
    plat::DibSection section;
    CDIB dib;
};

TEST_F(CanvasTest, ContextsAndRasterPrimitivesWriteIndicesIntoTheSameBits) {
    EXPECT_TRUE(dib.HasPaletteIndexTable());
    EXPECT_FALSE(dib.OwnsMemory());
    EXPECT_EQ(dib.GetWidth(), 40);
    EXPECT_EQ(dib.GetHeight(), 24);
    EXPECT_EQ(dib.GetBits(), section.bits());
    EXPECT_EQ(dib.GetPixelAddress(3, 5), section.bits() + (24 - 1 - 5) * section.stride() + 3);
    int textPixels = 0;
    {
        Dc dc(section, palettes.GetCurrentPalette());
        // Nearest indices of Red-Green, lowest index among equal colours:
        // (129, 129, 129) -> grey ramp 48 (128); pure red -> 200, not 249;
        // pure blue -> the static colour 252.
        dc.fillRect(plat::Rect(0, 0, 40, 24), rgb(129, 129, 129));
        dc.setPen(rgb(255, 0, 0));
        dc.moveTo({1, 1});
        dc.lineTo({10, 1});
        dc.setPixel({20, 1}, plat::paletteIndex(90));   // a palette colour goes in as it is
        dc.setFont("MS Sans Serif", -11);
        dc.setBkTransparent(true);
        dc.setTextColor(rgb(0, 0, 255));
        dc.textOut({2, 6}, "Hz");
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const u8 i = section.index(x, y);
            if (y == 1 && x >= 1 && x < 10) {
                ASSERT_EQ(i, 200) << x;
            } else if (y == 1 && x == 20) {
                ASSERT_EQ(i, 90);
            } else if (i == 252) {
                ++textPixels;
                ASSERT_GE(y, 6);
            } else {
                ASSERT_EQ(i, 48) << x << "," << y;
            }
        }
    EXPECT_GT(textPixels, 10);

    // Raw index writes land in the section, and a context reads them as the
    // palette's colours.
    dib.FillRect(30, 10, 34, 12, 77);
    dib.DrawLine(0, 23, 5, 23, 120);
    dib.SetPixel(39, 0, 5);
    EXPECT_EQ(section.index(30, 10), 77);
    EXPECT_EQ(section.index(33, 11), 77);
    EXPECT_EQ(section.index(34, 11), 48);
    EXPECT_EQ(section.index(0, 23), 120);
    EXPECT_EQ(section.index(5, 23), 120);
    EXPECT_EQ(section.index(39, 0), 5);
    Dc reader(section, palettes.GetCurrentPalette());
    EXPECT_EQ(reader.getPixel({31, 10}), rgb(244, 244, 244));   // grey ramp 16 + 61
    EXPECT_EQ(reader.getPixel({2, 23}), rgb(0, 255, 0));        // Red-Green 120
}

TEST_F(CanvasTest, DrawingTheCanvasResolvesIndicesThroughTheSelectedPaletteAndRepaintsOnAChange) {
    dib.FillRect(0, 0, 40, 24, 200);
    dib.SetPixel(3, 2, 252);
    Bitmap screen(40, 24, kWhite);
    {
        Dc dc(screen);   // no palette selected: indices cannot be resolved
        dib.Draw(dc, 0, 0);
    }
    EXPECT_EQ(screen.pixel(0, 0), kWhite);

    // The repaint a palette change triggers: the windows draw their pictures
    // again in the palette being realised.
    int repaints = 0;
    const auto previous = CColorPalettes::SetRealizeHandler([&](const plat::Palette& p) {
        ++repaints;
        Dc dc(screen);
        dc.selectPalette(&p);
        dib.Draw(dc, 0, 0);
    });
    plat::ModalScript script;
    script.answerDialog(CPaletteSelectDlg::IDD, [](plat::Window& w) {
        dynamic_cast<CPaletteSelectDlg&>(w).m_List.chooseIndex(0);
        return plat::id::Ok;
    });

    palettes.Realize();
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(screen.pixel(0, 0), rgb(255, 0, 0));   // Red-Green 200
    EXPECT_EQ(screen.pixel(3, 2), rgb(0, 0, 255));   // the static colour 252

    palettes.ChoosePalette();   // Grey
    EXPECT_EQ(repaints, 2);
    const ColorRef grey200 = colourOf(palettes.GetPalette(0).entry(200));
    EXPECT_EQ(grey200, rgb(191, 191, 191));   // 120 accumulated steps of 1.6 fall just short of 192
    EXPECT_EQ(screen.pixel(0, 0), grey200);
    EXPECT_EQ(screen.pixel(3, 2), rgb(0, 0, 255));   // the static colours stay

    // Selected for drawing by the palette set itself.
    Bitmap printed(40, 24, kWhite);
    {
        Dc dc(printed);
        const plat::Palette* old = palettes.SelectInto(&dc);
        EXPECT_EQ(old, nullptr);
        dib.Draw(dc, 0, 0);
        dc.selectPalette(old);
    }
    EXPECT_EQ(printed.pixel(10, 10), grey200);

    CColorPalettes::SetRealizeHandler(previous);

    // A table of palette indices holds no colours of its own.
    CDIBPal pal;
    TraceLog log;
    EXPECT_FALSE(pal.Create(&dib));
    EXPECT_TRUE(log.has("No color table"));
}

} // namespace
