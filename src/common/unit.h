#pragma once
// The unit of one input channel: a physical quantity with an SI prefix.
#include <string>

#include "common/msg_ids.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

class CUnit {
public:
    enum Quantity : i32 { Displacement = 0, Velocity = 1, Acceleration = 2, Force = 3, Voltage = 4 };
    enum Prefix : i32 { Tera = 0, Giga, Mega, Kilo, None, Milli, Micro, Nano, Pico };
    static constexpr int kQuantityCount = 5;
    static constexpr int kPrefixCount = 9;
    static constexpr int kQuantityNameId = msgid::kFirstQuantityName;   // string ids 4100 .. 4104

    CUnit() = default;
    CUnit(i32 quantity, i32 prefix) : m_nQuantity(quantity), m_nPrefix(prefix) {}

    // Prefix text followed by the base unit text ("mm/s", "km/s²", "V").
    std::string GetText() const;
    // String-table text 4100 + quantity; a quantity outside 0..4 gives 4100.
    std::string GetQuantityName() const;
    // The prefix factor (1e12 .. 1e-12); an index outside 0..8 gives 1.
    double GetFactor() const;
    // "T" .. "p"; an index out of range gives "".
    std::string GetPrefixText() const;
    // "m", "m/s", "m/s²", "N", "V"; a quantity out of range gives "m".
    std::string GetBaseUnitText() const;

    bool operator==(const CUnit&) const = default;

    i32 m_nQuantity = Displacement;
    i32 m_nPrefix = None;
};

// Stream form: u32 quantity, u32 prefix, both summed into the enclosing chunk.
CBinOStream& operator<<(CBinOStream& out, const CUnit& unit);
CBinIStream& operator>>(CBinIStream& in, CUnit& unit);
