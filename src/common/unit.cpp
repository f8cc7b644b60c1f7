/*
 * Turns a unit's two indices into texts and a factor, and streams them as two 32-bit values.
 * Reading does not check their range, so each getter checks the index before it touches a table.
 */
#include "common/unit.h"

#include "common/bin_strm.h"
#include "platform/base/text.h"

namespace {

// Indexed by Prefix, in step with kPrefixFactors: entry 3 is "k" here and 1e3 there.
const char* const kPrefixTexts[CUnit::kPrefixCount] = {"T", "G", "M", "k", "", "m", "µ", "n", "p"};
const double kPrefixFactors[CUnit::kPrefixCount] = {1e12, 1e9, 1e6, 1e3, 1.0, 1e-3, 1e-6, 1e-9, 1e-12};
const char* const kBaseTexts[CUnit::kQuantityCount] = {"m", "m/s", "m/s²", "N", "V"};

bool prefixInRange(i32 p) { return p >= 0 && p < CUnit::kPrefixCount; }
bool quantityInRange(i32 q) { return q >= 0 && q < CUnit::kQuantityCount; }

} // namespace

std::string CUnit::GetText() const { return GetPrefixText() + GetBaseUnitText(); }

std::string CUnit::GetQuantityName() const {
    return plat::loadString(kQuantityNameId + (quantityInRange(m_nQuantity) ? m_nQuantity : 0));
}

double CUnit::GetFactor() const { return prefixInRange(m_nPrefix) ? kPrefixFactors[m_nPrefix] : 1.0; }

std::string CUnit::GetPrefixText() const { return prefixInRange(m_nPrefix) ? kPrefixTexts[m_nPrefix] : ""; }

std::string CUnit::GetBaseUnitText() const {
    return quantityInRange(m_nQuantity) ? kBaseTexts[m_nQuantity] : kBaseTexts[0];
}

CBinOStream& operator<<(CBinOStream& out, const CUnit& unit) {
    out.WriteU32(u32(unit.m_nQuantity));
    out.WriteU32(u32(unit.m_nPrefix));
    return out;
}

CBinIStream& operator>>(CBinIStream& in, CUnit& unit) {
    // Same order as operator<<; a stored 0xFFFFFFFF becomes quantity -1, which the getters treat
    // as 0.
    unit.m_nQuantity = i32(in.ReadU32());
    unit.m_nPrefix = i32(in.ReadU32());
    return in;
}
