/*
 * Holds, checks and stores generator settings, and derives from an acquisition record which FFT
 * lines a multi-sine must cover. The record comes either from the caller or from one pointer
 * shared by all generators in the process. Load reads the fields in the order Save wrote them,
 * then recomputes the lines and validates.
 */
#include "acquisition/fungen.h"

#include "common/adc.h"
#include "common/bin_strm.h"
#include "common/regsettings.h"
#include "common/utils.h"

namespace {

const CAdc*& liveSettings() {
    static const CAdc* settings = nullptr;
    return settings;
}

} // namespace

CFunGen::CFunGen() { CheckAvailable(); }

CFunGen::~CFunGen() = default;

// Only the pointer is kept, so the record must outlive its registration or be replaced with
// nullptr first.
void CFunGen::SetLiveSettings(const CAdc* settings) { liveSettings() = settings; }

const CAdc* CFunGen::GetLiveSettings() { return liveSettings(); }

void CFunGen::CheckAvailable() {
    m_bAvailable = CRegSettings::GetRegInt("Peripheral Hardware", "Generator_Active", 0, false) != 0 ? 1 : 0;
}

void CFunGen::ComputeSweepLines() {
    if (const CAdc* settings = liveSettings()) ComputeSweepLines(*settings);
}

void CFunGen::ComputeSweepLines(const CAdc& adc) {
    // A record without lines or bandwidth excites nothing.
    if (adc.m_nFftLines <= 0 || !(adc.m_dBandwidth > 0.0)) {
        m_nStartLine = m_nStopLine = 0;
        m_dLineSpacing = 0.0;
        m_nWaveformPoints = 0;
        return;
    }
    const double lines = adc.m_nFftLines;
    if (adc.m_fastScan.m_bOn) {
        // Fast scan excites a single line. The point count uses integer division: 400 lines give
        // 400 * 64 / 25 = 1024, times 4 is 4096.
        m_nStartLine = m_nStopLine = adc.m_fastScan.m_nDivider;
        m_nWaveformPoints = 4 * (adc.m_fastScan.m_nLines * 64 / 25);
    } else {
        // Lines of the spectrum only, whatever frequencies a damaged record holds.
        m_nStartLine = ClampToInt(adc.m_dActualStart / adc.m_dBandwidth * lines + 0.5, 0, adc.m_nFftLines);
        m_nStopLine = ClampToInt(adc.m_dActualStop / adc.m_dBandwidth * lines + 0.5, 0, adc.m_nFftLines);
        m_nWaveformPoints = 4 * adc.m_nSamples;
    }
    m_dLineSpacing = adc.m_dBandwidth / lines;
}

void CFunGen::Validate() {
    if (m_nWaveform < 1 || m_nWaveform > 7) m_nWaveform = WAVE_SINE;
    m_bAvailable = m_bAvailable == 1 ? 1 : 0;
    if (m_bOutputOn != 1) m_bOutputOn = 0;
    if (m_nSweepMode != 1) m_nSweepMode = SWEEP_LINEAR;
}

void CFunGen::Save(CBinOStream out, bool withAvailable, const CAdc* settings) const {
    double start = m_dStartFrequency;
    double stop = m_dStopFrequency;
    // The band is replaced only in what is written; the members keep the user's own start and
    // stop.
    if (IsMultiSine(m_nWaveform) && settings) {
        if (settings->m_fastScan.m_bOn) {
            start = settings->m_fastScan.GetLowFrequency();
            stop = settings->m_fastScan.GetHighFrequency();
        } else {
            start = settings->m_dActualStart;
            stop = settings->m_dActualStop;
        }
    }
    out.WriteChunkBegin(kFormatVersion1296, CHUNK_GENERATOR, 1296);
    if (withAvailable) out.WriteU32(u32(m_bAvailable));
    out.WriteU32(u32(m_bOutputOn));
    out.WriteU32(u32(m_nWaveform));
    out.WriteDouble(m_dAmplitude);
    out.WriteDouble(m_dFrequency);
    out.WriteDouble(start);
    out.WriteDouble(stop);
    out.WriteDouble(m_dLineSpacing);
    out.WriteDouble(m_dSweepTime);
    out.WriteU32(u32(m_nSweepMode));
    out.WriteChunkEnd();
    out.WriteChunkTail();
}

void CFunGen::ReadChunkFields(CBinIStream& in, bool withAvailable) {
    // The flag is optional in the record, so reader and writer must agree on withAvailable or the
    // later fields shift.
    if (withAvailable) m_bAvailable = i32(in.ReadU32());
    m_bOutputOn = i32(in.ReadU32());
    m_nWaveform = i32(in.ReadU32());
    m_dAmplitude = in.ReadDouble();
    m_dFrequency = in.ReadDouble();
    m_dStartFrequency = in.ReadDouble();
    m_dStopFrequency = in.ReadDouble();
    m_dLineSpacing = in.ReadDouble();
    m_dSweepTime = in.ReadDouble();
    m_nSweepMode = i32(in.ReadU32());
}

void CFunGen::Load(CBinIStream in, bool withAvailable, const CAdc* settings) {
    // A damaged record changes nothing.
    CFunGen read(*this);
    in.ReadChunkBegin32(CHUNK_GENERATOR, 1296);
    read.ReadChunkFields(in, withAvailable);
    in.ReadChunkEnd();
    in.SkipChunkTail();
    // Assigned only after the whole chunk has been read. The copy began as this object, so members
    // the chunk lacks keep their values, and the base assignment leaves a derived generator's own
    // members alone.
    CFunGen::operator=(read);
    if (settings) ComputeSweepLines(*settings);
    // Comes last because the fields were taken from the file unchecked.
    Validate();
}
