/*
 * Compares, character by character, the fixed-width UNV text that bands are written as, from a
 * single float field up to whole datasets. The tests fill band spectra by hand, write into string
 * streams, split the text at CR LF and check lines by index. WriteUnvDatasets takes one stream per
 * frame and writes the bands one after another into it. Node flags decide which points appear, and
 * the direction picks which of three real/imaginary pairs on a value line is filled.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "common/band.h"

namespace {

// Splits at CR LF; a final CR LF adds no empty entry. Text without its line end is marked so that
// it cannot match: "a\r\nb" gives "a" and "b<no CR LF>". A lone line feed stays inside its line
// and shows up as a difference.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

} // namespace

// A field is 13 characters wide, right-aligned, with five decimals: 123456789 rounds to
// 1.23457e+08 behind two blanks.
TEST(UnvFloat, E13_5Fields) {
    struct Case { float v; const char* text; } cases[] = {
        {150.0f, "  1.50000e+02"}, {-0.001f, " -1.00000e-03"}, {0.0f, "  0.00000e+00"},
        {3.4e38f, "  3.40000e+38"}, {-1.5e-30f, " -1.50000e-30"}, {1.0f, "  1.00000e+00"},
        {123456789.0f, "  1.23457e+08"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        // The bar marks where the field ends, so trailing blanks would be noticed.
        WriteUnvFloat(out, c.v) << '|';
        EXPECT_EQ(out.str(), std::string(c.text) + "|") << c.v;
    }
}

TEST(UnvDataset, OneFrameExactText) {
    CBandDataArray a(3, 1, 0, 0, 0, 1);
    a.InsertBand(100, 200, 149.5f);
    a.InsertBand(300, 400, 350);
    // 0x4000 is a quarter turn: length 2 comes out as real 1.22465e-16 and imaginary 2. 0x8000
    // below is a half turn and gives real -3.
    a[0].SpectrumB()[0] = CPolarComplex::FromPolar(2, CAngle(0x4000));
    // Gives the skipped point a value that would be visible if it were written.
    a[0].SpectrumB()[1] = CPolarComplex::FromPolar(7, CAngle(0));
    a[0].SpectrumB()[2] = CPolarComplex::FromPolar(3, CAngle(0x8000));
    std::ostringstream file;
    // Bit 0x1 marks a node; the extra 0x2 on the first point changes nothing. Labels are index
    // plus one, hence 1 and 3.
    const std::vector<u16> nodes = {0x1 | 0x2, 0x0, 0x1};   // point 1 is not a node
    a.WriteUnvDatasets({&file}, 2, nodes);
    const std::vector<std::string> l = lines(file.str());
    const std::vector<std::string> first = {
        "    -1",
        "    55",
        "Frequency band: 150Hz",
        "NONE",
        "NONE",
        "NONE",
        "         1         3        12        13",
        "         1         2         2        11         5         3",
        "         2         4         0         1",
        "  1.49500e+02  9.27363e+02  0.00000e+00  0.00000e+00",
        "         1",
        "  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00  1.22465e-16  2.00000e+00",
        "         3",
        "  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00 -3.00000e+00  1.83697e-16",
        "    -1",
    };
    // Both bands give equally long datasets, so first.size() + k is line k of the second. The
    // assertion also guards the indexing below.
    ASSERT_EQ(l.size(), 2 * first.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(l[i], first[i]) << "line " << i;
    EXPECT_EQ(l[first.size() + 2], "Frequency band: 350Hz");
    // The last number counts the bands from 1.
    EXPECT_EQ(l[first.size() + 8], "         2         4         0         2");
    // The second band's spectrum was not set and is written as zeros.
    EXPECT_EQ(l[first.size() + 11], "  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00");
}

TEST(UnvDataset, DirectionPicksThePair) {
    CBandDataArray a(1, 1, 0, 0, 0, 1);
    a.InsertBand(1, 2, 1.5f);
    a[0].SpectrumB()[0] = CPolarComplex::FromPolar(5, CAngle(0));
    for (i32 dir = 0; dir < 3; ++dir) {
        std::ostringstream out;
        a[0].WriteUnvNodes(out, dir, {0x1});
        const std::string text = out.str();
        // Ten characters of label with CR LF make 12, then six fields of 13 and the closing CR LF:
        // 92 in total.
        ASSERT_EQ(text.size(), 12u + 6 * 13 + 2);
        EXPECT_EQ(text.substr(0, 12), "         1\r\n");
        for (i32 axis = 0; axis < 3; ++axis) {
            // A pair takes 26 characters, so for axis 1 the real part starts at 38 and the
            // imaginary part at 51.
            const std::string re = text.substr(12 + 26 * axis, 13);
            const std::string im = text.substr(12 + 26 * axis + 13, 13);
            EXPECT_EQ(re, axis == dir ? "  5.00000e+00" : "  0.00000e+00") << dir << " " << axis;
            // sin 0 from the table is cos(-90 degrees) in float: tiny, not 0
            if (axis != dir) {
                EXPECT_EQ(im, "  0.00000e+00") << dir << " " << axis;
            }
        }
    }
}

TEST(UnvDataset, FramesGetTheirOwnFiles) {
    CBandDataArray a(1, 1, 0, 0, 0, 3);
    a.InsertBand(10, 20, 15);
    // Amplitudes 1, 2 and 3 tell the frames apart in the files.
    for (i32 f = 0; f < 3; ++f) a.Record(0, f).SpectrumB()[0] = CPolarComplex::FromPolar(float(f + 1), CAngle(0));
    std::ostringstream f1, f2, avg;
    a.WriteUnvDatasets({&f1, &f2, &avg}, 0, {0x1});
    const char* names[] = {"Frame_1", "Frame_2", "Average Frame"};
    std::ostringstream* files[] = {&f1, &f2, &avg};
    for (i32 f = 0; f < 3; ++f) {
        const auto l = lines(files[f]->str());
        // Two lines fewer than the 15 above, because one node is missing with its label and value
        // line.
        ASSERT_EQ(l.size(), 13u);
        EXPECT_EQ(l[3], names[f]);
        EXPECT_EQ(l[11].substr(0, 13), f == 0 ? "  1.00000e+00" : f == 1 ? "  2.00000e+00" : "  3.00000e+00");
    }
}

TEST(UnvDataset, MagnitudeOnlyBandsWriteTheirMagnitudes) {
    CBandDataArray a(2, 1, 1, 0, 0, 1);
    a.InsertBand(10, 20, 15);
    // At a quarter and three quarters of a turn the real parts would be near zero. Finding 4 and 6
    // there proves that magnitudes were written without phase.
    a[0].SpectrumB()[0] = CPolarComplex::FromPolar(4, CAngle(0x4000));
    a[0].SpectrumB()[1] = CPolarComplex::FromPolar(6, CAngle(0xC000));
    a.ReduceToMagnitudes();
    // Makes sure the datasets below cannot come from the complex spectrum.
    ASSERT_FALSE(a[0].HasSpectrumB());
    std::ostringstream out;
    a.WriteUnvDatasets({&out}, 1, {0x1, 0x1});
    const auto l = lines(out.str());
    ASSERT_EQ(l.size(), 15u);
    EXPECT_EQ(l[11], "  0.00000e+00  0.00000e+00  4.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00");
    EXPECT_EQ(l[13], "  0.00000e+00  0.00000e+00  6.00000e+00  0.00000e+00  0.00000e+00  0.00000e+00");
}

TEST(UnvDataset, ShortNodeFlagsAndExtraFilesAreSafe) {
    CBandDataArray a(4, 1, 0, 0, 0, 1);
    a.InsertBand(10, 20, 15);
    std::ostringstream one, extra;
    a.WriteUnvDatasets({&one, &extra}, 0, {0x1});   // flags for one point, a file too many
    // The three points without a flag are treated as no nodes, which leaves one label and one
    // value line.
    EXPECT_EQ(lines(one.str()).size(), 13u);
    EXPECT_TRUE(extra.str().empty());
}
