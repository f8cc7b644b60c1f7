#include "simulator/dot_product.h"

#include <cstring>

#include "simulator/vector_units.h"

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

// The sixteen side by side sums of one output of one signal: one vector of
// sixteen, or two of eight where the vector unit is no wider (the compiler
// splits a wider vector through memory).
template <bool Wide>
struct Sums;

template <>
struct Sums<true> {
    Sixteen s = {};
    void add(const float* h, const float* x) { s += load16(h) * load16(x); }
    Eight low() const { return __builtin_shufflevector(s, s, 0, 1, 2, 3, 4, 5, 6, 7); }
    Eight high() const { return __builtin_shufflevector(s, s, 8, 9, 10, 11, 12, 13, 14, 15); }
};

template <>
struct Sums<false> {
    Eight lo = {}, hi = {};
    void add(const float* h, const float* x) {
        lo += load(h) * load(x);
        hi += load(h + 8) * load(x + 8);
    }
    Eight low() const { return lo; }
    Eight high() const { return hi; }
};

// The sums h[j] x[j], j < n (n a multiple of 8), of `Outputs` outputs side
// by side (x = a + o stride and b + o stride, o < Outputs), which share the
// loads of the taps, as eight lanes each: the sums of j mod 16 = l and l + 8
// in lane l (the last eight taps' products added to the first), A's outputs
// in lanes[o] and B's in lanes[Outputs + o].
template <size_t Outputs, bool Wide>
[[gnu::always_inline]] inline void laneSums(const float* h, size_t n, const float* a, const float* b, size_t stride,
                                            Eight* lanes) {
    // A sum's additions wait for each other: several side by side keep the
    // vector unit busy.
    Sums<Wide> sa[Outputs], sb[Outputs];
    size_t j = 0;
    for (; j + 16 <= n; j += 16) {
#pragma GCC unroll 8
        for (size_t o = 0; o < Outputs; ++o) {
            sa[o].add(h + j, a + o * stride + j);
            sb[o].add(h + j, b + o * stride + j);
        }
    }
#pragma GCC unroll 8
    for (size_t o = 0; o < Outputs; ++o) {
        Eight a0 = sa[o].low(), b0 = sb[o].low();
        if (j < n) {
            const Eight h0 = load(h + j);
            a0 += h0 * load(a + o * stride + j);
            b0 += h0 * load(b + o * stride + j);
        }
        lanes[o] = a0 + sa[o].high();
        lanes[Outputs + o] = b0 + sb[o].high();
    }
}

typedef float FourFloats __attribute__((vector_size(4 * sizeof(float))));

// total() of four vectors at once, lane i of the result that of v[i]: the
// neighbouring lanes added, then those sums' neighbours, then the halves.
FourFloats totals(const Eight* v) {
    const auto pairs = [](const Eight& p, const Eight& q) {
        return __builtin_shufflevector(p, q, 0, 2, 8, 10, 4, 6, 12, 14) +
               __builtin_shufflevector(p, q, 1, 3, 9, 11, 5, 7, 13, 15);
    };
    const Eight q = pairs(pairs(v[0], v[1]), pairs(v[2], v[3]));
    return __builtin_shufflevector(q, q, 0, 1, 2, 3) + __builtin_shufflevector(q, q, 4, 5, 6, 7);
}

// decimatingFir() `Outputs` outputs at a time (1, 2 or 4), then one by one.
template <size_t Outputs, bool Wide>
[[gnu::always_inline]] inline void firPasses(const float* h, size_t n, const float* a, const float* b, size_t stride,
                                             size_t count, float* outA, float* outB) {
    size_t k = 0;
    if constexpr (Outputs > 1) {
        for (; k + Outputs <= count; k += Outputs) {
            Eight lanes[8];
            laneSums<Outputs, Wide>(h, n, a + k * stride, b + k * stride, stride, lanes);
            if constexpr (Outputs == 4) {
                const FourFloats ta = totals(lanes), tb = totals(lanes + 4);
                std::memcpy(outA + k, &ta, sizeof ta);
                std::memcpy(outB + k, &tb, sizeof tb);
            } else {
                const FourFloats t = totals(lanes);
                outA[k] = t[0];
                outA[k + 1] = t[1];
                outB[k] = t[2];
                outB[k + 1] = t[3];
            }
        }
    }
    for (; k < count; ++k) {
        Eight lanes[2];
        laneSums<1, Wide>(h, n, a + k * stride, b + k * stride, stride, lanes);
        outA[k] = total(lanes[0]);
        outB[k] = total(lanes[1]);
    }
}

TAV_CLONES_256
double sumOfProducts(const double* a, const double* b, size_t n) {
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

} // namespace

double dotProduct(const double* a, const double* b, size_t n) { return sumOfProducts(a, b, n); }

// One version a vector unit: where it is wider, more outputs side by side
// fill its registers. The program picks the version when it loads. (Outside
// the unnamed namespace: there clang 14 takes the versions for unused and
// leaves out what they call.)
__attribute__((target(TAV_UNIT_512))) void decimatingFirVersion(const float* h, size_t n, const float* a,
                                                               const float* b, size_t stride, size_t count,
                                                               float* outA, float* outB) {
    firPasses<4, true>(h, n, a, b, stride, count, outA, outB);
}

__attribute__((target(TAV_UNIT_256))) void decimatingFirVersion(const float* h, size_t n, const float* a,
                                                               const float* b, size_t stride, size_t count,
                                                               float* outA, float* outB) {
    firPasses<2, false>(h, n, a, b, stride, count, outA, outB);
}

__attribute__((target("default"))) void decimatingFirVersion(const float* h, size_t n, const float* a,
                                                            const float* b, size_t stride, size_t count,
                                                            float* outA, float* outB) {
    firPasses<1, false>(h, n, a, b, stride, count, outA, outB);
}

void decimatingFir(const float* h, size_t n, const float* a, const float* b, size_t stride, size_t count, float* outA,
                   float* outB) {
    decimatingFirVersion(h, n, a, b, stride, count, outA, outB);
}

} // namespace sim
