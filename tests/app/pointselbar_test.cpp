// The point-selection bar: the grid size boxes and what they apply.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "app/pointselbar.h"
#include "app/resource.h"
#include "platform/ui/frame.h"
#include "platform/ui/loop.h"

namespace {

class PointSelBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        frame = new plat::FrameWindow;
        ASSERT_TRUE(frame->createFrame("frame", plat::Rect(0, 0, 400, 300)));
        ASSERT_TRUE(bar.Create(*frame));
        bar.onApply = [this](int nx, int ny) { applied.emplace_back(nx, ny); };
        bar.SetGridSize(8, 4);
    }
    void TearDown() override {
        bar.destroy();
        frame->destroy();
    }
    void Type(plat::ComboBox& box, const char* text) { box.setWindowText(text); }

    plat::FrameWindow* frame = nullptr;
    CPointSelBar bar;
    std::vector<std::pair<int, int>> applied;
};

TEST_F(PointSelBarTest, ShowsTheDocumentsGridSizeWithoutApplyingIt) {
    EXPECT_EQ(bar.BoxX().windowText(), "8");
    EXPECT_EQ(bar.BoxY().windowText(), "4");
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(bar.BoxX().getCount(), 9);
    EXPECT_EQ(bar.BoxX().getLBText(8), "512");
}

TEST_F(PointSelBarTest, AValidTypedSizeIsAppliedAtOnce) {
    Type(bar.BoxX(), "16");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(16, 4));
    EXPECT_TRUE(bar.IsXCommitted());
}

TEST_F(PointSelBarTest, ATooSmallSizeWaitsAndLeavingTheBoxCorrectsIt) {
    Type(bar.BoxX(), "1");
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(bar.IsXCommitted());
    bar.OnKillFocusGridX();
    EXPECT_EQ(bar.BoxX().windowText(), "2");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(2, 4));
    EXPECT_TRUE(bar.IsXCommitted());
}

TEST_F(PointSelBarTest, ATooLargeSizeBecomesTheMaximum) {
    Type(bar.BoxY(), "600");
    EXPECT_TRUE(applied.empty());
    bar.OnKillFocusGridY();
    EXPECT_EQ(bar.BoxY().windowText(), "512");
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(8, 512));
}

TEST_F(PointSelBarTest, AnEmptyBoxReadsZeroAndBecomesTwo) {
    Type(bar.BoxX(), "");
    EXPECT_EQ(bar.GetGridX(), 0);
    bar.OnKillFocusGridX();
    EXPECT_EQ(bar.BoxX().windowText(), "2");
}

TEST_F(PointSelBarTest, TheAppliedValueTypedAgainAppliesNothingAndTheNextClickOnlyCompletes) {
    Type(bar.BoxX(), "1");
    Type(bar.BoxX(), "8");   // back to the applied value
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(bar.IsXCommitted());
    plat::input::mouse(bar, plat::msg::LButtonDown, plat::mk::LButton, {2, 2});
    EXPECT_TRUE(bar.IsXCommitted());
    EXPECT_TRUE(applied.empty());
}

TEST_F(PointSelBarTest, ChoosingFromTheListApplies) {
    bar.BoxY().chooseIndex(3);   // "16"
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], std::make_pair(8, 16));
}

TEST(GridTextTest, ReadsDigitsAndSaturatesLongNumbers) {
    EXPECT_EQ(CPointSelBar::ParseGridText("64"), 64);
    EXPECT_EQ(CPointSelBar::ParseGridText(""), 0);
    EXPECT_EQ(CPointSelBar::ParseGridText("12ab"), 12);
    // Too many digits saturate instead of overflowing.
    EXPECT_EQ(CPointSelBar::ParseGridText("99999999999999999999"), INT_MAX);
}

} // namespace
