#pragma once
// A property sheet's tabs clicked as a user clicks them.
#include <QSize>

#include <ostream>
#include <vector>

#include "platform/ui/propsheet.h"

// The sheet's size after opening, and after a real click on every tab, to
// the last and back to the first (the sheet shown and active).
std::vector<QSize> SizesOverTabClicks(plat::PropertySheet& sheet);

// Sizes in failure messages as "735x390".
inline void PrintTo(const QSize& size, std::ostream* os) { *os << size.width() << "x" << size.height(); }
