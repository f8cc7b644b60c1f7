/*
 * Plays an acquisition board on top of a simulated rig. Starting notes the clock time; the data
 * count as ready once the record's duration has passed, and ReadTimeData then fetches the record
 * from that start time. ReadSpectra transforms the channels stored by ReadTimeData, so it must run
 * after it. Faults suppress readiness, raise the trigger timeout or force the overload flag.
 */
#include "rigboard.h"

#include "platform/system/clock.h"

namespace {
double seconds() { return double(plat::Clock::now()) / double(plat::Clock::kFrequency); }
} // namespace

CRigBoard::CRigBoard(sim::Rig& rig, sim::Fault fault) : CAdcBoard(BOARD_NONE), rig_(rig), fault_(fault) {
    m_nStartGateMask = 0x80;
}

void CRigBoard::StartAcquisition() {
    m_bStartArmed = 0;
    started_ = true;
    start_ = seconds();
}

i32 CRigBoard::IsDataReady() {
    if (!started_ || fault_ == sim::Fault::NoTrigger || fault_ == sim::Fault::Timeout) return 0;
    // With 1024 samples and a bandwidth of 1000 the rate is 2560 per second, so data are ready
    // after 0.4 s.
    return seconds() >= start_ + double(GetEffectiveSamples()) / SampleRate() ? 1 : 0;
}

i32 CRigBoard::IsTriggerTimeout() {
    return started_ && fault_ == sim::Fault::Timeout && seconds() >= start_ + m_nWaitingTime ? 1 : 0;
}

void CRigBoard::ReadTimeData() {
    const i32 n = GetEffectiveSamples();
    sim::RigBlock block = rig_.record(start_, SampleRate(), n);
    started_ = false;
    // Latched before the loop, which scales channel B with it.
    m_dLatchedScale = m_dArmedScale;
    m_timeA.SetSize(n);
    m_timeB.SetSize(n);
    for (i32 i = 0; i < n; ++i) {
        m_timeA[i] = block.force[size_t(i)];
        m_timeB[i] = float(block.velocity[size_t(i)] * m_dLatchedScale);
    }
    overRange_ = block.overRange || fault_ == sim::Fault::OverRange;
    IntegrateTimeB();
    m_bTimeDataValid = 1;
    if (IsMultiFrame()) WindowFrames(0, 0);
}

void CRigBoard::ReadSpectra() {
    if (IsMultiFrame()) {
        TransformFrames(0, 0);
        return;
    }
    const i32 n = GetFftSize();
    auto fill = [&](const CFloatArray& time, CFloatArray& buffer, CFftWindow& window) {
        CFloatArray w(n);
        window.Compute(w);
        buffer.SetSize(n);
        // Samples missing at the end of a short record count as zero.
        for (i32 i = 0; i < n; ++i) buffer[i] = (i < time.GetSize() ? time[i] : 0.0f) * w[i];
        m_fft.Transform(buffer, 0);
    };
    fill(m_timeB, m_fftBufferB[0], WindowOfB());
    if (IsTwoChannel()) fill(m_timeA, m_fftBufferA[0], WindowOfA());
}

i32 CRigBoard::GetOverloadStatus() {
    return (overRange_ ? 2 : 0) | (IsMultiFrame() ? FrameStatusBits() : 0);
}
