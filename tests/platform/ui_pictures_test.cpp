// The drawn pictures of the tool bars and cursors: every file is an SVG
// drawing that draws inside its box, and an icon made from one is drawn at
// the screen's scale (sharp at 200 %), not scaled up from 100 %.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QPainter>
#include <QSvgRenderer>

#include <set>
#include <string>

#include "platform/ui/loop.h"
#include "platform/ui/svgicon_p.h"
#include "resources/tool_pictures.h"

namespace {

int inkedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

QImage render(const char* svg, int side) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QSvgRenderer(QByteArray(svg)).render(&p);
    return img;
}

TEST(Pictures, EveryFileIsADrawingInsideItsBox) {
    plat::ensureGuiApplication();
    ASSERT_GT(res::detail::kSvgFileCount, 0u);
    std::set<std::string> drawings;
    for (std::size_t i = 0; i < res::detail::kSvgFileCount; ++i) {
        const res::detail::SvgFile& f = res::detail::kSvgFiles[i];
        QSvgRenderer r{QByteArray(f.text)};
        ASSERT_TRUE(r.isValid()) << f.name;
        const QImage img = render(f.text, 32);
        EXPECT_GT(inkedPixels(img), 20) << f.name;
        // Nothing is drawn across the edge: the outermost ring stays mostly clear.
        int edge = 0;
        for (int k = 0; k < 32; ++k)
            edge += (qAlpha(img.pixel(k, 0)) > 128) + (qAlpha(img.pixel(k, 31)) > 128) + (qAlpha(img.pixel(0, k)) > 128) +
                    (qAlpha(img.pixel(31, k)) > 128);
        EXPECT_LT(edge, 64) << f.name;
        // No two files draw the same picture.
        EXPECT_TRUE(drawings.insert(std::string(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes())).second)
            << f.name;
    }
}

TEST(Pictures, FilesAreSortedSoThatNamesAreFound) {
    for (std::size_t i = 1; i < res::detail::kSvgFileCount; ++i)
        EXPECT_LT(std::string(res::detail::kSvgFiles[i - 1].name), std::string(res::detail::kSvgFiles[i].name));
    EXPECT_NE(res::svgPicture("open"), nullptr);
    EXPECT_EQ(res::svgPicture("no such picture"), nullptr);
    EXPECT_EQ(res::toolPicture(0xE101), res::svgPicture("open"));
    EXPECT_EQ(res::toolPicture(0x1234), nullptr);
}

TEST(Pictures, AnIconIsDrawnAtTheScreensScale) {
    plat::ensureGuiApplication();
    const QIcon icon = plat::detail::svgIcon(res::toolPicture(0xE101));
    ASSERT_FALSE(icon.isNull());
    const QPixmap at100 = icon.pixmap(QSize(16, 16), 1.0);
    const QPixmap at200 = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(at100.size(), QSize(16, 16));
    ASSERT_EQ(at200.size(), QSize(32, 32));
    EXPECT_EQ(at200.devicePixelRatio(), 2.0);
    // Drawn afresh, not the 100 % picture doubled: some 2 x 2 block differs within.
    const QImage big = at200.toImage().convertToFormat(QImage::Format_ARGB32);
    bool finer = false;
    for (int y = 0; y < 32 && !finer; y += 2)
        for (int x = 0; x < 32 && !finer; x += 2)
            finer = big.pixel(x, y) != big.pixel(x + 1, y) || big.pixel(x, y) != big.pixel(x, y + 1);
    EXPECT_TRUE(finer);
    // A disabled button shows a different (greyed) form.
    EXPECT_NE(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage(), at100.toImage());
    EXPECT_TRUE(plat::detail::svgIcon("not an svg").isNull());
    EXPECT_TRUE(plat::detail::svgIcon(nullptr).isNull());
}

TEST(Pictures, EachFormOfAnIconIsDrawnOnce) {
    plat::ensureGuiApplication();
    const QIcon icon = plat::detail::svgIcon(res::toolPicture(0xE101));
    ASSERT_FALSE(icon.isNull());
    const auto drawn = [&](QIcon::Mode mode, double scale = 1.0) { return icon.pixmap(QSize(16, 16), scale, mode); };
    // A repaint gets the picture drawn before (the same pixels, shared).
    EXPECT_EQ(drawn(QIcon::Normal).cacheKey(), drawn(QIcon::Normal).cacheKey());
    EXPECT_EQ(drawn(QIcon::Disabled).cacheKey(), drawn(QIcon::Disabled).cacheKey());
    EXPECT_NE(drawn(QIcon::Normal).cacheKey(), drawn(QIcon::Disabled).cacheKey());
    EXPECT_NE(drawn(QIcon::Normal).cacheKey(), drawn(QIcon::Normal, 2.0).cacheKey());
    // The greyed form follows a new palette.
    const QPalette before = QApplication::palette();
    const QImage greyed = drawn(QIcon::Disabled).toImage();
    QPalette dark = before;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::Button, Qt::black);
    QApplication::setPalette(dark);
    const QPixmap regreyed = drawn(QIcon::Disabled);
    QApplication::setPalette(before);
    EXPECT_NE(regreyed.toImage(), greyed);
}

TEST(Pictures, TheAlignmentCursorPointsAtItsCentre) {
    const res::CursorPicture* c = res::cursorPicture(182);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, 32);
    EXPECT_EQ(c->hotX, 15);
    EXPECT_EQ(c->hotY, 15);
    EXPECT_EQ(res::cursorPicture(183), nullptr);
    plat::ensureGuiApplication();
    // The cross passes through the hot spot.
    const QImage img = render(c->svg, 32);
    EXPECT_EQ(qAlpha(img.pixel(15, 15)), 255);
    EXPECT_EQ(qAlpha(img.pixel(15, 2)), 255);
    EXPECT_EQ(qAlpha(img.pixel(2, 15)), 255);
}

} // namespace
