#pragma once
// The scale of one graph axis: its range, linear or logarithmic type, and
// the major and minor ticks that belong to it. A plain value record of
// fourteen 32-bit fields; an axis keeps a list of them as its scale history
// (the last record is the scale in force).
//
// Ticks are automatic linear (a step of 1, 2.5 or 5 times a power of ten, 4
// minor ticks), fixed linear (five ticks at -2..2 quarters of the range, 2
// minor ticks) or logarithmic from four decade tables. A logarithmic record
// that spans too little for the finest table falls back to linear ticks
// (tick table 4) and keeps its logarithmic type.
//
// The 32-bit float rounding points of the arithmetic are part of the
// behaviour: they decide where ticks fall for ranges near a grid point.
#include "platform/base/types.h"

class CAxisRange {
public:
    static constexpr int kLinear = 1;
    static constexpr int kLogarithmic = 2;
    static constexpr int kTableCount = 4;   // also the tick table of linear ticks

    CAxisRange& Init(float min, float max, int wanted, int minor, bool roundValues, bool autoTicks, int type,
                     int allowed);
    void SetRange(float min, float max, bool roundValues, bool autoTicks, int type);

    float GetTickValue(int i) const;
    int GetTickIndex(float v) const;
    int GetMinorTickCount(int i) const;
    float GetMinorTickValue(int i, int j) const;

    bool operator!=(const CAxisRange& other) const;
    bool operator==(const CAxisRange& other) const { return !(*this != other); }

    bool CalcLinearTicks(bool roundValues);
    bool CalcLogTicks();
    static int LogTickIndex(int table, float v, bool upper);
    static float LogTickValue(int table, int k);
    static int SplitLogIndex(int table, int k, int* decade);
    static int TableLength(int table);
    static float TableEntry(int table, int p);

    bool IsLog() const { return m_nType == kLogarithmic; }
    // Whether the ticks are linear: a linear record, or a logarithmic one
    // that fell back to linear ticks.
    bool HasLinearTicks() const { return !IsLog() || m_nTickTable == kTableCount; }
    // Major tick i and minor tick j after it, whichever kind the ticks are.
    float MajorTick(int i) const;
    int MinorCount(int i) const;
    float MinorTick(int i, int j) const;

    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
    i32 m_nFirstTick = 0;
    i32 m_nWantedTicks = 5;
    i32 m_nTickCount = 0;
    i32 m_nType = kLinear;
    i32 m_nAllowedTypes = 1;
    i32 m_bRound = 0;
    i32 m_bAutoTicks = 1;
    float m_fTickStep = 1.0f;
    i32 m_nInitMinor = 4;
    i32 m_nMinorCount = 4;
    i32 m_nTickTable = 0;
    float m_fLogFloor = 1e-10f;
};
static_assert(sizeof(CAxisRange) == 14 * 4);
