#pragma once
// The band values of one band computation, worked out once for all its
// points: which RMS of which power spectrum each value is (lines, fractional
// band edges), which line's value it copies, and where it goes. Each point's
// spectra then only run the sums and store the results. The sums add up in
// CFloatArray's own order (RmsOfLines, RmsOfSpan), so the values are theirs,
// bit for bit; the independent sums of both channels and of several bands
// run side by side. Points whose blocks lie one after the other in memory
// run together: each sum of eight points side by side, and the values the
// bands copy taken straight from the blocks.
#include <algorithm>
#include <vector>

#include "common/array.h"
#include "platform/base/types.h"

// Where a point's block, as the file holds it, has its power spectra: frame
// f's `lines` floats of channel B from f * frameBytes + powerB, of channel A
// (powerA >= 0) from f * frameBytes + powerA; any alignment.
struct CPowerLayout {
    i32 lines = 0;
    i32 frames = 0;
    i32 frameBytes = 0;
    i32 powerB = 0;
    i32 powerA = -1;
    bool operator==(const CPowerLayout&) const = default;
};

class CBandSums {
public:
    // Sums over the power spectra of frames 0 .. frames - 1 of channel B
    // and, when `twoChannels`, channel A.
    CBandSums(i32 frames, bool twoChannels);

    // RmsOfLines(first, last) of a frame's channel B and (two channels) A;
    // the index of the B sum, A's is the next.
    i32 AddLines(i32 frame, i32 first, i32 last);
    // RmsOfSpan of each span of a frame's channel B and (two channels) A;
    // the index of the first span's B sum: span i's B sum is that + i, its
    // A sum that + spans.size() + i.
    i32 AddSpans(i32 frame, std::vector<CBandSpan> spans);
    // Where a sum's RMS goes: values[p] := RMS * factor, for p below the
    // array's size.
    void AddTarget(CFloatArray& values, i32 sum, float factor);
    // values[p] := the value at `line` (clamped to the array) of
    // source[frame], of each point; nothing when there is no such frame.
    void AddCopy(CPolarComplexArray& values, const CPolarFrameArray& source, i32 frame, i32 line);
    void AddCopy(CFloatArray& values, const CFloatFrameArray& source, i32 frame, i32 line);
    // For RunBlocks: values[p] := the value at byte `at` of point p's block,
    // as the file holds it.
    void AddBlockCopy(CPolarComplexArray& values, i32 at);
    void AddBlockCopy(CFloatArray& values, i32 at);
    // The arrays given to AddTarget and the copies (values and sources) must
    // keep their storage while the sums are used.

    // The RMS of every sum over one point's power spectra (frame f of
    // channel B: powerB[f]). Sums of missing frames give 0.
    void Run(const CFloatFrameArray& powerB, const CFloatFrameArray& powerA);
    float Rms(i32 sum) const { return rms_[size_t(sum)]; }
    // The targets' values of point p from the last Run, and the copies.
    void Store(i32 p) const;

    // The most points RunBlocks takes at once, and how many of them it sums
    // side by side.
    static constexpr i32 kPointsAtOnce = 64;
    static constexpr i32 kSideBySide = 8;
    // For j < count (at most kPointsAtOnce): the targets' values of point
    // points[j] from the power spectra of the block at first + j * stride,
    // as Run over that block's spectra and Store(points[j]) would give them,
    // and the block copies' values from that block.
    void RunBlocks(const CPowerLayout& layout, const u8* first, size_t stride, const i32* points, i32 count);
    // True when `values` (an array's data) is a target's or a copy's: each
    // point the sums store gets its value there.
    bool Writes(const void* values) const;

private:
    struct Lines {
        i32 frame, first, last, sum;
    };
    struct Spans {
        i32 frame, sum;
        std::vector<CBandSpan> spans;
    };
    struct Target {
        float* values;
        i32 size;
        i32 sum;
        float factor;
    };
    template <class T>
    struct Copy {
        T* values;
        i32 size;
        const T* from;   // the value of the point's line
    };
    template <class T>
    struct BlockCopy {
        T* values;
        i32 size;
        i32 at;   // byte offset in the block
    };
    // One sum of a block: the weighted edge lines (spans), then `n` lines
    // upwards from `inner`, as byte offsets into the block.
    struct Chain {
        i32 sum;
        bool edges;
        i32 first, last;
        float wFirst, wLast;
        i32 inner, n;
    };
    void sized(i32 size) { minSize_ = std::min(minSize_, size); }
    void planBlocks(const CPowerLayout& layout);
    template <int W>
    void runChains(const u8* first, size_t stride, float* rms) const;
    void storeTargets(const i32* points, i32 count, bool stretch, bool checked) const;
    i32 frames_;
    bool two_;
    std::vector<Lines> lineSums_;
    std::vector<Spans> spanSums_;
    std::vector<Target> targets_;
    std::vector<Copy<CPolarComplex>> polarCopies_;
    std::vector<Copy<float>> floatCopies_;
    std::vector<BlockCopy<CPolarComplex>> polarBlockCopies_;
    std::vector<BlockCopy<float>> floatBlockCopies_;
    i32 minSize_ = 0x7FFFFFFF;   // of the arrays written: below it every point is written
    std::vector<float> rms_;
    // RunBlocks: the chains for the layout planned, and the power sum s of
    // the j-th point at s * kPointsAtOnce + j.
    CPowerLayout planned_{};
    bool hasPlan_ = false;
    std::vector<Chain> chains_;
    std::vector<float> blockSums_;
};
