#pragma once
// Phases as 16-bit binary angles: 65536 units per full turn, 0x4000 = 90
// degrees, 0x8000 = 180 degrees, 0xC000 = 270 (= -90) degrees. All arithmetic
// wraps modulo 65536, so adding angles adds phases and negating conjugates.
// Cosine and sine are lookups in one global table of 65536 floats.
#include "platform/base/types.h"

class CAngleTable;

class CAngle {
public:
    constexpr CAngle() = default;
    constexpr explicit CAngle(u16 units) : m_units(units) {}

    constexpr u16 GetUnits() const { return m_units; }
    constexpr void SetUnits(u16 units) { m_units = units; }
    // units x 360 / 65536, in 0 .. 360
    constexpr double GetDegrees() const { return m_units * 360.0 / 65536.0; }

    // Sets the angle to the phase of re + j im and returns it. A real part of
    // exactly 0 gives +90 degrees for im > 0 and -90 degrees otherwise, so
    // (0, 0) gives 0xC000.
    CAngle& AngleFromReIm(const float& re, const float& im);

    // Table lookups: Cos = table[a], Sin = table[a - 0x4000].
    float Cos() const;
    float Sin() const;

    constexpr CAngle operator+(CAngle o) const { return CAngle(u16(m_units + o.m_units)); }
    constexpr CAngle operator-(CAngle o) const { return CAngle(u16(m_units - o.m_units)); }
    constexpr CAngle operator-() const { return CAngle(u16(0u - m_units)); }
    constexpr CAngle& operator+=(CAngle o) { m_units = u16(m_units + o.m_units); return *this; }
    constexpr CAngle& operator-=(CAngle o) { m_units = u16(m_units - o.m_units); return *this; }
    constexpr bool operator==(const CAngle&) const = default;

private:
    u16 m_units = 0;
};
static_assert(sizeof(CAngle) == 2);

// The phase unit of re + j im by the rule above (shared by CAngle and
// CPolarComplex).
u16 PhaseUnitsFromReIm(float re, float im);

// The global cosine table: entry i = cos(pi/32768 x s), s = i as a signed
// 16-bit number, computed in double and stored as float.
class CAngleTable {
public:
    static constexpr int kEntries = 65536;

    CAngleTable();
    ~CAngleTable();
    CAngleTable(const CAngleTable&) = delete;
    CAngleTable& operator=(const CAngleTable&) = delete;

    float Cos(u16 units) const { return m_table[units]; }
    const float* GetData() const { return m_table; }

    // The live table. Created on first use when start-up has not created it
    // yet (tests, tools), so a lookup never reaches a freed table.
    static const CAngleTable& Get();

private:
    float* m_table;   // kEntries floats, owned
};

// Creates the global table (once; later calls keep the existing one).
void CreateAngleTable();
// Frees the global table and clears the global pointer. A lookup after it
// creates a fresh table rather than reading freed memory.
void DeleteAngleTable();
// The global pointer (nullptr while no table exists).
const CAngleTable* GetAngleTable();
