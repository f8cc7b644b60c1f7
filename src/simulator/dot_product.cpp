#include "simulator/dot_product.h"

#include <cstring>

namespace sim {

#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Four __attribute__((vector_size(4 * sizeof(double))));

__attribute__((target_clones("arch=x86-64-v3", "default")))
double dotProduct(const double* a, const double* b, size_t n) {
    Four sum = {};
    size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        Four x, y;
        std::memcpy(&x, a + j, sizeof x);
        std::memcpy(&y, b + j, sizeof y);
        sum += x * y;
    }
    double tail = 0.0;
    for (; j < n; ++j) tail += a[j] * b[j];
    return ((sum[0] + sum[1]) + (sum[2] + sum[3])) + tail;
}

} // namespace sim
