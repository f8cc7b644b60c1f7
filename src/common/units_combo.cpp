/*
 * Fills the prefix and quantity combo boxes from a unit and reads the user's choice back. List
 * positions stand for codes, so each Fill and Read pair relies on the same entry order.
 */
#include "common/units_combo.h"

#include "platform/ui/control.h"

namespace {
// Kilo is 3, so entries 0..4 stand for prefixes 3..7.
constexpr int kFirstComboPrefix = CUnit::Kilo;   // entries k, none, m, µ, n
constexpr int kComboPrefixes = 5;
} // namespace

void FillPrefixCombo(const CUnit& unit, plat::ComboBox& combo) {
    combo.resetContent();
    for (int i = 0; i < kComboPrefixes; ++i) combo.addString(CUnit(unit.m_nQuantity, kFirstComboPrefix + i).GetText());
    const int entry = unit.m_nPrefix - kFirstComboPrefix;
    // Mega (2) gives entry -1 and Pico (8) gives 5; both leave the list without a selection.
    combo.setCurSel(entry >= 0 && entry < kComboPrefixes ? entry : -1);
}

void ReadPrefixCombo(CUnit& unit, const plat::ComboBox& combo) {
    const int entry = combo.getCurSel();
    // No selection (a prefix the list does not offer) keeps the prefix:
    // -1 + 3 would silently make it mega.
    if (entry >= 0 && entry < kComboPrefixes) unit.m_nPrefix = kFirstComboPrefix + entry;
}

void FillQuantityCombo(CUnit& unit, plat::ComboBox& combo) {
    combo.resetContent();
    for (int q = 0; q < CUnit::kQuantityCount; ++q) combo.addString(CUnit(q, CUnit::None).GetQuantityName());
    if (unit.m_nQuantity < 0 || unit.m_nQuantity >= CUnit::kQuantityCount) unit.m_nQuantity = 0;
    // No offset here: the entry index is the quantity code.
    combo.setCurSel(unit.m_nQuantity);
}

void ReadQuantityCombo(CUnit& unit, const plat::ComboBox& combo) {
    const int entry = combo.getCurSel();
    unit.m_nQuantity = entry >= 0 && entry < CUnit::kQuantityCount ? entry : 0;
}
