// The area ASCII export, byte for byte: header lines, value fields per
// quantity, the delimiter, the band and offset-angle lines, the state texts
// of the status view, and the file the view writes (or leaves alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/tavdoc.h"
#include "areaview/support/area_doc.h"
#include "areaview/support/area_files.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ascii.h"
#include "common/kestapp.h"
#include "common/palette.h"
#include "platform/ui/modal.h"

namespace {

// Pins the exact text that an area grid exports to, first through the free functions and then
// through a view that writes a real file. Tests on the first fixture change the grid or the
// settings in place and compare the returned string, since the export data only points at the
// fixture's grid and values. Tests on the second wire a document, a frame and a view together,
// export to a path and read the bytes back. Phases are 16-bit fractions of a turn, so 0x4000 is 90
// degrees.
CPolarComplex P(float m, u16 phase = 0) { return CPolarComplex::FromPolar(m, CAngle(phase)); }

// Holds a 3 by 2 grid with settings that export as plain magnitudes. Delimiter, band and view mode
// stay at their defaults, which the first test shows as a tab, the entire bandwidth and numeric
// output.
struct Ascii : ::testing::Test {
    CScanPoints points;
    CPolarComplexArray values;
    CAreaAsciiData d;
    Ascii() {
        points.SetGrid(3, 2);
        values.SetSize(6);
        // Every point starts with a status that exports its number, so a test only has to mark the
        // exceptions.
        for (int i = 0; i < 6; ++i) points.SetStatus(i, 0x19);
        d.title = "plate.arz";
        // The ampersand must not reach the file: the Signal line is expected to read "FFT".
        d.domainLabel = "&FFT";
        d.channelLabel = "Velocity B";
        d.displayLabel = "Magnitude";
        d.unit = "m/s";
        d.domain = CTavViewPicture::CODE_RMS + 7;   // the FFT domain: not RMS, not 3rd octave
        d.quantity = CTavViewPicture::CODE_MAGNITUDE;
        d.nx = 3;
        d.ny = 2;
        d.points = &points;
        d.values = &values;
    }
};

// Values run row by row: indices 0 to 2 form the first line, 3 to 5 the second. Numbers keep six
// significant digits, so 1234567 comes out as 1.23457e+06.
TEST_F(Ascii, ColourMapOfThreeByTwoByteForByte) {
    values[0] = P(0.5f);
    values[1] = P(99.0f);
    values[2] = P(1.25f);
    values[3] = P(2.0f);
    values[4] = P(3.5e-7f);
    values[5] = P(1234567.0f);
    // The 99 stored here must not appear. The cell stays empty but keeps its delimiters, so later
    // columns do not shift.
    points.SetStatus(1, 0x21);   // the middle of the first row has no data
    // The two empty lines hold the places of the Frequency and Offset Angle lines, so the values
    // start on line seven with or without them.
    EXPECT_EQ(AreaAsciiText(d),
              "Source File Name:\tplate.arz\r\n"
              "Signal:\tFFT - Velocity B - Magnitude\r\n"
              "Unit:\tm/s\r\n"
              "Band No:\tEntire Bandwidth\r\n"
              "\r\n"
              "\r\n"
              "0.5\t\t1.25\r\n"
              "2\t3.5e-07\t1.23457e+06\r\n");
}

TEST_F(Ascii, DelimiterBandPeakOffsetAngleAndTheWindows1252Bytes) {
    d.delimiter = char(0x13B & 0xFF);   // the low byte: ';'
    // Bands count from zero here and from one in the text, so 2 is written as 3.
    d.band = 2;
    d.peak = 1250.0f;
    // The superscript two goes in as two UTF-8 bytes and must come out as the single byte B2.
    d.unit = "m/s\xC2\xB2";
    d.quantity = CTavViewPicture::CODE_INST_VALUE;
    d.phase = CAngle(0x2000);
    // The offset angle is added to each value's phase before the real part is taken: 2 * cos(180
    // degrees) = -2.
    for (int i = 0; i < 6; ++i) values[i] = P(2.0f, 0x6000);   // 0x6000 + 0x2000: cos = -1
    const std::string text = AreaAsciiText(d);
    EXPECT_EQ(text,
              "Source File Name:;plate.arz\r\n"
              "Signal:;FFT - Velocity B - Magnitude\r\n"
              "Unit:;m/s\xB2\r\n"
              "Band No:;3\r\n"
              "Frequency:;1.250e3 Hz\r\n"
              "Offset Angle:;45 \xB0\r\n"
              "-2;-2;-2\r\n"
              "-2;-2;-2\r\n");
}

TEST_F(Ascii, ValueOfEachQuantityAndTheOffsetAngleRounding) {
    struct Case { int domain, quantity; CPolarComplex v; const char* text; };
    const int fft = CTavViewPicture::CODE_RMS + 7;
    // The first two rows show that RMS and third octave ignore the quantity and give the
    // magnitude: a phase of 0x8000 still yields 1.5. In the FFT domain the same phase reads -180,
    // not 180.
    const Case cases[] = {
        {CTavViewPicture::CODE_RMS, CTavViewPicture::CODE_PHASE, P(1.5f, 0x8000), "1.5"},
        {CTavViewPicture::CODE_THIRD_OCTAVE, CTavViewPicture::CODE_REAL, P(2.5f, 0x4000), "2.5"},
        {fft, CTavViewPicture::CODE_PHASE, P(1.0f, 0x8000), "-180"},
        {fft, CTavViewPicture::CODE_PHASE, P(1.0f, 0x4000), "90"},
        {fft, CTavViewPicture::CODE_REAL, P(2.0f, 0x8000), "-2"},
        {fft, CTavViewPicture::CODE_IMAGINARY, P(3.0f, 0x4000), "3"},
        {fft, CTavViewPicture::CODE_MAGNITUDE, P(0.125f, 0x4000), "0.125"},
    };
    for (const Case& c : cases) {
        d.domain = c.domain;
        d.quantity = c.quantity;
        values[0] = c.v;
        EXPECT_EQ(AreaAsciiValue(d, 0), c.text) << c.text;
    }
    // The offset angle line is checked with the instantaneous value selected; the magnitude
    // exports above leave that line empty.
    d.quantity = CTavViewPicture::CODE_INST_VALUE;
    struct Angle { u16 phase; const char* line; };
    // 0x1000 is exactly 22.5 degrees, 0xF000 -22.5: half away from zero.
    for (const Angle a : {Angle{0x2000, "45"}, Angle{0xC000, "-90"}, Angle{0x1000, "23"}, Angle{0xF000, "-23"},
                          Angle{0x01C8, "3"}, Angle{0xFE38, "-3"}}) {
        d.phase = CAngle(a.phase);
        const std::string h = AreaAsciiHeader(d);
        // The header on its own is still UTF-8, with the degree sign as two bytes; the full text
        // has one. 0x01C8 is 456 / 65536 of a turn, about 2.505 degrees, hence 3.
        EXPECT_NE(h.find(std::string("Offset Angle:\t") + a.line + " \xC2\xB0\r\n"), std::string::npos) << a.line;
    }
}

// Four empty lines follow Signal, keeping the six-line header. Status 0x21, which blanks a cell
// among numbers, gets its text here.
TEST_F(Ascii, StatusViewWritesStateTextsAndEmptyHeaderLines) {
    d.viewMode = CTavViewPicture::MODE_STATUS;
    points.SetStatus(0, 0x0);
    points.SetStatus(1, 0x11);
    points.SetStatus(2, 0x61);
    points.SetStatus(3, 0x21);
    points.SetStatus(4, 0x05);
    points.SetStatus(5, 0x01);
    const std::string expected = std::string("Source File Name:\tplate.arz\r\n") +
                                 "Signal:\tFFT - Velocity B - Magnitude\r\n\r\n\r\n\r\n\r\n" +
                                 CScanPoints::StatusText(0x0) + "\t" + CScanPoints::StatusText(0x11) + "\t" +
                                 CScanPoints::StatusText(0x61) + "\r\n" + CScanPoints::StatusText(0x21) + "\t" +
                                 CScanPoints::StatusText(0x05) + "\t" + CScanPoints::StatusText(0x01) + "\r\n";
    EXPECT_EQ(AreaAsciiText(d), expected);
    // The expected string is built with StatusText itself, so these literals pin the actual
    // wording.
    EXPECT_EQ(CScanPoints::StatusText(0x0), "Not selected");
    EXPECT_EQ(CScanPoints::StatusText(0x61), "Overrange");
}

// Not even the header is produced in these modes.
TEST_F(Ascii, ModesWithoutValuesExportNothing) {
    for (int mode : {4, 5, 6, 7}) {
        d.viewMode = mode;
        EXPECT_FALSE(AreaAsciiExportable(mode));
        EXPECT_EQ(AreaAsciiText(d), "");
    }
}

// The view's own export: the file, the replaced-file rule, the failure.
struct AsciiFile : ::testing::Test {
    CColorPalettes palettes;
    CTavDoc doc;
    CTavMDIChildWnd frame;
    AsciiFile() {
        palettes.BuildPalettes();
        CKestApp::SetRegString("Area View", nullptr, nullptr, true);
        // Points 0 to 3 get 0.5, 1, 1.5 and 2, so each exported cell can be traced to its index.
        areatest::FillDocument(doc, 2, 2, [](int i) { return CPolarComplex::FromReal(0.5f * (i + 1)); });
        areatest::ShowVelocityB(frame);
        frame.m_nBand = 0;
    }
    // Binary mode keeps the carriage returns visible on every platform. A file that cannot be
    // opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(AsciiFile, TheViewWritesTheBandAndItsValues) {
    CTavView view(&palettes);
    frame.Connect(&doc, &view);
    view.Connect(&doc, &frame);
    view.m_bFilter = false;
    view.m_nQuantity = CODE_MAGNITUDE;
    view.ComputeValues();
    const std::string path = areatest::TempPath("area_export.txt");
    view.ExportAscii(path);
    const std::string text = Read(path);
    EXPECT_NE(text.find("Band No:\t1\r\nFrequency:\t100.0 Hz\r\n"), std::string::npos) << text;
    // The leading line break ties 0.5 to the start of a row, so the end of a longer number cannot
    // match.
    EXPECT_NE(text.find("\r\n0.5\t1\r\n1.5\t2\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(AsciiFile, ModesWithoutValuesLeaveAnExistingFileAndFailuresAreReported) {
    CTavView view(&palettes);
    frame.Connect(&doc, &view);
    view.Connect(&doc, &frame);
    const std::string path = areatest::TempPath("area_keep.txt");
    { std::ofstream(path, std::ios::binary) << "earlier data"; }
    // The mode has to be rejected before the file is opened for writing, or the old contents would
    // be truncated.
    view.m_nViewMode = 5;
    view.ExportAscii(path);
    EXPECT_EQ(Read(path), "earlier data");

    // Back to a mode that has values, so the export gets as far as opening the file.
    view.m_nViewMode = 1;
    plat::ModalScript script;
    // The answer is queued before the export, which asks its message while it runs.
    script.answerMessage(plat::id::Ok);
    view.ExportAscii("/nonexistent-folder/x.txt");
    // Stops the test here if no message came, because the next line indexes the first entry.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Cannot open file /nonexistent-folder/x.txt to create ASCII file.");
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-folder/x.txt"));

    // A write that fails (a full disk) is reported, not taken for success.
    if (std::filesystem::exists("/dev/full")) {
        plat::ModalScript full;
        full.answerMessage(plat::id::Ok);
        // This device opens normally and fails on writing, so success at opening proves nothing;
        // the error may only surface when buffered text is flushed.
        view.ExportAscii("/dev/full");
        ASSERT_EQ(full.asked().size(), 1u);
        EXPECT_EQ(full.asked()[0].text, "Cannot open file /dev/full to create ASCII file.");
    }
}

} // namespace
