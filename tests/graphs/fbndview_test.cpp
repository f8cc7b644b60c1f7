// The band view's band operations on a synthetic spectrum, without a window:
// committing, deleting, the frequency check, loading and recomputing peaks,
// the hit test and the overlap colouring.
#include "graphs/fbndview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <fstream>

#include "common/adc.h"
#include "common/kestapp.h"
#include "graphs/support/test_graph.h"
#include "platform/ui/modal.h"

namespace {

// 101 lines 0..1000 Hz; the value peaks at 420 Hz and again, equally, at 600 Hz.
float Shape(float x) {
    // The exact comparison works because 420 and 600 fall on the curve's 10 Hz grid, whose values
    // a float holds exactly.
    if (x == 420.0f || x == 600.0f) return 50.0f;
    // The ramp climbs only from 1 to 2, far below the 50 of the two peaks. A band that holds
    // neither peak therefore has its largest value at its last line, as 430..590 does at 590.
    return 1.0f + x / 1000.0f;
}

// The view is handed the addresses of the other members, so a bench must stay where it was built;
// a copy's view would still point into the source. The view is declared last so that it is
// destroyed before the data it points to.
struct BandBench {
    BandBench() : bands(4, 1, 0, 0, 0, 1) {
        set.m_Curves = {LinearCurve(101, 0.0f, 10.0f, Shape)};
        view.m_DataSets = {{&set}};
        adc.m_dActualStart = 0.0;
        adc.m_dActualStop = 1000.0;
        view.SetAcquisition(&adc);
        // The two flags say whether third-octave bands are available and whether the list may be
        // edited; tests attach again with one of them false to get the refusals.
        view.AttachBands(&bands, &thirdOctave, true, true);
    }
    // Flattens frame 0 of every band into start, end and peak, so that a whole list can be
    // compared exactly with one EXPECT_EQ.
    std::vector<std::array<float, 3>> Bands() const {
        std::vector<std::array<float, 3>> out;
        for (int b = 0; b < bands.GetBandCount(); ++b)
            out.push_back({bands.Record(b, 0).GetStart(), bands.Record(b, 0).GetEnd(), bands.Record(b, 0).GetPeak()});
        return out;
    }
    CLineView set;
    CAdc adc;
    CBandDataArray bands;
    int thirdOctave = 0;
    CFreqBandView view;
};

class BandViewTest : public ::testing::Test {
protected:
    // The handler belongs to ModalScript as a whole and not to one script, so it is set for each
    // test and taken back in TearDown. What a script reports as a failure then fails the running
    // test.
    void SetUp() override { plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; }); }
    void TearDown() override { plat::ModalScript::setFailureHandler(nullptr); }
    BandBench b;
};

using Band = std::array<float, 3>;

TEST_F(BandViewTest, CommitOrdersTheEdgesAndFindsTheFirstLargestLine) {
    struct Case {
        float from, to;
        Band band;
    } cases[] = {
        {300.0f, 500.0f, {300.0f, 500.0f, 420.0f}},   // left to right
        {700.0f, 410.0f, {410.0f, 700.0f, 420.0f}},   // right to left; 420 before the equal 600
        {430.0f, 590.0f, {430.0f, 590.0f, 590.0f}},   // rising: the last line
        {600.0f, 650.0f, {600.0f, 650.0f, 600.0f}},   // the first line is the largest: the start
        {800.0f, 800.0f, {800.0f, 800.0f, 800.0f}},   // a click: one line
    };
    // All cases go into the same list, so each band must differ from the earlier ones or it would
    // be refused as a duplicate. The record is read through the returned index, which leaves the
    // list free to place the band where it likes.
    for (const Case& c : cases) {
        float s = c.from, e = c.to;
        const int i = b.view.CommitBand(&s, &e, false);
        ASSERT_GE(i, 0) << c.from;
        EXPECT_EQ(s, c.band[0]);
        EXPECT_EQ(e, c.band[1]);
        EXPECT_EQ(b.bands.Record(i, 0).GetPeak(), c.band[2]) << c.from;
    }
    EXPECT_EQ(b.bands.GetBandCount(), 5);
}

TEST_F(BandViewTest, DuplicateIsRefusedWithAMessageAndOutsideEdgesSilently) {
    float s = 300, e = 500;
    ASSERT_GE(b.view.CommitBand(&s, &e, false), 0);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_IDENTICAL_BAND);
    // The same band dragged from right to left: the edges are ordered before the comparison, so
    // 500..300 counts as the existing 300..500.
    s = 500, e = 300;
    EXPECT_EQ(b.view.CommitBand(&s, &e, false), -1);
    s = 900, e = 1200;   // beyond the last line: no message
    EXPECT_EQ(b.view.CommitBand(&s, &e, false), -1);
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(b.bands.GetBandCount(), 1);
}

TEST_F(BandViewTest, EmptySpectrumCommitsNothing) {
    b.set.m_Curves[0].RemoveAll();
    float s = 100, e = 200;
    EXPECT_EQ(b.view.CommitBand(&s, &e, false), -1);
    b.view.CalcPeaks();
    EXPECT_EQ(b.bands.GetBandCount(), 0);
}

TEST_F(BandViewTest, FrequencyCheckSnapsInsideAndRefusesOutside) {
    float f = 1000.0f;   // the end belongs to the band
    EXPECT_TRUE(b.view.IsInBandwidth(&f));
    EXPECT_EQ(f, 1000.0f);
    // Lines stand 10 Hz apart, so 123.4 moves to the nearest one, 120, and the result is written
    // back through the pointer.
    f = 123.4f;
    EXPECT_TRUE(b.view.IsInBandwidth(&f));
    EXPECT_EQ(f, 120.0f);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_OUTSIDE_BANDWIDTH);
    // The nearest line, 1000, would be inside, yet 1000.5 is refused: the limit applies to the
    // value as given, not to the snapped one.
    f = 1000.5f;
    EXPECT_FALSE(b.view.IsInBandwidth(&f));
    EXPECT_TRUE(script.ok());
    // Fast scan: the band around the centre.
    b.adc.m_fastScan.m_bOn = 1;
    b.adc.m_fastScan.m_fCentre = 400.0f;
    // With the fast scan on, the width is 50 percent of the centre, 200 Hz, laid half to each
    // side: 400 - 100 = 300 and 400 + 100 = 500. The 0..1000 range set in the bench no longer
    // counts.
    b.adc.m_fastScan.m_nPercent = 50;
    float lo = 0, hi = 0;
    ASSERT_TRUE(b.view.AcquisitionBand(&lo, &hi));
    EXPECT_FLOAT_EQ(lo, 300.0f);
    EXPECT_FLOAT_EQ(hi, 500.0f);
}

TEST_F(BandViewTest, DeleteByValueAndDeleteCommands) {
    // The pair is bound by value because CommitBand takes pointers to edges it may rewrite.
    for (auto [s, e] : {std::pair{100.0f, 200.0f}, {300.0f, 400.0f}}) b.view.CommitBand(&s, &e, false);
    b.view.m_nSelectedBand = 1;
    EXPECT_TRUE(b.view.CanDeleteBand());
    // Both edges have to match; the start alone does not identify a band.
    b.view.DeleteBand(100.0f, 210.0f);   // no such band
    EXPECT_EQ(b.bands.GetBandCount(), 2);
    b.view.DeleteBand(100.0f, 200.0f);
    EXPECT_EQ(b.bands.GetBandCount(), 1);
    // Removing band 0 moves the selected band from index 1 to 0, and the selection has to follow
    // it or it would point past the end of the list.
    EXPECT_EQ(b.view.GetSelectedBand(), 0);   // still the 300..400 band
    b.view.OnDeleteBand();
    EXPECT_EQ(b.bands.GetBandCount(), 0);
    EXPECT_EQ(b.view.GetSelectedBand(), -1);
    EXPECT_FALSE(b.view.CanDeleteAllBands());
}

TEST_F(BandViewTest, ReadOnlyListCannotBeDeleted) {
    float s = 100, e = 200;
    b.view.CommitBand(&s, &e, false);
    b.view.AttachBands(&b.bands, &b.thirdOctave, true, false);
    // With a band selected, the refusal can only come from the read-only flag. The command below
    // is then called directly, to show that the handler refuses too and does not rely on a
    // disabled menu item.
    b.view.m_nSelectedBand = 0;
    EXPECT_FALSE(b.view.CanDeleteBand());
    EXPECT_FALSE(b.view.CanDeleteAllBands());
    b.view.OnDeleteAllBands();
    EXPECT_EQ(b.bands.GetBandCount(), 1);
}

TEST_F(BandViewTest, ThirdOctaveToggleNeedsThirdOctaveBands) {
    b.view.OnSelectThirdOctaveBands();
    EXPECT_EQ(b.thirdOctave, 1);
    b.view.AttachBands(&b.bands, &b.thirdOctave, false, true);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_NO_THIRD_OCTAVE);
    b.view.OnSelectThirdOctaveBands();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(b.thirdOctave, 1);
}

TEST_F(BandViewTest, CalcPeaksDropsBandsBeyondTheSpectrumAndLimitsPeaks) {
    // The stored peak 445 gives way to 420, the largest line within 400..450. The second band ends
    // at 1100, past the last line at 1000, and is dropped whole.
    b.bands.InsertBand(400.0f, 450.0f, 445.0f);
    b.bands.InsertBand(900.0f, 1100.0f, 950.0f);
    b.view.CalcPeaks();
    EXPECT_EQ(b.Bands(), (std::vector<Band>{{400.0f, 450.0f, 420.0f}}));
}

std::string TempFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

TEST_F(BandViewTest, LoadAsksOnceForValuesBetweenLinesAndSnapsThem) {
    const std::string path = TempFile("bandview_offline.txt");
    {
        std::ofstream out(path);
        out << "Band No.\tStart\tEnd\tPeak\tBandwidth\r\n1\t101\t198\t150\t97\r\n2\t302\t398\t305\t96\r\n"
               "3\t299\t401\t305\t102\r\n";
    }
    // A band already in the list tells the two answers apart: Cancel leaves it alone, while OK
    // replaces the list and it disappears.
    b.bands.InsertBand(10.0f, 20.0f, 10.0f);
    plat::ModalScript script;
    script.answerMessage(plat::id::Cancel, IDS_ADJUST_BANDS);
    EXPECT_FALSE(b.view.LoadBands(path, false));
    EXPECT_EQ(b.Bands(), (std::vector<Band>{{10.0f, 20.0f, 10.0f}}));
    script.answerMessage(plat::id::Ok, IDS_ADJUST_BANDS);
    EXPECT_TRUE(b.view.LoadBands(path, false));
    EXPECT_TRUE(script.ok());
    // The peak 150 lies inside 100..200 and stays; 302..398 and 299..401 both
    // snap to 300..400 with peak 305: kept once.
    EXPECT_EQ(b.Bands(), (std::vector<Band>{{100.0f, 200.0f, 150.0f}, {300.0f, 400.0f, 305.0f}}));
    std::remove(path.c_str());
}

TEST_F(BandViewTest, LoadOfAMissingFileKeepsTheList) {
    b.bands.InsertBand(10.0f, 20.0f, 10.0f);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);   // the reader's 6070, with the name in it
    EXPECT_FALSE(b.view.LoadBands(TempFile("no_such_band_table.txt"), false));
    EXPECT_EQ(b.bands.GetBandCount(), 1);
}

TEST(BandDrawingTest, OverlapsAreDarkAndPeaksBlue) {
    CBandDataArray bands(1, 1, 0, 0, 0, 1);
    bands.InsertBand(100, 200, 120);
    bands.InsertBand(150, 180, 160);
    bands.InsertBand(190, 300, 250);
    // One pixel per Hz.
    const std::vector<int> left{100, 150, 190}, right{200, 180, 300}, pl{119, 159, 249}, pr{121, 161, 251};
    using F = CFreqBandView::Fill;
    // A fill's right end is exclusive, so column 200 gives 201. Overlaps come after all the plain
    // fills so that they paint over them: bands 0 and 1 share 150..180, bands 0 and 2 share
    // 190..200, and bands 1 and 2 do not meet.
    const auto fills = CFreqBandView::BandFills(left, right, bands);
    const std::vector<F> expected{{100, 201, CFreqBandView::kBandFill},   {150, 181, CFreqBandView::kBandFill},
                                  {190, 301, CFreqBandView::kBandFill},   {150, 181, CFreqBandView::kOverlapFill},
                                  {190, 201, CFreqBandView::kOverlapFill}};
    EXPECT_EQ(fills, expected);

    // Drawn: each band's peak strip, then its edges, band after band.
    QImage image(320, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        plat::Dc dc(image, plat::Rect());
        CFreqBandView::DrawBands(dc, 1, 19, left, right, pl, pr, bands);
    }
    const auto colourAt = [&](int x) {
        // The pixel is repacked through plat::rgb because the view's colour constants are in that
        // form, not in Qt's.
        const QRgb p = image.pixel(x, 10);
        return plat::rgb(u8(qRed(p)), u8(qGreen(p)), u8(qBlue(p)));
    };
    EXPECT_EQ(colourAt(120), CFreqBandView::kPeakFill);
    EXPECT_EQ(colourAt(100), CFreqBandView::kEdgeColour);
    EXPECT_EQ(colourAt(300), CFreqBandView::kEdgeColour);
    // Column 170 lies in the first two bands but clear of the peak strip at 159..161 and the edges
    // at 150 and 180, so the overlap fill shows.
    EXPECT_EQ(colourAt(170), CFreqBandView::kOverlapFill);
}

TEST(BandDrawingTest, ALaterBandsPeakStripCoversAnEarlierBandsEdge) {
    CBandDataArray bands(1, 1, 0, 0, 0, 1);
    bands.InsertBand(100, 200, 150);
    bands.InsertBand(201, 300, 201);
    // The second band's peak strip spans columns 199 to 203, over the first band's right edge.
    const std::vector<int> left{100, 201}, right{200, 300}, pl{149, 199}, pr{151, 203};
    QImage image(320, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        plat::Dc dc(image, plat::Rect());
        CFreqBandView::DrawBands(dc, 1, 19, left, right, pl, pr, bands);
    }
    const QRgb p = image.pixel(200, 10);
    EXPECT_EQ(plat::rgb(u8(qRed(p)), u8(qGreen(p)), u8(qBlue(p))), CFreqBandView::kPeakFill);
    // Column 201 is in the same strip, but it is the second band's own left edge, and a band's
    // edges are drawn after its strip.
    const QRgb q = image.pixel(201, 10);
    EXPECT_EQ(plat::rgb(u8(qRed(q)), u8(qGreen(q)), u8(qBlue(q))), CFreqBandView::kEdgeColour);
}

TEST(BandDrawingTest, HitTestTakesTheNarrowestBand) {
    CBandDataArray bands(1, 1, 0, 0, 0, 1);
    bands.InsertBand(100, 200, 120);
    bands.InsertBand(150, 180, 160);
    bands.InsertBand(300, 330, 310);
    bands.InsertBand(320, 350, 330);
    const std::vector<int> left{100, 150, 300, 320}, right{200, 180, 330, 350};
    // Column 160 lies in both the 100 wide band and the 30 wide one inside it. Taking the narrower
    // keeps a nested band selectable.
    EXPECT_EQ(CFreqBandView::HitTestColumns(160, left, right, bands, 1000), 1);
    EXPECT_EQ(CFreqBandView::HitTestColumns(120, left, right, bands, 1000), 0);
    EXPECT_EQ(CFreqBandView::HitTestColumns(325, left, right, bands, 1000), 2);   // equal widths: the first
    EXPECT_EQ(CFreqBandView::HitTestColumns(250, left, right, bands, 1000), -1);
    // The last argument limits the width: the band over 100..200 is hit at 120 with a limit of
    // 1000, but not with 100.
    EXPECT_EQ(CFreqBandView::HitTestColumns(120, left, right, bands, 100), -1);   // too wide to hit
}

} // namespace
