#include "common/band.h"

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "common/bin_strm.h"
#include "common/point.h"
#include "platform/base/error.h"
#include "support/test_files.h"

namespace {

u32 getU32(const std::vector<u8>& b, size_t at) {
    u32 v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void putU32(std::vector<u8>& b, size_t at, u32 v) { std::memcpy(&b[at], &v, 4); }

// Replaces a summed u32 field of the chunk that begins at `chunk` and keeps
// its checksum right, so that only the reader's own checks can object.
void patchSummed(std::vector<u8>& b, size_t chunk, size_t fieldOffset, u32 value) {
    const size_t at = chunk + 24 + fieldOffset;
    const u32 delta = value - getU32(b, at);
    putU32(b, at, value);
    putU32(b, chunk + 12, getU32(b, chunk + 12) + delta);
}

u32 bits(float f) {
    u32 v;
    std::memcpy(&v, &f, 4);
    return v;
}

int loadError(const std::string& path, CBandDataArray* a = nullptr, i32 position = 0x10) {
    CBandDataArray local;
    CBandDataArray& target = a ? *a : local;
    try {
        i32 more = 0;
        target.Load(CBinIStream(path), position, &more);
    } catch (const plat::ErrorId& e) {
        return e.id();
    }
    return 0;
}

// Two bands of two-channel records with every kind, three frames per band,
// values that differ per record, kind and point.
CBandDataArray sampleArray(i32 points = 5) {
    CBandDataArray a(points, 1, 1, 1, 0, 3);
    a.InsertBand(100, 200, 150);
    a.InsertBand(300, 400, 350);
    a.AddMagnitudeArrays();
    for (i32 r = 0; r < a.GetSize(); ++r) {
        CBandFrameData& d = a[r];
        for (i32 i = 0; i < points; ++i) {
            const float v = 1.0f + r * 100.0f + i;
            d.SpectrumB()[i] = CPolarComplex::FromPolar(v, CAngle(u16(1000 * i + r)));
            d.SpectrumA()[i] = CPolarComplex::FromPolar(v * 2, CAngle(u16(0xFFFF - i)));
            d.PowerB()[i] = v * 3;
            d.PowerA()[i] = v * 4;
            d.Cross()[i] = CPolarComplex::FromPolar(v * 5, CAngle(u16(0x8000 + i)));
            d.MagnitudeB()[i] = v * 6;
            d.MagnitudeA()[i] = v * 7;
        }
    }
    a.MarkAllComputed();
    return a;
}

void expectSameValues(const CBandFrameData& x, const CBandFrameData& y) {
    ASSERT_EQ(x.GetPointCount(), y.GetPointCount());
    EXPECT_EQ(x.GetStart(), y.GetStart());
    EXPECT_EQ(x.GetEnd(), y.GetEnd());
    EXPECT_EQ(x.GetPeak(), y.GetPeak());
    EXPECT_EQ(x.IsComputed(), y.IsComputed());
    for (i32 k = 0; k < CBandFrameData::KIND_COUNT; ++k) {
        EXPECT_EQ(x.Has(CBandFrameData::Kind(k)), y.Has(CBandFrameData::Kind(k))) << "kind " << k;
        EXPECT_EQ(x.GetOffset(CBandFrameData::Kind(k)), y.GetOffset(CBandFrameData::Kind(k))) << "kind " << k;
    }
    EXPECT_EQ(x.SpectrumB(), y.SpectrumB());
    EXPECT_EQ(x.SpectrumA(), y.SpectrumA());
    EXPECT_EQ(x.PowerB(), y.PowerB());
    EXPECT_EQ(x.PowerA(), y.PowerA());
    EXPECT_EQ(x.Cross(), y.Cross());
    EXPECT_EQ(x.MagnitudeB(), y.MagnitudeB());
    EXPECT_EQ(x.MagnitudeA(), y.MagnitudeA());
}

} // namespace

TEST(BandFrameData, OffsetsAndBytesPerPoint) {
    const CBandFrameData complexOnly(10, 1, 2, 1.5f, 1, 0, 0, 0);
    EXPECT_TRUE(complexOnly.HasSpectrumB());
    EXPECT_EQ(complexOnly.SpectrumB().GetSize(), 10);
    EXPECT_EQ(complexOnly.SpectrumA().GetSize(), 0);
    EXPECT_EQ(complexOnly.BytesPerPoint(), 6);
    EXPECT_EQ(complexOnly.GetOffset(CBandFrameData::KIND_SPECTRUM_B), 0);

    const i32 n = 7;
    const CBandFrameData all(n, 1, 2, 1.5f, 1, 1, 1, 1);
    const i32 expected[] = {0, 6 * n, 12 * n, 16 * n, 20 * n, 26 * n, 30 * n};
    for (i32 k = 0; k < CBandFrameData::KIND_COUNT; ++k) {
        EXPECT_TRUE(all.Has(CBandFrameData::Kind(k)));
        EXPECT_EQ(all.GetOffset(CBandFrameData::Kind(k)), expected[k]) << "kind " << k;
    }
    EXPECT_EQ(all.BytesPerPoint(), 34);
    EXPECT_FALSE(all.IsComputed());
}

TEST(BandFrameData, CopyRuleDerivesEnablesFromFlags) {
    // B power and A power without complex values: two channels and power are
    // derived, so the copy also gets the cross spectrum.
    CBandFrameData power(3, 1, 2, 1.5f, 0, 1, 1, 0);
    power.AddMagnitudeArrays();   // no A spectrum: B magnitudes only
    EXPECT_TRUE(power.HasMagnitudeB());
    EXPECT_FALSE(power.HasMagnitudeA());
    power.MagnitudeB()[1] = 9;
    power.SetComputed(true);
    const CBandFrameData copy = power;
    EXPECT_TRUE(copy.HasMagnitudeA());   // two channels derived from the A power
    EXPECT_EQ(copy.MagnitudeA().GetSize(), 3);
    EXPECT_EQ(copy.MagnitudeB()[1], 9.0f);
    EXPECT_TRUE(copy.IsComputed());

    CBandFrameData reduced(4, 1, 2, 1.5f, 1, 1, 0, 0);
    reduced.SpectrumB()[2] = CPolarComplex::FromPolar(3.5f, CAngle(0x1234));
    reduced.SpectrumA()[2] = CPolarComplex::FromPolar(1.5f, CAngle(0x4321));
    reduced.ReduceToMagnitudes();
    EXPECT_FALSE(reduced.HasSpectrumB());
    EXPECT_EQ(reduced.SpectrumB().GetSize(), 0);
    EXPECT_EQ(reduced.MagnitudeB()[2], 3.5f);
    EXPECT_EQ(reduced.MagnitudeA()[2], 1.5f);
    EXPECT_EQ(reduced.GetOffset(CBandFrameData::KIND_MAGNITUDE_A), 16);
    CBandFrameData target(9, 0, 0, 0, 1, 0, 1, 0);
    target = reduced;
    EXPECT_FALSE(target.HasSpectrumB());
    EXPECT_FALSE(target.HasSpectrumA());
    EXPECT_TRUE(target.HasMagnitudeA());
    EXPECT_EQ(target.GetPointCount(), 4);
    EXPECT_EQ(target.MagnitudeA()[2], 1.5f);
}

TEST(BandDataArray, InsertKeepsStartOrder) {
    CBandDataArray a(4, 1, 0, 0, 0, 1);
    EXPECT_EQ(a.InsertBand(100, 200, 150), 0);
    EXPECT_EQ(a.InsertBand(50, 80, 60), 0);
    a[1].SpectrumB()[0] = CPolarComplex::FromPolar(7, CAngle(0));   // the first 100 Hz band
    EXPECT_EQ(a.InsertBand(100, 300, 200), 2);
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0].GetStart(), 50.0f);
    EXPECT_EQ(a[1].GetEnd(), 200.0f);
    EXPECT_EQ(a[1].SpectrumB()[0].GetMagnitude(), 7.0f);
    EXPECT_EQ(a[2].GetEnd(), 300.0f);
}

TEST(BandDataArray, InsertWithFramesMovesWholeBands) {
    CBandDataArray a(2, 1, 0, 0, 0, 3);
    a.InsertBand(100, 200, 150);
    a.InsertBand(500, 600, 550);
    for (i32 f = 0; f < 3; ++f) {
        a.Record(1, f).SpectrumB()[1] = CPolarComplex::FromPolar(10.0f + f, CAngle(0));
        a.Record(1, f).SetComputed(true);
    }
    EXPECT_EQ(a.InsertBand(300, 400, 350), 1);
    ASSERT_EQ(a.GetSize(), 9);
    EXPECT_EQ(a.GetBandCount(), 3);
    for (i32 f = 0; f < 3; ++f) {
        EXPECT_EQ(a.Record(1, f).GetStart(), 300.0f);
        EXPECT_EQ(a.Record(1, f).SpectrumB()[1].GetMagnitude(), 0.0f);
        EXPECT_FALSE(a.Record(1, f).IsComputed());
        EXPECT_EQ(a.Record(2, f).GetStart(), 500.0f);
        EXPECT_EQ(a.Record(2, f).SpectrumB()[1].GetMagnitude(), 10.0f + f);
        EXPECT_TRUE(a.Record(2, f).IsComputed());
    }
}

TEST(BandDataArray, FindAndRemoveBands) {
    CBandDataArray a(1, 1, 0, 0, 0, 2);
    a.InsertBand(100, 200, 150);
    a.InsertBand(300, 400, 350);
    EXPECT_EQ(a.FindBand(100), 0);
    EXPECT_EQ(a.FindBand(200), 0);
    EXPECT_EQ(a.FindBand(300), 1);
    EXPECT_EQ(a.FindBand(400), 1);
    EXPECT_EQ(a.FindBand(250), -1);
    a.RemoveBand(-1);   // FindBand's "none" removes nothing
    EXPECT_EQ(a.GetSize(), 4);
    a.RemoveBand(2);
    EXPECT_EQ(a.GetSize(), 4);
    a.RemoveBand(0);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[0].GetStart(), 300.0f);
    EXPECT_EQ(a[1].GetStart(), 300.0f);
}

TEST(BandDataArray, ComputedFlagsAndAssignment) {
    CBandDataArray a(2, 1, 0, 0, 0, 1);
    EXPECT_EQ(a.AllComputed(), 1);
    a.InsertBand(1, 2, 1.5f);
    EXPECT_EQ(a.AllComputed(), 0);
    a.MarkAllComputed();
    EXPECT_EQ(a.AllComputed(), 1);
    a.AddMagnitudeArrays();
    EXPECT_EQ(a.GetMagnitudeEnable(), 1);
    EXPECT_EQ(a.AllComputed(), 0);   // new arrays: to be computed again

    const CBandDataArray b = sampleArray();
    CBandDataArray c;
    c = b;
    EXPECT_EQ(c.GetFramesPerBand(), 3);
    EXPECT_EQ(c.GetTwoChannelEnable(), 1);
    ASSERT_EQ(c.GetSize(), b.GetSize());
    for (i32 r = 0; r < b.GetSize(); ++r) expectSameValues(c[r], b[r]);

    c.ReduceToMagnitudes();
    EXPECT_EQ(c.GetComplexEnable(), 0);
    EXPECT_FALSE(c[0].HasSpectrumB());
    EXPECT_EQ(c[0].MagnitudeB()[1], b[0].SpectrumB()[1].GetMagnitude());
}

TEST(BandChunks, RoundTripByteForByte) {
    const CBandDataArray a = sampleArray();
    const std::string first = tempPath("bands1.bin");
    const std::string second = tempPath("bands2.bin");
    {
        CBinOStream out(first);
        a.Save(CBinOStream(out), 0x10, 1);
    }
    CBandDataArray b;
    i32 more = -5;
    EXPECT_EQ(b.Load(CBinIStream(first), 0x10, &more), 1312u);
    EXPECT_EQ(more, 1);
    ASSERT_EQ(b.GetSize(), a.GetSize());
    EXPECT_EQ(b.GetFramesPerBand(), 3);
    EXPECT_EQ(b.GetPointsPerRecord(), 5);
    EXPECT_EQ(b.GetMagnitudeEnable(), 1);
    for (i32 r = 0; r < a.GetSize(); ++r) expectSameValues(b[r], a[r]);
    {
        CBinOStream out(second);
        b.Save(CBinOStream(out), 0x10, 1);
    }
    EXPECT_EQ(readFile(first), readFile(second));

    // The frame records lie in the tail: the array's length covers only its 8
    // words, length2 the records too.
    const std::vector<u8> bytes = readFile(first);
    EXPECT_EQ(getU32(bytes, 0x10), 1312u);
    EXPECT_EQ(getU32(bytes, 0x14), 10013u);
    EXPECT_EQ(getU32(bytes, 0x18), 1296u);
    EXPECT_EQ(getU32(bytes, 0x20), 32u);
    const u32 recordBytes = 24 + 72 + 5 * 34;
    EXPECT_EQ(getU32(bytes, 0x24), 32u + 6 * recordBytes);
    EXPECT_EQ(bytes.size(), 0x10 + 24 + 32 + 6 * recordBytes);
}

TEST(BandChunks, FrameRecordLayout) {
    CBandDataArray a(2, 1, 0, 0, 0, 1);
    a.InsertBand(100, 200, 150);
    a[0].SpectrumB()[0] = CPolarComplex::FromPolar(1.0f, CAngle(0x8000));
    a[0].SpectrumB()[1] = CPolarComplex::FromPolar(2.0f, CAngle(0xFFFF));
    const std::string path = tempPath("bandframe.bin");
    {
        CBinOStream out(path);
        a.Save(CBinOStream(out), 4, 0);
    }
    const std::vector<u8> b = readFile(path);
    const size_t rec = 4 + 24 + 32;
    EXPECT_EQ(getU32(b, rec), 1296u);
    EXPECT_EQ(getU32(b, rec + 4), 10014u);
    EXPECT_EQ(getU32(b, rec + 8), 1296u);
    EXPECT_EQ(getU32(b, rec + 16), 72u);
    EXPECT_EQ(getU32(b, rec + 20), 72u + 12u);
    const u32 sum = bits(100) + bits(200) + bits(150) + 2 + 1 /* B spectrum present, offset 0 */ + 6 * 2 * 6;
    EXPECT_EQ(getU32(b, rec + 12), sum);
    EXPECT_EQ(getU32(b, rec + 24), bits(100));
    EXPECT_EQ(getU32(b, rec + 24 + 12), 2u);
    EXPECT_EQ(getU32(b, rec + 24 + 16), 1u);   // B spectrum flag
    EXPECT_EQ(getU32(b, rec + 24 + 20), 0u);   // its offset
    EXPECT_EQ(getU32(b, rec + 24 + 28), 12u);  // A spectrum offset behind B's 2 x 6 bytes
    const size_t tail = rec + 24 + 72;
    EXPECT_EQ(getU32(b, tail), bits(1.0f));
    EXPECT_EQ(b[tail + 4], 0x00);
    EXPECT_EQ(b[tail + 5], 0x80);
    EXPECT_EQ(getU32(b, tail + 6), bits(2.0f));
    EXPECT_EQ(b[tail + 10], 0xFF);
    EXPECT_EQ(b.size(), tail + 12);
}

TEST(BandChunks, PositionZeroAndOlderHeadedForm) {
    const std::string path = tempPath("bandzero.bin");
    {
        CBinOStream out(path);
        sampleArray().Save(CBinOStream(out), 0, 1);
    }
    EXPECT_TRUE(readFile(path).empty());

    {
        CBinOStream out(path);
        sampleArray(2).Save(CBinOStream(out), 0x10, 1);
    }
    std::vector<u8> b = readFile(path);
    putU32(b, 0x10, 1296);   // written before the more-follows word existed
    writeFile(path, b);
    CBandDataArray a;
    i32 more = 7;
    EXPECT_EQ(a.Load(CBinIStream(path), 0x10, &more), 1296u);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(a.GetSize(), 6);
}

TEST(BandChunks, DamagedInputGives5027) {
    const std::string path = tempPath("banddamage.bin");
    {
        CBinOStream out(path);
        sampleArray(3).Save(CBinOStream(out), 0x10, 0);
    }
    const std::vector<u8> good = readFile(path);
    const size_t array = 0x10;
    const size_t rec0 = array + 24 + 32;
    const size_t recBytes = 24 + 72 + 3 * 34;
    const size_t rec2 = rec0 + 2 * recBytes;

    struct Case {
        const char* what;
        std::function<void(std::vector<u8>&)> damage;
    };
    const Case cases[] = {
        {"frames per band 0", [&](auto& b) { patchSummed(b, array, 24, 0); }},
        {"frames per band -1", [&](auto& b) { patchSummed(b, array, 24, 0xFFFFFFFF); }},
        {"negative points per record", [&](auto& b) { patchSummed(b, array, 20, 0x80000000); }},
        {"record count beyond the chunk", [&](auto& b) { patchSummed(b, array, 0, 0x7FFFFFFF); }},
        {"record point count beyond the tail", [&](auto& b) { patchSummed(b, rec2, 12, 0x10000000); }},
        {"negative record point count", [&](auto& b) { patchSummed(b, rec2, 12, 0xFFFFFFFF); }},
        {"stored offset disagrees with the flags", [&](auto& b) { patchSummed(b, rec2, 16 + 4 * 2 + 4, 4); }},
        {"nested checksum", [&](auto& b) { b[rec2 + 24] ^= 1; }},
        {"nested chunk id", [&](auto& b) { putU32(b, rec2 + 4, 10013); }},
        {"file cut inside the records", [&](auto& b) { b.resize(rec2 + 100); }},
    };
    for (const auto& c : cases) {
        std::vector<u8> b = good;
        c.damage(b);
        writeFile(path, b);
        CBandDataArray a;
        EXPECT_EQ(loadError(path, &a), 5027) << c.what;
    }

    // A damaged record fails only when it is read: the ones before it are in.
    std::vector<u8> b = good;
    b[rec2 + 24] ^= 1;
    writeFile(path, b);
    CBandDataArray a;
    ASSERT_EQ(loadError(path, &a), 5027);
    ASSERT_EQ(a.GetSize(), 6);
    expectSameValues(a[1], sampleArray(3)[1]);

    // A newer chunk version is not read.
    b = good;
    putU32(b, array + 8, 1313);
    writeFile(path, b);
    EXPECT_EQ(loadError(path), 5029);

    // The array's checked part is summed too.
    b = good;
    b[array + 24 + 4] ^= 1;
    writeFile(path, b);
    EXPECT_EQ(loadError(path), 5027);
}

TEST(BandChunks, FirstGenerationForm) {
    // Record count, points, then per record 9 words (B, A, B power, A power,
    // cross flags, start, end, peak, point count), then the arrays back to back.
    std::vector<u8> b(8, 0);
    auto add = [&b](u32 v) {
        const size_t at = b.size();
        b.resize(at + 4);
        putU32(b, at, v);
    };
    add(2);
    add(3);
    for (u32 flag : {1u, 0u, 0u, 0u, 0u}) add(flag);
    add(bits(10)), add(bits(20)), add(bits(15)), add(3);
    for (u32 flag : {1u, 0u, 1u, 0u, 0u}) add(flag);
    add(bits(30)), add(bits(40)), add(bits(35)), add(3);
    for (u32 i = 0; i < 3; ++i) {   // record 0: 3 polar values
        add(bits(1.0f + i));
        b.push_back(u8(i));
        b.push_back(0x40);
    }
    for (u32 i = 0; i < 3; ++i) {   // record 1: polar values, then powers
        add(bits(5.0f + i));
        b.push_back(0);
        b.push_back(0);
    }
    for (u32 i = 0; i < 3; ++i) add(bits(9.0f + i));
    const std::string path = tempPath("bandprev.bin");
    writeFile(path, b);

    CBandDataArray a;
    a.Init(0, 1, 0, 1, 0, 1);
    i32 more = 3;
    EXPECT_EQ(a.Load(CBinIStream(path), 8, &more), 1280u);
    EXPECT_EQ(more, 0);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetPointsPerRecord(), 3);
    EXPECT_EQ(a.GetPowerEnable(), 1);   // kept from Init
    EXPECT_EQ(a[0].GetPeak(), 15.0f);
    EXPECT_FALSE(a[0].HasMagnitudeB());
    EXPECT_EQ(a[0].SpectrumB()[2].GetMagnitude(), 3.0f);
    EXPECT_EQ(a[0].SpectrumB()[2].GetPhase().GetUnits(), 0x4002);
    EXPECT_TRUE(a[1].HasPowerB());
    EXPECT_EQ(a[1].GetOffset(CBandFrameData::KIND_POWER_B), 18);
    EXPECT_EQ(a[1].SpectrumB()[1].GetMagnitude(), 6.0f);
    EXPECT_EQ(a[1].PowerB()[2], 11.0f);
    EXPECT_TRUE(a[1].IsComputed());

    b.resize(b.size() - 2);
    writeFile(path, b);
    EXPECT_EQ(loadError(path, &a, 8), 5027);
    putU32(b, 8, 0x40000000);   // a record count no file of this size holds
    writeFile(path, b);
    EXPECT_EQ(loadError(path, &a, 8), 5027);
}

TEST(BandChunks, PointCountsAgainstTheGrid) {
    const CBandDataArray a = sampleArray(5);
    EXPECT_NO_THROW(a.CheckPointCounts(5));
    EXPECT_THROW(a.CheckPointCounts(6), plat::ErrorId);
}

TEST(BandFrameData, ReadPrevValuesScalesAndConverts) {
    std::vector<u8> b;
    auto add = [&b](float f) {
        const size_t at = b.size();
        b.resize(at + 4);
        std::memcpy(&b[at], &f, 4);
    };
    add(3), add(4), add(0), add(-2);   // channel B
    add(0), add(1), add(-1), add(0);   // channel A
    const std::string path = tempPath("bandprevvalues.bin");
    writeFile(path, b);
    CBandFrameData d(2, 0, 1, 0.5f, 1, 1, 0, 0);
    CBinIStream in(path);
    d.ReadPrevValues(in, 0, 16, 2.0f, 3.0f);
    EXPECT_EQ(d.SpectrumB()[0].GetMagnitude(), 10.0f);
    EXPECT_EQ(d.SpectrumB()[1].GetPhase().GetUnits(), 0xC000);
    EXPECT_EQ(d.SpectrumA()[0].GetPhase().GetUnits(), 0x4000);
    EXPECT_EQ(d.SpectrumA()[1].GetMagnitude(), 3.0f);
    EXPECT_EQ(d.SpectrumA()[1].GetPhase().GetUnits(), 0x8000);
}

// ----------------------------------------------------------------- the fill

namespace {

struct Grid {
    CScanPoints points;
    Grid(i32 nx, i32 ny, u16 status = 0x11) {
        points.SetGrid(nx, ny);
        for (i32 i = 0; i < nx * ny; ++i) points.SetStatus(i, status);
    }
    void set(i32 x, i32 y, u16 status) { points.SetStatus(y * points.GetNx() + x, status); }
};

// A B-spectrum record whose value at every point is its grid index (phase 0),
// with a B power of ten times that.
CBandFrameData indexedRecord(const CScanPoints& g, bool cross = false, bool magnitudesOnly = false) {
    CBandFrameData d(g.GetCount(), 1, 2, 1.5f, magnitudesOnly ? 0 : 1, cross ? 1 : 0, cross ? 1 : 0,
                     magnitudesOnly ? 1 : 0);
    for (i32 i = 0; i < g.GetCount(); ++i) {
        if (d.HasSpectrumB()) d.SpectrumB()[i] = CPolarComplex::FromPolar(float(i), CAngle(0));
        if (d.HasPowerB()) d.PowerB()[i] = 10.0f * i;
        if (d.HasMagnitudeB()) d.MagnitudeB()[i] = float(i);
    }
    return d;
}

} // namespace

TEST(BandInterpolation, FullyValidGridChangesNothing) {
    Grid g(4, 3);
    CBandFrameData d = indexedRecord(g.points);
    const CBandFrameData before = d;
    d.InterpolateUnmeasured(g.points);
    d.InterpolateInvalidated(g.points);
    expectSameValues(d, before);
}

TEST(BandInterpolation, CornerTakesTheMostTypicalOfFiveSources) {
    // Corner (0,0) of a 5x5 grid: sources (1,0), (0,1), (1,1), (2,0), (0,2).
    Grid g(5, 5);
    g.set(0, 0, 0x1);
    CBandFrameData d(25, 1, 2, 1.5f, 1, 0, 0, 0);
    const float at[][3] = {{1, 0, 1.0f}, {0, 1, 2.0f}, {1, 1, 3.0f}, {2, 0, 10.0f}, {0, 2, 2.5f}};
    for (const auto& v : at) d.SpectrumB()[i32(v[1]) * 5 + i32(v[0])] = CPolarComplex::FromPolar(v[2], CAngle(0));
    for (i32 i = 0; i < 25; ++i)   // farther points would be visible if the search went too far
        if (d.SpectrumB()[i].GetMagnitude() == 0 && i != 0) d.SpectrumB()[i] = CPolarComplex::FromPolar(100, CAngle(0));
    d.InterpolateUnmeasured(g.points);
    // Distance sums: 1 -> 13.5, 2 -> 10.5, 3 -> 10.5, 10 -> 31.5, 2.5 -> 10: the
    // fifth source, found in the third ring, is the most typical.
    EXPECT_EQ(d.SpectrumB()[0].GetMagnitude(), 2.5f);
    EXPECT_EQ(g.points.GetStatus(0), 0x1);   // the status word stays
}

TEST(BandInterpolation, FewerThanFourSourcesZeroes) {
    Grid g(6, 6, 0x1);
    g.set(1, 0, 0x11);
    g.set(0, 3, 0x11);
    g.set(4, 4, 0x11);   // (4,4) from (0,0) is ring (4,4), never searched
    g.set(3, 3, 0x11);   // ring (3,3) is not searched either
    CBandFrameData d = indexedRecord(g.points, true);
    d.SpectrumB()[0] = CPolarComplex::FromPolar(5, CAngle(0x1000));
    d.PowerB()[0] = 5;
    d.InterpolateUnmeasured(g.points);
    EXPECT_EQ(d.SpectrumB()[0].GetMagnitude(), 0.0f);
    EXPECT_EQ(d.SpectrumB()[0].GetPhase().GetUnits(), 0);
    EXPECT_EQ(d.PowerB()[0], 0.0f);
    EXPECT_EQ(d.Cross()[0].GetMagnitude(), 0.0f);
}

TEST(BandInterpolation, EqualValuesTakeTheFirstFound) {
    // Point (2,2) of a 5x5 grid with its four axial neighbours valid, equal
    // references and different powers: the one at (x+1, y) is copied.
    Grid g(5, 5, 0x1);
    const i32 nb[][2] = {{3, 2}, {2, 3}, {1, 2}, {2, 1}};
    CBandFrameData d(25, 1, 2, 1.5f, 1, 0, 1, 0);
    for (i32 k = 0; k < 4; ++k) {
        g.set(nb[k][0], nb[k][1], 0x11);
        const i32 i = nb[k][1] * 5 + nb[k][0];
        d.SpectrumB()[i] = CPolarComplex::FromPolar(4, CAngle(0x2000));
        d.PowerB()[i] = 100.0f + k;
    }
    g.set(2, 2, 0x25);   // invalidated
    d.InterpolateUnmeasured(g.points);   // invalidated points are not "unmeasured"
    EXPECT_EQ(d.PowerB()[12], 0.0f);
    d.InterpolateInvalidated(g.points);
    EXPECT_EQ(d.PowerB()[12], 100.0f);
    EXPECT_EQ(d.SpectrumB()[12].GetPhase().GetUnits(), 0x2000);
}

TEST(BandInterpolation, RingVisitOrder) {
    // Around (4,4) of a 9x9 grid, the positions of ring (2,1) from `first` on
    // are valid, and so are the four of ring (2,2), which is searched only when
    // ring (2,1) yields fewer than four. Every reference is equal, so the first
    // position visited is copied: it must be order[first] for every first.
    const i32 order[][2] = {{2, 1}, {-1, 2}, {-2, -1}, {1, -2}, {2, -1}, {1, 2}, {-2, 1}, {-1, -2}};
    const i32 diagonal[][2] = {{2, 2}, {-2, 2}, {-2, -2}, {2, -2}};
    for (i32 first = 0; first < 8; ++first) {
        Grid g(9, 9, 0x1);
        CBandFrameData d(81, 1, 2, 1.5f, 1, 0, 1, 0);
        auto source = [&](const i32 (&p)[2], float power) {
            const i32 i = (4 + p[1]) * 9 + 4 + p[0];
            g.set(4 + p[0], 4 + p[1], 0x11);
            d.SpectrumB()[i] = CPolarComplex::FromPolar(1, CAngle(0));
            d.PowerB()[i] = power;
        };
        for (i32 k = first; k < 8; ++k) source(order[k], float(k + 1));
        for (const auto& p : diagonal) source(p, 50.0f);
        d.InterpolatePoint(g.points, 4, 4);
        EXPECT_EQ(d.PowerB()[4 * 9 + 4], float(first + 1)) << "first valid position " << first;
    }
}

TEST(BandInterpolation, ReferenceKindPriority) {
    // Four axial neighbours of (1,1) in a 3x3 grid. The B spectra favour one
    // neighbour, the cross spectra another: with cross values present they decide.
    Grid g(3, 3, 0x1);
    const i32 nb[] = {5, 7, 3, 1};   // (2,1), (1,2), (0,1), (1,0)
    const float bValues[] = {50, 1, 1, 1};
    const float crossValues[] = {1, 1, 50, 1.5f};
    CBandFrameData d(9, 1, 2, 1.5f, 1, 1, 1, 0);
    for (i32 k = 0; k < 4; ++k) {
        g.set(nb[k] % 3, nb[k] / 3, 0x11);
        d.SpectrumB()[nb[k]] = CPolarComplex::FromPolar(bValues[k], CAngle(0));
        d.Cross()[nb[k]] = CPolarComplex::FromPolar(crossValues[k], CAngle(0));
        d.PowerA()[nb[k]] = float(k + 1);
    }
    d.InterpolateUnmeasured(g.points);
    // Cross sums: 1 -> 49.5, 1 -> 49.5, 50 -> 146.5, 1.5 -> 49.5: the first
    // found wins. Judged by the B spectra, (2,1) would be the outlier instead.
    EXPECT_EQ(d.PowerA()[4], 1.0f);
    EXPECT_EQ(d.Cross()[4].GetMagnitude(), 1.0f);

    // Judged by the B spectra (no cross kind): of three values that differ only
    // slightly in phase, the middle one is the most typical.
    CBandFrameData e(9, 1, 2, 1.5f, 1, 0, 0, 0);
    const float bOnly[] = {50, 2, 2, 2};
    for (i32 k = 0; k < 4; ++k) e.SpectrumB()[nb[k]] = CPolarComplex::FromPolar(bOnly[k], CAngle(u16(k)));
    e.InterpolateUnmeasured(g.points);
    EXPECT_EQ(e.SpectrumB()[4].GetPhase().GetUnits(), 2);

    // Magnitudes only.
    CBandFrameData m(9, 1, 2, 1.5f, 0, 0, 0, 1);
    const float mags[] = {3, 9, 3.5f, 2};
    for (i32 k = 0; k < 4; ++k) m.MagnitudeB()[nb[k]] = mags[k];
    m.InterpolateUnmeasured(g.points);
    // Sums: 3 -> 7.5, 9 -> 18.5, 3.5 -> 7.5, 2 -> 9.5: the first of the two.
    EXPECT_EQ(m.MagnitudeB()[4], 3.0f);
}

TEST(BandInterpolation, PhaseCountsInTheDistance) {
    // Equal magnitudes, one neighbour in opposite phase: it is the outlier.
    Grid g(3, 3, 0x1);
    const i32 nb[] = {5, 7, 3, 1};
    const u16 phases[] = {0x8000, 0, 0x0100, 0xFF00};
    CBandFrameData d(9, 1, 2, 1.5f, 1, 0, 0, 0);
    for (i32 k = 0; k < 4; ++k) {
        g.set(nb[k] % 3, nb[k] / 3, 0x11);
        d.SpectrumB()[nb[k]] = CPolarComplex::FromPolar(1, CAngle(phases[k]));
    }
    d.InterpolateUnmeasured(g.points);
    EXPECT_EQ(d.SpectrumB()[4].GetPhase().GetUnits(), 0);
}

TEST(BandInterpolation, RecordWithoutAReferenceKindIsLeftAlone) {
    // One channel, power only: no cross spectrum, B spectrum or B magnitude to
    // judge the neighbours by, so the point keeps its value.
    Grid g(3, 3, 0x1);
    CBandFrameData d(9, 1, 2, 1.5f, 0, 0, 1, 0);
    ASSERT_TRUE(d.HasPowerB());
    ASSERT_FALSE(d.HasSpectrumB() || d.HasCross() || d.HasMagnitudeB());
    for (i32 i : {5, 7, 3, 1}) {
        g.set(i % 3, i / 3, 0x11);
        d.PowerB()[i] = float(i);
    }
    d.PowerB()[4] = 42.0f;
    d.InterpolateUnmeasured(g.points);
    EXPECT_EQ(d.PowerB()[4], 42.0f);
}

TEST(BandInterpolation, RecordSmallerThanGridIsLeftAlone) {
    Grid g(4, 4, 0x1);
    for (i32 i = 0; i < 8; ++i) g.points.SetStatus(i, 0x11);
    CBandFrameData d(8, 1, 2, 1.5f, 1, 0, 0, 0);   // fewer points than the grid
    d.InterpolateUnmeasured(g.points);              // must not index past the record
    EXPECT_EQ(d.SpectrumB().GetSize(), 8);

    CBandDataArray a(16, 1, 0, 0, 0, 1);
    a.InsertBand(1, 2, 1.5f);
    a.InterpolateUnmeasured(g.points);
    a.InterpolateInvalidated(g.points);
    EXPECT_EQ(a[0].SpectrumB().GetSize(), 16);
}
