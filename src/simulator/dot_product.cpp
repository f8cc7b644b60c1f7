#include "simulator/dot_product.h"

#include <cstring>

namespace sim {

#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Four __attribute__((vector_size(4 * sizeof(double))));
typedef float Eight __attribute__((vector_size(8 * sizeof(float))));

namespace {

double total(const Four& s) { return (s[0] + s[1]) + (s[2] + s[3]); }

float total(const Eight& s) { return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])); }

Eight load(const float* p) {
    Eight x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

typedef float Sixteen __attribute__((vector_size(16 * sizeof(float))));

Sixteen load16(const float* p) {
    Sixteen x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// sum h[j] x[j], j < n (n a multiple of 8), for x = a and b.
[[gnu::always_inline]] inline void twoSums(const float* h, const float* a, const float* b, size_t n, float& sumA, float& sumB) {
    // Two sums of eight a signal (the halves of one vector of sixteen): a
    // sum's additions wait for each other, several side by side keep the
    // vector unit busy.
    Sixteen sa = {}, sb = {};
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const Sixteen hj = load16(h + j);
        sa += hj * load16(a + j);
        sb += hj * load16(b + j);
    }
    Eight a0 = __builtin_shufflevector(sa, sa, 0, 1, 2, 3, 4, 5, 6, 7);
    Eight b0 = __builtin_shufflevector(sb, sb, 0, 1, 2, 3, 4, 5, 6, 7);
    const Eight a1 = __builtin_shufflevector(sa, sa, 8, 9, 10, 11, 12, 13, 14, 15);
    const Eight b1 = __builtin_shufflevector(sb, sb, 8, 9, 10, 11, 12, 13, 14, 15);
    if (j < n) {
        const Eight h0 = load(h + j);
        a0 += h0 * load(a + j);
        b0 += h0 * load(b + j);
    }
    sumA = total(a0 + a1);
    sumB = total(b0 + b1);
}

} // namespace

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
    return total(sum) + tail;
}

__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void decimatingFir(const float* h, size_t n, const float* a, const float* b, size_t stride, size_t count, float* outA,
                   float* outB) {
    for (size_t k = 0; k < count; ++k) twoSums(h, a + k * stride, b + k * stride, n, outA[k], outB[k]);
}

} // namespace sim
