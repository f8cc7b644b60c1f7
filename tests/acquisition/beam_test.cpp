/*
 * Checks how a video image turns requested beam positions into board outputs: ramp shape and
 * length, settle times, clamping, axis wiring, grid and image points, and tangent conversion. A
 * move goes from the image through the application-wide D/A board object to a simulated driver,
 * which logs the counts it gets and aims a shared rig. The tests compare the image's own record of
 * the beam with that log and with the rig. Ramps are counted in outputs, so the time per output is
 * set by hand and fixes the expected log lengths. Time is virtual.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/dacboard.h"
#include "acquisition/video.h"
#include "common/kestapp.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "simulator/sim_dac.h"
#include "support/rigboard.h"

using plat::Clock;

namespace {

// The beam of a video image on the simulated D/A board, which logs every
// position it receives.
class BeamTest : public ::testing::Test {
protected:
    // The order matters. The board object reads its configuration and opens the driver while it is
    // constructed, so the settings and the registration come first. Logging starts last, so the
    // output made during construction stays out of the log.
    void SetUp() override {
        Clock::setVirtual(true, 0);
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
        CKestApp::SetRegInt("Computer Hardware", "DAC_Active", 1, false);
        CKestApp::SetRegString("Computer Hardware", "DAC_Board", "DA_CIO_DAC02", false);
        CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", "Normal", false);
        board = std::make_shared<sim::SimDac>(sim::DacOptions(), &rig);
        plat::registerDriver(sim::SimDac::kDeviceName, board);
        dac = std::make_unique<CDacBoard>();
        CVideoImage::SetApplicationBoards(dac.get(), nullptr);
        image.ReadScannerSettings();
        // At 0.01 ms per output a ramp of 2 ms takes 200 steps, whatever the speed of the machine
        // running the test.
        image.m_dMsPerOutput = 0.01;
        board->setLogging(true);
    }
    void TearDown() override {
        // The boards are held in static state that outlives the test, so they are detached before
        // the board object is destroyed. The driver stays registered until that object is gone.
        CVideoImage::SetApplicationBoards(nullptr, nullptr);
        dac.reset();
        plat::unregisterDriver(sim::SimDac::kDeviceName);
        // Settings are shared by the whole process; sections left behind would change the boards
        // and wiring of later tests.
        for (const char* s : {"Computer Hardware", "Peripheral Hardware", "Software Settings"})
            plat::machineSettings().deleteSection(s);
        plat::ModalScript::setFailureHandler(nullptr);
        Clock::setVirtual(false);
    }
    // Puts the beam somewhere without logging the move.
    void placeBeam(int x, int y) {
        // The move is logged like any other and then erased. It also overwrites the image's settle
        // time and time stamp, so read those only after the move under test.
        image.MoveBeamTo(x, y);
        board->clearLog();
    }
    // Declared before the board, which keeps a pointer to it, so that it is destroyed after it.
    sim::Rig rig;
    std::shared_ptr<sim::SimDac> board;
    std::unique_ptr<CDacBoard> dac;
    CVideoImage image;
};

} // namespace

// The cases sit on both sides of each threshold. On x, jumps of 165 to 8200 counts settle in 61
// per count, so 8200 gives 500200, while 8201 gets the fixed 500000 and a ramp of 10 ms instead of
// 6. On y the ramp lasts dy / 1638.4 + 1 ms up to a limit of 6, and 4000 counts settle in 5000 +
// 0.61 * 4000 = 7440. In the last case the values for x win over those for y.
TEST_F(BeamTest, RampLengthAndSettleTimeFollowTheSizeOfTheJump) {
    struct Case {
        int dx, dy;
        double rampMs;
        int settle;
    };
    const Case cases[] = {
        {8200, 0, 6, 500200},  {8201, 0, 10, 500000}, {1641, 0, 6, 100101}, {1640, 0, 4, 100040},
        {329, 0, 4, 20069},    {328, 0, 2, 20008},    {165, 0, 2, 10065},   {0, 20000, 6, 20000},
        {0, 10000, 6, 11100},  {0, 4000, 4000 / 1638.4 + 1, 7440},          {0, 1641, 1641 / 1638.4 + 1, 6001},
        {0, 1640, 1640 / 1638.4 + 1, 5000}, {-9000, 17000, 10, 500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        // Every case starts from the same corner, which leaves room for the largest positive jump
        // without clamping.
        placeBeam(-10000, -10000);
        const i64 before = Clock::now();
        image.MoveBeamTo(-10000 + c.dx, -10000 + c.dy);
        // Rounded to the nearest whole step: 4000 counts on y give 3.44 ms, so 344 steps and, with
        // the start position, 345 log entries.
        const int n = int(c.rampMs / 0.01 + 0.5);
        const auto& log = board->log();
        ASSERT_EQ(int(log.size()), n + 1);
        EXPECT_EQ(image.m_nSettleTime, c.settle);
        EXPECT_GE(image.m_nMoveTimeStamp, before);
        // The ramp starts at the start position, eases in and out, and ends on the target.
        EXPECT_EQ(log.front(), std::make_pair(-10000, -10000));
        EXPECT_EQ(log.back(), std::make_pair(-10000 + c.dx, -10000 + c.dy));
        const auto& mid = log[size_t(n / 2)];
        // The easing is symmetric, so half the steps cover about half the way. The tolerance is 2
        // percent of the jump plus one count for truncation.
        EXPECT_NEAR(mid.first, -10000 + c.dx / 2, std::abs(c.dx) * 0.02 + 1);
        for (size_t i = 1; i < log.size(); ++i) {
            // No axis may step backwards on the way. Only axes with a positive jump are checked,
            // so x is skipped for the -9000 case.
            if (c.dx > 0) { EXPECT_GE(log[i].first, log[i - 1].first); }
            if (c.dy > 0) { EXPECT_GE(log[i].second, log[i - 1].second); }
        }
        // Both axes are summed so that the comparison also works when only one of them moves. A
        // linear ramp would pass as well, since equal steps are accepted; a ramp that starts
        // faster than it runs in the middle fails.
        const int firstStep = std::abs(log[1].first - log[0].first) + std::abs(log[1].second - log[0].second);
        const int midStep = std::abs(log[size_t(n / 2) + 1].first - mid.first) +
                            std::abs(log[size_t(n / 2) + 1].second - mid.second);
        EXPECT_LE(firstStep, midStep);
        EXPECT_EQ(rig.beamX(), -10000 + c.dx);
        EXPECT_EQ(rig.beamY(), -10000 + c.dy);
    }
}

// Guards against anything kept from one ramp leaking into the next, for example a step table
// reused with the wrong length. Equal jumps must give identical logs whichever lengths came
// between them.
TEST_F(BeamTest, ARampIsTheSameAfterRampsOfOtherLengths) {
    // Ramps of 2, 4, 6 and 10 ms, then the first again (a scan's steps
    // along a row, to the next row and its jumps take turns).
    const int jumps[] = {200, 400, 2000, 9000, 200, 9000, 3000, 400, 200};
    std::vector<std::vector<std::pair<int, int>>> ramps;
    for (const int dx : jumps) {
        placeBeam(-10000, 0);
        image.MoveBeamTo(-10000 + dx, 0);
        // Stored as a copy, because the next placement clears the board's log.
        ramps.push_back(board->log());
    }
    EXPECT_EQ(ramps[4], ramps[0]);
    EXPECT_EQ(ramps[5], ramps[3]);
    EXPECT_EQ(ramps[7], ramps[1]);
    EXPECT_EQ(ramps[8], ramps[0]);
    EXPECT_EQ(ramps[0].size(), 201u);
    EXPECT_EQ(ramps[3].size(), 1001u);
}

TEST_F(BeamTest, SmallJumpIsOneOutputAndFullScaleJumpAtFiftyMicroseconds) {
    placeBeam(0, 0);
    // 164 counts is the largest x jump without a ramp; the table above shows 165 taking 2 ms. It
    // settles in 164 * 61 = 10004.
    image.MoveBeamTo(164, -164);
    EXPECT_EQ(board->log().size(), 1u);
    EXPECT_EQ(image.m_nSettleTime, 10004);

    // The ramp still lasts 10 ms, but at 0.05 ms per output that is 200 steps, so 201 entries.
    // Code that assumed a fixed number of outputs would fail here.
    image.m_dMsPerOutput = 0.05;
    placeBeam(-32767, 0);
    image.MoveBeamTo(32767, 0);
    ASSERT_EQ(board->log().size(), 201u);
    EXPECT_EQ(board->log()[0], std::make_pair(-32767, 0));
    EXPECT_EQ(board->log()[200], std::make_pair(32767, 0));
}

// The image limits both axes to plus or minus 32767, so -32768 is not used. Inverting an axis
// therefore cannot leave the range.
TEST_F(BeamTest, TargetsAreClampedToThePositiveRange) {
    placeBeam(0, 0);
    image.MoveBeamTo(40000, -40000);
    EXPECT_EQ(image.m_nBeamX, 32767);
    EXPECT_EQ(image.m_nBeamY, -32767);
    EXPECT_EQ(board->log().back(), std::make_pair(32767, -32767));
}

// With a time per output of 0 no number of steps can be derived by division, so each move must be
// a single write. The settle time still follows the jump: the last one crosses 29900 counts on x,
// which gives the fixed 500000.
TEST_F(BeamTest, ImageThatNeverMeasuredItsOutputsJumpsWithoutARamp) {
    image.m_dMsPerOutput = 0.0;
    for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 50}, std::pair{30000, -30000}}) {
        board->clearLog();
        image.MoveBeamTo(x, y);
        ASSERT_EQ(board->log().size(), 1u);
        EXPECT_EQ(board->log()[0], std::make_pair(x, y));
    }
    EXPECT_EQ(image.m_nSettleTime, 500000);
}

TEST_F(BeamTest, AFailedWriteEndsTheRampWithOneMessageAndTheBeamStillLands) {
    // Placed before the failure is armed; otherwise this move would use up the one failing write.
    placeBeam(0, 0);
    board->failWrites(1);
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    // A jump of 2000 counts would normally make 601 outputs. The first one fails and is not
    // logged, the rest of the ramp is dropped, and the target goes out by a write of its own.
    image.MoveBeamTo(2000, 0);
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].text, "Failed to access D/A board.\nError code 31");
    // Nothing of the ramp after the failed write; the target is written.
    ASSERT_EQ(board->log().size(), 1u);
    EXPECT_EQ(board->log().back(), std::make_pair(2000, 0));
    EXPECT_EQ(rig.beamX(), 2000);
}

TEST_F(BeamTest, WiringIsAppliedToTheOutputsOnly) {
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_X", "Inverted", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_XY", "Swapped", false);
    image.ReadScannerSettings();
    placeBeam(0, 0);
    image.MoveBeamTo(100, 200);
    // Inversion comes before the swap: (100, 200) becomes (-100, 200) and then (200, -100). The
    // other order would give (-200, 100). The image keeps the unwired position, so later moves and
    // readouts don't depend on the wiring.
    EXPECT_EQ(board->log().back(), std::make_pair(200, -100));
    EXPECT_EQ(image.m_nBeamX, 100);
    EXPECT_EQ(image.m_nBeamY, 200);

    CKestApp::SetRegString("Peripheral Hardware", "Scanner_X", "Normal", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", "Inverted", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_XY", "Normal", false);
    // Changed settings take effect only once the image reads them again.
    image.ReadScannerSettings();
    image.MoveBeamTo(300, 400);
    EXPECT_EQ(board->log().back(), std::make_pair(300, -400));
}

// Every position of a ramp, not only its target, goes out wired: each as
// the unwired ramp's position after inversion and swap, down to the count
// (the steps truncate toward zero on either side of the rest position).
TEST_F(BeamTest, EveryPositionOfARampIsWired) {
    struct Wiring {
        const char* x;
        const char* y;
        const char* xy;
    };
    // The row with everything normal has to stay first, since its log becomes the reference for
    // the others.
    const Wiring wirings[] = {{"Normal", "Normal", "Normal"},     {"Inverted", "Normal", "Normal"},
                              {"Normal", "Inverted", "Normal"},   {"Normal", "Normal", "Swapped"},
                              {"Inverted", "Normal", "Swapped"},  {"Inverted", "Inverted", "Swapped"}};
    std::vector<std::pair<int, int>> unwired;
    for (const Wiring& w : wirings) {
        SCOPED_TRACE(std::string(w.x) + " " + w.y + " " + w.xy);
        CKestApp::SetRegString("Peripheral Hardware", "Scanner_X", w.x, false);
        CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", w.y, false);
        CKestApp::SetRegString("Peripheral Hardware", "Scanner_XY", w.xy, false);
        image.ReadScannerSettings();
        placeBeam(-1234, 567);
        image.MoveBeamTo(2345, -3457);
        const std::vector<std::pair<int, int>>& log = board->log();
        // A copy, because the log is cleared when the next wiring places the beam.
        if (unwired.empty()) unwired = log;
        ASSERT_EQ(log.size(), unwired.size());
        // The jump of 3579 by -4024 counts must really ramp; a single output would make the
        // comparison below prove very little.
        ASSERT_GT(log.size(), 100u);
        for (size_t i = 0; i < log.size(); ++i) {
            int p = unwired[i].first, q = unwired[i].second;
            if (std::string(w.x) == "Inverted") p = -p;
            if (std::string(w.y) == "Inverted") q = -q;
            if (std::string(w.xy) == "Swapped") std::swap(p, q);
            ASSERT_EQ(log[i], std::make_pair(p, q)) << "position " << i;
        }
    }
}

// Directions 0 to 8 run row by row over a 3 by 3 field. With a size of 2 the step is 32 counts, so
// direction 5 adds 32 to x and nothing to y. Direction 4, the centre, sends the beam to the rest
// position (0, 0) instead of leaving it. The values 9 and -1 keep the position but still output it
// and mark the beam as moved.
TEST_F(BeamTest, StepsInNineDirections) {
    struct Case {
        int direction, x, y;
    };
    const Case cases[] = {{0, 968, 968}, {1, 1000, 968}, {2, 1032, 968}, {3, 968, 1000}, {4, 0, 0},
                          {5, 1032, 1000}, {6, 968, 1032}, {7, 1000, 1032}, {8, 1032, 1032}, {9, 1000, 1000},
                          {-1, 1000, 1000}};
    for (const Case& c : cases) {
        placeBeam(1000, 1000);
        // Cleared first, as the placing move may have set it, and the check after the step would
        // then prove nothing.
        image.m_bBeamMoved = 0;
        image.StepBeam(c.direction, 2);
        EXPECT_EQ(image.m_nBeamX, c.x) << c.direction;
        EXPECT_EQ(image.m_nBeamY, c.y) << c.direction;
        EXPECT_EQ(image.m_bBeamMoved, 1);
        EXPECT_FALSE(board->log().empty()) << "the position is output again";
    }
}

TEST_F(BeamTest, NearGridPointGivesTheSettleTimeOfTheSmallStep) {
    // With these coefficients the tangent is -0.25 + 0.5 * p on each axis. The expected 0.125 and
    // -0.125 thus put index 4 of 5 at 0.75 of the image and index 0 at 0.25.
    image.m_T[2] = 0.5;
    image.m_T[5] = 0.5;
    image.m_T[0] = -0.25;
    image.m_T[1] = -0.25;
    placeBeam(0, 0);
    const int index[2] = {4, 0}, size[2] = {5, 5};
    i64 stamp = 0;
    int settle = 0;
    image.MoveBeamToGridPoint(index, size, &stamp, &settle);
    const int gx = image.m_nBeamX, gy = image.m_nBeamY;
    EXPECT_EQ(gx, CVideoImage::CountFromTangent(0.125, 20.0f));
    EXPECT_EQ(gy, CVideoImage::CountFromTangent(-0.125, 20.0f));
    EXPECT_EQ(stamp, image.m_nMoveTimeStamp);
    EXPECT_GT(settle, 5000);

    // Back to the same start, so both calls make almost the same long jump and only the reported
    // settle time can differ.
    placeBeam(0, 0);
    image.MoveBeamNearGridPoint(index, size, &stamp, &settle);
    // The beam stops 16 counts short on both axes. The caller gets the settle time for the small
    // step that remains, 5000, and not the one for the long jump just made.
    EXPECT_EQ(image.m_nBeamX, gx - 16);
    EXPECT_EQ(image.m_nBeamY, gy - 16);
    EXPECT_EQ(settle, 5000);
    EXPECT_EQ(stamp, image.m_nMoveTimeStamp);
    EXPECT_EQ(image.m_bBeamMoved, 1);
}

TEST_F(BeamTest, ImagePointsToCountsAndBack) {
    // The coefficients keep every tested point within the deflection range: the largest x tangent
    // is -0.21 + 0.43 + 0.02 * 0.93 = 0.239, below tan 20 degrees = 0.364. A clamped target could
    // not be mapped back to its image point.
    const double t[6] = {-0.21, -0.17, 0.43, 0.02, -0.03, 0.38};
    for (int i = 0; i < 6; ++i) image.m_T[i] = t[i];
    // Inverse of the transform: image point from beam tangents.
    auto imagePoint = [&](double tx, double ty, double& x, double& y) {
        const double det = t[2] * t[5] - t[3] * t[4];
        x = (t[5] * (tx - t[0]) - t[3] * (ty - t[1])) / det;
        y = (t[2] * (ty - t[1]) - t[4] * (tx - t[0])) / det;
    };
    // One count is 20 degrees / 32768 = 1.07e-5 rad; through this transform
    // that is under 3e-5 of the image.
    for (float px : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
        for (float py : {0.0f, 0.31f, 0.5f, 0.93f}) {
            const float p[2] = {px, py};
            image.MoveBeamToImagePoint(p);
            double x, y;
            imagePoint(image.TanAngleX(), image.TanAngleY(), x, y);
            EXPECT_NEAR(x, px, 6e-5);
            EXPECT_NEAR(y, py, 6e-5);
            // And back again: the same counts, or one less where truncation
            // toward zero rounds the other way.
            const int cx = image.m_nBeamX, cy = image.m_nBeamY;
            const float q[2] = {float(x), float(y)};
            image.MoveBeamToImagePoint(q);
            EXPECT_LE(std::abs(image.m_nBeamX - cx), 1);
            EXPECT_LE(std::abs(image.m_nBeamY - cy), 1);
        }
    }
    // The readout of the counts agrees with the tangents.
    float a[2];
    image.GetBeamAngles(a);
    // The angles are in degrees, and the second one has the opposite sign of the y tangent.
    EXPECT_NEAR(std::tan(a[0] * 3.14159265358979323846 / 180.0), image.TanAngleX(), 1e-6);
    EXPECT_NEAR(std::tan(-a[1] * 3.14159265358979323846 / 180.0), image.TanAngleY(), 1e-6);
}

TEST_F(BeamTest, CountsFromTangentsStayInRange) {
    EXPECT_EQ(CVideoImage::CountFromTangent(0.0, 20.0f), 0);
    // Half a count below 16384 truncates toward zero on both sides.
    const double half = std::tan(16383.5 / 32768.0 * 20.0 * 3.14159265358979323846 / 180.0);
    EXPECT_EQ(CVideoImage::CountFromTangent(half, 20.0f), 16383);
    EXPECT_EQ(CVideoImage::CountFromTangent(-half, 20.0f), -16383);
    // A tangent of 5 is about 78.7 degrees, far beyond the 20 degree deflection, so the count
    // stops at the limit.
    EXPECT_EQ(CVideoImage::CountFromTangent(5.0, 20.0f), 32767);
    EXPECT_EQ(CVideoImage::CountFromTangent(0.1, 0.0f), 0);   // a deflection configured as 0
    EXPECT_EQ(CVideoImage::CountFromTangent(NAN, 20.0f), 0);
    // A transform read from a file that is far off still moves within range.
    image.m_T[0] = 1e30;
    const float p[2] = {0.5f, 0.5f};
    image.MoveBeamToImagePoint(p);
    EXPECT_EQ(image.m_nBeamX, 32767);
}

TEST_F(BeamTest, MeasuredOutputTimeLeavesThePositionAlone) {
    placeBeam(1234, -2345);
    const double ms = image.MeasureOutputTime();
    EXPECT_EQ(image.m_nBeamX, 1234);
    // Only the image's record of the beam is kept. The measurement's own writes leave the board at
    // (0, 0), as the log shows, until a later move outputs a position again.
    EXPECT_EQ(image.m_nBeamY, -2345);
    // 500 writes of 20 us of simulated cost each.
    EXPECT_NEAR(ms, 0.02, 0.002);
    ASSERT_EQ(board->log().size(), 500u);
    EXPECT_EQ(board->log().back(), std::make_pair(0, 0));
}

// Covers the two setups that bypass the D/A driver. With the first, positions go out through the
// acquisition board, so the rig's beam moves, wiring included, while the driver's write count
// stands still.
TEST_F(BeamTest, AcquisitionBoardOutputsAndNoBoard) {
    CKestApp::SetRegString("Computer Hardware", "DAC_Board", "PC430_P2_1", false);
    CKestApp::SetRegString("Peripheral Hardware", "Scanner_Y", "Inverted", false);
    CDacBoard onAdc;
    CRigBoard adc(rig);
    CVideoImage::SetApplicationBoards(&onAdc, &adc);
    CVideoImage v;
    v.ReadScannerSettings();
    v.m_dMsPerOutput = 0.01;
    // Taken just before the move, so that only the move's own writes could change it.
    const long long writes = board->writeCount();
    v.MoveBeamTo(500, 600);
    EXPECT_EQ(rig.beamX(), 500);
    EXPECT_EQ(rig.beamY(), -600);
    EXPECT_EQ(board->writeCount(), writes);

    // With the D/A output switched off, the image still accepts moves and records them, and the
    // rig's beam stays where the previous part left it.
    CKestApp::SetRegInt("Computer Hardware", "DAC_Active", 0, false);
    CDacBoard none;
    CVideoImage::SetApplicationBoards(&none, nullptr);
    CVideoImage w;
    w.ReadScannerSettings();
    w.MoveBeamTo(-700, 800);
    EXPECT_EQ(w.m_nBeamX, -700);
    EXPECT_EQ(rig.beamX(), 500);   // positions only recorded
}
