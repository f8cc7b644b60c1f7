#pragma once
// The modes of one integration grid (the same number R of steps per
// sample), integrated together. Every mode steps by its impulse invariant on
// the band-limited force: one step of length h takes the modal state z to
// e z + a f0 + b f1 (f0, f1 the forces at its ends, e = e^(p h),
// a = e h rho / 2, b = h rho / 2), and one sample of R steps to
// E z + sum_j W_j f_j over the sample's R + 1 grid points. (What that
// leaves of the mode's images above half the rate, AliasCorrection takes
// out.) The sums of several samples do not depend on z: they are worked
// out for a few modes and samples at a time in vector registers, and only
// the cheap recursion z := E z + sum runs sample by sample.
#include <algorithm>
#include <complex>
#include <vector>

namespace sim {

class ModalGroup {
public:
    // Modes are added in order of frequency, so that their gap windows
    // (30 of their time constants, or the whole gap) come longest first.
    // Then prepare() the sample of `steps` steps (h = T / steps).
    void add(size_t index, std::complex<double> pole, std::complex<double> rho, double h, double shape);
    void prepare(int steps);
    size_t size() const { return modes_.size(); }
    int steps() const { return int(steps_); }

    // Before each block: every mode's window of the gap before it (steps)
    // and whether that is shorter than the gap (the motion before it has
    // died away), by the modes' indices. After it, the states at its last
    // sample, by the modes' indices.
    void setGaps(const std::vector<long long>& gapPoints, const std::vector<char>& truncated);
    void store(std::vector<std::complex<double>>& state) const;

    // The gap before the block, which starts at `start`: each mode from its
    // window's first grid point (q = gapPoints, at start - q h, force(q)) to
    // the block's first point (q = 0, force(0)). A mode whose window is the
    // whole gap starts there from startState(index, q), the state its grid
    // gives it at that point; a truncated one starts there at rest.
    template <class Force, class StartState>
    void runGap(const Force& force, const StartState& startState);
    // The block: `samples` samples, the forces at grid[k * stride] (k = 0 ..
    // (samples - 1) R); adds each sample's velocity (sum over the modes of
    // shape x 2 Re z) to vel.
    void runBlock(const double* grid, size_t stride, size_t samples, double* vel);

    // Modes per chunk of the vector code.
    static constexpr size_t kLanes = 8;

private:
    struct Entry {
        size_t index;
        std::complex<double> pole, rho, e, a, b;
        double shape2;
        long long gapPoints = 0;
        bool truncated = false;
    };
    std::complex<double> z(size_t i) const { return {zr_[i], zi_[i]}; }
    void setZ(size_t i, std::complex<double> v) { zr_[i] = v.real(), zi_[i] = v.imag(); }
    // Runs chunk c over `count` samples, forces in rows of R + 1 from f.
    void runChunk(size_t c, const double* f, size_t count, double* vel);

    std::vector<Entry> modes_;
    size_t steps_ = 1;
    double h_ = 0;
    // Per chunk of kLanes modes (the last one padded with silent modes):
    // the weights (R + 1 rows of kLanes real parts, then kLanes imaginary
    // parts), E, the shapes and the states.
    std::vector<double> w_, e_, shape_, zr_, zi_;
};

template <class Force, class StartState>
void ModalGroup::runGap(const Force& force, const StartState& startState) {
    const size_t chunks = zr_.size() / kLanes;
    const long long R = (long long)steps_;
    // The forces of the whole samples of the longest window, in rows of
    // R + 1 (row r: the sample from (K - r) R down to (K - r - 1) R); a
    // shorter window takes the last rows.
    long long longest = 0;
    for (const Entry& md : modes_) longest = std::max(longest, md.gapPoints / R);
    std::vector<double> rows(size_t(longest) * size_t(R + 1));
    for (long long k = longest; k >= 1; --k)
        for (long long j = 0; j <= R; ++j) rows[size_t(longest - k) * size_t(R + 1) + size_t(j)] = force(k * R - j);
    for (size_t c = 0; c < chunks; ++c) {
        // A chunk starts at its longest window (the modes come longest window
        // first): a truncated mode then starts earlier at rest, which only
        // adds motion that has died away by its own window.
        const size_t first = c * kLanes, end = std::min(first + kLanes, modes_.size());
        long long q0 = 0;
        for (size_t i = first; i < end; ++i) q0 = std::max(q0, modes_[i].gapPoints);
        const long long whole = q0 / R;   // samples from the first multiple of R on
        for (size_t i = first; i < end; ++i) {
            const Entry& md = modes_[i];
            std::complex<double> v = md.truncated ? std::complex<double>(0.0) : startState(md.index, q0);
            for (long long q = q0; q > whole * R; --q) v = md.e * v + md.a * force(q) + md.b * force(q - 1);
            setZ(i, v);
        }
        if (whole > 0) runChunk(c, rows.data() + size_t(longest - whole) * size_t(R + 1), size_t(whole), nullptr);
    }
}

} // namespace sim
