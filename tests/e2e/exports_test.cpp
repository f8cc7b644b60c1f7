// Every export of a scanned file, as a person makes it through the
// program's commands and file prompts: one small area scan of the plate,
// three bands typed into the band editor at the plate's first natural
// frequencies, then the universal file (read back by gmsh and by the
// universal-file reader of the tests), the ASCII files of the area view and
// of a point's spectrum graph, every picture format of both views and the
// animation (decoded by ImageMagick and its neighbours), and the printouts
// of the area view, the graph and the band table to PDF (read by pdftotext).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/support/unv_reader.h"
#include "app/ufcdlg.h"
#include "app/uff.h"
#include "areaview/animadlg.h"
#include "areaview/tavmdi.h"
#include "e2e/support/exports.h"
#include "e2e/support/view_probe.h"
#include "graphs/baseview.h"
#include "graphs/fbndmdi.h"
#include "graphs/fbndview.h"
#include "graphs/freqdlg.h"
#include "graphs/graph_ids.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"
#include "platform/grid/grid.h"
#include "platform/ui/print.h"
#include "simulator/rig.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

// The area view's and the document's commands (the numbers of their menus;
// Save Graphics is the graph view's number too).
constexpr u32 ID_SAVE_ANIMATION = 0x8013, ID_FILTER_DATA = 0x8084;
constexpr u32 ID_AREA_DISPLAY_SPECTRUM = 0x811c;
constexpr int kBands = 3;
// The universal-file options' direction radio buttons and the "Star"
// dialect's (nodes 15 and trace lines 82).
constexpr int kXAxis = 1172, kZAxis = 1174, kStarDialect = 2053;

using testsupport::RgbPicture;

class Exports : public ScannedFileTest {
protected:
    void SetUp() override {
        ScannedFileTest::SetUp();
        if (HasFatalFailure()) return;
        for (size_t m = 0; m < kBands; ++m) peaks.push_back(sim::rig().modes()[m].frequency);
    }

    // Setup > Frequency Bands, the band editor opened on the band view and
    // the bands typed into its table, 30 Hz wide around each of the first
    // natural frequencies. `whileOpen` runs with the editor shown;
    // then the window is closed and the band values are computed.
    void DefineBands(const std::function<void(CFreqDlg&)>& whileOpen = {}) {
        Command(ID_FREQUENCY_BANDS);
        ASSERT_NE(doc->m_pBandFrame, nullptr);
        auto* bandView = dynamic_cast<CFreqBandView*>(doc->m_pBandFrame->activeView());
        ASSERT_NE(bandView, nullptr);
        Command(ID_FREQUENCY_BAND_EDITOR);
        CFreqDlg& editor = bandView->GetEditor();
        ASSERT_TRUE(editor.isCreated());
        plat::Grid* grid = editor.GetGrid();
        ASSERT_NE(grid, nullptr);
        for (int b = 0; b < kBands; ++b) {
            ASSERT_TRUE(grid->userEdit(b, 0, std::to_string(Start(b))));
            ASSERT_TRUE(grid->userEdit(b, 1, std::to_string(Start(b) + 30)));
        }
        ASSERT_EQ(doc->m_EditBands.GetBandCount(), kBands);
        for (int b = 0; b < kBands; ++b) EXPECT_EQ(grid->cellText(b, 1), std::to_string(Start(b) + 30)) << b;
        if (whileOpen) whileOpen(editor);
        ASSERT_NO_FATAL_FAILURE(CloseBandWindow());
        ASSERT_EQ(doc->m_pBandFrame, nullptr);
        ASSERT_EQ(doc->m_Bands.GetBandCount(), kBands);
        plat::pumpEvents();
    }
    // The lower edge of band `band` (a line of the spectrum, as the editor keeps it).
    int Start(int band) const {
        const CAdc& adc = *doc->m_pAdc;
        const double df = adc.m_dBandwidth / adc.m_nFftLines;
        return int(std::lround(adc.m_dActualStart + df * std::round((peaks[size_t(band)] - 15 - adc.m_dActualStart) / df)));
    }

    // A click on grid point (x, y) of the area view selects it.
    void SelectPoint(int x, int y) {
        Click(*area, e2e::GridPoint(*area, x, y));
        plat::pumpEvents();   // the frame hears of the selection
        ASSERT_EQ(doc->m_SelectedPoint, (plat::Point{x, y}));
    }
    // The spectrum window of the selected point (Display Spectrum).
    CGraphView* OpenSpectrum() {
        Command(ID_AREA_DISPLAY_SPECTRUM);
        plat::pumpEvents();
        return doc->m_pSpectrumFrame ? dynamic_cast<CGraphView*>(doc->m_pSpectrumFrame->activeView()) : nullptr;
    }

    // `command` on the main frame (for the active view), its file prompt
    // answered with `path` and what it asks then by `more`.
    void ExportTo(u32 command, const std::string& path, const std::function<void(plat::ModalScript&)>& more = {}) {
        std::filesystem::remove(path);
        plat::ModalScript script;
        script.answerFile(path);
        if (more) more(script);
        Command(command);
        EXPECT_TRUE(script.ok()) << path;
    }
    // What `print` prints goes into the PDF file `pdf` through the print dialog.
    static void PrintToPdf(const std::function<void()>& print, const std::string& pdf) {
        std::filesystem::remove(pdf);
        plat::ModalScript script;
        script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
            dynamic_cast<plat::PrintDialog&>(w).settings.outputFile = pdf;
            return plat::id::Ok;
        });
        print();
        EXPECT_TRUE(script.ok()) << pdf;
        plat::printSettings() = plat::PrintSettings();
    }

    // Chooses `display` (without its accelerator mark) in the spectrum
    // window's Display popup.
    void ChooseDisplay(const std::string& display) {
        auto* frame = dynamic_cast<CGraphMDIVib2*>(doc->m_pSpectrumFrame);
        ASSERT_NE(frame, nullptr);
        u32 command = 0;
        for (const CSignalMenuItem& item : frame->m_Signal.m_aDisplay) {
            std::string text = item.text;
            std::erase(text, '&');
            if (text == display) command = item.commandId;
        }
        ASSERT_NE(command, 0u) << display;
        plat::ModalScript script;
        script.answerMenu(command);
        Command(CSignalSelection::kCmdDisplayMode);
        ASSERT_TRUE(script.ok());
        plat::pumpEvents();
    }

    // File > Export Universal File into `path` with the object distance
    // `distance`, the cells, the measured spectrum and H1 and H2, the
    // dialect's and the direction's radio buttons clicked.
    void ExportUniversalFile(const std::string& path, const char* distance, int dialect, int direction) {
        plat::ModalScript script;
        script.answerFile(path).answerDialog(CUfcDlg::IDD, [&](plat::Window& w) {
            auto& d = dynamic_cast<CUfcDlg&>(w);
            d.setItemText(CUfcDlg::IDC_DISTANCE, distance);
            for (int id : {CUfcDlg::IDC_DISPLAY_OBJECT, CUfcDlg::IDC_MEASURED, CUfcDlg::IDC_FRF})
                if (!d.isItemChecked(id)) d.itemAs<plat::Button>(id)->click();
            d.itemAs<plat::Button>(dialect)->click();
            d.itemAs<plat::Button>(direction)->click();
            return plat::id::Ok;
        });
        Command(ID_FILE_EXPORT_UNIVERSAL_FILE);
        EXPECT_TRUE(script.ok());
    }
    // Where grid point i lies on the object at `distance`, as the scan's geometry has it.
    std::array<float, 2> ObjectPoint(int i, float distance) const {
        const int index[2] = {i % kNx, i / kNx}, size[2] = {kNx, kNy};
        std::array<float, 2> plane{};
        doc->m_pVideoImage->GridPointToObject(plane.data(), index, size, distance);
        return plane;
    }

    std::vector<double> peaks;   // the plate's first natural frequencies
};

// ------------------------------------------------------------ universal file

// Where gmsh puts the nodes and elements of a mesh file (format 2).
struct GmshMesh {
    std::map<long, std::array<double, 3>> nodes;
    std::vector<std::pair<int, std::vector<long>>> elements;   // type, nodes
};

bool ReadGmshMesh(const std::string& path, GmshMesh& mesh) {
    std::istringstream in(e2e::ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "$Nodes") {
            size_t n = 0;
            in >> n;
            for (size_t i = 0; i < n; ++i) {
                long id;
                std::array<double, 3> c;
                if (!(in >> id >> c[0] >> c[1] >> c[2])) return false;
                mesh.nodes[id] = c;
            }
        } else if (line == "$Elements") {
            size_t n = 0;
            in >> n;
            for (size_t i = 0; i < n; ++i) {
                long id;
                int type, tags;
                if (!(in >> id >> type >> tags)) return false;
                for (int t = 0; t < tags; ++t) in >> id;
                const int count = type == 3 ? 4 : type == 2 ? 3 : type == 1 ? 2 : 1;
                std::vector<long> nodes(static_cast<size_t>(count), 0L);
                for (long& v : nodes) in >> v;
                mesh.elements.emplace_back(type, nodes);
            }
        }
    }
    return !mesh.nodes.empty();
}

// Reads a universal file with the tests' reader; false (and the reason as a
// failure) when it refuses the file.
bool ReadUnv(const std::string& path, unvread::UnvFile& file) {
    try {
        file = unvread::ParseUnv(e2e::ReadText(path));
        return true;
    } catch (const unvread::UnvFormatError& e) {
        ADD_FAILURE() << "the reader refuses " << path << ": " << e.what();
        return false;
    }
}

TEST_F(Exports, UniversalFileIsReadByGmshAndByTheReaderWithTheScansNodesAndValues) {
    ASSERT_TRUE(e2e::HaveTool("gmsh", "gmsh"));
    DefineBands();
    ASSERT_FALSE(HasFatalFailure());
    SelectPoint(2, 1);

    const std::string unv = tempPath("plate.unv");
    const float distance = 2.0f;
    ExportUniversalFile(unv, "2", CUfcDlg::IDC_SDRC, kZAxis);
    // A single-frame scan: the average file alone.
    EXPECT_FALSE(std::filesystem::exists(CUnvExport::FrameFileName(unv, 1)));
    unvread::UnvFile file;
    ASSERT_TRUE(ReadUnv(unv, file));
    const int points = kNx * kNy;
    EXPECT_EQ(file.nodeDatasets2411, 1);
    ASSERT_EQ(file.nodes.size(), size_t(points));
    for (const unvread::Node& n : file.nodes) {
        const int i = int(n.label) - 1;
        ASSERT_TRUE(i >= 0 && i < points) << n.label;
        const std::array<float, 2> plane = ObjectPoint(i, distance);
        EXPECT_NEAR(n.x, plane[0], 1e-6) << n.label;
        EXPECT_NEAR(n.y, plane[1], 1e-6) << n.label;
        EXPECT_EQ(n.z, 0.0);
    }
    // The grid's cells as four-node shells, row by row.
    ASSERT_EQ(file.elements.size(), size_t((kNx - 1) * (kNy - 1)));
    const unvread::Element& first = file.elements.front();
    EXPECT_EQ(first.descriptor, 94);
    EXPECT_EQ(first.nodes, (std::vector<long>{1, 2, kNx + 2, kNx + 1}));

    // One dataset 55 per band: the band's peak and the band values of
    // channel B at every node, in the vibration direction (z).
    ASSERT_EQ(file.nodeData.size(), size_t(kBands));
    for (int b = 0; b < kBands; ++b) {
        SCOPED_TRACE(b);
        const unvread::NodeData55& d = file.nodeData[size_t(b)];
        const CBandFrameData& r = doc->m_Bands.Record(b, 0);
        EXPECT_NEAR(d.reals.at(0), r.GetPeak(), 1e-3 * r.GetPeak());
        EXPECT_GT(r.GetPeak(), Start(b));
        EXPECT_LT(r.GetPeak(), Start(b) + 30);
        ASSERT_EQ(d.values.size(), size_t(points));
        for (int p = 0; p < points; ++p) {
            const CPolarComplex& v = r.SpectrumB()[p];
            const std::vector<double>& got = d.values.at(p + 1);
            ASSERT_EQ(got.size(), 6u);
            const double re = v.GetMagnitude() * v.GetPhase().Cos(), im = v.GetMagnitude() * v.GetPhase().Sin();
            EXPECT_NEAR(got[4], re, 1e-5 * v.GetMagnitude() + 1e-30) << p;
            EXPECT_NEAR(got[5], im, 1e-5 * v.GetMagnitude() + 1e-30) << p;
            EXPECT_EQ(got[0], 0.0);
        }
    }

    // Dataset 58: the measured spectrum and H1 and H2 of every point.
    ASSERT_EQ(file.functions.size(), size_t(3 * points));
    std::map<std::string, int> kinds;
    for (const unvread::Function58& f : file.functions) ++kinds[f.ids.at(0)];
    EXPECT_EQ(kinds["Measured spectrum"], points);
    EXPECT_EQ(kinds["Transfer function H1"], points);
    EXPECT_EQ(kinds["Transfer function H2"], points);
    // The selected point's spectrum of channel B, as the document holds it.
    const CAdc& adc = *doc->m_pAdc;
    const long node = 1 * kNx + 2 + 1;
    const auto function = [&](const std::string& title) -> const unvread::Function58* {
        for (const unvread::Function58& f : file.functions)
            if (f.ids.at(0) == title && f.responseNode == node) return &f;
        return nullptr;
    };
    const unvread::Function58* measured = function("Measured spectrum");
    ASSERT_NE(measured, nullptr);
    ASSERT_EQ(measured->count, adc.m_nStoredLines);
    EXPECT_NEAR(measured->xMin, adc.m_dActualStart, 1e-3);
    EXPECT_NEAR(measured->xIncrement, adc.m_dBandwidth / adc.m_nFftLines, 1e-4);
    ASSERT_EQ(measured->values.size(), size_t(2 * adc.m_nStoredLines));
    const auto& b = adc.m_spectraB[0];
    for (int l = 0; l < adc.m_nStoredLines; ++l) {
        const double m = b[l].GetMagnitude();
        EXPECT_NEAR(measured->values[size_t(2 * l)], m * b[l].GetPhase().Cos(), 1e-5 * m + 1e-30) << l;
        EXPECT_NEAR(measured->values[size_t(2 * l + 1)], m * b[l].GetPhase().Sin(), 1e-5 * m + 1e-30) << l;
    }
    // H1 = cross spectrum over channel A's power, H2 = channel B's power
    // over the conjugate cross spectrum: at the first mode's line, where the
    // coherence is near 1, both give the same transfer function.
    const unvread::Function58* h1 = function("Transfer function H1");
    const unvread::Function58* h2 = function("Transfer function H2");
    ASSERT_TRUE(h1 && h2);
    ASSERT_EQ(h1->values.size(), measured->values.size());
    ASSERT_EQ(h2->values.size(), measured->values.size());
    const double df = adc.m_dBandwidth / adc.m_nFftLines;
    const int line = int(std::lround((doc->m_Bands.Record(0, 0).GetPeak() - adc.m_dActualStart) / df));
    ASSERT_TRUE(line >= 0 && line < adc.m_nStoredLines) << line;
    const CPolarComplex& g = adc.m_crossSpectra[0][line];
    const std::complex<double> cross(g.GetMagnitude() * g.GetPhase().Cos(), g.GetMagnitude() * g.GetPhase().Sin());
    const std::complex<double> want1 = cross / double(adc.m_powerA[0][line]);
    const std::complex<double> want2 = double(adc.m_powerB[0][line]) / std::conj(cross);
    const std::complex<double> got1(h1->values[size_t(2 * line)], h1->values[size_t(2 * line + 1)]);
    const std::complex<double> got2(h2->values[size_t(2 * line)], h2->values[size_t(2 * line + 1)]);
    EXPECT_LT(std::abs(got1 - want1), 1e-4 * std::abs(want1));
    EXPECT_LT(std::abs(got2 - want2), 1e-4 * std::abs(want2));
    EXPECT_LT(std::abs(got1 - got2), 0.02 * std::abs(got1));

    // gmsh reads the same nodes and cells.
    const std::string msh = tempPath("plate.msh");
    std::string log;
    ASSERT_TRUE(e2e::Run("gmsh -0 -format msh2 -o '" + msh + "' '" + unv + "'", &log)) << log;
    GmshMesh mesh;
    ASSERT_TRUE(ReadGmshMesh(msh, mesh)) << e2e::ReadText(msh);
    ASSERT_EQ(mesh.nodes.size(), size_t(points));
    for (const unvread::Node& n : file.nodes) {
        const auto it = mesh.nodes.find(n.label);
        ASSERT_NE(it, mesh.nodes.end()) << n.label;
        EXPECT_NEAR(it->second[0], n.x, 1e-9);
        EXPECT_NEAR(it->second[1], n.y, 1e-9);
        EXPECT_NEAR(it->second[2], n.z, 1e-9);
    }
    int quads = 0;
    for (const auto& [type, nodes] : mesh.elements) quads += type == 3;
    EXPECT_EQ(quads, (kNx - 1) * (kNy - 1));
}

TEST_F(Exports, TheStarDialectHoldsSinglePrecisionNodesTraceLinesAndTheValuesAlongX) {
    DefineBands();
    ASSERT_FALSE(HasFatalFailure());
    const std::string unv = tempPath("plate_star.unv");
    ExportUniversalFile(unv, "1", kStarDialect, kXAxis);
    unvread::UnvFile file;
    ASSERT_TRUE(ReadUnv(unv, file));
    const int points = kNx * kNy;
    EXPECT_EQ(file.nodeDatasets15, 1);
    EXPECT_EQ(file.nodeDatasets2411, 0);
    EXPECT_EQ(file.elementDatasets, 0);
    // Direction X: the plane's coordinates go to y and z.
    ASSERT_EQ(file.nodes.size(), size_t(points));
    for (const unvread::Node& n : file.nodes) {
        const std::array<float, 2> plane = ObjectPoint(int(n.label) - 1, 1.0f);
        EXPECT_EQ(n.x, 0.0) << n.label;
        EXPECT_NEAR(n.y, plane[0], 1e-5 * std::abs(plane[0]) + 1e-9) << n.label;
        EXPECT_NEAR(n.z, plane[1], 1e-5 * std::abs(plane[1]) + 1e-9) << n.label;
    }
    // One closed trace line per cell: its four corners and the move-to mark.
    ASSERT_EQ(file.traceLines.size(), size_t((kNx - 1) * (kNy - 1)));
    EXPECT_EQ(file.traceLines.front().entries, (std::vector<long>{1, 2, kNx + 2, kNx + 1, 0}));
    // The band values in the first component now.
    ASSERT_EQ(file.nodeData.size(), size_t(kBands));
    const CBandFrameData& r = doc->m_Bands.Record(0, 0);
    for (int p = 0; p < points; ++p) {
        const CPolarComplex& v = r.SpectrumB()[p];
        const std::vector<double>& got = file.nodeData[0].values.at(p + 1);
        ASSERT_EQ(got.size(), 6u);
        EXPECT_NEAR(got[0], v.GetMagnitude() * v.GetPhase().Cos(), 1e-5 * v.GetMagnitude()) << p;
        EXPECT_NEAR(got[1], v.GetMagnitude() * v.GetPhase().Sin(), 1e-5 * v.GetMagnitude()) << p;
        EXPECT_EQ(got[4], 0.0) << p;
    }
    // Responses along X (direction 1) in the functions.
    ASSERT_FALSE(file.functions.empty());
    for (const unvread::Function58& f : file.functions) EXPECT_EQ(f.responseDirection, 1);
}

// ------------------------------------------------------------------ ASCII

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Cells(const std::string& line, char delimiter = '\t') {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, delimiter);) cells.push_back(cell);
    if (!line.empty() && line.back() == delimiter) cells.emplace_back();
    return cells;
}

double Number(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = std::nan("");
    in >> v;
    return v;
}

TEST_F(Exports, AsciiFilesOfTheAreaViewAndOfAPointsSpectrumHoldTheDocumentsValues) {
    DefineBands();
    ASSERT_FALSE(HasFatalFailure());
    // The measured values rather than the filtered ones.
    Command(ID_FILTER_DATA);
    for (int band = 0; band < 2; ++band) {
        SCOPED_TRACE(band);
        if (band > 0) Command(CTavMDIChildWnd::ID_NEXT_BAND);
        const std::string txt = tempPath("area" + std::to_string(band) + ".txt");
        ExportTo(ID_FILE_EXPORT_ASCII, txt);
        const std::vector<std::string> lines = Lines(e2e::ReadText(txt));
        ASSERT_EQ(lines.size(), size_t(6 + kNy));
        EXPECT_EQ(lines[0], "Source File Name:\t" + doc->title());
        EXPECT_EQ(lines[1], "Signal:\tFFT - Velocity B - Magnitude");
        EXPECT_EQ(lines[2], "Unit:\tm/s");
        EXPECT_EQ(lines[3], "Band No:\t" + std::to_string(band + 1));
        const CBandFrameData& r = doc->m_Bands.Record(band, 0);
        ASSERT_EQ(lines[4].rfind("Frequency:\t", 0), 0u) << lines[4];
        EXPECT_NEAR(Number(lines[4].substr(11)), r.GetPeak(), 0.05) << lines[4];
        EXPECT_EQ(lines[4].substr(lines[4].size() - 3), " Hz");
        EXPECT_EQ(lines[5], "");
        for (int y = 0; y < kNy; ++y) {
            const std::vector<std::string> row = Cells(lines[size_t(6 + y)]);
            ASSERT_EQ(row.size(), size_t(kNx)) << lines[size_t(6 + y)];
            for (int x = 0; x < kNx; ++x) {
                const double want = r.SpectrumB()[y * kNx + x].GetMagnitude();
                EXPECT_NEAR(Number(row[size_t(x)]), want, 1e-5 * want) << x << ", " << y;
            }
        }
    }

    // The spectrum of a clicked point in linear magnitude, as the graph of
    // its spectrum window shows it.
    SelectPoint(3, 2);
    CGraphView* graph = OpenSpectrum();
    ASSERT_NE(graph, nullptr);
    ChooseDisplay("Magnitude");
    const std::string txt = tempPath("spectrum.txt");
    ExportTo(ID_FILE_EXPORT_ASCII, txt);
    EXPECT_EQ(graph, doc->m_pSpectrumFrame->activeView());
    const std::vector<std::string> lines = Lines(e2e::ReadText(txt));
    CAdc& adc = *doc->m_pAdc;
    ASSERT_EQ(lines.size(), size_t(2 + adc.m_nStoredLines));
    EXPECT_EQ(Cells(lines[0]).at(0), "Frequency");
    EXPECT_EQ(lines[1], "[ Hz ]\t[ m/s ]");
    // The document reads the point's block from the file once more.
    adc.ReadPointSpectra(*doc->m_pInFile, doc->m_nSpectraBase, doc->m_Grid.GetMeasurementIndex(2 * kNx + 3));
    const double df = adc.m_dBandwidth / adc.m_nFftLines;
    for (int l = 0; l < adc.m_nStoredLines; ++l) {
        const std::vector<std::string> row = Cells(lines[size_t(2 + l)]);
        ASSERT_EQ(row.size(), 2u) << lines[size_t(2 + l)];
        EXPECT_NEAR(Number(row[0]), adc.m_dActualStart + l * df, 1e-3) << l;
        const double want = adc.m_spectraB[0][l].GetMagnitude();
        EXPECT_NEAR(Number(row[1]), want, 1e-5 * want) << l;
    }
    // A click on another point while the window is open: the graph follows.
    SelectPoint(0, 0);
    ExportTo(ID_FILE_EXPORT_ASCII, txt);
    const std::vector<std::string> other = Lines(e2e::ReadText(txt));
    ASSERT_EQ(other.size(), lines.size());
    adc.ReadPointSpectra(*doc->m_pInFile, doc->m_nSpectraBase, doc->m_Grid.GetMeasurementIndex(0));
    int differing = 0;
    for (int l = 0; l < adc.m_nStoredLines; ++l) {
        const double want = adc.m_spectraB[0][l].GetMagnitude();
        EXPECT_NEAR(Number(Cells(other[size_t(2 + l)]).at(1)), want, 1e-5 * want) << l;
        differing += other[size_t(2 + l)] != lines[size_t(2 + l)];
    }
    EXPECT_GT(differing, 0);
}

// --------------------------------------------------------------- pictures

// Every format of the export filter, saved through Save Graphics of the
// active view: each file decodes to a picture of the view's size that is
// not blank, and the lossless ones to the very pixels of the first.
void SaveEveryFormat(const std::function<void(const std::string&)>& save, const std::string& stem, plat::Size size,
                     int minColours) {
    std::string filter;
    std::vector<CFileFilter> filters;
    CBaseView::BuildExportFilters(filter, filters);
    ASSERT_EQ(filters.size(), 12u);
    RgbPicture reference;
    for (const CFileFilter& f : filters) {
        SCOPED_TRACE(f.m_strName);
        const std::string path = tempPath(stem + "." + f.m_strExt);
        save(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        RgbPicture got;
        ASSERT_TRUE(e2e::DecodePicture(path, got)) << "the reader refuses " << path;
        EXPECT_EQ(got.width, size.cx);
        EXPECT_EQ(got.height, size.cy);
        EXPECT_GE(e2e::ColourCount(got), minColours);
        if (reference.data.empty()) {
            reference = got;
            continue;
        }
        if (got.width != reference.width || got.height != reference.height) continue;
        long error = 0;
        for (size_t i = 0; i < got.data.size(); ++i) error += std::abs(int(got.data[i]) - int(reference.data[i]));
        if (f.m_strExt == "jpg")
            EXPECT_LT(double(error) / double(got.data.size()), 6.0);
        else
            EXPECT_EQ(error, 0) << "differs from the " << filters.front().m_strName << " picture";
    }
}

TEST_F(Exports, EveryPictureFormatOfTheAreaViewAndOfTheSpectrumGraphDecodes) {
    ASSERT_TRUE(e2e::HaveTool("convert", "imagemagick"));
    ASSERT_TRUE(e2e::HaveTool("gs", "ghostscript"));
    ASSERT_TRUE(e2e::Run("/usr/bin/python3 -c 'import PIL'")) << "Pillow is not installed (package python3-pil)";
    DefineBands();
    ASSERT_FALSE(HasFatalFailure());
    const auto saveWith = [this](u32 command) {
        return [this, command](const std::string& path) { ExportTo(command, path); };
    };
    // The colour map with its gauge: many colours.
    SaveEveryFormat(saveWith(ID_FILE_SAVE_GRAPHICS), "area", area->clientRect().size(), 20);

    SelectPoint(1, 1);
    CGraphView* graph = OpenSpectrum();
    ASSERT_NE(graph, nullptr);
    // The graph in the static colours: background, plot area, grid, curve, text.
    SaveEveryFormat(saveWith(ID_FILE_SAVE_GRAPHICS), "spectrum", graph->clientRect().size(), 4);
}

// -------------------------------------------------------------- animation

// How many pixels of two equally large parts of pictures differ.
int Differing(const RgbPicture& a, int ax, int ay, const RgbPicture& b, int bx, int by, int w, int h) {
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += std::memcmp(a.at(ax + x, ay + y), b.at(bx + x, by + y), 3) != 0;
    return n;
}

TEST_F(Exports, AnimationAsOneTiledPictureAndAsOneFilePerFrameDecodes) {
    ASSERT_TRUE(e2e::HaveTool("convert", "imagemagick"));
    DefineBands();
    ASSERT_FALSE(HasFatalFailure());
    const int frames = e2e::AnimationFrames(*area);
    ASSERT_GE(frames, 2);

    // All frames together: one picture of the profile's animation size
    // (1024 x 768 unless set), the frames in columns beside the gauge.
    const std::string tiled = tempPath("animation.png");
    ExportTo(ID_SAVE_ANIMATION, tiled, [](plat::ModalScript& script) {
        script.answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
            EXPECT_EQ(dynamic_cast<CAnimaDlg&>(w).isItemChecked(CAnimaDlg::IDC_ALL_FRAMES), 1);
            return plat::id::Ok;
        });
    });
    RgbPicture all;
    ASSERT_TRUE(e2e::DecodePicture(tiled, all)) << "the reader refuses " << tiled;
    ASSERT_EQ(all.width, 1024);
    ASSERT_EQ(all.height, 768);
    EXPECT_GE(e2e::ColourCount(all), 20);
    // Frame 0 and the frame half a cycle later show opposite deflections.
    const int g = e2e::GaugeWidth(*area), columns = e2e::TilesPerRow(*area);
    const int rows = (frames + columns - 1) / columns, w = (1024 - g) / columns, h = 768 / rows;
    const int half = frames / 2;
    EXPECT_GT(Differing(all, g, 0, all, g + half / rows * w, half % rows * h, w - 5, h - 5), 100);

    // Each frame separately: base name, "_", the frame number from 1.
    const std::string each = tempPath("frame.bmp");
    ExportTo(ID_SAVE_ANIMATION, each, [](plat::ModalScript& script) {
        script.answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
            dynamic_cast<CAnimaDlg&>(w).itemAs<plat::Button>(CAnimaDlg::IDC_EACH_FRAME)->click();
            return plat::id::Ok;
        });
    });
    EXPECT_FALSE(std::filesystem::exists(each));
    std::vector<RgbPicture> pictures(static_cast<size_t>(frames));
    for (int n = 1; n <= frames; ++n) {
        SCOPED_TRACE(n);
        const std::string file = tempPath("frame_" + std::to_string(n) + ".bmp");
        ASSERT_TRUE(e2e::DecodePicture(file, pictures[size_t(n - 1)])) << "the reader refuses " << file;
        EXPECT_EQ(pictures[size_t(n - 1)].width, area->clientRect().width());
        EXPECT_EQ(pictures[size_t(n - 1)].height, area->clientRect().height());
        EXPECT_GE(e2e::ColourCount(pictures[size_t(n - 1)]), 20);
    }
    EXPECT_FALSE(std::filesystem::exists(tempPath("frame_" + std::to_string(frames + 1) + ".bmp")));
    const RgbPicture& first = pictures.front();
    EXPECT_GT(Differing(first, 0, 0, pictures[size_t(half)], 0, 0, first.width, first.height), 100);
}

// --------------------------------------------------------------- printouts

// The PDF's text with every run of blanks and line ends as one blank.
std::string PdfWords(const std::string& pdf) {
    std::string words;
    for (char c : e2e::PdfText(pdf)) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f' || c == '\t';
        if (!blank) words += c;
        else if (!words.empty() && words.back() != ' ') words += ' ';
    }
    return words;
}

void ExpectTexts(const std::string& words, const std::vector<std::string>& wanted) {
    for (const std::string& w : wanted) EXPECT_NE(words.find(w), std::string::npos) << "'" << w << "' in\n" << words;
}

TEST_F(Exports, PrintoutsOfTheAreaViewTheSpectrumGraphAndTheBandTableReadAsText) {
    ASSERT_TRUE(e2e::HaveTool("pdftotext", "poppler-utils"));
    // The band table, printed with the editor's Print button.
    const std::string table = tempPath("bands.pdf");
    std::vector<std::string> rows;
    DefineBands([&](CFreqDlg& editor) {
        PrintToPdf([&] { editor.itemAs<plat::Button>(IDC_BAND_PRINT)->click(); }, table);
        for (int b = 0; b < kBands; ++b) {
            // Number, start, end, peak and bandwidth of each band.
            const float peak = doc->m_EditBands.Record(b, 0).GetPeak();
            EXPECT_GT(peak, Start(b));
            EXPECT_LT(peak, Start(b) + 30);
            rows.push_back(std::to_string(b + 1) + " " + std::to_string(Start(b)) + " " + std::to_string(Start(b) + 30) +
                           " " + editor.GetGrid()->cellText(b, 2) + " 30");
            EXPECT_NEAR(Number(editor.GetGrid()->cellText(b, 2)), peak, 0.5);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    const std::string bandWords = PdfWords(table);
    ExpectTexts(bandWords, {"TAV 320", "Frequency Band Editor", "Kestrin Tav", "Date:", "Time:",
                            "Band No. Start / Hz End / Hz Peak / Hz Bandwidth / Hz"});
    ExpectTexts(bandWords, rows);

    // The area view through File > Print: the page header names the file
    // and the signal; the gauge its unit.
    const std::string areaPdf = tempPath("area.pdf");
    PrintToPdf([&] { Command(plat::cmd::FilePrint); }, areaPdf);
    ExpectTexts(PdfWords(areaPdf), {"TAV 320", doc->title() + " [ FFT - Velocity B - Magnitude ]", "Kestrin Tav",
                                    "Date:", "m/s"});
    // Print Preview shows the same single page.
    {
        plat::ModalScript script;
        int pages = 0, ink = 0;
        script.answerDialog(plat::kPrintPreviewId, [&](plat::Window& w) {
            const auto& preview = dynamic_cast<plat::PrintPreview&>(w);
            pages = preview.pageCount();
            if (pages > 0) {
                const plat::Bitmap& page = preview.page(0);
                for (int y = 0; y < page.height(); y += 4)
                    for (int x = 0; x < page.width(); x += 4) ink += page.pixel(x, y) != plat::rgb(255, 255, 255);
            }
            return plat::id::Cancel;
        });
        Command(plat::cmd::FilePrintPreview);
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(pages, 1);
        EXPECT_GT(ink, 100);
    }

    // The spectrum graph of a clicked point: the point, the signal and the axes.
    SelectPoint(2, 2);
    ASSERT_NE(OpenSpectrum(), nullptr);
    const std::string graphPdf = tempPath("graph.pdf");
    PrintToPdf([&] { Command(plat::cmd::FilePrint); }, graphPdf);
    ExpectTexts(PdfWords(graphPdf), {"TAV 320", doc->title() + " x: 3 y: 3 [ FFT - Velocity B - Magnitude [dB] ]",
                                     "Kestrin Tav", "Frequency [ Hz ]", "Mag. [ 0 dB =", "250", "500", "750"});
}

} // namespace
