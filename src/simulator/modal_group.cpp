#include "simulator/modal_group.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t L = ModalGroup::kLanes;

// Eight doubles: one register with AVX-512, two with AVX, four without. (They never cross a
// call that another build could make: no ABI to keep.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(L * sizeof(double))));

// Lanes at any double's address. Vectors cross no function boundary by
// value: clang refuses that between the clones and the default build.
typedef double LanesAt __attribute__((vector_size(L * sizeof(double)), aligned(alignof(double))));
[[gnu::always_inline]] inline const LanesAt& loadLanes(const double* p) { return *reinterpret_cast<const LanesAt*>(p); }
[[gnu::always_inline]] inline void storeLanes(double* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; }

// kTogether chunks' states over `count` samples: y := e y + g f[s]; with
// `acc`, acc[s L + l] += the chunks' shape x Re y of lane l after sample s.
// The chunks' recursions are independent, so they hide each other's
// latency. Built for the vector units the processor has; the operations and
// their order are the same in every build (no fused multiply-add), so every
// processor gives the same numbers.
constexpr size_t K = ModalGroup::kTogether;
static_assert(K == 4, "the sum over the chunks below adds four");
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void runSamples(const double* e, const double* g, const double* shape, double* yr, double* yi, const double* f,
                size_t count, double* acc) {
    Lanes xr[K], xi[K], er[K], ei[K], gr[K], gi[K], sh[K];
    for (size_t k = 0; k < K; ++k) {
        xr[k] = loadLanes(yr + k * L);
        xi[k] = loadLanes(yi + k * L);
        er[k] = loadLanes(e + k * 2 * L);
        ei[k] = loadLanes(e + k * 2 * L + L);
        gr[k] = loadLanes(g + k * 2 * L);
        gi[k] = loadLanes(g + k * 2 * L + L);
        sh[k] = loadLanes(shape + k * L);
    }
    for (size_t s = 0; s < count; ++s) {
        const double fs = f[s];
#pragma GCC unroll 4
        for (size_t k = 0; k < K; ++k) {
            const Lanes r = (er[k] * xr[k] - ei[k] * xi[k]) + gr[k] * fs;
            const Lanes t = (er[k] * xi[k] + ei[k] * xr[k]) + gi[k] * fs;
            xr[k] = r;
            xi[k] = t;
        }
        if (acc) {
            const Lanes v = (sh[0] * xr[0] + sh[1] * xr[1]) + (sh[2] * xr[2] + sh[3] * xr[3]);
            storeLanes(acc + s * L, loadLanes(acc + s * L) + v);
        }
    }
    for (size_t k = 0; k < K; ++k) {
        storeLanes(yr + k * L, xr[k]);
        storeLanes(yi + k * L, xi[k]);
    }
}

} // namespace

void ModalGroup::add(size_t index, std::complex<double> pole, std::complex<double> rho, double T, double shape) {
    modes_.push_back({index, std::exp(pole * T), 0.5 * T * rho, 2.0 * shape});
}

void ModalGroup::prepare() {
    const size_t m = modes_.size();
    const size_t chunks = (m + L * kTogether - 1) / (L * kTogether) * kTogether;
    e_.assign(chunks * 2 * L, 0.0);
    g_.assign(chunks * 2 * L, 0.0);
    shape_.assign(chunks * L, 0.0);
    yr_.assign(chunks * L, 0.0);
    yi_.assign(chunks * L, 0.0);
    halfWeight_ = 0;
    for (size_t i = 0; i < m; ++i) {
        const Entry& md = modes_[i];
        const size_t c = i / L, l = i % L;
        e_[c * 2 * L + l] = md.e.real();
        e_[c * 2 * L + L + l] = md.e.imag();
        g_[c * 2 * L + l] = 2.0 * md.b.real();
        g_[c * 2 * L + L + l] = 2.0 * md.b.imag();
        shape_[i] = md.shape2;
        halfWeight_ += md.shape2 * md.b.real();
    }
}

void ModalGroup::setGaps(const std::vector<long long>& gapPoints, const std::vector<char>& truncated) {
    for (Entry& md : modes_) {
        md.gapPoints = gapPoints[md.index];
        md.truncated = truncated[md.index] != 0;
    }
}

void ModalGroup::store(std::vector<std::complex<double>>& state, double lastForce) const {
    for (size_t i = 0; i < modes_.size(); ++i) state[modes_[i].index] = y(i) - modes_[i].b * lastForce;
}

void ModalGroup::runChunks(size_t c, const double* f, size_t count, double* acc) {
    runSamples(e_.data() + c * 2 * L, g_.data() + c * 2 * L, shape_.data() + c * L, yr_.data() + c * L,
               yi_.data() + c * L, f, count, acc);
}

void ModalGroup::runBlock(const double* f, size_t samples, double* vel) {
    const size_t chunks = yr_.size() / L;
    double v = 0.0;
    for (size_t i = 0; i < shape_.size(); ++i) v += shape_[i] * yr_[i];
    vel[0] += v - halfWeight_ * f[0];
    // In tiles of samples whose sums stay in the cache for every chunk.
    constexpr size_t kTile = 256;
    std::vector<double> acc(kTile * L);
    for (size_t s0 = 0; s0 + 1 < samples; s0 += kTile) {
        const size_t count = std::min(kTile, samples - 1 - s0);
        std::fill(acc.begin(), acc.begin() + std::ptrdiff_t(count * L), 0.0);
        for (size_t c = 0; c < chunks; c += kTogether) runChunks(c, f + s0 + 1, count, acc.data());
        for (size_t s = 0; s < count; ++s) {
            const double* a = acc.data() + s * L;
            vel[s0 + 1 + s] += ((a[0] + a[1]) + (a[2] + a[3])) + ((a[4] + a[5]) + (a[6] + a[7])) - halfWeight_ * f[s0 + 1 + s];
        }
    }
}

} // namespace sim
