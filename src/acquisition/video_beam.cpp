// Beam positioning: every movement of the laser beam goes through MoveBeamTo.
#include <cmath>
#include <cstdlib>

#include "acquisition/adcboard.h"
#include "acquisition/dacboard.h"
#include "acquisition/video.h"
#include "platform/system/clock.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxCount = 32767;
// More ramp outputs than this would only come from an output time that was
// never measured sensibly; the ramp is then cut, not the program.
constexpr double kMaxRampOutputs = 1.0e6;

int clampCount(int v) { return v > kMaxCount ? kMaxCount : (v < -kMaxCount ? -kMaxCount : v); }

} // namespace

int CVideoImage::CountFromTangent(double tangent, float maxDeflection) {
    const double scale = double(maxDeflection) * g_dCountScale;
    if (scale == 0.0 || !std::isfinite(tangent)) return 0;
    const double c = std::atan(tangent) / scale;
    if (!std::isfinite(c)) return 0;
    if (c > kMaxCount) return kMaxCount;
    if (c < -kMaxCount) return -kMaxCount;
    return int(c);   // toward zero
}

std::pair<int, int> CVideoImage::Wired(int p, int q) const {
    if (m_bInvertX) p = -p;
    if (m_bInvertY) q = -q;
    if (m_bSwapXY) std::swap(p, q);
    return {p, q};
}

void CVideoImage::OutputWired(std::span<const std::pair<int, int>> positions) {
    if (!m_pDacBoard) return;
    if (m_pDacBoard->m_nType == CDacBoard::kTypeCioDac02)
        m_pDacBoard->OutputPath(positions);
    else if (m_pDacBoard->m_nType == CDacBoard::kTypePc430 && m_pAdcBoard)
        for (const auto& [p, q] : positions) m_pAdcBoard->OutputBeamPosition(p, q);
}

void CVideoImage::OutputPosition(int p, int q) {
    const std::pair<int, int> position = Wired(p, q);
    OutputWired({&position, 1});
}

void CVideoImage::MoveBeamTo(int x, int y) {
    x = clampCount(x);
    y = clampCount(y);
    const int dx = x - m_nBeamX, dy = y - m_nBeamY;
    const int ax = std::abs(dx), ay = std::abs(dy);
    const double t = m_dMsPerOutput;

    const double rampX = ax > 8200 ? 10.0 : ax > 1640 ? 6.0 : ax > 328 ? 4.0 : ax > 164 ? 2.0 : t;
    const double rampY = ay > 8200 ? 6.0 : ay > 164 ? ay / 1638.4 + 1.0 : t;
    // Without a measured output time (an image that never drove the
    // mirrors) the beam jumps: one output, no ramp.
    int n = 1;
    if (t > 0.0) {
        const double outputs = std::max(rampX, rampY) / t + 0.5;
        n = outputs > kMaxRampOutputs ? int(kMaxRampOutputs) : int(outputs);
    }

    int settle = ax > 8200 ? 500000 : std::max(61 * ax, 5000);
    if (ay > 16400)
        settle = std::max(settle, 20000);
    else if (ay > 1640)
        settle = std::max(settle, int(0.61 * ay + 5000));
    m_nSettleTime = settle;

    m_nMoveTimeStamp = plat::Clock::counter();
    if (n > 1) {
        // The ramp's positions first, then out in one go: the path costs the
        // engine little beside the board's own time. The wiring only flips
        // signs and swaps the axes, so a wired position is the wired start
        // plus the wired step (truncated toward zero either way).
        const std::vector<double>& weights = RampWeights(n);
        const auto [startP, startQ] = Wired(m_nBeamX, m_nBeamY);
        const auto [stepP, stepQ] = Wired(dx, dy);
        const double p = stepP, q = stepQ;
        m_rampPath.resize(weights.size());
        std::pair<int, int>* path = m_rampPath.data();
        for (size_t i = 0; i < weights.size(); ++i)
            path[i] = {startP + int(p * weights[i]), startQ + int(q * weights[i])};
        OutputWired(m_rampPath);
    }
    m_nBeamX = x;
    m_nBeamY = y;
    OutputPosition(x, y);
    UpdateAngleCorrection();
}

const std::vector<double>& CVideoImage::RampWeights(int n) {
    for (const auto& [outputs, weights] : m_ramps)
        if (outputs == n) return weights;
    if (m_ramps.size() >= kKeptRamps) m_ramps.erase(m_ramps.begin());
    std::vector<double> weights;
    const double step = kPi / n;
    for (double phi = kPi; phi > 0.0001; phi -= step) weights.push_back((std::cos(phi) + 1.0) / 2.0);
    m_ramps.emplace_back(n, std::move(weights));
    return m_ramps.back().second;
}

void CVideoImage::StepBeam(int direction, int n) {
    const int d = 16 * n;
    int x = m_nBeamX, y = m_nBeamY;
    switch (direction) {
    case 0: x -= d; y -= d; break;
    case 1: y -= d; break;
    case 2: x += d; y -= d; break;
    case 3: x -= d; break;
    case 4: x = 0; y = 0; break;
    case 5: x += d; break;
    case 6: x -= d; y += d; break;
    case 7: y += d; break;
    case 8: x += d; y += d; break;
    default: break;
    }
    MoveBeamTo(x, y);
    m_bBeamMoved = 1;
}

void CVideoImage::MoveBeamToImagePoint(const float point[2]) {
    double tx, ty;
    ImagePointToTangents(point, tx, ty);
    MoveBeamTo(CountFromTangent(tx, m_fMaxDeflectionX), CountFromTangent(ty, m_fMaxDeflectionY));
}

void CVideoImage::MoveBeamToGridPoint(const int index[2], const int size[2], i64* timeStamp, int* settle) {
    float p[2];
    GridPointToImagePoint(index, size, p);
    MoveBeamToImagePoint(p);
    if (timeStamp) *timeStamp = m_nMoveTimeStamp;
    if (settle) *settle = m_nSettleTime;
}

void CVideoImage::MoveBeamNearGridPoint(const int index[2], const int size[2], i64* timeStamp, int* settle) {
    MoveBeamToGridPoint(index, size, nullptr, nullptr);
    StepBeam(0, 1);
    if (timeStamp) *timeStamp = m_nMoveTimeStamp;
    if (settle) *settle = m_nSettleTime;
}

float* CVideoImage::GetBeamAngles(float angles[2]) const {
    angles[0] = float(m_nBeamX) * m_fMaxDeflectionX / 32768.0f;
    angles[1] = -float(m_nBeamY) * m_fMaxDeflectionY / 32768.0f;
    return angles;
}

double CVideoImage::MeasureOutputTime() {
    const double frequency = double(plat::Clock::kFrequency);
    const i64 start = plat::Clock::counter();
    volatile int sink = 0;
    for (int i = 0; i < 500; ++i) {
        // The arithmetic of one ramp step, then one output.
        const double w = (std::cos(0.1) + 1.0) / 2.0;
        int p = m_nBeamX + int(2 * w), q = m_nBeamY + int(2 * w);
        if (m_bInvertX) p = -p;
        if (m_bInvertY) q = -q;
        if (m_bSwapXY) std::swap(p, q);
        sink = sink + p + q;
        OutputPosition(0, 0);
    }
    const i64 end = plat::Clock::counter();
    return double(end - start) / frequency * 1000.0 / 500.0;
}
