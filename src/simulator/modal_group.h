#pragma once
// The active modes of a block, integrated together once per sample on the
// band-limited force by their impulse invariants: a sample of interval T
// takes a modal state z to e z + b (e f0 + f1) (f0, f1 the forces at its
// ends, e = e^(p T), b = T rho / 2). (What that leaves of the mode's images
// above half the rate, AliasCorrection takes out.) Inside the group each
// mode runs as y = z + b f, which steps as y := e y + 2 b f1, a few modes at
// a time in vector registers.
//
// Real is the precision of the steps: double, or float for modes that decay
// fast enough for single precision to hold their motion (see
// kSinglePrecisionDecay); states come in and go out in double.
#include <algorithm>
#include <complex>
#include <vector>

namespace sim {

// A mode that loses at least this much of its amplitude per sample steps in
// single precision: its decay, and so its resonance's height, is then held to
// 1e-4, and its state to a few parts in a million (rounding adds up over the
// mode's time constant, a thousand samples at most).
constexpr double kSinglePrecisionDecay = 1e-3;

template <class Real>
class ModalGroup {
public:
    // Modes are added in order of frequency, so that their gap windows
    // (30 of their time constants, or the whole gap) come longest first.
    void add(size_t index, std::complex<double> pole, std::complex<double> rho, double T, double shape);
    void prepare();
    // No modes (the buffers stay for the next ones).
    void clear() { modes_.clear(); }
    // The same modes at another point: their shapes, by the modes' indices.
    void reshape(const std::vector<double>& shapes);
    size_t size() const { return modes_.size(); }

    // Before each block: every mode's window of the gap before it (samples)
    // and whether that is shorter than the gap (the motion before it has
    // died away), by the modes' indices. After it, the states at its last
    // sample (force `lastForce`), by the modes' indices.
    void setGaps(const std::vector<long long>& gapPoints, const std::vector<char>& truncated);
    void store(std::vector<std::complex<double>>& state, double lastForce) const;

    // The gap before the block: each mode from its window's first sample
    // (q = gapPoints samples before the block, force(q)) to the block's
    // first sample (q = 0, force(0)). A mode whose window is the whole gap
    // starts there from startState(index, q), the state its grid gives it
    // at that point; a truncated one starts there at rest.
    template <class Force, class StartState>
    void runGap(const Force& force, const StartState& startState);
    // The block: `samples` samples of force f; adds each sample's velocity
    // (sum over the modes of shape x 2 Re z) to vel.
    void runBlock(const double* f, size_t samples, double* vel);

    // Modes per chunk of the vector code (a 64-byte vector), and chunks run
    // side by side.
    static constexpr size_t kLanes = 64 / sizeof(Real);
    static constexpr size_t kTogether = 4;
    // Samples of a gap a double-precision group moves over at once.
    static constexpr size_t kJump = 32;

private:
    struct Entry {
        size_t index;
        std::complex<double> e, b;
        double shape2;
        long long gapPoints = 0;
        bool truncated = false;
    };
    std::complex<double> y(size_t i) const { return {double(yr_[i]), double(yi_[i])}; }
    void setY(size_t i, std::complex<double> v) { yr_[i] = Real(v.real()), yi_[i] = Real(v.imag()); }
    // Runs chunks c .. c + kTogether - 1 (those there are) over `count` samples of force f;
    // with `acc`, adds their lanes of shape x 2 Re y after sample s to
    // acc[s kLanes ..].
    void runChunks(size_t c, const Real* f, size_t count, Real* acc);
    // The same without the sums, for a gap: in double precision kJump
    // samples at a time (see jumps_), the rest stepped.
    void skipChunks(size_t c, const Real* f, size_t count);
    // shape_ and halfWeight_ from the modes' shapes.
    void takeShapes();

    std::vector<Entry> modes_;
    // Per chunk of kLanes modes (the last one padded with silent modes):
    // e and 2 b (kLanes real parts, then kLanes imaginary parts), the
    // shapes x 2 and the states y.
    std::vector<Real> e_, g_, shape_, yr_, yi_;
    double halfWeight_ = 0;   // sum of shape x 2 Re b: what the y lack of the velocity per unit force
    std::vector<Real> gapForce_;   // the last gap's force (kept for its pages)
    // Doubles only, per chunk: e^kJump, then for j < kJump the weights
    // e^(kJump - 1 - j) 2b of the j-th force of a jump (real parts, then
    // imaginary parts): kJump samples move a state to e^kJump y plus the
    // weighted forces, two multiply-adds a mode and sample instead of a
    // step's six, with no step waiting for the last.
    std::vector<double> jumps_;
};

template <class Real>
template <class Force, class StartState>
void ModalGroup<Real>::runGap(const Force& force, const StartState& startState) {
    const size_t chunks = yr_.size() / kLanes;
    long long longest = 0;
    for (const Entry& md : modes_) longest = std::max(longest, md.gapPoints);
    // The forces of the longest window after its first sample, in time
    // order; a shorter window takes the last of them.
    std::vector<Real>& f = gapForce_;
    f.resize(static_cast<size_t>(longest));
    for (long long q = longest - 1; q >= 0; --q) f[size_t(longest - 1 - q)] = Real(force(q));
    for (size_t c = 0; c < chunks; c += kTogether) {
        // Chunks run together from their longest window (the modes come
        // longest window first): a truncated mode then starts earlier at
        // rest, which only adds motion that has died away by its own window.
        const size_t first = c * kLanes, end = std::min(first + kTogether * kLanes, modes_.size());
        long long q0 = 0;
        for (size_t i = first; i < end; ++i) q0 = std::max(q0, modes_[i].gapPoints);
        const double f0 = force(q0);
        for (size_t i = first; i < end; ++i) {
            const Entry& md = modes_[i];
            const std::complex<double> z = md.truncated ? std::complex<double>(0.0) : startState(md.index, q0);
            setY(i, z + md.b * f0);
        }
        if (q0 > 0) skipChunks(c, f.data() + size_t(longest - q0), size_t(q0));
    }
}

extern template class ModalGroup<double>;
extern template class ModalGroup<float>;

} // namespace sim
