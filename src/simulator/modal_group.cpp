#include "simulator/modal_group.h"

#include <algorithm>
#include <complex>
#include <cstring>
#include <type_traits>

#include "simulator/vector_units.h"

namespace sim {

namespace {

constexpr size_t K = 4;
static_assert(ModalGroup<double>::kTogether == K && ModalGroup<float>::kTogether == K,
              "the sum over the chunks below adds four");

// 64 bytes of lanes: one register with AVX-512, two with AVX, four without.
// (They never cross a call that another build could make: no ABI to keep.)
#pragma GCC diagnostic ignored "-Wpsabi"
template <class Real>
struct Vec {
    typedef Real Lanes __attribute__((vector_size(64)));
    // Lanes at any element's address. Vectors cross no function boundary by
    // value: clang refuses that between the clones and the default build.
    // They are read through pointers to LanesAt, not references: clang 14
    // forgets the lesser alignment of a reference a function returns.
    typedef Real LanesAt __attribute__((vector_size(64), aligned(alignof(Real))));
};

// a b + c in every lane of doubles, rounded once: one instruction where the
// processor has fused multiply-adds, the library's exact one where not.
// (GCC makes vector code of it for doubles, not for floats: the float modes
// step with separate multiplications and additions.)
[[gnu::always_inline]] inline Vec<double>::Lanes fused(Vec<double>::Lanes a, Vec<double>::Lanes b,
                                                     Vec<double>::Lanes c) {
    Vec<double>::Lanes r;
#pragma GCC unroll 8
    for (size_t l = 0; l < ModalGroup<double>::kLanes; ++l) r[l] = __builtin_fma(a[l], b[l], c[l]);
    return r;
}

// K (up to kTogether) chunks' states over `count` samples: y := e y + g f[s];
// with `acc`, acc[s L + l] += the chunks' shape x Re y of lane l after
// sample s, summed as four chunks would be with the missing ones silent.
// The chunks' recursions are independent, so they hide each other's
// latency. Built for the vector units the processor has; the operations and
// their order are the same in every build (a double's multiply-adds each
// rounded once, see fused), so every processor gives the same numbers.
template <class Real, size_t K>
[[gnu::always_inline]] inline void stepChunks(const Real* e, const Real* g, const Real* shape, Real* yr, Real* yi,
                                              const Real* f, size_t count, Real* acc) {
    typedef typename Vec<Real>::Lanes Lanes;
    typedef typename Vec<Real>::LanesAt LanesAt;
    constexpr size_t L = ModalGroup<Real>::kLanes;
    const auto at = [](const Real* p) -> const LanesAt* { return reinterpret_cast<const LanesAt*>(p); };
    const auto put = [](Real* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; };
    Lanes xr[K], xi[K], er[K], ei[K], gr[K], gi[K], sh[K];
    for (size_t k = 0; k < K; ++k) {
        xr[k] = *at(yr + k * L);
        xi[k] = *at(yi + k * L);
        er[k] = *at(e + k * 2 * L);
        ei[k] = *at(e + k * 2 * L + L);
        gr[k] = *at(g + k * 2 * L);
        gi[k] = *at(g + k * 2 * L + L);
        sh[k] = *at(shape + k * L);
    }
    Lanes minusEi[K];   // (negated once: negating in the loop costs more than the steps)
    for (size_t k = 0; k < K; ++k) minusEi[k] = -ei[k];
    for (size_t s = 0; s < count; ++s) {
        const Real fs = f[s];
        if constexpr (std::is_same_v<Real, double>) {
            // The force's terms first: each new state waits for two
            // multiply-adds on the last one.
#pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k) {
                const Lanes r = fused(er[k], xr[k], fused(minusEi[k], xi[k], gr[k] * fs));
                const Lanes t = fused(er[k], xi[k], fused(ei[k], xr[k], gi[k] * fs));
                xr[k] = r;
                xi[k] = t;
            }
            if (acc) {
                Lanes v = *at(acc + s * L);
#pragma GCC unroll 4
                for (size_t k = 0; k < K; ++k) v = fused(sh[k], xr[k], v);
                put(acc + s * L, v);
            }
        } else {
#pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k) {
                const Lanes r = (er[k] * xr[k] - ei[k] * xi[k]) + gr[k] * fs;
                const Lanes t = (er[k] * xi[k] + ei[k] * xr[k]) + gi[k] * fs;
                xr[k] = r;
                xi[k] = t;
            }
            if (acc) {
                Lanes v;
                if constexpr (K == 4)
                    v = (sh[0] * xr[0] + sh[1] * xr[1]) + (sh[2] * xr[2] + sh[3] * xr[3]);
                else if constexpr (K == 3)
                    v = (sh[0] * xr[0] + sh[1] * xr[1]) + sh[2] * xr[2];
                else if constexpr (K == 2)
                    v = sh[0] * xr[0] + sh[1] * xr[1];
                else
                    v = sh[0] * xr[0];
                // (The sum is made a Lanes: as a LanesAt it has the lesser alignment.)
                put(acc + s * L, Lanes(*at(acc + s * L) + v));
            }
        }
    }
    for (size_t k = 0; k < K; ++k) {
        put(yr + k * L, xr[k]);
        put(yi + k * L, xi[k]);
    }
}

// The last chunks of a group run fewer together instead of padding it
// with silent modes to a whole number of kTogether.
template <class Real>
[[gnu::always_inline]] inline void stepSome(size_t chunks, const Real* e, const Real* g, const Real* shape, Real* yr,
                                            Real* yi, const Real* f, size_t count, Real* acc) {
    switch (chunks) {
    case 1: stepChunks<Real, 1>(e, g, shape, yr, yi, f, count, acc); break;
    case 2: stepChunks<Real, 2>(e, g, shape, yr, yi, f, count, acc); break;
    case 3: stepChunks<Real, 3>(e, g, shape, yr, yi, f, count, acc); break;
    default: stepChunks<Real, 4>(e, g, shape, yr, yi, f, count, acc); break;
    }
}

TAV_VECTOR_CLONES
void runSamples(size_t chunks, const double* e, const double* g, const double* shape, double* yr, double* yi,
                const double* f, size_t count, double* acc) {
    stepSome(chunks, e, g, shape, yr, yi, f, count, acc);
}

TAV_VECTOR_CLONES
void runSamples(size_t chunks, const float* e, const float* g, const float* shape, float* yr, float* yi,
                const float* f, size_t count, float* acc) {
    stepSome(chunks, e, g, shape, yr, yi, f, count, acc);
}

// K chunks' states over `blocks` jumps of J samples of force f each (see
// ModalGroup::jumps_, at w): y := e^J y + sum_j w_j f[j].
template <size_t K, size_t J>
[[gnu::always_inline]] inline void jumpChunks(const double* w, double* yr, double* yi, const double* f, size_t blocks) {
    typedef Vec<double>::Lanes Lanes;
    typedef Vec<double>::LanesAt LanesAt;
    constexpr size_t L = ModalGroup<double>::kLanes, kPerChunk = 2 * L * (J + 1);
    const auto at = [](const double* p) -> const LanesAt* { return reinterpret_cast<const LanesAt*>(p); };
    const auto put = [](double* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; };
    Lanes xr[K], xi[K];
    for (size_t k = 0; k < K; ++k) {
        xr[k] = *at(yr + k * L);
        xi[k] = *at(yi + k * L);
    }
    for (size_t b = 0; b < blocks; ++b, f += J) {
        Lanes sr[K] = {}, si[K] = {};
        for (size_t j = 0; j < J; ++j) {
            const Lanes fj = Lanes{} + f[j];
#pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k) {
                const double* wj = w + k * kPerChunk + 2 * L * (j + 1);
                sr[k] = fused(*at(wj), fj, sr[k]);
                si[k] = fused(*at(wj + L), fj, si[k]);
            }
        }
#pragma GCC unroll 4
        for (size_t k = 0; k < K; ++k) {
            const Lanes er = *at(w + k * kPerChunk), ei = *at(w + k * kPerChunk + L);
            const Lanes r = fused(er, xr[k], fused(-ei, xi[k], sr[k]));
            xi[k] = fused(er, xi[k], fused(ei, xr[k], si[k]));
            xr[k] = r;
        }
    }
    for (size_t k = 0; k < K; ++k) {
        put(yr + k * L, xr[k]);
        put(yi + k * L, xi[k]);
    }
}

TAV_VECTOR_CLONES
void jumpSamples(size_t chunks, const double* w, double* yr, double* yi, const double* f, size_t blocks) {
    constexpr size_t J = ModalGroup<double>::kJump;
    switch (chunks) {
    case 1: jumpChunks<1, J>(w, yr, yi, f, blocks); break;
    case 2: jumpChunks<2, J>(w, yr, yi, f, blocks); break;
    case 3: jumpChunks<3, J>(w, yr, yi, f, blocks); break;
    default: jumpChunks<4, J>(w, yr, yi, f, blocks); break;
    }
}

// The lanes' sums are taken halves first, in double: the same order at
// every vector width. Eight doubles: neighbours, then pairs, then fours.
static_assert(ModalGroup<double>::kLanes == 8 && ModalGroup<float>::kLanes == 16,
              "the sums below take 64-byte vectors");
typedef double Doubles __attribute__((vector_size(64)));

[[gnu::always_inline]] inline double sumOfEight(Doubles v) {
    v += __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v += __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3);
    return v[0];
}

// The same for eight vectors at once (by the same steps, two vectors'
// partial sums sharing one): lane i of the result is v[i]'s sum. Step k adds
// the even and the odd runs of 2^(k-1) lanes of a and b.
[[gnu::always_inline]] inline Doubles step1(Doubles a, Doubles b) {
    return __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14) +
           __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
}
[[gnu::always_inline]] inline Doubles step2(Doubles a, Doubles b) {
    return __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13) +
           __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
}
[[gnu::always_inline]] inline Doubles step3(Doubles a, Doubles b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11) +
           __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
}
[[gnu::always_inline]] inline Doubles sumsOfEight(const Doubles* v) {
    const Doubles u01 = step1(v[0], v[1]), u23 = step1(v[2], v[3]);
    const Doubles u45 = step1(v[4], v[5]), u67 = step1(v[6], v[7]);
    return step3(step2(u01, u23), step2(u45, u67));
}

// The sums of the lanes of samples s .. s + 7 of acc (L lanes a sample),
// and of sample s alone: for floats, those of the two halves added.
[[gnu::always_inline]] inline Doubles eightSums(const double* acc, size_t s) {
    Doubles v[8];
    for (size_t k = 0; k < 8; ++k) std::memcpy(&v[k], acc + (s + k) * 8, sizeof v[k]);
    return sumsOfEight(v);
}
[[gnu::always_inline]] inline double oneSum(const double* acc, size_t s) {
    Doubles v;
    std::memcpy(&v, acc + s * 8, sizeof v);
    return sumOfEight(v);
}
[[gnu::always_inline]] inline void halvesOf(const float* acc, size_t s, Doubles& lo, Doubles& hi) {
    typedef float Floats __attribute__((vector_size(32)));
    Floats a, b;
    std::memcpy(&a, acc + s * 16, sizeof a);
    std::memcpy(&b, acc + s * 16 + 8, sizeof b);
    lo = __builtin_convertvector(a, Doubles);
    hi = __builtin_convertvector(b, Doubles);
}
[[gnu::always_inline]] inline Doubles eightSums(const float* acc, size_t s) {
    Doubles lo[8], hi[8];
    for (size_t k = 0; k < 8; ++k) halvesOf(acc, s + k, lo[k], hi[k]);
    return sumsOfEight(lo) + sumsOfEight(hi);
}
[[gnu::always_inline]] inline double oneSum(const float* acc, size_t s) {
    Doubles lo, hi;
    halvesOf(acc, s, lo, hi);
    return sumOfEight(lo) + sumOfEight(hi);
}

// vel[s] += the sum of the lanes of acc + s L - halfWeight f[s], s < count.
template <class Real>
[[gnu::always_inline]] inline void addSums(const Real* acc, size_t count, const double* f, double halfWeight,
                                           double* vel) {
    size_t s = 0;
    for (; s + 8 <= count; s += 8) {
        const Doubles sums = eightSums(acc, s);
        for (size_t k = 0; k < 8; ++k) vel[s + k] += sums[k] - halfWeight * f[s + k];
    }
    for (; s < count; ++s) vel[s] += oneSum(acc, s) - halfWeight * f[s];
}

TAV_VECTOR_CLONES
void addLaneSums(const double* acc, size_t count, const double* f, double halfWeight, double* vel) {
    addSums(acc, count, f, halfWeight, vel);
}

TAV_VECTOR_CLONES
void addLaneSums(const float* acc, size_t count, const double* f, double halfWeight, double* vel) {
    addSums(acc, count, f, halfWeight, vel);
}

} // namespace

template <class Real>
void ModalGroup<Real>::add(size_t index, std::complex<double> pole, std::complex<double> rho, double T, double shape) {
    modes_.push_back({index, std::exp(pole * T), 0.5 * T * rho, 2.0 * shape});
}

template <class Real>
void ModalGroup<Real>::prepare() {
    constexpr size_t L = kLanes;
    const size_t m = modes_.size();
    const size_t chunks = (m + L - 1) / L;
    e_.assign(chunks * 2 * L, Real(0));
    g_.assign(chunks * 2 * L, Real(0));
    shape_.assign(chunks * L, Real(0));
    yr_.assign(chunks * L, Real(0));
    yi_.assign(chunks * L, Real(0));
    for (size_t i = 0; i < m; ++i) {
        const Entry& md = modes_[i];
        const size_t c = i / L, l = i % L;
        e_[c * 2 * L + l] = Real(md.e.real());
        e_[c * 2 * L + L + l] = Real(md.e.imag());
        g_[c * 2 * L + l] = Real(2.0 * md.b.real());
        g_[c * 2 * L + L + l] = Real(2.0 * md.b.imag());
    }
    if constexpr (std::is_same_v<Real, double>) {
        constexpr size_t J = kJump, perChunk = 2 * L * (J + 1);
        jumps_.assign(chunks * perChunk, 0.0);
        for (size_t i = 0; i < m; ++i) {
            const Entry& md = modes_[i];
            double* w = jumps_.data() + (i / L) * perChunk + i % L;
            std::complex<double> power = 1.0;   // e^(J - 1 - j), from j = J - 1 down
            for (size_t j = J; j-- > 0;) {
                const std::complex<double> weight = power * 2.0 * md.b;
                w[2 * L * (j + 1)] = weight.real();
                w[2 * L * (j + 1) + L] = weight.imag();
                power *= md.e;
            }
            w[0] = power.real();   // e^J
            w[L] = power.imag();
        }
    }
    takeShapes();
}

template <class Real>
void ModalGroup<Real>::reshape(const std::vector<double>& shapes) {
    for (Entry& md : modes_) md.shape2 = 2.0 * shapes[md.index];
    takeShapes();
}

template <class Real>
void ModalGroup<Real>::takeShapes() {
    halfWeight_ = 0;
    for (size_t i = 0; i < modes_.size(); ++i) {
        shape_[i] = Real(modes_[i].shape2);
        halfWeight_ += modes_[i].shape2 * modes_[i].b.real();
    }
}

template <class Real>
void ModalGroup<Real>::setGaps(const std::vector<long long>& gapPoints, const std::vector<char>& truncated) {
    for (Entry& md : modes_) {
        md.gapPoints = gapPoints[md.index];
        md.truncated = truncated[md.index] != 0;
    }
}

template <class Real>
void ModalGroup<Real>::store(std::vector<std::complex<double>>& state, double lastForce) const {
    for (size_t i = 0; i < modes_.size(); ++i) state[modes_[i].index] = y(i) - modes_[i].b * lastForce;
}

template <class Real>
void ModalGroup<Real>::runChunks(size_t c, const Real* f, size_t count, Real* acc) {
    constexpr size_t L = kLanes;
    runSamples(std::min(kTogether, yr_.size() / L - c), e_.data() + c * 2 * L, g_.data() + c * 2 * L,
               shape_.data() + c * L, yr_.data() + c * L, yi_.data() + c * L, f, count, acc);
}

template <class Real>
void ModalGroup<Real>::skipChunks(size_t c, const Real* f, size_t count) {
    size_t done = 0;
    if constexpr (std::is_same_v<Real, double>) {
        constexpr size_t L = kLanes, perChunk = 2 * L * (kJump + 1);
        const size_t blocks = count / kJump;
        if (blocks > 0)
            jumpSamples(std::min(kTogether, yr_.size() / L - c), jumps_.data() + c * perChunk, yr_.data() + c * L,
                        yi_.data() + c * L, f, blocks);
        done = blocks * kJump;
    }
    if (done < count) runChunks(c, f + done, count - done, nullptr);
}

template <class Real>
void ModalGroup<Real>::runBlock(const double* f, size_t samples, double* vel) {
    constexpr size_t L = kLanes;
    const size_t chunks = yr_.size() / L;
    double v = 0.0;
    for (size_t i = 0; i < shape_.size(); ++i) v += double(shape_[i]) * double(yr_[i]);
    vel[0] += v - halfWeight_ * f[0];
    // In tiles of samples whose sums stay in the cache for every chunk.
    constexpr size_t kTile = 256;
    std::vector<Real> acc(kTile * L), force(kTile);
    for (size_t s0 = 0; s0 + 1 < samples; s0 += kTile) {
        const size_t count = std::min(kTile, samples - 1 - s0);
        std::fill(acc.begin(), acc.begin() + std::ptrdiff_t(count * L), Real(0));
        const Real* fs;
        if constexpr (std::is_same_v<Real, double>) {
            fs = f + s0 + 1;
        } else {
            for (size_t s = 0; s < count; ++s) force[s] = Real(f[s0 + 1 + s]);
            fs = force.data();
        }
        for (size_t c = 0; c < chunks; c += kTogether) runChunks(c, fs, count, acc.data());
        addLaneSums(acc.data(), count, f + s0 + 1, halfWeight_, vel + s0 + 1);
    }
}

template class ModalGroup<double>;
template class ModalGroup<float>;

} // namespace sim
