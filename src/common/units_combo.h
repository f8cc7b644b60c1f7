#pragma once
// The combo boxes of the calibration settings: the prefix of a channel's
// unit (k, none, m, µ, n) and its physical quantity.
#include "common/unit.h"

namespace plat {
class ComboBox;
}

// Empties the combo, adds the unit's quantity with the prefixes k, none, m,
// µ and n, and selects the unit's prefix (nothing for a prefix outside them).
void FillPrefixCombo(const CUnit& unit, plat::ComboBox& combo);
// Takes the selected prefix; with nothing selected the unit keeps its prefix.
void ReadPrefixCombo(CUnit& unit, const plat::ComboBox& combo);
// Empties the combo, adds the five quantity names in code order, forces a
// quantity outside 0..4 to 0 and selects it.
void FillQuantityCombo(CUnit& unit, plat::ComboBox& combo);
// The selected quantity; 0 when nothing is selected.
void ReadQuantityCombo(CUnit& unit, const plat::ComboBox& combo);
