// The band sums of one computation against the arrays' own sums, and where
// their values go: short arrays, missing frames, lines outside a spectrum,
// one channel.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "app/bandsums.h"

namespace {

// Power spectra of `frames` frames and `lines` lines with values whose sums
// round differently in different orders.
CFloatFrameArray Spectra(i32 frames, i32 lines, float scale) {
    CFloatFrameArray a;
    a.Allocate(frames, lines);
    for (i32 f = 0; f < frames; ++f)
        for (i32 l = 0; l < lines; ++l) a[f][l] = scale * (1.0f + 0.1f * float((l * 7 + f * 3) % 11) + 1e-4f * float(l));
    return a;
}

CFloatArray Values(i32 n, float fill) {
    CFloatArray v;
    v.SetSize(n);
    for (i32 i = 0; i < n; ++i) v[i] = fill;
    return v;
}

TEST(BandSums, SumsAreTheArraysOwnBitForBit) {
    const i32 lines = 40;
    const CFloatFrameArray b = Spectra(2, lines, 3.0f);
    const CFloatFrameArray a = Spectra(2, lines, 0.7f);
    CBandSums sums(2, true);
    struct LineCase { i32 first, last; };
    const LineCase lineCases[] = {{0, 39}, {3, 17}, {5, 5}, {-4, 2}, {30, 90}, {9, 8}};
    std::vector<i32> lineSums;
    for (const LineCase& c : lineCases) lineSums.push_back(sums.AddLines(1, c.first, c.last));
    std::vector<CBandSpan> spans;
    for (const auto& [f1, f2] : std::vector<std::pair<float, float>>{
             {-3.0f, -1.0f}, {-0.7f, 0.2f}, {0.3f, 0.4f}, {1.2f, 6.8f}, {6.8f, 17.1f}, {17.1f, 38.0f}, {30.5f, 50.0f}})
        spans.push_back(CFloatArray::BandSpan(lines, f1, f2));
    const i32 spanSums = sums.AddSpans(0, spans);
    sums.Run(b, a);
    for (size_t i = 0; i < lineSums.size(); ++i) {
        EXPECT_EQ(sums.Rms(lineSums[i]), b[1].RmsOfLines(lineCases[i].first, lineCases[i].last)) << i;
        EXPECT_EQ(sums.Rms(lineSums[i] + 1), a[1].RmsOfLines(lineCases[i].first, lineCases[i].last)) << i;
    }
    const i32 n = i32(spans.size());
    for (i32 i = 0; i < n; ++i) {
        EXPECT_EQ(sums.Rms(spanSums + i), b[0].RmsOfSpan(spans[size_t(i)])) << i;
        EXPECT_EQ(sums.Rms(spanSums + n + i), a[0].RmsOfSpan(spans[size_t(i)])) << i;
    }
    EXPECT_EQ(sums.Rms(spanSums), 0.0f);   // wholly below the lines
}

TEST(BandSums, OneChannelAndMissingFramesGiveZero) {
    const CFloatFrameArray b = Spectra(1, 10, 2.0f);
    const CFloatFrameArray a = Spectra(1, 10, 1.0f);
    CBandSums one(2, false);
    const i32 lines = one.AddLines(0, 2, 6);
    const i32 missing = one.AddLines(1, 2, 6);   // frame 1 is not there
    const CBandSpan span = CFloatArray::BandSpan(10, 1.5f, 4.5f);
    const i32 spanned = one.AddSpans(0, {span});
    one.Run(b, a);
    EXPECT_EQ(one.Rms(lines), b[0].RmsOfLines(2, 6));
    EXPECT_EQ(one.Rms(lines + 1), 0.0f);
    EXPECT_EQ(one.Rms(missing), 0.0f);
    EXPECT_EQ(one.Rms(spanned), b[0].RmsOfSpan(span));
    EXPECT_EQ(one.Rms(spanned + 1), 0.0f);
}

TEST(BandSums, TargetsAndCopiesKeepToTheirArrays) {
    const CFloatFrameArray b = Spectra(1, 10, 2.0f);
    const CFloatFrameArray a = Spectra(1, 10, 1.0f);
    CPolarFrameArray polar;
    polar.Allocate(1, 10);
    for (i32 l = 0; l < 10; ++l) polar[0][l] = CPolarComplex::FromPolar(float(l), CAngle(u16(100 * l)));
    CFloatArray full = Values(4, -1.0f);
    CFloatArray shorter = Values(2, -1.0f);   // a damaged file's record
    CFloatArray copied = Values(4, -1.0f);
    CFloatArray notThere = Values(4, -1.0f);
    CPolarComplexArray peak;
    peak.SetSize(4);
    CBandSums sums(1, true);
    const i32 s = sums.AddLines(0, 1, 3);
    sums.AddTarget(full, s, 2.0f);
    sums.AddTarget(shorter, s + 1, 1.0f);
    sums.AddCopy(copied, b, 0, 25);     // past the last line: the last line
    sums.AddCopy(notThere, b, 3, 2);    // no frame 3
    sums.AddCopy(peak, polar, 0, -2);   // below the first: the first
    sums.Run(b, a);
    for (i32 p = 0; p < 4; ++p) sums.Store(p);
    for (i32 p = 0; p < 4; ++p) {
        EXPECT_EQ(full[p], b[0].RmsOfLines(1, 3) * 2.0f);
        EXPECT_EQ(copied[p], b[0][9]);
        EXPECT_EQ(notThere[p], -1.0f);
        EXPECT_EQ(peak[p], polar[0][0]);
    }
    EXPECT_EQ(shorter.GetSize(), 2);
    EXPECT_EQ(shorter[1], a[0].RmsOfLines(1, 3));
}

// Blocks as a file holds them: `frames` frames of `lines` power lines of
// channel B and then A after `lead` bytes of other data each, the blocks one
// after the other from an odd address.
struct Blocks {
    CPowerLayout layout;
    size_t stride = 0;
    std::vector<u8> bytes;
    CFloatFrameArray b, a;   // the power lines of the last block written
    const u8* First() const { return bytes.data() + 1; }
};

Blocks MakeBlocks(i32 count, i32 frames, i32 lines, i32 lead, bool withA) {
    Blocks k;
    const i32 frameBytes = lead + 4 * lines * (withA ? 2 : 1);
    k.layout = {lines, frames, frameBytes, lead, withA ? lead + 4 * lines : -1};
    k.stride = size_t(frames * frameBytes + 2);
    k.bytes.assign(1 + size_t(count) * k.stride, 0xAB);
    return k;
}

// The power lines of block j, into the block and into b and a.
void FillBlock(Blocks& k, i32 j) {
    const CPowerLayout& l = k.layout;
    k.b = Spectra(l.frames, l.lines, 1.0f + 0.37f * float(j));
    k.a = Spectra(l.frames, l.lines, 0.5f + 0.11f * float(j));
    u8* block = k.bytes.data() + 1 + size_t(j) * k.stride;
    for (i32 f = 0; f < l.frames && l.lines > 0; ++f) {
        std::memcpy(block + f * l.frameBytes + l.powerB, k.b[f].GetData(), size_t(l.lines) * 4);
        if (l.powerA >= 0) std::memcpy(block + f * l.frameBytes + l.powerA, k.a[f].GetData(), size_t(l.lines) * 4);
    }
}

// Sums of every kind over frames 0 and 1 (and a missing one), both
// channels, each with a target of its own; the last target is shorter than
// the grid, as in a damaged file.
std::vector<CFloatArray> AddEverySum(CBandSums& sums, i32 lines, i32 points) {
    std::vector<i32> made;
    for (const auto& [frame, first, last] : std::vector<std::array<i32, 3>>{
             {0, 0, lines - 1}, {0, 3, 17}, {1, 5, 5}, {0, -4, 2}, {1, 30, 90}, {0, 9, 8}, {2, 1, 4}, {-1, 1, 4}}) {
        const i32 s = sums.AddLines(frame, first, last);
        made.push_back(s);
        made.push_back(s + 1);
    }
    std::vector<CBandSpan> spans;
    for (const auto& [f1, f2] : std::vector<std::pair<float, float>>{
             {-3.0f, -1.0f}, {-0.7f, 0.2f}, {0.3f, 0.4f}, {1.2f, 6.8f}, {6.8f, 17.1f}, {17.1f, 38.0f}, {30.5f, 50.0f}})
        spans.push_back(CFloatArray::BandSpan(40, f1, f2));   // made for 40 lines
    for (i32 frame = 0; frame < 2; ++frame) {
        const i32 s = sums.AddSpans(frame, spans);
        for (i32 i = 0; i < 2 * i32(spans.size()); ++i) made.push_back(s + i);
    }
    std::vector<CFloatArray> values(made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        values[i] = Values(i + 1 < made.size() ? points : points - 2, -1.0f);
        sums.AddTarget(values[i], made[i], 1.5f);
    }
    return values;
}

TEST(BandSums, BlocksGiveTheValuesOfTheirSpectraBitForBit) {
    struct Case {
        i32 points, frames, lines, lead;
        bool twoChannels, withA;
    };
    const Case cases[] = {
        {11, 2, 40, 6, true, true},    // eight side by side, then three
        {70, 1, 12, 4, true, true},    // a full run and one of six
        {5, 1, 40, 0, true, true},     // fewer frames than the sums
        {8, 2, 33, 10, true, true},    // spans made for another count
        {3, 2, 40, 2, false, true},    // one channel
        {4, 2, 40, 2, true, false},    // blocks without channel A
        {2, 2, 0, 2, true, true},      // no lines
    };
    for (const Case& c : cases) {
        CBandSums byBlocks(2, c.twoChannels), byArrays(2, c.twoChannels);
        std::vector<CFloatArray> blockValues = AddEverySum(byBlocks, c.lines, c.points);
        std::vector<CFloatArray> arrayValues = AddEverySum(byArrays, c.lines, c.points);
        Blocks k = MakeBlocks(c.points, c.frames, c.lines, c.lead, c.withA);
        std::vector<i32> points;
        for (i32 j = 0; j < c.points; ++j) {
            FillBlock(k, j);
            byArrays.Run(k.b, c.withA ? k.a : CFloatFrameArray());
            byArrays.Store(c.points - 1 - j);   // the grid order may run backwards
            points.push_back(c.points - 1 - j);
        }
        for (i32 j = 0; j < c.points; j += CBandSums::kPointsAtOnce)
            byBlocks.RunBlocks(k.layout, k.First() + size_t(j) * k.stride, k.stride, points.data() + j,
                               std::min(CBandSums::kPointsAtOnce, c.points - j));
        for (size_t t = 0; t < blockValues.size(); ++t)
            for (i32 p = 0; p < blockValues[t].GetSize(); ++p)
                EXPECT_EQ(blockValues[t][p], arrayValues[t][p]) << c.points << " " << c.lines << " " << t << " " << p;
    }
}

// The copies a block run makes: each point's value from its own block, at
// the byte given, also where the grid order runs backwards; an array shorter
// than the grid (a damaged file's) only up to its end.
TEST(BandSums, BlockCopiesTakeEachPointsValueFromItsBlock) {
    const i32 points = 11, lines = 10, lead = 6;
    Blocks k = MakeBlocks(points, 2, lines, lead, true);
    std::vector<CPolarComplex> peaks;   // frame 1's lead of each block
    std::vector<float> powers;          // frame 1's channel A line 7 of each block
    const i32 frame1 = k.layout.frameBytes;
    for (i32 j = 0; j < points; ++j) {
        FillBlock(k, j);
        peaks.push_back(CPolarComplex::FromPolar(3.0f + float(j), CAngle(u16(1000 * j + 1))));
        std::memcpy(k.bytes.data() + 1 + size_t(j) * k.stride + frame1, &peaks.back(), sizeof(CPolarComplex));
        powers.push_back(k.a[1][7]);
    }
    CPolarComplexArray polar;
    polar.SetSize(points);
    CFloatArray power = Values(points, -1.0f);
    CFloatArray shorter = Values(points - 3, -1.0f);
    CBandSums sums(2, true);
    sums.AddBlockCopy(polar, frame1);
    sums.AddBlockCopy(power, frame1 + k.layout.powerA + 4 * 7);
    sums.AddBlockCopy(shorter, frame1 + k.layout.powerA + 4 * 7);
    std::vector<i32> order;
    for (i32 j = 0; j < points; ++j) order.push_back(points - 1 - j);
    for (i32 j = 0; j < points; j += CBandSums::kPointsAtOnce)
        sums.RunBlocks(k.layout, k.First() + size_t(j) * k.stride, k.stride, order.data() + j,
                       std::min(CBandSums::kPointsAtOnce, points - j));
    for (i32 j = 0; j < points; ++j) {
        const i32 p = order[size_t(j)];
        EXPECT_EQ(polar[p], peaks[size_t(j)]) << p;
        EXPECT_EQ(power[p], powers[size_t(j)]) << p;
        if (p < shorter.GetSize()) {
            EXPECT_EQ(shorter[p], powers[size_t(j)]) << p;
        }
    }
    EXPECT_TRUE(sums.Writes(polar.GetData()));
    EXPECT_FALSE(sums.Writes(k.b[0].GetData()));
}

} // namespace
