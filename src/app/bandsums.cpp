#include "app/bandsums.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The RMS of a power sum S is sqrt(S / 2).
float rmsOfSum(float sum) { return float(std::sqrt(double(sum / 2.0f))); }

template <class Copies>
void storeCopies(const Copies& copies, i32 p, bool checked) {
    for (const auto& c : copies)
        if (!checked || p < c.size) c.values[p] = *c.from;
}

// The block copies' values of the points points[j], j < count, from the
// blocks at first + j * stride; `stretch`: the points follow one another
// and every array has them all.
template <class Copies>
void storeBlockCopies(const Copies& copies, const u8* first, size_t stride, const i32* points, i32 count,
                      bool stretch, bool checked) {
    for (const auto& c : copies) {
        const u8* from = first + size_t(c.at);
        if (stretch) {
            auto* to = c.values + points[0];
            for (i32 j = 0; j < count; ++j, from += stride) std::memcpy(to + j, from, sizeof *to);
            continue;
        }
        for (i32 j = 0; j < count; ++j, from += stride)
            if (!checked || points[j] < c.size) std::memcpy(c.values + points[j], from, sizeof *c.values);
    }
}

template <class Copy, class Source>
void addCopy(std::vector<Copy>& copies, decltype(Copy::values) values, i32 size, const Source& source, i32 frame,
             i32 line) {
    if (frame < 0 || frame >= source.GetSize() || source[frame].GetSize() < 1) return;
    const auto& from = source[frame];
    copies.push_back({values, size, from.GetData() + std::clamp(line, 0, from.GetSize() - 1)});
}

} // namespace

CBandSums::CBandSums(i32 frames, bool twoChannels) : frames_(std::max(frames, 0)), two_(twoChannels) {}

i32 CBandSums::AddLines(i32 frame, i32 first, i32 last) {
    const i32 sum = i32(rms_.size());
    lineSums_.push_back({frame, first, last, sum});
    rms_.resize(rms_.size() + 2, 0.0f);
    return sum;
}

i32 CBandSums::AddSpans(i32 frame, std::vector<CBandSpan> spans) {
    const i32 sum = i32(rms_.size());
    rms_.resize(rms_.size() + 2 * spans.size(), 0.0f);
    spanSums_.push_back({frame, sum, std::move(spans)});
    return sum;
}

void CBandSums::AddTarget(CFloatArray& values, i32 sum, float factor) {
    targets_.push_back({values.GetData(), values.GetSize(), sum, factor});
    sized(values.GetSize());
}

void CBandSums::AddCopy(CPolarComplexArray& values, const CPolarFrameArray& source, i32 frame, i32 line) {
    addCopy(polarCopies_, values.GetData(), values.GetSize(), source, frame, line);
    sized(values.GetSize());
}

void CBandSums::AddCopy(CFloatArray& values, const CFloatFrameArray& source, i32 frame, i32 line) {
    addCopy(floatCopies_, values.GetData(), values.GetSize(), source, frame, line);
    sized(values.GetSize());
}

void CBandSums::AddBlockCopy(CPolarComplexArray& values, i32 at) {
    polarBlockCopies_.push_back({values.GetData(), values.GetSize(), at});
    sized(values.GetSize());
}

void CBandSums::AddBlockCopy(CFloatArray& values, i32 at) {
    floatBlockCopies_.push_back({values.GetData(), values.GetSize(), at});
    sized(values.GetSize());
}

void CBandSums::Run(const CFloatFrameArray& powerB, const CFloatFrameArray& powerA) {
    const auto present = [&](const CFloatFrameArray& a, i32 f) { return f >= 0 && f < frames_ && f < a.GetSize(); };
    for (const Lines& s : lineSums_) {
        // RmsOfLines's lines: those of the band within the spectrum, upwards
        // from 0; a missing spectrum has none.
        const CFloatArray* b = present(powerB, s.frame) ? &powerB[s.frame] : nullptr;
        const CFloatArray* a = two_ && present(powerA, s.frame) ? &powerA[s.frame] : nullptr;
        const i32 first = std::max(s.first, 0);
        const i32 lastB = b ? std::min(s.last, b->GetSize() - 1) : -1;
        const i32 lastA = a ? std::min(s.last, a->GetSize() - 1) : -1;
        const float* const pb = b ? b->GetData() : nullptr;
        const float* const pa = a ? a->GetData() : nullptr;
        float sumB = 0.0f, sumA = 0.0f;
        i32 k = first;
        for (const i32 both = std::min(lastB, lastA); k <= both; ++k) {
            sumB += pb[k];
            sumA += pa[k];
        }
        for (i32 l = k; l <= lastB; ++l) sumB += pb[l];
        for (i32 l = k; l <= lastA; ++l) sumA += pa[l];
        rms_[size_t(s.sum)] = rmsOfSum(sumB);
        rms_[size_t(s.sum) + 1] = a ? rmsOfSum(sumA) : 0.0f;
    }
    for (const Spans& s : spanSums_) {
        const i32 n = i32(s.spans.size());
        float* const rx = rms_.data() + s.sum;
        float* const ry = rx + n;
        const bool withB = present(powerB, s.frame);
        if (withB && two_ && present(powerA, s.frame)) {
            // Both channels of every band in one pass.
            CFloatArray::RmsOfSpans(powerB[s.frame], powerA[s.frame], s.spans.data(), n, rx, ry);
            continue;
        }
        for (i32 i = 0; i < n; ++i) {
            rx[i] = withB ? powerB[s.frame].RmsOfSpan(s.spans[size_t(i)]) : 0.0f;
            ry[i] = 0.0f;
        }
    }
}

void CBandSums::Store(i32 p) const {
    const float* const rms = rms_.data();
    // Every array has the grid's points but in a damaged file.
    const bool checked = p >= minSize_;
    for (const Target& t : targets_)
        if (!checked || p < t.size) t.values[p] = rms[t.sum] * t.factor;
    storeCopies(polarCopies_, p, checked);
    storeCopies(floatCopies_, p, checked);
}

bool CBandSums::Writes(const void* values) const {
    const auto in = [values](const auto& list) {
        return std::any_of(list.begin(), list.end(), [values](const auto& w) { return w.values == values; });
    };
    return in(targets_) || in(polarCopies_) || in(floatCopies_) || in(polarBlockCopies_) || in(floatBlockCopies_);
}

// ------------------------------------------------------------- blocks

void CBandSums::planBlocks(const CPowerLayout& layout) {
    chains_.clear();
    blockSums_.assign(rms_.size() * size_t(kPointsAtOnce), 0.0f);
    const i32 frames = std::min(frames_, layout.frames);
    const i32 lines = std::max(layout.lines, 0);
    const bool withA = two_ && layout.powerA >= 0;
    // The byte offset of a frame's channel in the block; -1: not there.
    const auto offset = [&](i32 frame, i32 channel) {
        if (frame < 0 || frame >= frames || lines == 0) return -1;
        if (channel == 1 && !withA) return -1;
        return frame * layout.frameBytes + (channel == 0 ? layout.powerB : layout.powerA);
    };
    for (const Lines& s : lineSums_) {
        // RmsOfLines's lines: those of the band within the spectrum.
        const i32 first = std::max(s.first, 0);
        const i32 last = std::min(s.last, lines - 1);
        for (i32 channel = 0; channel < 2; ++channel) {
            const i32 at = offset(s.frame, channel);
            if (at < 0 || last < first) continue;
            chains_.push_back({s.sum + channel, false, 0, 0, 0.0f, 0.0f, at + 4 * first, last - first + 1});
        }
    }
    for (const Spans& s : spanSums_) {
        const i32 n = i32(s.spans.size());
        for (i32 i = 0; i < n; ++i) {
            // RmsOfSpan: a span made for another count is made afresh.
            const CBandSpan& given = s.spans[size_t(i)];
            const CBandSpan span = given.count == lines ? given : CFloatArray::BandSpan(lines, given.f1, given.f2);
            if (span.IsEmpty()) continue;
            for (i32 channel = 0; channel < 2; ++channel) {
                const i32 at = offset(s.frame, channel);
                if (at < 0) continue;
                chains_.push_back({s.sum + channel * n + i, true, at + 4 * span.first, at + 4 * span.last, span.wFirst,
                                   span.wLast, at + 4 * (span.first + 1), std::max(span.last - span.first - 1, 0)});
            }
        }
    }
    planned_ = layout;
    hasPlan_ = true;
}

namespace {

// GCC turns the side-by-side sums into vector additions of transposed
// lines, which costs more instructions than it saves; plain additions
// straight from the blocks are what the loop wants.
#if defined(__GNUC__) && !defined(__clang__)
#define TAV_PLAIN_LOOPS __attribute__((optimize("no-tree-vectorize")))
#else
#define TAV_PLAIN_LOOPS
#endif

float lineAt(const u8* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

// Every sum over W blocks, each in its own order, the W additions of a line
// side by side; sum s of block j into sums[s * kPointsAtOnce + j]. A line
// lies at the same offset in every block: one index for all of them.
template <int W>
TAV_PLAIN_LOOPS void CBandSums::runChains(const u8* first, size_t stride, float* sums) const {
    const u8* b[W];
    for (int j = 0; j < W; ++j) b[j] = first + size_t(j) * stride;
    for (const Chain& c : chains_) {
        float s[W];
        for (int j = 0; j < W; ++j)
            s[j] = c.edges ? c.wFirst * lineAt(b[j] + c.first) + c.wLast * lineAt(b[j] + c.last) : 0.0f;
        size_t at = size_t(c.inner);
        const size_t end = at + 4 * size_t(c.n);
        for (; at + 4 < end; at += 8) {
            for (int j = 0; j < W; ++j) s[j] += lineAt(b[j] + at);
            for (int j = 0; j < W; ++j) s[j] += lineAt(b[j] + at + 4);
        }
        if (at < end)
            for (int j = 0; j < W; ++j) s[j] += lineAt(b[j] + at);
        float* const out = sums + size_t(c.sum) * kPointsAtOnce;
        for (int j = 0; j < W; ++j) out[j] = s[j];
    }
}

// The targets' values of points[j], j < count, from the sums in blockSums_.
// Independent roots in one loop: the compiler takes several at a time.
void CBandSums::storeTargets(const i32* points, i32 count, bool stretch, bool checked) const {
    for (const Target& t : targets_) {
        const float* const s = blockSums_.data() + size_t(t.sum) * kPointsAtOnce;
        const float factor = t.factor;
        if (stretch) {
            float* const v = t.values + points[0];
            for (i32 j = 0; j < count; ++j) v[j] = rmsOfSum(s[j]) * factor;
            continue;
        }
        for (i32 j = 0; j < count; ++j)
            if (!checked || points[j] < t.size) t.values[points[j]] = rmsOfSum(s[j]) * factor;
    }
}

void CBandSums::RunBlocks(const CPowerLayout& layout, const u8* first, size_t stride, const i32* points, i32 count) {
    if (count <= 0) return;
    count = std::min(count, kPointsAtOnce);
    if (!hasPlan_ || !(planned_ == layout)) planBlocks(layout);
    using Run = void (CBandSums::*)(const u8*, size_t, float*) const;
    static constexpr Run runs[kSideBySide] = {
        &CBandSums::runChains<1>, &CBandSums::runChains<2>, &CBandSums::runChains<3>, &CBandSums::runChains<4>,
        &CBandSums::runChains<5>, &CBandSums::runChains<6>, &CBandSums::runChains<7>, &CBandSums::runChains<8>};
    // The sums without a chain stay 0.
    float* const sums = blockSums_.data();
    for (i32 j = 0; j < count; j += kSideBySide)
        (this->*runs[std::min(kSideBySide, count - j) - 1])(first + size_t(j) * stride, stride, sums + j);
    // Every array has the grid's points but in a damaged file. Each array
    // takes the run's values in one go: the writes of all arrays at once
    // would be more streams than the caches follow.
    const bool checked = *std::max_element(points, points + count) >= minSize_;
    // Points in grid order, the usual case, fill a stretch of each array.
    bool stretch = !checked;
    for (i32 j = 1; j < count && stretch; ++j) stretch = points[j] == points[0] + j;
    storeTargets(points, count, stretch, checked);
    storeBlockCopies(polarBlockCopies_, first, stride, points, count, stretch, checked);
    storeBlockCopies(floatBlockCopies_, first, stride, points, count, stretch, checked);
}
