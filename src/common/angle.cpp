/*
 * Converts complex components to 16-bit phase units and answers cosine and sine from one shared
 * table. Lookups go through Get, which builds the table if the global pointer is null;
 * DeleteAngleTable resets that pointer, so a later lookup builds a new one.
 */
#include "common/angle.h"

#include <cmath>
#include <numbers>

namespace {
CAngleTable* g_pAngleTable = nullptr;
}

CAngleTable::CAngleTable() : m_table(new float[kEntries]) {
    const double step = std::numbers::pi / 32768.0;
    for (int i = 0; i < kEntries; ++i) {
        const int s = i16(u16(i));
        m_table[i] = float(std::cos(step * s));
    }
}

CAngleTable::~CAngleTable() { delete[] m_table; }

const CAngleTable& CAngleTable::Get() {
    if (!g_pAngleTable)
        CreateAngleTable();
    return *g_pAngleTable;
}

void CreateAngleTable() {
    if (!g_pAngleTable)
        g_pAngleTable = new CAngleTable;
}

void DeleteAngleTable() {
    delete g_pAngleTable;
    g_pAngleTable = nullptr;
}

const CAngleTable* GetAngleTable() { return g_pAngleTable; }

u16 PhaseUnitsFromReIm(float re, float im) {
    double phi;
    if (re != 0.0f)
        phi = std::atan2(double(im), double(re));
    else
        phi = im > 0.0f ? std::numbers::pi / 2.0 : -std::numbers::pi / 2.0;
    if (std::isnan(phi))   // a NaN component has no phase; keep the conversion defined
        return 0;
    // Always positive, so truncation rounds half up.
    const double units = 32768.0 / std::numbers::pi * phi + 65536.5;
    // For -90 degrees the sum is 49152.5, which gives 0xC000; the mask folds sums of 65536 and
    // above back into one turn.
    return u16(u32(units) & 0xFFFFu);
}

CAngle& CAngle::AngleFromReIm(const float& re, const float& im) {
    m_units = PhaseUnitsFromReIm(re, im);
    return *this;
}

float CAngle::Cos() const { return CAngleTable::Get().Cos(m_units); }

// The sine is the cosine a quarter turn earlier; the cast wraps units below 0x4000.
float CAngle::Sin() const { return CAngleTable::Get().Cos(u16(m_units - 0x4000u)); }
