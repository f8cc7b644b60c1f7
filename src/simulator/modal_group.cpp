#include "simulator/modal_group.h"

#include <algorithm>

namespace sim {

namespace {

constexpr size_t L = ModalGroup::kLanes;
// Samples whose sums are formed together, each weight loaded once for all.
constexpr size_t kTogether = 4;

// Eight doubles: one register with AVX-512, two with AVX, four without. (They never cross a
// call that another build could make: no ABI to keep.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double Lanes __attribute__((vector_size(L * sizeof(double))));

// Lanes at any double's address. Vectors cross no function boundary by
// value: clang refuses that between the clones and the default build.
typedef double LanesAt __attribute__((vector_size(L * sizeof(double)), aligned(alignof(double))));
[[gnu::always_inline]] inline const LanesAt& loadLanes(const double* p) { return *reinterpret_cast<const LanesAt*>(p); }
[[gnu::always_inline]] inline void storeLanes(double* p, const Lanes& v) { *reinterpret_cast<LanesAt*>(p) = v; }

// One chunk's states over `count` samples: per sample the sums of the
// weights (rows w: R + 1 rows of L real then L imaginary parts) times the
// sample's forces (rows of R + 1 from f), then z := E z + sum; with `vel`,
// vel[s] += sum of shape x Re z after sample s. Built for the vector units
// the processor has; the operations and their order are the same in every
// build (no fused multiply-add), so every processor gives the same numbers.
__attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
void runSamples(const double* w, const double* e, const double* shape, double* zr, double* zi, size_t R,
                const double* f, size_t count, double* vel) {
    Lanes xr = loadLanes(zr), xi = loadLanes(zi);
    const Lanes er = loadLanes(e), ei = loadLanes(e + L), sh = loadLanes(shape);
    const auto recur = [&](const Lanes& sr, const Lanes& si, size_t at) {
        const Lanes r = er * xr - ei * xi + sr;
        const Lanes t = er * xi + ei * xr + si;
        xr = r;
        xi = t;
        if (!vel) return;
        const Lanes v = sh * xr;
        vel[at] += ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7]));
    };
    size_t s = 0;
    for (; s + kTogether <= count; s += kTogether) {
        Lanes sr[kTogether] = {}, si[kTogether] = {};
        const double* row = f + s * (R + 1);
        for (size_t j = 0; j <= R; ++j) {
            const Lanes wr = loadLanes(w + j * 2 * L), wi = loadLanes(w + j * 2 * L + L);
            for (size_t u = 0; u < kTogether; ++u) {
                const double fj = row[u * (R + 1) + j];
                sr[u] += wr * fj;
                si[u] += wi * fj;
            }
        }
        for (size_t u = 0; u < kTogether; ++u) recur(sr[u], si[u], s + u);
    }
    for (; s < count; ++s) {
        Lanes sr = {}, si = {};
        const double* row = f + s * (R + 1);
        for (size_t j = 0; j <= R; ++j) {
            sr += loadLanes(w + j * 2 * L) * row[j];
            si += loadLanes(w + j * 2 * L + L) * row[j];
        }
        recur(sr, si, s);
    }
    storeLanes(zr, xr);
    storeLanes(zi, xi);
}

} // namespace

void ModalGroup::add(size_t index, std::complex<double> pole, std::complex<double> rho, double h, double shape) {
    const std::complex<double> e = std::exp(pole * h);
    modes_.push_back({index, pole, rho, e, 0.5 * h * rho * e, 0.5 * h * rho, 2.0 * shape});
    h_ = h;
}

void ModalGroup::prepare(int steps) {
    const size_t m = modes_.size(), R = size_t(std::max(steps, 1));
    const size_t chunks = (m + L - 1) / L;
    steps_ = R;
    w_.assign(chunks * (R + 1) * 2 * L, 0.0);
    e_.assign(chunks * 2 * L, 0.0);
    shape_.assign(chunks * L, 0.0);
    zr_.assign(chunks * L, 0.0);
    zi_.assign(chunks * L, 0.0);
    std::vector<std::complex<double>> w(R + 1);
    for (size_t i = 0; i < m; ++i) {
        const Entry& md = modes_[i];
        const size_t c = i / L, l = i % L;
        // W_j = a e^(R-1-j) (j < R) + b e^(R-j) (j > 0); E = e^R.
        std::fill(w.begin(), w.end(), 0.0);
        std::complex<double> power = 1.0;   // e^(R-j), j from R down
        for (size_t j = R + 1; j-- > 0;) {
            if (j > 0) w[j] += md.b * power;
            if (j < R) w[j] += md.a * power / md.e;
            if (j > 0) power *= md.e;
        }
        double* const chunk = w_.data() + c * (R + 1) * 2 * L;
        for (size_t j = 0; j <= R; ++j) {
            chunk[j * 2 * L + l] = w[j].real();
            chunk[j * 2 * L + L + l] = w[j].imag();
        }
        e_[c * 2 * L + l] = power.real();
        e_[c * 2 * L + L + l] = power.imag();
        shape_[i] = md.shape2;
    }
}

void ModalGroup::setGaps(const std::vector<long long>& gapPoints, const std::vector<char>& truncated) {
    for (Entry& md : modes_) {
        md.gapPoints = gapPoints[md.index];
        md.truncated = truncated[md.index] != 0;
    }
}

void ModalGroup::store(std::vector<std::complex<double>>& state) const {
    for (size_t i = 0; i < modes_.size(); ++i) state[modes_[i].index] = z(i);
}

void ModalGroup::runChunk(size_t c, const double* f, size_t count, double* vel) {
    runSamples(w_.data() + c * (steps_ + 1) * 2 * L, e_.data() + c * 2 * L, shape_.data() + c * L,
               zr_.data() + c * L, zi_.data() + c * L, steps_, f, count, vel);
}

void ModalGroup::runBlock(const double* grid, size_t stride, size_t samples, double* vel) {
    const size_t chunks = zr_.size() / L, R = steps_;
    for (size_t c = 0; c < chunks; ++c) {
        double v = 0.0;
        for (size_t l = 0; l < L; ++l) v += shape_[c * L + l] * zr_[c * L + l];
        vel[0] += v;
    }
    // In tiles of samples whose forces stay in the cache for every chunk.
    constexpr size_t kTile = 256;
    std::vector<double> rows(kTile * (R + 1));
    for (size_t s0 = 0; s0 + 1 < samples; s0 += kTile) {
        const size_t count = std::min(kTile, samples - 1 - s0);
        for (size_t s = 0; s < count; ++s)
            for (size_t j = 0; j <= R; ++j) rows[s * (R + 1) + j] = grid[((s0 + s) * R + j) * stride];
        for (size_t c = 0; c < chunks; ++c) runChunk(c, rows.data(), count, vel + s0 + 1);
    }
}

} // namespace sim
