#pragma once
// The calibration record of the two input channels: which channels are
// recorded, and the calibration factor and unit of each. Channel B (the
// vibrometer) is always recorded; channel A (the reference) only when both
// channels are selected. Persists as chunk 10006, nested in the acquisition
// settings chunk.
#include "common/unit.h"
#include "common/unitstr.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;

class CChannelCalib {
public:
    static constexpr u32 kChunkVersion = 1296;

    // Leaves the channel selection to the owner; factors 1.0, units (0, 4).
    CChannelCalib() = default;

    // Chunk 10006, format and chunk version 1296, every field summed, no tail.
    void Save(CBinOStream out) const;
    // Reads chunk 10006 (chunk version at most 1296), checks its checksum and
    // skips its tail.
    void Load(CBinIStream in);
    // The body fields in file order, summed into the stream's checksum.
    void ReadFields(CBinIStream& in);
    void WriteFields(CBinOStream& out) const;

    bool operator==(const CChannelCalib&) const = default;

    u32 m_nChannels = 1;        // 1 = channels A and B, 0 = channel B only
    double m_dFactorA = 1.0;    // base units of unit A's quantity per volt
    double m_dFactorB = 1.0;    // m/s per volt
    CUnit m_unitA;
    CUnit m_unitB;
};
