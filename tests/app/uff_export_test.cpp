// Universal-file export of a scanned area-scan file: the file is written with
// the document's own scan writer, opened again, exported, and every file read
// back by our own dataset reader and by gmsh.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/support/doc_fixture.h"
#include "app/support/unv_reader.h"
#include "app/tavdoc.h"
#include "app/uff.h"
#include "common/kestapp.h"
#include "platform/base/text.h"
#include "platform/system/clock.h"
#include "platform/system/binaryfile.h"
#include "platform/ui/command.h"
#include "platform/ui/modal.h"
#include "resources/mainframe_res.h"
#include "support/test_files.h"

namespace {

using unvread::ParseUnv;
using unvread::UnvFile;

constexpr double kTwoPi = 6.283185307179586;

struct ScanSpec {
    i32 nx = 4, ny = 3;
    bool two = true;
    bool averaging = true;
    i32 frames = 2;
    std::vector<i32> invalid = {5, 10};   // grid indexes measured invalid
};

// Deterministic spectra of point i, frame f, line l.
CPolarComplex valueB(i32 i, i32 f, i32 l) {
    return CPolarComplex::FromPolar(1e-3f * float(1 + i) + 1e-5f * float(l), CAngle(u16(i * 1000 + l * 37 + f * 500)));
}
CPolarComplex valueA(i32 i, i32 f, i32 l) {
    // Line 5 has no reference signal: the FRF must write 0 there.
    const float mag = l == 5 ? 0.0f : 0.5f + 0.001f * float(l + i + f);
    return CPolarComplex::FromPolar(mag, CAngle(u16(l * 11 + i * 3)));
}

std::complex<double> rect(const CPolarComplex& v) {
    const double ph = double(v.GetPhase().GetUnits()) * kTwoPi / 65536.0;
    return std::polar(double(v.GetMagnitude()), ph);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An area-scan file written by the document's own scan writer.
std::string writeScanFile(const ScanSpec& spec, const std::string& name) {
    const std::string path = tempPath(name);
    CTavDoc doc;
    CAdc& adc = doc.m_Adc;
    adc.m_calib.m_nChannels = spec.two ? 1 : 0;
    adc.m_nAverageMode = spec.averaging ? CAdc::AVERAGE_MAGNITUDE : CAdc::AVERAGE_OFF;
    adc.m_nFrames = spec.frames;
    adc.m_bFrequencyDomain = 1;
    adc.m_nFftLines = 400;
    adc.m_nSamples = 1024;
    adc.m_dBandwidth = 1000.0;
    adc.m_dRequestedStart = 0.0;
    adc.m_dRequestedStop = 1000.0;
    adc.ValidateSettings();
    EXPECT_EQ(adc.m_nStoredLines, 400);
    doc.m_Grid.SetGrid(spec.nx, spec.ny);
    const i32 n = spec.nx * spec.ny;
    for (i32 i = 0; i < n; ++i) doc.m_Grid.SetStatus(i, SPS_SELECTED);
    doc.m_Grid.NumberSelected();
    {
        // A new scan, as the scan engine starts it: the name comes from the dialog.
        plat::ModalScript script;
        script.answerFile(path);
        EXPECT_TRUE(doc.CreateAreaScanFile(nullptr, true));
        EXPECT_TRUE(script.ok());
    }
    doc.m_Bands.InsertBand(100.0f, 120.0f, 110.0f);
    doc.m_Bands.InsertBand(300.0f, 320.0f, 311.0f);
    adc.m_bSpectraValid = 0;
    adc.AllocateDataArrays();
    const i32 lines = adc.m_nStoredLines;
    for (i32 i = 0; i < n; ++i) {
        for (i32 f = 0; f < adc.GetFrameSlots(); ++f) {
            for (i32 l = 0; l < lines; ++l) {
                const CPolarComplex b = valueB(i, f, l), a = valueA(i, f, l);
                adc.m_spectraB[f][l] = b;
                adc.m_spectraA[f][l] = a;
                adc.m_powerB[f][l] = b.GetMagnitude() * b.GetMagnitude() * 1.5f;
                adc.m_powerA[f][l] = a.GetMagnitude() * a.GetMagnitude();
                adc.m_crossSpectra[f][l] = b.MulConj(a);
            }
        }
        const bool bad = std::find(spec.invalid.begin(), spec.invalid.end(), i) != spec.invalid.end();
        doc.m_Grid.SetStatus(i, bad ? SPS_TRIGGER_TIMEOUT : SPS_MEASURED);
        doc.StorePointResult(i);
        doc.AccumulateAreaAverages(1);
        for (i32 r = 0; r < doc.m_Bands.GetSize(); ++r) {
            CPolarComplexArray& v = doc.m_Bands[r].SpectrumB();
            if (i < v.GetSize()) v[i] = CPolarComplex::FromPolar(0.01f * float(i + 1) + float(r), CAngle(u16(i * 2000 + r)));
        }
    }
    doc.WriteScanResults();
    return path;
}

// The message asked at `index` is the text of string `id` (up to its first
// substitution).
void expectMessage(const plat::ModalScript& script, size_t index, int id) {
    ASSERT_LT(index, script.asked().size());
    const std::string text = plat::loadString(id);
    EXPECT_EQ(script.asked()[index].text.substr(0, text.find('%')), text.substr(0, text.find('%'))) << id;
}

class UffExport : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ModalScript::setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        CKestApp::SetRegString("UFF", nullptr, nullptr, true);   // every test starts from the defaults
        plat::Clock::setVirtual(true, 0);   // the export's closing wait passes at once
        CUnvExport::SetOptionsDialog([this](CUnvDialogData& d) {
            seen = d;
            if (edit) edit(d);
            return accept;
        });
        InstallFreeSpaceQuery();
    }
    // The query answers `free`, or fails with `freeCause`.
    void InstallFreeSpaceQuery() {
        CUnvExport::SetFreeSpaceQuery([this](const std::string&, std::error_code& cause) {
            if (!free) cause = freeCause;
            return free;
        });
    }
    void TearDown() override {
        plat::Clock::setVirtual(false);
        CUnvExport::SetOptionsDialog(nullptr);
        CUnvExport::SetFreeSpaceQuery(nullptr);
    }
    // Opens the scan with a new document, as the program does.
    std::unique_ptr<CTavDoc> open(const std::string& path) {
        auto doc = std::make_unique<CTavDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return doc;
    }
    static void allKinds(CUnvDialogData& d) {
        d.Measured_spectrum = d.Reference = d.Frf = d.Auto = d.Cross = d.Coherence = 1;
    }

    plat::ModalScript quiet;   // an unexpected message box fails the test
    std::function<void(CUnvDialogData&)> edit;
    bool accept = true;
    std::optional<u64> free = u64(1) << 40;
    std::error_code freeCause = std::make_error_code(std::errc::permission_denied);   // of a failing query
    CUnvDialogData seen;
};

// ------------------------------------------------------------ formats

TEST(UffFormat, NumberFieldsHaveTheirWidthsAndExponentForms) {
    const std::pair<float, const char*> e13[] = {
        {1.0f, "  1.00000e+00"}, {-0.000125f, " -1.25000e-04"}, {0.0f, "  0.00000e+00"}, {3.0e-30f, "  3.00000e-30"}};
    for (const auto& [v, text] : e13) EXPECT_EQ(unv::E13(v), text);
    EXPECT_EQ(unv::E25(double(0.1f)), "   1.0000000149011612e-01");
    EXPECT_EQ(unv::E25(1.0), "   1.0000000000000000e+00");
    EXPECT_EQ(unv::Int(151, 6), "   151");
    EXPECT_EQ(unv::Delimiter(), "    -1\r\n");
}

TEST(UffFormat, DatesUseEnglishMonthsWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const std::string d = unv::FormatDate(1700000000, ':');
    std::setlocale(LC_ALL, "C");
    // 14 Nov 2023 in any time zone within a day: the month is English.
    EXPECT_NE(d.find("-Nov-23 "), std::string::npos) << d;
    EXPECT_EQ(d.size(), 20u);
    EXPECT_EQ(d.substr(18), "  ");
    EXPECT_EQ(d[12], ':');
    EXPECT_EQ(unv::FormatDate(1700000000, '-')[15], '-');
}

TEST(UffFormat, FrameFileNamesCarryTwoDigitNumbers) {
    EXPECT_EQ(CUnvExport::FrameFileName("/data/plate.unv", 1), "/data/plate_01.unv");
    EXPECT_EQ(CUnvExport::FrameFileName("/data/plate.unv", 9), "/data/plate_09.unv");
    EXPECT_EQ(CUnvExport::FrameFileName("/data/plate.unv", 12), "/data/plate_12.unv");
    EXPECT_EQ(CUnvExport::ProposedName("/scans/plate.arz"), "/scans/plate.unv");
    EXPECT_EQ(CUnvExport::ProposedName(""), ".unv");
}

// ------------------------------------------------------------ whole export

TEST_F(UffExport, ScannedFileReadsBackDatasetByDataset) {
    const ScanSpec spec;
    const std::string scan = writeScanFile(spec, "plate.arz");
    auto doc = open(scan);
    edit = [](CUnvDialogData& d) {
        allKinds(d);
        d.Elements = 1;
        d.Compatible = 0;
    };
    const std::string out = tempPath("plate.unv");
    CUnvExport exporter(*doc);
    exporter.m_NowOverride = 1700003600;
    plat::ModalScript script;
    exporter.ExportUniversalFile(out);
    EXPECT_TRUE(script.ok());
    // Every kind was offered for two channels with averaging.
    EXPECT_FALSE(seen.bNoSpectra);
    EXPECT_FALSE(seen.bOneChannel);
    EXPECT_FALSE(seen.bNoAveraging);

    const std::vector<std::string> files = {tempPath("plate_01.unv"), tempPath("plate_02.unv"), out};
    const i32 n = spec.nx * spec.ny;
    const i32 valid = n - i32(spec.invalid.size());
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        UnvFile f = ParseUnv(readText(files[k]));
        // Order: header, units, nodes, elements, bands, then the kinds.
        ASSERT_GE(f.order.size(), 6u);
        EXPECT_EQ(std::vector<int>(f.order.begin(), f.order.begin() + 6),
                  (std::vector<int>{151, 164, 2411, 2412, 55, 55}));
        ASSERT_EQ(f.headers.size(), 1u);
        EXPECT_EQ(f.headers[0].createdBy, "Kestrin GmbH TAV320");
        EXPECT_EQ(f.headers[0].saved, "Never     Never     ");
        EXPECT_EQ(f.headers[0].written, unv::FormatDate(1700003600, ':'));
        EXPECT_EQ(f.headers[0].created, unv::FormatDate(doc->m_Time, ':'));
        ASSERT_EQ(f.units.size(), 1u);
        EXPECT_EQ(f.units[0].code, 1);
        EXPECT_EQ(f.units[0].description, "METRIC_ABS_(SI)     ");
        EXPECT_DOUBLE_EQ(f.units[0].offset, 273.15);

        // Nodes: labels of the valid points, positions of the scan geometry.
        ASSERT_EQ(i32(f.nodes.size()), valid);
        for (const auto& node : f.nodes) {
            const i32 i = i32(node.label - 1);
            const int index[2] = {i % spec.nx, i / spec.nx}, size[2] = {spec.nx, spec.ny};
            float xy[2];
            doc->m_pVideoImage->GridPointToObject(xy, index, size, 1.0f);
            EXPECT_EQ(node.x, double(xy[0]));
            EXPECT_EQ(node.y, double(xy[1]));
            EXPECT_EQ(node.z, 0.0);
            EXPECT_EQ(node.colour, 11);
        }
        // The lower-left point (column 0, last row) is the origin.
        const auto& ll = *std::find_if(f.nodes.begin(), f.nodes.end(),
                                       [&](const auto& nd) { return nd.label == (spec.ny - 1) * spec.nx + 1; });
        EXPECT_EQ(ll.x, 0.0);
        EXPECT_EQ(ll.y, 0.0);

        // Cells: point 5 (column 1, row 1) and 10 (column 2, row 2) invalid.
        // Cell 0 (corners 0, 1, 5, 4) has lost c = 5 -> triangle a b d.
        ASSERT_EQ(f.elementDatasets, 1);
        const auto cell = [&](long label) {
            return std::find_if(f.elements.begin(), f.elements.end(), [&](const auto& e) { return e.label == label; });
        };
        ASSERT_NE(cell(1), f.elements.end());
        EXPECT_EQ(cell(1)->descriptor, 91);
        EXPECT_EQ(cell(1)->nodes, (std::vector<long>{1, 2, 5}));
        // Cell 3 (column 2, row 0): corners 2, 3, 7, 6 all valid -> quadrilateral.
        ASSERT_NE(cell(3), f.elements.end());
        EXPECT_EQ(cell(3)->descriptor, 94);
        EXPECT_EQ(cell(3)->nodes, (std::vector<long>{3, 4, 8, 7}));
        // Cell 6 (column 1, row 1): corners 5 and 10 invalid -> nothing.
        EXPECT_EQ(cell(6), f.elements.end());

        // Band values at the nodes, within the printed precision.
        ASSERT_EQ(f.nodeData.size(), 2u);
        for (size_t b = 0; b < 2; ++b) {
            const auto& d = f.nodeData[b];
            EXPECT_EQ(d.dataType, 5);
            EXPECT_EQ(i32(d.values.size()), valid);
            CBandFrameData& r = doc->m_Bands.Record(i32(b), i32(k));
            for (const auto& [node, v] : d.values) {
                const std::complex<double> e = rect(r.SpectrumB()[i32(node - 1)]);
                EXPECT_NEAR(v[4], e.real(), 1e-5 * std::abs(e) + 1e-12) << node;
                EXPECT_NEAR(v[5], e.imag(), 1e-5 * std::abs(e) + 1e-12) << node;
                EXPECT_EQ(v[0], 0.0);
            }
        }

        // Functions: per kind one dataset per valid point, H1 then H2.
        const std::vector<std::string> titles = {"Measured spectrum", "Reference spectrum", "Transfer function H1",
                                                 "Transfer function H2", "Auto spectrum", "Cross spectrum",
                                                 "Coherence"};
        ASSERT_EQ(f.functions.size(), titles.size() * size_t(valid));
        for (size_t t = 0; t < titles.size(); ++t) {
            for (i32 p = 0; p < valid; ++p) {
                const auto& fn = f.functions[t * size_t(valid) + size_t(p)];
                EXPECT_EQ(fn.ids[0], titles[t]);
                EXPECT_EQ(fn.ids[1], k < 2 ? "Frame_" + std::to_string(k + 1) : std::string("Average Frame"));
                EXPECT_EQ(fn.ids[2], unv::FormatDate(doc->m_Time, '-'));
                EXPECT_EQ(fn.referenceNode, 1);
                EXPECT_EQ(fn.responseDirection, 3);
                EXPECT_EQ(fn.count, 400);
                EXPECT_NEAR(fn.xMin, 2.5, 1e-9);
                EXPECT_NEAR(fn.xIncrement, 2.5, 1e-9);
                EXPECT_EQ(fn.axes[0].type, 18);
                EXPECT_EQ(fn.axes[0].label, "Frequency");
                EXPECT_EQ(fn.axes[0].units, "Hz");
                EXPECT_EQ(fn.dataLines, fn.ordinateType == 5 ? 134 : 67);
            }
        }
        // Values of the first point against the stored spectra, computed here.
        const auto fn = [&](size_t kind) { return f.functions[kind * size_t(valid)]; };
        const i32 fr = i32(k);
        for (i32 l = 0; l < 400; ++l) {
            const std::complex<double> b = rect(valueB(0, fr, l)), a = rect(valueA(0, fr, l));
            const double pa = std::norm(a) == 0 ? 0 : double(float(std::abs(a)) * float(std::abs(a)));
            const double pb = double(float(std::abs(b)) * float(std::abs(b)) * 1.5f);
            const std::complex<double> g = b * std::conj(a);
            const auto near = [&](size_t kind, std::complex<double> e) {
                const auto& v = fn(kind).values;
                const double tol = 2e-5 * std::abs(e) + 1e-30;
                EXPECT_NEAR(v[size_t(2 * l)], e.real(), tol) << "kind " << kind << " line " << l;
                EXPECT_NEAR(v[size_t(2 * l + 1)], e.imag(), tol) << "kind " << kind << " line " << l;
            };
            near(0, b);
            near(1, a);
            near(2, pa > 0 ? g / pa : std::complex<double>(0));
            near(3, std::abs(g) > 0 ? std::polar(pb / std::abs(g), std::arg(g)) : std::complex<double>(0));
            near(5, g);
            EXPECT_NEAR(fn(4).values[size_t(l)], pb, 2e-5 * pb);
            const double coh = pa * pb > 0 ? std::norm(g) / (pa * pb) : 0.0;
            EXPECT_NEAR(fn(6).values[size_t(l)], coh, 2e-5 * coh + 1e-30);
        }
        // The reference of line 5 is 0: H1 and the coherence write 0 there.
        EXPECT_EQ(fn(2).values[10], 0.0);
        EXPECT_EQ(fn(6).values[5], 0.0);
    }

    // gmsh reads the nodes and elements of the average file.
    const std::string msh = tempPath("plate.msh");
    const std::string cmd = "gmsh -0 '" + out + "' -format msh2 -o '" + msh + "' > '" + tempPath("gmsh.log") + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readText(tempPath("gmsh.log"));
    const std::string mesh = readText(msh);
    const size_t nodes = mesh.find("$Nodes\n");
    ASSERT_NE(nodes, std::string::npos);
    EXPECT_EQ(std::atoi(mesh.c_str() + nodes + 7), valid);
    const size_t elements = mesh.find("$Elements\n");
    ASSERT_NE(elements, std::string::npos);
    size_t expected = 0;
    for (const auto& e : ParseUnv(readText(out)).elements) expected += e.nodes.empty() ? 0 : 1;
    EXPECT_EQ(std::atoi(mesh.c_str() + elements + 10), i32(expected));
    EXPECT_GT(expected, 2u);
}

TEST_F(UffExport, TargetProgramChoosesNodeAndCellDatasets) {
    const std::string scan = writeScanFile(ScanSpec{}, "targets.arz");
    auto doc = open(scan);
    struct Case {
        i32 compatible;
        int nodes;
        int cells;
    } cases[] = {{0, 2411, 2412}, {1, 2411, 82}, {2, 15, 82}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compatible);
        edit = [&](CUnvDialogData& d) {
            d.Elements = 1;
            d.Compatible = c.compatible;
        };
        const std::string out = tempPath("t" + std::to_string(c.compatible) + ".asc");
        CUnvExport(*doc).ExportUniversalFile(out);
        const UnvFile f = ParseUnv(readText(out));
        EXPECT_EQ(f.order[2], c.nodes);
        EXPECT_EQ(f.order[3], c.cells);
        EXPECT_EQ(f.nodes.size(), 10u);
        if (c.cells == 82) {
            // One trace line per drawn cell, the labels closed by a 0.
            ASSERT_FALSE(f.traceLines.empty());
            EXPECT_EQ(f.traceLines[0].id, "NONE");
            EXPECT_EQ(f.traceLines[0].entries, (std::vector<long>{1, 2, 5, 0}));
            EXPECT_EQ(f.traceLines[0].colour, 7);
        }
        // No function kind was chosen.
        EXPECT_TRUE(f.functions.empty());
    }
    // The options were stored for the next export.
    EXPECT_EQ(CKestApp::GetRegInt("UFF", "Compatible", -1, true), 2);
    EXPECT_EQ(CKestApp::GetRegString("UFF", "Distance", "", true), "1.000000");
}

TEST_F(UffExport, DocumentContentGatesTheKinds) {
    struct Case {
        bool two, averaging;
        std::vector<std::string> titles;
    } cases[] = {
        {false, true, {"Measured spectrum", "Auto spectrum"}},
        {true, false, {"Measured spectrum", "Reference spectrum", "Transfer function FRF"}},
        {false, false, {"Measured spectrum"}},
    };
    for (const Case& c : cases) {
        ScanSpec spec;
        spec.two = c.two;
        spec.averaging = c.averaging;
        spec.frames = 0;
        spec.invalid = {};
        spec.nx = 2;
        spec.ny = 2;
        const std::string name = std::string("g") + (c.two ? "2" : "1") + (c.averaging ? "a" : "n");
        auto doc = open(writeScanFile(spec, name + ".arz"));
        edit = allKinds;
        const std::string out = tempPath(name + ".unv");
        CUnvExport(*doc).ExportUniversalFile(out);
        const UnvFile f = ParseUnv(readText(out));
        std::vector<std::string> titles;
        for (const auto& fn : f.functions)
            if (titles.empty() || titles.back() != fn.ids[0]) titles.push_back(fn.ids[0]);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(f.functions.size(), c.titles.size() * 4);
        EXPECT_EQ(f.functions[0].ids[1], "NONE");
        EXPECT_EQ(seen.bOneChannel, !c.two);
        EXPECT_EQ(seen.bNoAveraging, !c.averaging);
    }
}

TEST_F(UffExport, NoSpectrumAreaOffersNoSignals) {
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 1);
    doc.m_nSpectraBase = 0;
    CKestApp::SetRegInt("UFF", "Measured_spectrum", 1, true);
    CUnvExport e(doc);
    e.LoadUnvOptions();
    CUnvDialogData d;
    e.InitUnvDialog(d);
    EXPECT_TRUE(d.bNoSpectra);
    EXPECT_EQ(d.Measured_spectrum, 0);
}

// A partner's 3-D coordinates file with records for the pixels of the given
// grid points, in grid order: (10 i, 20, -5) mm, or z not a number for the
// point `nanPoint`; a partial record at the end. Returns its path.
std::string WriteGeometryFile(const CTavDoc& doc, const ScanSpec& spec, std::initializer_list<i32> points,
                              i32 nanPoint = -1) {
    std::vector<u8> bytes(512, 0);
    bytes[10] = 18;
    const int size[2] = {spec.nx, spec.ny};
    for (i32 i : points) {
        const int index[2] = {i % spec.nx, i / spec.nx};
        float uv[2];
        doc.m_pVideoImage->GridPointToImagePoint(index, size, uv);
        const u16 col = u16(i32(768.0f * uv[0] + 0.5f)), row = u16(i32(576.0f * uv[1] + 0.5f));
        const float xyz[3] = {float(i) * 10.0f, 20.0f, i == nanPoint ? NAN : -5.0f};
        const size_t at = bytes.size();
        bytes.resize(at + 18, 0);
        std::memcpy(&bytes[at], xyz, 12);
        bytes[at + 12] = u8(col), bytes[at + 13] = u8(col >> 8), bytes[at + 14] = u8(row), bytes[at + 15] = u8(row >> 8);
    }
    bytes.resize(bytes.size() + 7, 0xAB);   // a partial record at the end is no record
    const std::string geo = tempPath("GeoData.bin");
    writeFile(geo, bytes);
    return geo;
}

TEST_F(UffExport, GeometryFileReplacesAndDropsNodesInEveryFile) {
    const ScanSpec spec;
    auto doc = open(writeScanFile(spec, "geo.arz"));
    // Records for the pixels of grid points 0, 1 and 3 only.
    const std::string geo = WriteGeometryFile(*doc, spec, {0, 1, 3});
    edit = [&](CUnvDialogData& d) {
        d.b3dCoordinates = 1;
        d.strGeometryFile = geo;
        d.Elements = 1;
        d.Measured_spectrum = 1;
        d.Vibration_direction = 0;
    };
    const std::string out = tempPath("geo.unv");
    CUnvExport(*doc).ExportUniversalFile(out);
    for (const std::string& path : {tempPath("geo_01.unv"), tempPath("geo_02.unv"), out}) {
        SCOPED_TRACE(path);
        const UnvFile f = ParseUnv(readText(path));
        ASSERT_EQ(f.nodes.size(), 3u);
        // Direction X: the coordinates written are Z, X, Y, in metres.
        EXPECT_EQ(f.nodes[2].label, 4);
        EXPECT_EQ(f.nodes[2].x, double(-5.0f * 0.001f)) << std::hexfloat << f.nodes[2].x;
        EXPECT_EQ(f.nodes[2].y, double(30.0f * 0.001f));
        EXPECT_EQ(f.nodes[2].z, double(20.0f * 0.001f));
        // Cells only name written nodes: none of the cells has 3 corners left.
        EXPECT_TRUE(f.elements.empty());
        for (const auto& d : f.nodeData) EXPECT_EQ(d.values.size(), 3u);
        EXPECT_EQ(f.functions.size(), 3u);
        for (const auto& fn : f.functions) EXPECT_EQ(fn.responseDirection, 1);
    }
}

// A record whose coordinates are no numbers counts as none, and a scan
// rectangle far outside the image (a damaged file's) finds no pixel: the
// points are left out, the rest of the export is written as usual.
TEST_F(UffExport, GeometryOfUnusableRecordsAndPixelsLeavesThePointsOut) {
    const ScanSpec spec;
    const struct {
        const char* what;
        i32 nanPoint;
        float scanRight;   // 0: as scanned
        std::vector<long> labels;
    } cases[] = {
        {"coordinates not numbers", 1, 0.0f, {1, 4}},
        {"scan rectangle far outside", -1, 1e30f, {1}},
    };
    for (const auto& c : cases) {
        auto doc = open(writeScanFile(spec, "geofar.arz"));
        const std::string geo = WriteGeometryFile(*doc, spec, {0, 1, 3}, c.nanPoint);
        if (c.scanRight != 0.0f) doc->m_pVideoImage->m_ScanRect.right = c.scanRight;
        edit = [&](CUnvDialogData& d) {
            d.b3dCoordinates = 1;
            d.strGeometryFile = geo;
            d.Measured_spectrum = 1;
        };
        const std::string out = tempPath("geofar.unv");
        CUnvExport(*doc).ExportUniversalFile(out);
        const UnvFile f = ParseUnv(readText(out));
        std::vector<long> labels;
        for (const auto& n : f.nodes) {
            labels.push_back(n.label);
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << c.what;
        }
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

TEST_F(UffExport, UnusableGeometryFileFallsBackToPlaneNodes) {
    auto doc = open(writeScanFile(ScanSpec{}, "geobad.arz"));
    std::vector<u8> bytes(512 + 36, 0);
    bytes[10] = 20;   // not the record size of the layout
    const std::string bad = tempPath("bad.bin");
    writeFile(bad, bytes);
    for (const std::string& path : {bad, std::string()}) {
        edit = [&](CUnvDialogData& d) {
            d.b3dCoordinates = 1;
            d.strGeometryFile = path;
        };
        plat::ModalScript script;
        // One message for the first file; the rest of the export is plane.
        script.answerMessage(plat::id::Ok);
        const std::string out = tempPath("plane.unv");
        CUnvExport(*doc).ExportUniversalFile(out);
        EXPECT_TRUE(script.ok());
        expectMessage(script, 0, path.empty() ? 6046 : 6047);
        ASSERT_FALSE(script.asked().empty());
        EXPECT_NE(script.asked()[0].text.find("'" + path + "'"), std::string::npos);
        EXPECT_EQ(ParseUnv(readText(tempPath("plane_01.unv"))).nodes.size(), 10u);
        // The user's choice stays in the profile.
        EXPECT_EQ(CKestApp::GetRegInt("UFF", "3D-Coordinate", 0, true), 1);
    }
}

// A live video that gives no picture (its board refused for the frame it
// states, or one without a frame) places no point on the geometry: the nodes
// stay on the plane instead of being searched at pixel (0, 0) and left out.
TEST_F(UffExport, LiveVideoWithoutAFrameKeepsThePlaneNodes) {
    const ScanSpec spec;
    FakeAppServices app;   // its video image gives a frame of 0 x 0
    CAppServices* previous = SetAppServices(&app);
    auto doc = open(writeScanFile(spec, "geonoframe.arz"));
    const std::string geo = WriteGeometryFile(*doc, spec, {0, 1, 3});
    edit = [&](CUnvDialogData& d) {
        d.b3dCoordinates = 1;
        d.strGeometryFile = geo;
        d.Measured_spectrum = 1;
    };
    const std::string out = tempPath("geonoframe.unv");
    CUnvExport(*doc).ExportUniversalFile(out);
    SetAppServices(previous);
    EXPECT_EQ(ParseUnv(readText(out)).nodes.size(), 10u);
    EXPECT_EQ(CKestApp::GetRegInt("UFF", "3D-Coordinate", 0, true), 1);
}

TEST_F(UffExport, SingleRowGivesFiniteNodesAndNoCells) {
    ScanSpec spec;
    spec.nx = 5;
    spec.ny = 1;
    spec.invalid = {};
    spec.frames = 0;
    auto doc = open(writeScanFile(spec, "row.arz"));
    edit = [](CUnvDialogData& d) {
        d.Elements = 1;
        d.Compatible = 0;
    };
    const std::string out = tempPath("row.unv");
    CUnvExport(*doc).ExportUniversalFile(out);
    const UnvFile f = ParseUnv(readText(out));
    ASSERT_EQ(f.nodes.size(), 5u);
    for (const auto& n : f.nodes) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y));
    EXPECT_EQ(f.elementDatasets, 1);
    EXPECT_TRUE(f.elements.empty());
}

TEST_F(UffExport, CancelAndFailedChecksWriteNothingAndKeepTheProfile) {
    auto doc = open(writeScanFile(ScanSpec{}, "cancel.arz"));
    CKestApp::SetRegString("UFF", "Distance", "2.5", true);
    edit = [](CUnvDialogData& d) { d.Distance = 7.0f; };
    accept = false;
    const std::string out = tempPath("cancel.unv");
    CUnvExport(*doc).ExportUniversalFile(out);
    EXPECT_FALSE(plat::BinaryFile(out, plat::BinaryFile::Mode::Read).isOpen());
    EXPECT_FLOAT_EQ(seen.Distance, 2.5f);

    accept = true;
    {
        // The free-space query fails: the message gives its cause and says
        // that the export was not written (no measurement is involved).
        free.reset();
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        CUnvExport(*doc).ExportUniversalFile(out);
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 1u);
        const std::string folder = std::filesystem::path(out).parent_path().string();
        EXPECT_EQ(script.asked()[0].text, "Error occurred while accessing folder " + folder +
                                              ":\nPermission denied\n\nThe universal file has not been written.");
    }
    {
        // The platform's query, for a folder that is not there.
        CUnvExport::SetFreeSpaceQuery(nullptr);
        const std::string missing = tempPath("gone");
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        CUnvExport(*doc).ExportUniversalFile(missing + "/cancel.unv");
        InstallFreeSpaceQuery();
        EXPECT_TRUE(script.ok());
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, "Error occurred while accessing folder " + missing +
                                              ":\nNo such file or directory\n\nThe universal file has not been written.");
    }
    {
        // Not enough space.
        free = 1000;
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok);
        CUnvExport(*doc).ExportUniversalFile(out);
        EXPECT_TRUE(script.ok());
        expectMessage(script, 0, 6202);
    }
    EXPECT_FALSE(plat::BinaryFile(out, plat::BinaryFile::Mode::Read).isOpen());
    EXPECT_EQ(CKestApp::GetRegString("UFF", "Distance", "", true), "2.5");
}

// The stored distance the dialog starts from: a text that is no number gives
// 0, a number no distance can be leaves the default 1.
TEST_F(UffExport, StoredDistanceThatIsNoNumber) {
    auto doc = open(writeScanFile(ScanSpec{}, "distance.arz"));
    accept = false;
    const struct {
        const char* stored;
        float shown;
    } cases[] = {{"2.5", 2.5f}, {"abc", 0.0f}, {"nan", 1.0f}, {"-inf", 1.0f}, {"1e39", 1.0f}};
    for (const auto& c : cases) {
        CKestApp::SetRegString("UFF", "Distance", c.stored, true);
        seen.Distance = -7.0f;
        CUnvExport(*doc).ExportUniversalFile(tempPath("distance.unv"));
        EXPECT_FLOAT_EQ(seen.Distance, c.shown) << c.stored;
    }
}

TEST_F(UffExport, SizeEstimateIsSixtyFourBitAndLargeExportsAsk) {
    CTavDoc doc;
    doc.m_Grid.SetGrid(64, 64);
    for (i32 i = 0; i < 4096; ++i) doc.m_Grid.SetStatus(i, SPS_SELECTED);
    doc.m_Grid.NumberSelected();
    doc.m_Adc.m_nStoredLines = 6400;
    doc.m_Adc.m_nFrames = 12;
    doc.m_UffOptions = CUffOptions{};
    doc.m_UffOptions.Frf = doc.m_UffOptions.Auto = doc.m_UffOptions.Cross = 1;
    doc.m_UffOptions.Reference = doc.m_UffOptions.Coherence = doc.m_UffOptions.Measured_spectrum = 1;
    CUnvExport e(doc);
    const u64 perFile = (u64(7) * 6400 * 26 + 835) * 4096 + 133 * 4096 + 118 * 4096 + 500;
    EXPECT_EQ(e.EstimateBytes(), perFile * 13);
    EXPECT_GT(e.EstimateBytes(), u64(1) << 32);

    free = u64(1) << 42;
    plat::ModalScript script;
    script.answerMessage(plat::id::No);
    EXPECT_FALSE(e.CheckUnvDiskSpace(tempPath("big.unv")));
    script.answerMessage(plat::id::Yes);
    EXPECT_TRUE(e.CheckUnvDiskSpace(tempPath("big.unv")));
    EXPECT_TRUE(script.ok());
    expectMessage(script, 0, 6203);
    expectMessage(script, 1, 6203);
}

TEST_F(UffExport, ExistingFrameFileAsksOnceAndYesCoversTheRest) {
    CTavDoc doc;
    doc.m_Adc.m_nFrames = 3;
    CUnvExport e(doc);
    const std::string path = tempPath("ask.unv");
    writeFile(tempPath("ask_01.unv"), {1});
    writeFile(tempPath("ask_02.unv"), {1});
    {
        std::vector<std::unique_ptr<CUnvFile>> files(4);
        plat::ModalScript script;
        script.answerMessage(plat::id::No);
        EXPECT_FALSE(e.MakeUnvFileName(files, path));
        EXPECT_TRUE(script.ok());
        expectMessage(script, 0, 6225);
    }
    std::remove(path.c_str());
    std::vector<std::unique_ptr<CUnvFile>> files(4);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes);   // one question for both existing files
    EXPECT_TRUE(e.MakeUnvFileName(files, path));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(files[0]->Path(), tempPath("ask_01.unv"));
    EXPECT_EQ(files[2]->Path(), tempPath("ask_03.unv"));
    EXPECT_EQ(files[3]->Path(), path);
}

TEST_F(UffExport, WriteFailureIsReported) {
    ScanSpec spec;
    spec.frames = 0;
    auto doc = open(writeScanFile(spec, "full.arz"));
    edit = allKinds;
    // A full disk: a file-size limit makes every write beyond 4 KB fail.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    CUnvExport(*doc).ExportUniversalFile(tempPath("full.unv"));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(script.ok());
    expectMessage(script, 0, 6280);
}

// A damaged grid: a point marked valid that was never selected has no
// measurement index and no data block. Its node and band values are written,
// its function data are not; every other point's are.
TEST_F(UffExport, ValidPointWithoutMeasurementIndexIsSkipped) {
    ScanSpec spec;
    spec.frames = 0;
    spec.invalid = {};
    std::vector<u8> bytes = readFile(writeScanFile(spec, "unselected.arz"));
    const i32 last = spec.nx * spec.ny - 1;
    {
        auto doc = open(tempPath("unselected.arz"));
        // The status words are the grid chunk's unchecked tail, behind the
        // version word, the header and nx, ny.
        const size_t status = doc->m_nGridOffset + 32 + 6 * size_t(last);
        bytes[status] = u8(SPS_VALID);
        bytes[status + 1] = 0;
    }
    writeFile(tempPath("unselected.arz"), bytes);
    auto doc = open(tempPath("unselected.arz"));
    ASSERT_EQ(doc->m_Grid.GetMeasurementIndex(last), -1);
    edit = [](CUnvDialogData& d) { d.Measured_spectrum = 1; };
    CUnvExport(*doc).ExportUniversalFile(tempPath("unselected.unv"));
    const UnvFile f = ParseUnv(readText(tempPath("unselected.unv")));
    EXPECT_EQ(f.nodes.size(), size_t(last + 1));
    ASSERT_EQ(f.functions.size(), size_t(last));
    EXPECT_EQ(f.functions.back().responseNode, last);
}

// A point whose data cannot be read ends the export with the reader's
// message; no file stays behind half written, and the document goes on.
TEST_F(UffExport, UnreadablePointEndsTheExportAndRemovesItsFiles) {
    ScanSpec spec;
    spec.frames = 2;
    const std::string scan = writeScanFile(spec, "cut.arz");
    auto doc = open(scan);
    doc->SelectPoint(plat::Point{0, 0});
    doc->LoadPointSpectra(&doc->m_SelectedPoint);
    const float selected = doc->m_pAdc->m_spectraB[0][3].GetMagnitude();
    // The file loses its data from the third point's block on.
    std::filesystem::resize_file(scan, doc->m_nSpectraBase + 2 * u64(doc->m_pAdc->m_nSpectrumSize) + 10);
    edit = [](CUnvDialogData& d) { d.Measured_spectrum = 1; };
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    CUnvExport(*doc).ExportUniversalFile(tempPath("cut.unv"));
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_NE(script.asked()[0].stringId, 0);
    EXPECT_FALSE(plat::loadString(script.asked()[0].stringId).empty());
    for (const char* name : {"cut.unv", "cut_01.unv", "cut_02.unv"})
        EXPECT_FALSE(std::filesystem::exists(tempPath(name))) << name;
    // The selected point's spectra are back in the buffers.
    EXPECT_EQ(doc->m_pAdc->m_spectraB[0][3].GetMagnitude(), selected);
}

TEST_F(UffExport, CommandChecksTheExtension) {
    const std::string scan = writeScanFile(ScanSpec{}, "cmd.arz");
    auto doc = open(scan);
    doc->setPathName(scan);
    plat::ModalScript script;
    script.answerFile(tempPath("cmd.txt"));
    script.answerMessage(plat::id::Ok, 6033);
    script.answerFile(tempPath("CMD.ASC"));
    CUnvExport(*doc).OnFileExportUniversalFile();
    CUnvExport(*doc).OnFileExportUniversalFile();
    EXPECT_TRUE(script.ok());
    ASSERT_GE(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].file.initialName, tempPath("cmd.unv"));
    EXPECT_EQ(script.asked()[0].file.filter, "Univ. Files (*.unv;*.asc)|*.unv;*.asc||");
    EXPECT_FALSE(plat::BinaryFile(tempPath("cmd.txt"), plat::BinaryFile::Mode::Read).isOpen());
    EXPECT_TRUE(plat::BinaryFile(tempPath("CMD.ASC"), plat::BinaryFile::Mode::Read).isOpen());
}

// A target nobody may write is refused in the save dialog, which stays open:
// cancelled there, nothing is written and the file keeps its bytes.
TEST_F(UffExport, TheSaveDialogRefusesAReadOnlyFile) {
    const std::string scan = writeScanFile(ScanSpec{}, "locked.arz");
    auto doc = open(scan);
    doc->setPathName(scan);
    const std::string locked = tempPath("locked.unv");
    const std::vector<u8> kept = {'k', 'e', 'p', 't'};
    writeFile(locked, kept);
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    plat::ModalScript script;
    script.answerFile(locked);
    script.answerMessage(plat::id::Ok);
    script.answerFile(std::nullopt);
    CUnvExport(*doc).OnFileExportUniversalFile();
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_TRUE(script.asked()[0].file.noReadOnlyReturn);
    EXPECT_NE(script.asked()[1].text.find(locked), std::string::npos);
    EXPECT_NE(script.asked()[1].text.find("read-only"), std::string::npos);
    EXPECT_EQ(script.asked()[2].kind, plat::ModalScript::Kind::FileDialog);
    EXPECT_EQ(readFile(locked), kept);
    for (const char* name : {"locked_01.unv", "locked_02.unv"}) EXPECT_FALSE(std::filesystem::exists(tempPath(name)));
}

// The File menu item reaches the document's export through command routing:
// the update pass enables it and executing it opens the export's save dialog.
TEST_F(UffExport, FileMenuCommandRoutesToTheExport) {
    const auto& menu = res::mainMenu();
    ASSERT_FALSE(menu.empty());
    ASSERT_EQ(menu.front().text, "&File");
    const auto& file = menu.front().items;
    EXPECT_TRUE(std::any_of(file.begin(), file.end(),
                            [](const plat::MenuDef& m) { return m.id == ID_FILE_EXPORT_UNIVERSAL_FILE; }));

    const ScanSpec spec;
    const std::string scan = writeScanFile(spec, "route.arz");
    auto doc = open(scan);
    doc->setPathName(scan);
    const plat::CmdUI ui = plat::queryCommand(*doc, ID_FILE_EXPORT_UNIVERSAL_FILE);
    EXPECT_TRUE(ui.handled);
    EXPECT_TRUE(ui.enabled());

    plat::ModalScript script;
    script.answerFile(tempPath("route.unv"));
    EXPECT_TRUE(plat::executeCommand(*doc, ID_FILE_EXPORT_UNIVERSAL_FILE));
    EXPECT_TRUE(script.ok());
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].file.initialName, tempPath("route.unv"));
    const UnvFile average = ParseUnv(readText(tempPath("route.unv")));
    // Every valid grid point became a node.
    EXPECT_EQ(average.nodes.size(), size_t(spec.nx * spec.ny) - spec.invalid.size());
}

// The live acquisition window's menu offers no export: with the one menu of
// this program the item stays disabled there, and the command is refused.
TEST_F(UffExport, TheLiveAcquisitionDocumentOffersNoExport) {
    CTavDoc live;
    live.m_bLive = true;
    plat::ModalScript script;
    EXPECT_FALSE(plat::queryCommand(live, ID_FILE_EXPORT_UNIVERSAL_FILE).enabled());
    EXPECT_FALSE(plat::executeCommand(live, ID_FILE_EXPORT_UNIVERSAL_FILE));
    EXPECT_TRUE(script.asked().empty());
}

// ------------------------------------------------------------ element mask

TEST(UffMask, CellShapesFollowTheCornerTable) {
    // A 2 x 2 grid: one cell; every validity pattern of its four corners.
    for (u16 pattern = 0; pattern < 16; ++pattern) {
        CTavDoc doc;
        doc.m_Grid.SetGrid(2, 2);
        // Corner bits: a = point 0, b = 1, c = 3, d = 2.
        const i32 corner[4] = {0, 1, 3, 2};
        for (int b = 0; b < 4; ++b) doc.m_Grid.SetStatus(corner[b], (pattern >> b) & 1 ? u16(SPS_MEASURED) : u16(SPS_SELECTED));
        CUnvExport e(doc);
        e.BuildUnvElementMask();
        EXPECT_EQ(doc.m_ElementMask[0], pattern);
        std::ostringstream out;
        e.WriteUnvElements(out);
        // Record 1: label, descriptor, property tables 1 1, colour 7, node count.
        const std::map<u16, std::pair<const char*, const char*>> shapes = {
            {0xF, {"        94", "         1         2         4         3"}},
            {0xE, {"        91", "         2         4         3"}},
            {0xD, {"        91", "         1         4         3"}},
            {0xB, {"        91", "         1         2         3"}},
            {0x7, {"        91", "         1         2         4"}}};
        std::string expected = "    -1\r\n  2412\r\n";
        if (shapes.count(pattern)) {
            const auto& [descriptor, nodes] = shapes.at(pattern);
            expected += std::string("         1") + descriptor + "         1         1         7" +
                        (pattern == 0xF ? "         4" : "         3") + "\r\n" + nodes + "\r\n";
        }
        expected += "    -1\r\n";
        EXPECT_EQ(out.str(), expected) << pattern;
    }
}

TEST(UffMask, DroppedPointClearsItsNeighbours) {
    CTavDoc doc;
    doc.m_Grid.SetGrid(3, 3);
    for (i32 i = 0; i < 9; ++i) doc.m_Grid.SetStatus(i, SPS_MEASURED);
    CUnvExport e(doc);
    e.BuildUnvElementMask();
    EXPECT_EQ(doc.m_ElementMask[0], 0xF);
    EXPECT_EQ(doc.m_ElementMask[2], 0x1);   // last column: no cell bits
    e.DropPoint(4);                           // the centre
    EXPECT_EQ(doc.m_ElementMask[4], 0xE);
    EXPECT_EQ(doc.m_ElementMask[3], 0xD);     // left: its b
    EXPECT_EQ(doc.m_ElementMask[0], 0xB);     // up-left: its c
    EXPECT_EQ(doc.m_ElementMask[1], 0x7);     // above: its d
}

} // namespace
