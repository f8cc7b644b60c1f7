// Rectangles follow pixel rules: right and bottom edges excluded; empty
// operands of intersect/unite give or are ignored as the all-zero rectangle.
#include <gtest/gtest.h>

#include "platform/base/color.h"
#include "platform/base/geometry.h"

using plat::Point;
using plat::Rect;

// Fixed numbers are put through the operations of Rect and through the packing of colours, with no
// surface or window involved. A width is right minus left, and a rectangle without width or height
// holds no point, not even its own corner.
TEST(Rect, ContainsExcludesRightAndBottomEdges) {
    const Rect r(10, 20, 13, 22);
    EXPECT_EQ(r.width(), 3);
    EXPECT_EQ(r.height(), 2);
    struct Case { Point p; bool in; };
    for (const Case& c : {Case{{10, 20}, true}, Case{{12, 21}, true}, Case{{13, 20}, false},
                          Case{{10, 22}, false}, Case{{9, 20}, false}, Case{{10, 19}, false}})
        EXPECT_EQ(r.contains(c.p), c.in) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(Rect(5, 5, 5, 9).contains({5, 5}));
}

TEST(Rect, NormaliseOffsetInflate) {
    Rect r(30, 40, 10, 20);
    // Reversed edges count as empty until normalise() swaps them.
    EXPECT_TRUE(r.isEmpty());
    r.normalise();
    EXPECT_EQ(r, Rect(10, 20, 30, 40));
    r.offset(-10, 5);
    EXPECT_EQ(r, Rect(0, 25, 20, 45));
    // Each edge moves, so 2 widens the rectangle by 4 and -3 takes 6 from its height.
    r.inflate(2, -3);
    EXPECT_EQ(r, Rect(-2, 28, 22, 42));
    EXPECT_EQ(r.size(), (plat::Size{24, 14}));
}

TEST(Rect, IntersectAndUnite) {
    // The empty one has coordinates other than zero, so unite() has to test for emptiness and not
    // compare with Rect().
    const Rect a(0, 0, 10, 10), b(5, 5, 20, 8), far(50, 50, 60, 60), empty(3, 3, 3, 9);
    EXPECT_EQ(plat::intersect(a, b), Rect(5, 5, 10, 8));
    EXPECT_EQ(plat::intersect(a, far), Rect());
    EXPECT_EQ(plat::intersect(a, Rect(10, 0, 20, 10)), Rect());   // touching edges do not overlap
    EXPECT_EQ(plat::unite(a, b), Rect(0, 0, 20, 10));
    EXPECT_EQ(plat::unite(a, empty), a);
    EXPECT_EQ(plat::unite(empty, empty), Rect());
}

TEST(Color, PacksAsBgrAndSplitsIntoHalves) {
    const plat::ColorRef c = plat::rgb(0x12, 0x34, 0x56);
    // Red lies in the lowest byte, so the low half holds green and red, 0x3412, and the high half
    // blue.
    EXPECT_EQ(c, 0x00563412u);
    EXPECT_EQ(plat::lowHalf(c), 0x3412);
    EXPECT_EQ(plat::highHalf(c), 0x0056);
    EXPECT_EQ(plat::fromHalves(plat::lowHalf(c), plat::highHalf(c)), c);
    // The top byte, 0xFF here, is ignored.
    EXPECT_EQ(plat::Color::fromRef(0xFF563412u), (plat::Color{0x12, 0x34, 0x56}));
    EXPECT_EQ((plat::Color{0x12, 0x34, 0x56}).ref(), c);
}
