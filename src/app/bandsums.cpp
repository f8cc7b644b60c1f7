#include "app/bandsums.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The RMS of a power sum S is sqrt(S / 2).
float rmsOfSum(float sum) { return float(std::sqrt(double(sum / 2.0f))); }

template <class Copies>
void storeCopies(const Copies& copies, i32 p, bool checked) {
    for (const auto& c : copies)
        if (!checked || p < c.size) c.values[p] = *c.from;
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
