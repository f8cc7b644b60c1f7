// The prefix and quantity combo boxes of the calibration settings.
#include <gtest/gtest.h>

#include "common/units_combo.h"
#include "platform/ui/control.h"

using namespace plat;

namespace {

// combo is declared after parent, so the child window object is destroyed before its parent.
struct UnitsComboTest : ::testing::Test {
    Window parent;
    ComboBox combo;
    void SetUp() override {
        ASSERT_TRUE(parent.create(nullptr, Rect(0, 0, 100, 40), 0));
        ASSERT_TRUE(combo.create(&parent, Rect(0, 0, 90, 20)));
    }
};

TEST_F(UnitsComboTest, PrefixComboRoundTripsAndKeepsAPrefixItDoesNotOffer) {
    CUnit unit(CUnit::Velocity, CUnit::Micro);
    FillPrefixCombo(unit, combo);
    ASSERT_EQ(combo.getCount(), 5);
    EXPECT_EQ(combo.getLBText(0), "km/s");
    EXPECT_EQ(combo.getLBText(1), "m/s");
    EXPECT_EQ(combo.getCurSel(), 3);
    EXPECT_EQ(combo.getLBText(3), "µm/s");
    // Entry 2 lies between m/s and µm/s; reading it back must give Milli, which ties list
    // positions to prefixes.
    combo.setCurSel(2);
    ReadPrefixCombo(unit, combo);
    EXPECT_EQ(unit.m_nPrefix, CUnit::Milli);
    // These prefixes have no entry, so filling selects nothing, and reading with no selection
    // leaves the unit's prefix alone.
    for (int prefix : {int(CUnit::Tera), int(CUnit::Mega), int(CUnit::Pico)}) {
        CUnit u(CUnit::Voltage, prefix);
        FillPrefixCombo(u, combo);
        EXPECT_EQ(combo.getCurSel(), -1);
        ReadPrefixCombo(u, combo);
        EXPECT_EQ(u.m_nPrefix, prefix);   // never silently mega
    }
}

TEST_F(UnitsComboTest, QuantityComboForcesAnUnknownQuantityToDisplacement) {
    // 7 lies outside the quantities 0 to 4. Filling the list already writes 0 back into the unit,
    // before anything is read.
    CUnit unit(7, CUnit::None);
    FillQuantityCombo(unit, combo);
    ASSERT_EQ(combo.getCount(), 5);
    EXPECT_EQ(unit.m_nQuantity, 0);
    EXPECT_EQ(combo.getCurSel(), 0);
    EXPECT_EQ(combo.getLBText(4), CUnit(4, 4).GetQuantityName());
    combo.setCurSel(3);
    ReadQuantityCombo(unit, combo);
    EXPECT_EQ(unit.m_nQuantity, 3);
    // Unlike the prefix, a quantity is not kept when nothing is selected: reading resets it from 3
    // to 0.
    combo.setCurSel(-1);
    ReadQuantityCombo(unit, combo);
    EXPECT_EQ(unit.m_nQuantity, 0);
}

} // namespace
