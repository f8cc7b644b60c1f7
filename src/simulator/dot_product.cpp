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

// sum h[j] x[j], j < n (n a multiple of 8), for x = a and b.
[[gnu::always_inline]] inline void twoSums(const float* h, const float* a, const float* b, size_t n, float& sumA, float& sumB) {
    // Two sums of eight a signal: a sum's additions wait for each other,
    // several side by side keep the vector unit busy.
    Eight a0 = {}, a1 = {}, b0 = {}, b1 = {};
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const Eight h0 = load(h + j), h1 = load(h + j + 8);
        a0 += h0 * load(a + j);
        a1 += h1 * load(a + j + 8);
        b0 += h0 * load(b + j);
        b1 += h1 * load(b + j + 8);
    }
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

__attribute__((target_clones("arch=x86-64-v3", "default")))
void decimatingFir(const float* h, size_t n, const float* a, const float* b, size_t stride, size_t count, float* outA,
                   float* outB) {
    for (size_t k = 0; k < count; ++k) twoSums(h, a + k * stride, b + k * stride, n, outA[k], outB[k]);
}

} // namespace sim
