#pragma once
// The inner products of the simulator's filters.
#include <cstddef>

namespace sim {

// sum a[j] b[j] over j < n, in four sums side by side (a[j] in the sum of
// j mod 4), added up at the end: the same numbers with any vector unit.
double dotProduct(const double* a, const double* b, size_t n);

// One filter h of n taps (n a multiple of 8) over two signals at once, in
// floats, decimating by `stride`: outX[k] = sum h[j] x[k stride + j] over
// j < n, for x = a and b and k < count. Each sum is made of sixteen side by
// side (h[j] x[j] in the sum of j mod 16, the last eight taps in those of
// j mod 8 when n is an odd multiple of 8), added up in a fixed order at the
// end: the same numbers with any vector unit.
void decimatingFir(const float* h, size_t n, const float* a, const float* b, size_t stride, size_t count, float* outA,
                   float* outB);

} // namespace sim
