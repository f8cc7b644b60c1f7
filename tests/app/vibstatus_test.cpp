// The acquisition status pane: its texts by priority, its colours and its
// repaints only on a change.
#include <gtest/gtest.h>

#include <ostream>

#include "app/vibstatus.h"
#include "platform/ui/loop.h"

namespace {

// Every text but the empty one is expected with these 25 spaces after it, so the table below gives
// its texts without them.
const std::string kBlanks(25, ' ');

struct TextCase {
    int bits;
    bool trigger;
    bool gate;
    std::string text;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "bits " << c.bits << (c.trigger ? " trigger" : "") << (c.gate ? " gate" : "");
}

class StatusTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusTextTest, NamesTheReasonOfHighestPriority) {
    const TextCase& c = GetParam();
    EXPECT_EQ(CVibStatusWnd::StatusText(c.bits, c.trigger, c.gate), c.text.empty() ? "" : c.text + kBlanks);
}

// The gate outranks the trigger, the trigger outranks invalid frames (0x10), and those outrank the
// overranges: 0x13 is 0x10 with A (0x01) and B (0x02), yet names only the frames. 0x0F reads like
// 0x07, as Lock-in (0x08) goes unnamed once A, B and Vib. (0x04) are all set.
INSTANTIATE_TEST_SUITE_P(Flags, StatusTextTest,
                         ::testing::Values(TextCase{0, false, false, ""},
                                           TextCase{0x07, false, false, " Overr. A & B & Vib."},
                                           TextCase{0x0F, false, false, " Overr. A & B & Vib."},
                                           TextCase{0x05, false, false, " Overrange A & Vib."},
                                           TextCase{0x0A, false, false, " Overrange B & Lock-in"},
                                           TextCase{0x04, false, false, " Overrange Vib."},
                                           TextCase{0x13, false, false, " Invalid Frames"},
                                           TextCase{0x13, true, false, " Waiting for Trigger"},
                                           TextCase{0x1F, true, true, " Waiting for Gate"},
                                           TextCase{0, false, true, " Waiting for Gate"}));

class StatusPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        ASSERT_TRUE(pane.create(nullptr, plat::Rect(0, 0, 200, 18), plat::ws::Popup));
        // The idle check reads a pixel without painting first, so the pane must be drawn here.
        pane.redrawNow();
    }
    CVibStatusWnd pane;
};

TEST_F(StatusPaneTest, IsPlainWhenIdleAndWhiteOnDarkRedWhenNot) {
    EXPECT_NE(pane.pixel({150, 9}), CVibStatusWnd::kBackColor);
    pane.SetWaitingForTrigger(true);
    pane.updateNow();
    EXPECT_EQ(pane.pixel({195, 9}), CVibStatusWnd::kBackColor);
    bool white = false;
    // Glyph positions depend on the font, so one pixel of the exact text colour anywhere in the
    // left half is enough.
    for (int x = 0; x < 100 && !white; ++x)
        for (int y = 0; y < 18 && !white; ++y) white = pane.pixel({x, y}) == CVibStatusWnd::kTextColor;
    EXPECT_TRUE(white);
}

TEST_F(StatusPaneTest, RepaintsOnlyOnAChange) {
    pane.SetVibOverrange(true);
    EXPECT_FALSE(pane.updateRect().isEmpty());
    // Drops the pending repaint, so a region found below can only come from the three calls that
    // follow, each setting what already holds.
    pane.validate();
    pane.SetVibOverrange(true);
    pane.SetBoardStatus(0);
    pane.SetWaitingForGate(false);
    EXPECT_TRUE(pane.updateRect().isEmpty());
}

TEST_F(StatusPaneTest, BoardStatusLeavesTheVibrometerBitAlone) {
    pane.SetVibOverrange(true);
    // Bits above 0x1F are dropped. Bit 0x04 was already set, so only the zero below shows that the
    // board leaves it alone.
    pane.SetBoardStatus(0xFF);
    EXPECT_EQ(pane.GetStatusBits(), 0x1F);
    pane.SetBoardStatus(0);
    EXPECT_EQ(pane.GetStatusBits(), 0x04);
    pane.SetVibOverrange(false);
    EXPECT_EQ(pane.GetStatusBits(), 0);
}

} // namespace
