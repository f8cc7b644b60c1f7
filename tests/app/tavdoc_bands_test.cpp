// Band evaluation: line positions, the third-octave layout, the values of a
// scanned mode against the plate model's shape, which records a computation
// touches, what the file keeps at invalidated points, and the band window's
// close path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <limits>

#include "app/support/doc_fixture.h"
#include "app/support/modal_assurance.h"
#include "common/bin_strm.h"
#include "common/point.h"
#include "platform/base/error.h"
#include "platform/ui/modal.h"
#include "simulator/rig.h"
#include "support/test_files.h"

namespace {

// Overwrites a u32 of a file that a document holds open, through the file
// layer (which then drops what its readers hold of the old bytes).
void PutOpenFile32(const std::string& path, u32 at, u32 value) {
    CBinOStream out(path, CBinOStream::Mode::Update);
    out.Seek(i32(at));
    out.WriteU32(value, false);
    out.Close();
}

// Every value of every record of both band arrays of `d` := `value`.
void FillRecords(CTavDoc& d, float value) {
    const CPolarComplex polar = CPolarComplex::FromPolar(value, CAngle(5));
    for (CBandDataArray* bands : {&d.m_Bands, &d.m_ThirdOctaveBands})
        for (i32 r = 0; r < bands->GetSize(); ++r) {
            CBandFrameData& record = (*bands)[r];
            for (CPolarComplexArray* a : {&record.SpectrumB(), &record.SpectrumA(), &record.Cross()})
                for (i32 p = 0; p < a->GetSize(); ++p) (*a)[p] = polar;
            for (CFloatArray* a : {&record.PowerB(), &record.PowerA(), &record.MagnitudeB(), &record.MagnitudeA()})
                for (i32 p = 0; p < a->GetSize(); ++p) (*a)[p] = value;
        }
}

// The values of point p in a record, of every kind it holds (magnitudes of
// the complex ones).
std::vector<float> PointValues(const CBandFrameData& r, i32 p) {
    std::vector<float> v;
    for (const CPolarComplexArray* a : {&r.SpectrumB(), &r.SpectrumA(), &r.Cross()})
        if (p < a->GetSize()) v.push_back((*a)[p].GetMagnitude());
    for (const CFloatArray* a : {&r.PowerB(), &r.PowerA(), &r.MagnitudeB(), &r.MagnitudeA()})
        if (p < a->GetSize()) v.push_back((*a)[p]);
    return v;
}

class BandEvaluationTest : public ScanDocTest {
protected:
    // A finished 2 x 2 scan of `settings` (by default the fixture's: lines
    // 1 to 8 of 200 over 1 kHz, two channels, one frame plus the average,
    // magnitude averaging), reopened.
    std::unique_ptr<CTavDoc> ScannedFile(const std::string& name, const ScanSettings& settings = {}) {
        ConfigureSettings(app.adc, settings);
        doc = std::make_unique<CTavDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
        const std::string path = tempPath(name);
        EXPECT_TRUE(StartScan(path));
        for (i32 p = 0; p < 4; ++p) MeasurePoint(p, 1, p % 2 == 1);
        doc->WriteScanResults();
        return OpenStored(path);
    }
};

TEST_F(BandEvaluationTest, LinePositionsAreNearestLinesFromTheFirstStoredLine) {
    // 200 lines over 1 kHz: 5 Hz a line; the first stored line is line 1 (5 Hz).
    CTavDoc& d = *doc;
    ASSERT_EQ(d.GetFirstLine(), 1);
    const struct {
        float f;
        i32 line;
        float position;
    } cases[] = {
        {5.0f, 0, 0.0f},    // on the first stored line
        {10.0f, 1, 1.0f},   // on a line centre
        {12.4f, 1, 1.48f},  // below halfway: the lower line
        {12.5f, 2, 1.5f},   // halfway: the upper line
        {40.0f, 7, 7.0f},   // the last stored line
        {0.0f, -1, -1.0f},  // below the stored lines
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.BandLine(c.f), c.line) << c.f;
        EXPECT_NEAR(d.BandPosition(c.f), c.position, 1e-4f) << c.f;
    }
}

// Damaged band edges (a file's, before anything refuses them) take the
// spectrum's first or last line instead of a value outside the int range.
TEST_F(BandEvaluationTest, LinesOfEdgesOutsideTheSpectrumAreItsEnds) {
    CTavDoc& d = *doc;
    ASSERT_EQ(d.GetFirstLine(), 1);
    const struct {
        float f;
        i32 line;
    } cases[] = {
        {-4e37f, -1},
        {4e37f, 199},
        {std::numeric_limits<float>::infinity(), 199},
        {-std::numeric_limits<float>::infinity(), -1},
        {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(d.BandLine(c.f), c.line) << c.f;
}

TEST_F(BandEvaluationTest, ThirdOctaveLayoutFromTheSettingsBandRange) {
    app.adc.m_nFirstThirdOctave = 10;
    app.adc.m_nThirdOctaveCount = 3;
    doc->SetupThirdOctaveBands();
    const CBandDataArray& t = doc->m_ThirdOctaveBands;
    ASSERT_EQ(t.GetFramesPerBand(), app.adc.GetFrameSlots());
    ASSERT_EQ(t.GetBandCount(), 3);
    EXPECT_EQ(t.GetMagnitudeEnable(), 1);
    EXPECT_EQ(t.GetComplexEnable(), 0);
    const float centres[] = {10.0f, 12.589254f, 15.848932f};
    for (i32 b = 0; b < 3; ++b) {
        const CBandFrameData& r = t.Record(b, 0);
        EXPECT_NEAR(r.GetPeak(), centres[b], 1e-4f);
        EXPECT_NEAR(r.GetStart(), centres[b] / 1.12202f, 1e-4f);
        EXPECT_NEAR(r.GetEnd(), centres[b] * 1.12202f, 1e-4f);
        EXPECT_EQ(r.GetPointCount(), doc->m_Grid.GetCount());
    }
}

// One band over lines i1..i2: magnitude = sqrt(sum of powers / 2) x window
// factor; complex and power values at the peak line.
TEST_F(BandEvaluationTest, ValuesOfOnePointFromItsSpectra) {
    auto stored = ScannedFile("values.arz");
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    d.m_Bands.InsertBand(10.0f, 20.0f, 15.0f);   // lines 1..3, peak line 2
    d.m_Bands.InsertBand(15.0f, 15.0f, 15.0f);   // one line
    d.ComputeBandValues();
    FillPointValues(app.adc, 3);
    const float factorB = d.m_Adc.m_windowB.GetFactor();
    const float factorA = d.m_Adc.m_windowA.GetFactor();
    for (i32 j = 0; j < d.m_Adc.GetFrameSlots(); ++j) {
        const CBandFrameData& r = d.m_Bands.Record(0, j);
        EXPECT_TRUE(r.IsComputed());
        const CFloatArray& pb = app.adc.m_powerB[j];
        EXPECT_NEAR(r.MagnitudeB()[3], std::sqrt((pb[1] + pb[2] + pb[3]) / 2) * factorB, 1e-4f);
        const CFloatArray& pa = app.adc.m_powerA[j];
        EXPECT_NEAR(r.MagnitudeA()[3], std::sqrt((pa[1] + pa[2] + pa[3]) / 2) * factorA, 1e-4f);
        EXPECT_FLOAT_EQ(r.SpectrumB()[3].GetMagnitude(), app.adc.m_spectraB[j][2].GetMagnitude());
        EXPECT_EQ(r.SpectrumB()[3].GetPhase().GetUnits(), app.adc.m_spectraB[j][2].GetPhase().GetUnits());
        EXPECT_FLOAT_EQ(r.SpectrumA()[3].GetMagnitude(), app.adc.m_spectraA[j][2].GetMagnitude());
        EXPECT_FLOAT_EQ(r.PowerB()[3], pb[2]);
        EXPECT_FLOAT_EQ(r.Cross()[3].GetMagnitude(), app.adc.m_crossSpectra[j][2].GetMagnitude());
        const CBandFrameData& one = d.m_Bands.Record(1, j);
        EXPECT_NEAR(one.MagnitudeB()[3], std::sqrt(pb[2] / 2) * factorB, 1e-4f);
    }
}

// Bands reaching below the first or past the last stored line (a
// third-octave band below the start frequency is the usual case) take the
// lines they cover and read nothing outside the spectra.
TEST_F(BandEvaluationTest, BandsOutsideTheStoredLinesStayInside) {
    auto stored = ScannedFile("outside.arz");
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    d.m_Bands.InsertBand(0.0f, 2.0f, 1.0f);          // below line 1
    d.m_Bands.InsertBand(30.0f, 400.0f, 300.0f);     // past line 8
    d.m_Adc.m_nFirstThirdOctave = 0;                 // 1 Hz .. 10 Hz: mostly below
    d.m_Adc.m_nThirdOctaveCount = 11;
    d.SetupThirdOctaveBands();
    d.ComputeBandValues();
    FillPointValues(app.adc, 0);
    const CFloatArray& pb = app.adc.m_powerB[0];
    const float factorB = d.m_Adc.m_windowB.GetFactor();
    EXPECT_NEAR(d.m_Bands.Record(0, 0).MagnitudeB()[0], std::sqrt(pb[0] / 2) * factorB, 1e-4f);
    EXPECT_FLOAT_EQ(d.m_Bands.Record(0, 0).SpectrumB()[0].GetMagnitude(), app.adc.m_spectraB[0][0].GetMagnitude());
    float sum = 0;
    for (i32 l = 5; l < 8; ++l) sum += pb[l];
    EXPECT_NEAR(d.m_Bands.Record(1, 0).MagnitudeB()[0], std::sqrt(sum / 2) * factorB, 1e-4f);
    EXPECT_FLOAT_EQ(d.m_Bands.Record(1, 0).SpectrumB()[0].GetMagnitude(), app.adc.m_spectraB[0][7].GetMagnitude());
    // 1 Hz lies wholly below the first stored line: no level.
    EXPECT_EQ(d.m_ThirdOctaveBands.Record(0, 0).MagnitudeB()[0], 0.0f);
}

// Every point's values are the arrays' own sums of that point's spectra,
// bit for bit, however the computation arranges them: overlapping bands, a
// one-line band, a band past the last line, and third-octave levels from
// wholly below the first line to past the last, in every frame, with one
// channel or two, with the power spectra in the file or without (then from
// the magnitudes).
TEST_F(BandEvaluationTest, ValuesAreTheArraysOwnSumsOfEveryPoint) {
    struct Case {
        const char* name;
        bool twoChannels;
        i32 frames, averageMode;
    };
    const Case cases[] = {
        {"two channels", true, 1, CAdc::AVERAGE_MAGNITUDE},
        {"no averaging", true, 1, CAdc::AVERAGE_OFF},
        {"one channel", false, 1, CAdc::AVERAGE_MAGNITUDE},
        {"three frames", true, 3, CAdc::AVERAGE_COMPLEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSettings settings;
        settings.twoChannels = c.twoChannels;
        settings.frames = c.frames;
        settings.averageMode = c.averageMode;
        auto stored = ScannedFile(std::string("sums ") + c.name + ".arz", settings);
        ASSERT_TRUE(stored);
        CTavDoc& d = *stored;
        ASSERT_EQ(d.m_Adc.GetFrameSlots(), c.frames + 1);
        d.m_Bands.InsertBand(5.0f, 30.0f, 15.0f);
        d.m_Bands.InsertBand(10.0f, 20.0f, 20.0f);
        d.m_Bands.InsertBand(15.0f, 15.0f, 15.0f);
        d.m_Bands.InsertBand(25.0f, 400.0f, 35.0f);
        d.m_Adc.m_nFirstThirdOctave = 3;   // 2 Hz, below line 1 (5 Hz) ..
        d.m_Adc.m_nThirdOctaveCount = 14;  // .. 40 Hz, reaching past line 8
        d.SetupThirdOctaveBands();
        d.ComputeBandValues();
        const float factorB = d.m_Adc.m_windowB.GetFactor();
        const float factorA = d.m_Adc.m_windowA.GetFactor();
        const i32 last = d.m_Adc.m_nStoredLines - 1;
        const auto line = [&](float f) { return std::clamp(d.BandLine(f), 0, last); };
        // Each kind the record holds, and only those the settings give.
        const bool power = c.averageMode != CAdc::AVERAGE_OFF;
        for (i32 p = 0; p < 4; ++p) {
            FillPointValues(app.adc, p);
            for (i32 j = 0; j < d.m_Adc.GetFrameSlots(); ++j) {
                const CFloatArray& pb = app.adc.m_powerB[j];
                const CFloatArray& pa = app.adc.m_powerA[j];
                const auto where = [&](i32 b) { return testing::Message() << p << " " << b << " " << j; };
                for (i32 b = 0; b < d.m_Bands.GetBandCount(); ++b) {
                    const CBandFrameData& r = d.m_Bands.Record(b, j);
                    const i32 i1 = line(r.GetStart()), i2 = line(r.GetEnd()), ip = line(r.GetPeak());
                    ASSERT_EQ(r.HasMagnitudeA() && r.HasSpectrumA(), c.twoChannels) << where(b);
                    ASSERT_EQ(r.HasPowerB(), power) << where(b);
                    ASSERT_EQ(r.HasPowerA() && r.HasCross(), power && c.twoChannels) << where(b);
                    EXPECT_EQ(r.MagnitudeB()[p], pb.RmsOfLines(i1, i2) * factorB) << where(b);
                    EXPECT_EQ(r.SpectrumB()[p], app.adc.m_spectraB[j][ip]) << where(b);
                    if (r.HasPowerB()) {
                        EXPECT_EQ(r.PowerB()[p], pb[ip]) << where(b);
                    }
                    if (!c.twoChannels) continue;
                    EXPECT_EQ(r.MagnitudeA()[p], pa.RmsOfLines(i1, i2) * factorA) << where(b);
                    EXPECT_EQ(r.SpectrumA()[p], app.adc.m_spectraA[j][ip]) << where(b);
                    if (!power) continue;
                    EXPECT_EQ(r.PowerA()[p], pa[ip]) << where(b);
                    EXPECT_EQ(r.Cross()[p], app.adc.m_crossSpectra[j][ip]) << where(b);
                }
                for (i32 b = 0; b < d.m_ThirdOctaveBands.GetBandCount(); ++b) {
                    const CBandFrameData& r = d.m_ThirdOctaveBands.Record(b, j);
                    const float x1 = d.BandPosition(r.GetStart()), x2 = d.BandPosition(r.GetEnd());
                    ASSERT_EQ(r.HasMagnitudeA(), c.twoChannels) << where(b);
                    EXPECT_EQ(r.MagnitudeB()[p], pb.RmsOfBand(x1, x2) * factorB) << where(b);
                    if (c.twoChannels) {
                        EXPECT_EQ(r.MagnitudeA()[p], pa.RmsOfBand(x1, x2) * factorA) << where(b);
                    }
                }
            }
        }
        // The lowest level lies wholly below the lines; the bands' values differ.
        EXPECT_EQ(d.m_ThirdOctaveBands.Record(0, 0).MagnitudeB()[2], 0.0f);
        EXPECT_NE(d.m_Bands.Record(0, 0).MagnitudeB()[2], d.m_Bands.Record(1, 0).MagnitudeB()[2]);
    }
}

// A scan's third-octave levels take their bands from the lines the
// analyzer's third octaves (curve and peak hold) take: the level of a point
// is the held band of the point's power spectrum after one update. In a fast
// scan the stored lines are the fast-scan band's, spaced more finely than the
// FFT's lines, so the edges must be placed among them.
TEST_F(BandEvaluationTest, ThirdOctaveLevelsAreTheAnalyzersBands) {
    struct Case {
        const char* name;
        bool fast;
        double stopFrequency;
        float centre;
        i32 percent;
    };
    const Case cases[] = {
        {"lines 1 to 200: bands from 50 Hz on", false, 1000.0, 0.0f, 0},
        {"fast scan 400 to 600 Hz", true, 1000.0, 500.0f, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSettings settings;
        settings.stopFrequency = c.stopFrequency;
        settings.fast = c.fast;
        app.adc.m_fastScan.m_fCentre = c.centre;
        app.adc.m_fastScan.m_nPercent = c.percent;
        auto stored = ScannedFile(std::string("thirds ") + c.name + ".arz", settings);
        ASSERT_TRUE(stored);
        CTavDoc& d = *stored;
        ASSERT_GE(d.m_Adc.m_nThirdOctaveCount, 2);
        d.SetupThirdOctaveBands();
        d.ComputeBandValues();
        const i32 p = 2;
        FillPointValues(app.adc, p);
        d.m_Adc.m_powerB[0] = app.adc.m_powerB[0];
        // A fast scan's file keeps no lines: the levels are those worked out
        // from the point's spectrum as it is measured.
        if (c.fast) d.ComputePointBandLevels(p);
        d.AllocPeakHold();
        d.BeginPeakHold(true);
        d.UpdatePeakHold();
        const float factorB = d.m_Adc.m_windowB.GetFactor();
        for (i32 b = 0; b < d.m_ThirdOctaveBands.GetBandCount(); ++b) {
            const float level = d.m_ThirdOctaveBands.Record(b, 0).MagnitudeB()[p];
            EXPECT_GT(level, 0.0f) << "band " << b;
            EXPECT_NEAR(level, d.m_PeakThirdOctaveB[b] * factorB, 1e-5f * level) << "band " << b;
        }
        // A spectrum of one line, at the stored line nearest a band's centre
        // (the lines lie evenly from the start to the stop frequency, as the
        // spectrum shows them): only that band has a level.
        const i32 n = d.m_Adc.m_nStoredLines, bands = d.m_ThirdOctaveBands.GetBandCount();
        const double start = d.m_Adc.GetStartFrequency(), step = (d.m_Adc.GetStopFrequency() - start) / (n - 1);
        int lonely = 0;
        for (i32 b = 0; b < bands; ++b) {
            const CBandFrameData& band = d.m_ThirdOctaveBands.Record(b, 0);
            const i32 line = std::clamp(i32(std::lround((band.GetPeak() - start) / step)), 0, n - 1);
            const double f = start + line * step;
            if (f < band.GetStart() + step || f > band.GetEnd() - step) continue;
            ++lonely;
            CFloatArray& power = d.m_Adc.m_powerB[0];
            for (i32 l = 0; l < power.GetSize(); ++l) power[l] = l == line ? 4.0f : 0.0f;
            d.ComputePointBandLevels(p);
            for (i32 other = 0; other < bands; ++other) {
                const float level = d.m_ThirdOctaveBands.Record(other, 0).MagnitudeB()[p];
                if (other == b) EXPECT_GT(level, 0.0f) << "line at " << f << " Hz, band " << other;
                else EXPECT_EQ(level, 0.0f) << "line at " << f << " Hz, band " << other;
            }
        }
        EXPECT_GE(lonely, 2);
    }
}

TEST_F(BandEvaluationTest, OnlyUncomputedRecordsAreComputedThirdOctavesAlways) {
    auto stored = ScannedFile("flags.arz");
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    d.m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
    d.m_Adc.m_nFirstThirdOctave = 10;
    d.m_Adc.m_nThirdOctaveCount = 3;
    d.SetupThirdOctaveBands();
    d.ComputeBandValues();
    ASSERT_TRUE(d.m_Bands.AllComputed());
    // Values set by hand in a computed record survive; a new band is filled.
    d.m_Bands.Record(0, 0).MagnitudeB()[1] = 1234.0f;
    d.m_ThirdOctaveBands.Record(0, 0).MagnitudeB()[1] = 1234.0f;
    d.m_Bands.InsertBand(30.0f, 40.0f, 35.0f);
    d.ComputeBandValues();
    EXPECT_EQ(d.m_Bands.Record(0, 0).MagnitudeB()[1], 1234.0f);
    EXPECT_GT(d.m_Bands.Record(1, 0).MagnitudeB()[1], 0.0f);
    EXPECT_TRUE(d.m_Bands.Record(1, 0).IsComputed());
    EXPECT_NE(d.m_ThirdOctaveBands.Record(0, 0).MagnitudeB()[1], 1234.0f);
    EXPECT_FALSE(d.m_ThirdOctaveBands.Record(0, 0).IsComputed());
}

// A point without a block (here: valid, but left out of the selection)
// gets no values: whatever its uncomputed records held becomes 0, at every
// kind, while the points with blocks get theirs.
TEST_F(BandEvaluationTest, PointWithoutABlockHasItsValuesCleared) {
    auto stored = ScannedFile("without.arz");
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    d.m_Grid.Record(3).status = SPS_VALID;
    d.m_Grid.NumberSelected();
    ASSERT_LT(d.m_Grid.GetMeasurementIndex(3), 0);
    d.m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
    d.m_Adc.m_nFirstThirdOctave = 10;
    d.m_Adc.m_nThirdOctaveCount = 2;
    d.SetupThirdOctaveBands();
    FillRecords(d, 77.0f);   // values left from before in the records to compute
    d.ComputeBandValues();
    for (const CBandDataArray* bands : {&d.m_Bands, &d.m_ThirdOctaveBands})
        for (i32 r = 0; r < bands->GetSize(); ++r) {
            const std::vector<float> without = PointValues((*bands)[r], 3);
            ASSERT_FALSE(without.empty());
            for (float v : without) EXPECT_EQ(v, 0.0f) << r;
            for (float v : PointValues((*bands)[r], 2)) EXPECT_NE(v, 77.0f) << r;
        }
}

// The file keeps the measured values of an invalidated point; the document
// shows interpolated ones.
TEST_F(BandEvaluationTest, FileKeepsMeasuredValuesOfInvalidatedPoints) {
    const std::string path = tempPath("invalidated.arz");
    {
        auto stored = ScannedFile("invalidated.arz");
        ASSERT_TRUE(stored);
        const plat::Point p{1, 0};
        stored->MarkPointInvalid(&p);
        stored->m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
        stored->ComputeBandValues();
        FillPointValues(app.adc, 1);
        const float measured = app.adc.m_spectraB[0][2].GetMagnitude();
        EXPECT_NE(stored->m_Bands.Record(0, 0).SpectrumB()[1].GetMagnitude(), measured);
    }
    auto again = OpenStored(path);
    ASSERT_TRUE(again);
    CBandDataArray fileBands;
    fileBands.Load(*again->m_pInFile, i32(again->m_nBandsOffset), nullptr);
    FillPointValues(app.adc, 1);
    EXPECT_EQ(fileBands.Record(0, 0).SpectrumB()[1].GetMagnitude(), app.adc.m_spectraB[0][2].GetMagnitude());
    EXPECT_NE(again->m_Bands.Record(0, 0).SpectrumB()[1].GetMagnitude(), app.adc.m_spectraB[0][2].GetMagnitude());
}

// Over a data area of several pieces every point gets its own block's
// values; a read error in the middle of the area ends the computation with
// the values of the points before it, and the next one works out its own
// sums for the records it then has.
TEST_F(BandEvaluationTest, ManyPiecesAndAComputationAfterAReadError) {
    // More points than the reader takes in one piece.
    const i32 side = 30;
    const std::string path = tempPath("cut.arz");
    ASSERT_TRUE(StartScan(path, side, side));
    for (i32 p = 0; p < side * side; ++p) MeasurePoint(p, 1, p % side == side - 1);
    doc->WriteScanResults();
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    ASSERT_GT(i64(side) * side * d.m_Adc.m_nSpectrumSize, i64(1) << 18);
    const i32 last = d.m_Adc.m_nStoredLines - 1;
    const auto line = [&](float f) { return std::clamp(d.BandLine(f), 0, last); };
    d.m_Bands.InsertBand(5.0f, 35.0f, 20.0f);
    d.ComputeBandValues();
    for (i32 p = 0; p < side * side; ++p) {
        FillPointValues(app.adc, p);
        EXPECT_EQ(d.m_Bands.Record(0, 0).MagnitudeA()[p],
                  app.adc.m_powerA[0].RmsOfLines(line(5.0f), line(35.0f)) * d.m_Adc.m_windowA.GetFactor())
            << p;
    }
    std::filesystem::resize_file(path, u64(d.m_nSpectraBase) + (u64(side) * side - 10) * u64(d.m_Adc.m_nSpectrumSize));
    d.m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
    EXPECT_THROW(d.ComputeBandValues(), plat::ErrorId);
    // Other records, in other storage, for the next computation.
    d.m_Bands.RemoveAll();
    d.m_Bands.Init(side * side, 1, 1, 1, 1, d.m_Adc.GetFrameSlots());
    d.m_Bands.InsertBand(25.0f, 30.0f, 25.0f);
    FillRecords(d, 77.0f);
    EXPECT_THROW(d.ComputeBandValues(), plat::ErrorId);
    // The points from the failing read on have no values, whatever the
    // records held before.
    for (float v : PointValues(d.m_Bands.Record(0, 0), side * side - 1)) EXPECT_EQ(v, 0.0f);
    FillPointValues(app.adc, 0);
    const CFloatArray& pb = app.adc.m_powerB[0];
    EXPECT_EQ(d.m_Bands.Record(0, 0).MagnitudeB()[0],
              pb.RmsOfLines(line(25.0f), line(30.0f)) * d.m_Adc.m_windowB.GetFactor());
    EXPECT_EQ(d.m_Bands.Record(0, 0).SpectrumB()[0], app.adc.m_spectraB[0][line(25.0f)]);
}

TEST_F(BandEvaluationTest, ReadOnlyFileIsNotWritten) {
    const std::string path = tempPath("readonly.arz");
    auto stored = ScannedFile("readonly.arz");
    ASSERT_TRUE(stored);
    const std::vector<u8> before = readFile(path);
    stored->m_bReadOnly = 1;
    stored->m_Bands.InsertBand(10.0f, 20.0f, 15.0f);
    EXPECT_FALSE(stored->WriteBandData());
    stored->ComputeBandValues();
    EXPECT_EQ(readFile(path), before);
    EXPECT_GT(stored->m_Bands.Record(0, 0).MagnitudeB()[0], 0.0f);
}

// --- the band window's close path

TEST_F(BandEvaluationTest, ClosingTheWindowAsksOnlyAfterAChange) {
    auto stored = ScannedFile("window.arz");
    ASSERT_TRUE(stored);
    CTavDoc& d = *stored;
    {
        plat::ModalScript script;
        d.OpenBandWindow();
        EXPECT_EQ(d.m_bBandWindowOpen, 1);
        EXPECT_EQ(d.m_EditBands.GetSize(), d.m_Bands.GetSize());
        d.CloseBandWindow();
        EXPECT_TRUE(script.asked().empty());
        EXPECT_EQ(d.m_bBandWindowOpen, 0);
        EXPECT_EQ(d.m_EditBands.GetSize(), 0);
    }
    {
        // The third-octave switch alone is a change; No loses the edits.
        plat::ModalScript script;
        script.answerMessage(plat::id::No, 6219);
        d.OpenBandWindow();
        d.m_EditBands.InsertBand(10.0f, 20.0f, 15.0f);
        d.m_bThirdOctaveBands = 1;
        d.CloseBandWindow();
        EXPECT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(d.m_Bands.GetSize(), 0);
        EXPECT_EQ(d.m_ThirdOctaveBands.GetSize(), 0);
    }
    {
        // Yes: the edited bands are adopted, the third-octave bands built and
        // everything computed and written.
        d.m_Adc.m_nFirstThirdOctave = 10;
        d.m_Adc.m_nThirdOctaveCount = 3;
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, 6219);
        d.OpenBandWindow();
        d.m_EditBands.InsertBand(10.0f, 20.0f, 15.0f);
        d.m_bThirdOctaveBands = 1;
        d.CloseBandWindow();
        EXPECT_EQ(d.m_Bands.GetBandCount(), 1);
        EXPECT_EQ(d.m_ThirdOctaveBands.GetBandCount(), 3);
        EXPECT_TRUE(d.m_Bands.AllComputed());
        CBandDataArray fileBands;
        fileBands.Load(*d.m_pInFile, i32(d.m_nBandsOffset), nullptr);
        EXPECT_EQ(fileBands.GetBandCount(), 1);
    }
}

// A damaged band area met while the working copies are read is reported;
// the window then edits nothing, and closing it asks nothing.
TEST_F(BandEvaluationTest, DamagedBandAreaWhileOpeningTheWindowIsReported) {
    const std::string path = tempPath("damaged_window.arz");
    auto stored = ScannedFile("damaged_window.arz");
    ASSERT_TRUE(stored);
    PutOpenFile32(path, stored->m_nBandsOffset + 4, 4711);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, 5027);
    stored->OpenBandWindow();
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(stored->m_EditBands.GetSize(), 0);
}

TEST_F(BandEvaluationTest, WithoutItsFrameTheWindowDoesNotCountAsOpen) {
    auto stored = ScannedFile("noframe.arz");
    ASSERT_TRUE(stored);
    stored->OnSetupFrequencyBands();   // no application: no frame
    EXPECT_EQ(stored->m_bBandWindowOpen, 0);
    EXPECT_EQ(stored->m_pBandFrame, nullptr);
    EXPECT_TRUE(stored->CanSetupFrequencyBands());
}

// --- a scanned mode against the model

std::complex<double> toComplex(const CPolarComplex& c) { return {c.GetRe(), c.GetIm()}; }

// The plate's first modes scanned on a 10 x 8 grid, without noise: each
// point's spectra are the model's response to a unit force (channel A the
// force, channel B the velocity), recorded with the document's own
// operations. The band of a mode then has the mode's shape.
TEST_F(BandEvaluationTest, BandOfAScannedModeHasTheModesShape) {
    ScanSettings s;
    s.frames = 0;
    s.fftLines = 400;
    s.stopFrequency = 1000.0;
    ConfigureSettings(app.adc, s);
    const sim::Rig rig;
    const sim::RigConfig& plate = rig.config();
    const i32 nx = 10, ny = 8;
    const std::string path = tempPath("mode.arz");
    ASSERT_TRUE(StartScan(path, nx, ny));
    CAdc& adc = app.adc;
    const double df = adc.m_dBandwidth / adc.m_nFftLines;
    const i32 s0 = doc->GetFirstLine();
    const auto pointOf = [&](i32 p) {
        return sim::PlatePoint{(p % nx + 0.5) / nx * plate.width, (p / nx + 0.5) / ny * plate.height};
    };
    for (i32 p = 0; p < nx * ny; ++p) {
        for (i32 f = 0; f < adc.GetFrameSlots(); ++f)
            for (i32 l = 0; l < adc.m_nStoredLines; ++l) {
                const std::complex<double> h = rig.transferFunction(pointOf(p), (s0 + l) * df, 20000.0);
                adc.m_spectraB[f][l] = CPolarComplex(float(h.real()), float(h.imag()));
                adc.m_spectraA[f][l] = CPolarComplex(1.0f, 0.0f);
                adc.m_crossSpectra[f][l] = adc.m_spectraB[f][l];
                adc.m_powerB[f][l] = float(std::norm(h));
                adc.m_powerA[f][l] = 1.0f;
            }
        doc->m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
        doc->StorePointResult(p);
        doc->AccumulateAreaAverages(1);
    }
    doc->WriteScanResults();
    auto stored = OpenStored(path);
    ASSERT_TRUE(stored);

    for (size_t m = 0; m < 2; ++m) {
        const double fm = rig.modes()[m].frequency;
        ASSERT_LT(fm + 10, adc.m_dActualStop) << m;
        stored->m_Bands.InsertBand(float(fm - 5), float(fm + 5), float(fm));
    }
    stored->ComputeBandValues();
    for (i32 b = 0; b < 2; ++b) {
        const i32 band = stored->m_Bands.FindBand(float(rig.modes()[size_t(b)].frequency));
        ASSERT_GE(band, 0);
        const CBandFrameData& r = stored->m_Bands.Record(band, 0);
        std::vector<std::complex<double>> measured;
        std::vector<double> shape;
        for (i32 p = 0; p < nx * ny; ++p) {
            measured.push_back(toComplex(r.SpectrumB()[p]));
            shape.push_back(rig.modeShape(size_t(b), pointOf(p)));
        }
        EXPECT_GE(ModalAssurance(measured, shape), 0.99) << "mode " << b;
        RecordProperty("mac_mode_" + std::to_string(b), std::to_string(ModalAssurance(measured, shape)));
        // The other mode's shape is not what this band shows.
        std::vector<double> other;
        for (i32 p = 0; p < nx * ny; ++p) other.push_back(rig.modeShape(size_t(1 - b), pointOf(p)));
        EXPECT_LT(ModalAssurance(measured, other), 0.5) << "mode " << b;
    }
}

} // namespace
