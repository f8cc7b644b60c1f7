/*
 * Fits the tick grid of one axis to a requested range, then turns tick indices into axis values.
 * Init fills a record and hands over to SetRange, which replaces an unusable range and passes the
 * rest to the linear or the logarithmic calculation; both may move the range ends to grid
 * positions. The result stays in the record as a first index, a count and either a step or a
 * decade table. The tick getters derive positions from these, so a range has to be set before they
 * are asked.
 */
#include "graphs/range.h"

#include <cmath>

#include "common/utils.h"

namespace {

const float kTable0[] = {1.0f};
const float kTable1[] = {1.0f, 2.0f, 5.0f};
const float kTable2[] = {1.0f, 1.4f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f};
const float kTable3[] = {1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.5f, 3.0f,
                         3.5f, 4.0f, 4.5f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
// Ordered from coarse to fine, because CalcLogTicks takes the first table that gives enough ticks.
// The values of every table but the last recur in the next one, so minor ticks can be picked from
// it by exact comparison. kLengths must match.
const float* const kTables[] = {kTable0, kTable1, kTable2, kTable3};
const int kLengths[] = {1, 3, 7, 16};

// Absorbs rounding in the logarithm: with table 1 a mantissa of 2.00005 still counts as 2 when
// rounding up, where an exact comparison would go on to 5.
constexpr float kTolerance = 0.0001f;

// Quotients that become tick indices must fit an int; beyond that a range is
// refused rather than converted with undefined results.
constexpr double kIndexLimit = 1.0e9;

bool FitsIndex(double q) { return std::isfinite(q) && std::fabs(q) < kIndexLimit; }

float Pow10(int d) { return float(std::pow(10.0, double(d))); }

} // namespace

int CAxisRange::TableLength(int table) { return kLengths[table]; }
float CAxisRange::TableEntry(int table, int p) { return kTables[table][p]; }

CAxisRange& CAxisRange::Init(float min, float max, int wanted, int minor, bool roundValues, bool autoTicks, int type,
                             int allowed) {
    m_nWantedTicks = m_nTickCount = wanted;
    m_nType = type == 0 ? kLinear : type;
    m_nAllowedTypes = allowed;
    m_bRound = roundValues;
    m_bAutoTicks = autoTicks;
    m_nInitMinor = m_nMinorCount = minor;
    m_nTickTable = 0;
    m_fLogFloor = float(ClampToPositive(0.0));
    // Defined even when no step can be formed below (the axis divides by it).
    m_nFirstTick = 0;
    m_fTickStep = 1.0f;
    // Type 0 matches no allowed bit, so the type set above stays. The floor and the allowed types
    // must be in place by now, since SetRange reads them.
    SetRange(min, max, roundValues, autoTicks, 0);
    return *this;
}

void CAxisRange::SetRange(float min, float max, bool roundValues, bool autoTicks, int type) {
    // A non-finite end is as unusable as a reversed range.
    if (!(max > min) || !std::isfinite(min) || !std::isfinite(max)) {
        min = 0.0f;
        max = 1.0f;
    }
    if ((type & m_nAllowedTypes) != 0) m_nType = type;
    if (IsLog() && min < m_fLogFloor) min = m_fLogFloor;
    m_fMin = min;
    m_fMax = max;
    m_bRound = roundValues;
    m_bAutoTicks = autoTicks;
    if (autoTicks) {
        if (IsLog())
            CalcLogTicks();
        else
            CalcLinearTicks(roundValues);
    } else if (!IsLog()) {
        // These ticks are counted from zero, not from the minimum: for -10..10 the step is 5 and
        // they fall at -10, -5, 0, 5 and 10.
        m_nTickCount = 5;
        m_nMinorCount = 2;
        m_nFirstTick = -2;
        m_fTickStep = (m_fMax - m_fMin) / 4.0f;
    } else {
        CalcLogTicks();
    }
}

// Works in minor units, five of which make a major step; hence the four minor ticks. The record
// changes only after the last index check, so a false return leaves the step and tick counts as
// they were.
bool CAxisRange::CalcLinearTicks(bool roundValues) {
    const double unitD = RoundUpTo125Step((double(m_fMax) - double(m_fMin)) / (m_nWantedTicks * 5.01));
    if (unitD == 0.0) return false;
    float unit = float(unitD);
    const float r = m_fMax - m_fMin;
    // Pulling both ends inwards keeps a tiny excess from costing a whole unit: with unit 0.5, a
    // range of 0..10.0005 ends at 10, not 10.5.
    const float lo = float(m_fMin + r * 0.0001);
    const float hi = float(m_fMax - r * 0.0001);

    if (!FitsIndex(double(lo) / unit) || !FitsIndex(double(hi) / unit)) return false;
    float a0 = float(std::floor(double(lo) / unit) * unit);
    float b0 = float(std::ceil(double(hi) / unit) * unit);

    // Tries a finer unit as well. It wins only if its rounded ends lie closer to the range and its
    // grid points stay within about 7.5 per wanted tick.
    const float unit2 = float(RoundUpTo125Step(double(unit) / 2.1));
    if (unit2 != 0.0f && FitsIndex(double(lo) / unit2) && FitsIndex(double(hi) / unit2)) {
        const float a1 = float(std::floor(double(lo) / unit2) * unit2);
        const float b1 = float(std::ceil(double(hi) / unit2) * unit2);
        const int countB = int(std::trunc((double(b1) - double(a1)) / unit2 + 1.5));
        const double d0 = std::fabs(double(hi - lo) - double(b0 - a0));
        const double d1 = std::fabs(double(hi - lo) - double(b1 - a1));
        if (d1 < d0 && int(std::trunc(m_nWantedTicks * 7.51)) >= countB) {
            a0 = a1;
            b0 = b1;
            unit = unit2;
        }
    }
    const float step = unit * 5.0f;
    const float newMin = roundValues ? a0 : m_fMin;
    const float newMax = roundValues ? b0 : m_fMax;
    // Here the ends are widened instead, so a tick exactly on an end is counted: 0..10 with step
    // 2.5 gives indices 0 to 4, five ticks.
    const float qFirst = float((newMin - r * 0.0001) / step);
    const float qLast = float((newMax + r * 0.0001) / step);
    if (!FitsIndex(qFirst) || !FitsIndex(qLast)) return false;
    m_fMin = newMin;
    m_fMax = newMax;
    m_fTickStep = step;
    m_nFirstTick = int(std::ceil(qFirst));
    const int last = int(std::floor(qLast));
    m_nTickCount = last - m_nFirstTick + 1;
    m_nMinorCount = 4;
    return true;
}

// Moves both ends out to ticks whatever the rounding flag says. For 1..100 with five ticks wanted,
// table 0 gives three (1, 10, 100), so table 1 is taken with seven.
bool CAxisRange::CalcLogTicks() {
    int t = 0;
    int lo = 0, hi = 0;
    for (; t < kTableCount; ++t) {
        lo = LogTickIndex(t, m_fMin, false);
        hi = LogTickIndex(t, m_fMax, true);
        if (hi - lo + 1 >= m_nWantedTicks) break;
    }
    m_nTickTable = t;
    if (t == kTableCount) return CalcLinearTicks(true);
    m_nTickCount = hi - lo + 1;
    m_nFirstTick = lo;
    m_fMin = LogTickValue(t, lo);
    m_fMax = LogTickValue(t, hi);
    return true;
}

// Numbers the ticks of all decades in one sequence, table length times decade plus position. With
// table 1, a value of 30 gives index 4 (20) as lower end and 5 (50) as upper end.
int CAxisRange::LogTickIndex(int table, float v, bool upper) {
    float x = float(std::log10(ClampToPositive(v)));
    if (!std::isfinite(x)) x = -10.0f;
    int d = int(std::floor(x));
    const float m = float(std::pow(10.0, double(x) - d));
    const float* T = kTables[table];
    const int n = kLengths[table];
    int i = 0;
    while (i < n && !(T[i] + kTolerance > m)) ++i;
    if (!upper) {
        if (i > 0) {
            if (i == n)
                i = n - 1;
            else if (T[i] - kTolerance > m)
                --i;
        }
    } else if (i == n) {
        // Above the last entry the next tick is the 1 of the following decade, so 70 goes up to
        // 100 with table 1.
        i = 0;
        ++d;
    }
    return n * d + i;
}

// Division truncates towards zero, so negative indices need the correction: index -1 with three
// entries is decade -1, position 2, which is 0.5. The position is then within the table.
int CAxisRange::SplitLogIndex(int table, int k, int* decade) {
    const int n = kLengths[table];
    int d = k / n;
    if (k % n != 0 && k < 0) --d;   // towards minus infinity
    if (decade) *decade = d;
    return k - n * d;
}

float CAxisRange::LogTickValue(int table, int k) {
    int d = 0;
    const int p = SplitLogIndex(table, k, &d);
    return kTables[table][p] * Pow10(d);
}

// Goes by the tick table alone, without looking at the axis type; MajorTick checks both.
float CAxisRange::GetTickValue(int i) const {
    if (m_nTickTable == kTableCount) return float(m_nFirstTick + i) * m_fTickStep;
    return LogTickValue(m_nTickTable, m_nFirstTick + i);
}

// Gives the first tick at or above the value. The result is not limited to the existing ticks.
int CAxisRange::GetTickIndex(float v) const {
    if (m_nTickTable == kTableCount) return int(std::ceil(float(v / m_fTickStep))) - m_nFirstTick;
    return LogTickIndex(m_nTickTable, v, true) - m_nFirstTick;
}

int CAxisRange::GetMinorTickCount(int i) const {
    if (m_nTickTable == kTableCount) return m_nMinorCount;
    const int t = m_nTickTable;
    const int p = SplitLogIndex(t, m_nFirstTick + i, nullptr);
    // The gaps of 0.2 up to 2 are cut into four parts of 0.05, the wider ones into five.
    if (t == 3) return p <= 4 ? 3 : 4;
    const float base = kTables[t][p];
    const float next = p + 1 < kLengths[t] ? kTables[t][p + 1] : 10.0f;
    int count = 0;
    for (int q = 0; q < kLengths[t + 1]; ++q) {
        const float m = kTables[t + 1][q];
        if (!(m < next)) break;
        if (m > base) ++count;
    }
    return count;
}

// The index j must stay below GetMinorTickCount. With table 1, the tick at 2 has minor ticks 3 and
// 4; j = 2 would already return the major tick 5.
float CAxisRange::GetMinorTickValue(int i, int j) const {
    if (m_nTickTable == kTableCount)
        return float(m_nFirstTick + i) * m_fTickStep + float(j + 1) * m_fTickStep / float(m_nMinorCount + 1);
    const int t = m_nTickTable;
    int d = 0;
    const int p = SplitLogIndex(t, m_nFirstTick + i, &d);
    const float base = kTables[t][p];
    if (t == 3) {
        const float next = p + 1 < kLengths[t] ? kTables[t][p + 1] : 10.0f;
        const int count = p <= 4 ? 3 : 4;
        return (base + (next - base) * float(j + 1) / float(count + 1)) * Pow10(d);
    }
    const int n1 = kLengths[t + 1];
    float mantissa = kTables[t + 1][n1 - 1];
    int seen = 0;
    for (int q = 0; q < n1; ++q) {
        if (kTables[t + 1][q] > base && ++seen == j + 1) {
            mantissa = kTables[t + 1][q];
            break;
        }
    }
    return mantissa * Pow10(d);
}

float CAxisRange::MajorTick(int i) const {
    return HasLinearTicks() ? float(m_nFirstTick + i) * m_fTickStep : LogTickValue(m_nTickTable, m_nFirstTick + i);
}

int CAxisRange::MinorCount(int i) const { return HasLinearTicks() ? m_nMinorCount : GetMinorTickCount(i); }

float CAxisRange::MinorTick(int i, int j) const {
    if (HasLinearTicks())
        return float(m_nFirstTick + i) * m_fTickStep + float(j + 1) * m_fTickStep / float(m_nMinorCount + 1);
    return GetMinorTickValue(i, j);
}

bool CAxisRange::operator!=(const CAxisRange& o) const {
    if (m_fMin != o.m_fMin || m_fMax != o.m_fMax || m_nTickCount != o.m_nTickCount ||
        m_nWantedTicks != o.m_nWantedTicks || m_nMinorCount != o.m_nMinorCount || m_nType != o.m_nType)
        return true;
    // The tick table has no meaning for linear records, so a leftover difference there does not
    // make them unequal.
    return IsLog() && o.IsLog() && m_nTickTable != o.m_nTickTable;
}
