/*
 * Saves and loads the calibration record as one chunk, with the body fields written and read
 * between the chunk's begin and end calls.
 */
#include "common/units.h"

#include "common/bin_strm.h"

// The order is the file layout, so ReadFields has to change with it.
void CChannelCalib::WriteFields(CBinOStream& out) const {
    out.WriteU32(m_nChannels);
    out.WriteDouble(m_dFactorA);
    out.WriteDouble(m_dFactorB);
    out << m_unitA << m_unitB;
}

void CChannelCalib::ReadFields(CBinIStream& in) {
    m_nChannels = in.ReadU32();
    m_dFactorA = in.ReadDouble();
    m_dFactorB = in.ReadDouble();
    in >> m_unitA >> m_unitB;
}

void CChannelCalib::Save(CBinOStream out) const {
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_CHANNEL_CALIB, kChunkVersion);
    WriteFields(out);
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CChannelCalib::Load(CBinIStream in) {
    in.ReadChunkBegin(CHUNK_CHANNEL_CALIB, i32(kChunkVersion));
    ReadFields(in);
    in.ReadChunkEnd();
    in.SkipChunkTail();
}
