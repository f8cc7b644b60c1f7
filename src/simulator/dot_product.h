#pragma once
// The inner product of the simulator's filters.
#include <cstddef>

namespace sim {

// sum a[j] b[j] over j < n, in four sums side by side (a[j] in the sum of
// j mod 4), added up at the end: the same numbers with any vector unit.
double dotProduct(const double* a, const double* b, size_t n);

} // namespace sim
