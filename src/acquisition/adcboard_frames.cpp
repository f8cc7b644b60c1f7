// Multi-frame analysis: frame boundaries to slices, windowing, transform.
#include <algorithm>

#include "acquisition/adcboard.h"

// Only enlarges the arrays. Boundaries need one entry per frame, while the slices get the full 12
// slots whatever the frame count.
void CAdcBoard::EnsureBoundarySlots() {
    if (m_frameBoundaries.GetSize() < m_nFrames) m_frameBoundaries.SetSize(m_nFrames);
    if (m_frameSlices.GetSize() < kMaxFrameSlots) m_frameSlices.SetSize(kMaxFrameSlots);
}

// With 5 frames, (0, 0) becomes 0 to 4, (3, 4) stays, and (2, 5) is refused. The callers pass
// their own copies, so each of them resolves the range for itself.
bool CAdcBoard::FrameRange(i32& first, i32& last) const {
    const i32 frames = std::min(m_nFrames, kMaxFrameSlots);
    if (last == 0) last = frames - 1;
    return frames >= 1 && first >= 0 && first <= last && last < frames;
}

// Zero is the mark for an unset boundary, which BoundariesUnset looks for.
void CAdcBoard::ClearFrameBoundaries() {
    ZeroIntCArray(m_frameBoundaries);
    ZeroIntCArray(m_frameSlices);
}

// An empty array counts as unset too.
bool CAdcBoard::BoundariesUnset() const {
    for (i32 i = 0; i < m_frameBoundaries.GetSize(); ++i)
        if (m_frameBoundaries[i] != 0) return false;
    return true;
}

void CAdcBoard::SetDefaultFrameBoundaries() {
    if (m_nFrames < 1) return;
    EnsureBoundarySlots();
    // Equal frames over the first 90 % of the record: 1000 samples and 4 frames give d = 225 and
    // boundaries 224, 449, 674 and 899. Each boundary is the last sample of its frame, counted
    // from 0.
    const i32 d = i32(double(GetEffectiveSamples()) * 0.9 / m_nFrames);
    for (i32 i = 0; i < m_nFrames; ++i) m_frameBoundaries[i] = (i + 1) * d - 1;
}

// Turns the boundaries into frame lengths and decides whether they can be used. The flag starts as
// valid and any violated limit clears it; slices written before that point must then not be used,
// which is why the later steps test the flag.
void CAdcBoard::ComputeFrameSlices() {
    m_bFrameSlicesValid = 1;
    const i32 frames = m_nFrames;
    if (frames < 1) return;
    if (frames > kMaxFrameSlots) {
        m_bFrameSlicesValid = 0;
        return;
    }
    EnsureBoundarySlots();
    const bool manual = !m_bBoundariesAuto;
    const bool halfAuto = m_bBoundariesAuto && !m_bBoundariesFullyAuto;
    if (manual && BoundariesUnset()) SetDefaultFrameBoundaries();

    const i32 samples = GetEffectiveSamples();
    // Longest length a frame may have, an equal share of the record. With 1000 samples and 4
    // frames it is 250, and a slice fraction of 0.5 makes 125 the shortest.
    const i32 p = samples / frames;
    // At least one sample per frame, whatever the fraction gives for tiny P.
    const i32 m = std::max(1, i32(float(p) * m_fFrameSliceFraction + 0.5f));
    // Frames must lie inside the recorded signals and the FFT buffers.
    const i32 signal = std::min(m_timeB.GetSize(), IsTwoChannel() ? m_timeA.GetSize() : m_timeB.GetSize());
    const i32 buffer = GetFftSize();
    auto invalid = [this] { m_bFrameSlicesValid = 0; };

    if (!halfAuto) {
        for (i32 i = 0; i < frames; ++i) {
            const i32 start = i == 0 ? 0 : m_frameBoundaries[i - 1] + 1;
            // A frame begins one sample after the previous boundary. Boundaries that repeat or run
            // backwards give a length below 1 and fail the test against m.
            const i64 length = i64(m_frameBoundaries[i]) - start + 1;
            if (length > p || length < m || length > buffer || m_frameBoundaries[i] >= signal) return invalid();
            m_frameSlices[i] = i32(length);
        }
    } else {
        if (m_frameBoundaries[0] == 0) return invalid();
        // In this mode entry 0 holds the last sample of the whole range on entry, and the loop
        // below replaces it with the end of the first frame.
        const i64 total = i64(m_frameBoundaries[0]) + 1;
        const i64 q = total / frames, r = total % frames;
        if (q + (r > 0 ? 1 : 0) > p || q < m || q + (r > 0 ? 1 : 0) > buffer || m_frameBoundaries[0] >= signal)
            return invalid();
        i32 end = -1;
        for (i32 i = 0; i < frames; ++i) {
            // The remainder is spread over the first r frames. A total of 1002 samples in 4 frames
            // gives lengths 251, 251, 250, 250 and boundaries 250, 501, 751, 1001.
            const i32 length = i32(q) + (i < r ? 1 : 0);
            m_frameSlices[i] = length;
            end += length;
            m_frameBoundaries[i] = end;
        }
    }
    if (m_bBoundariesAuto) {
        i32 longest = m_frameSlices[0], shortest = m_frameSlices[0];
        for (i32 i = 1; i < frames; ++i) {
            longest = std::max(longest, m_frameSlices[i]);
            shortest = std::min(shortest, m_frameSlices[i]);
        }
        // Automatic frames may differ in length by at most a fifth of the equal share, 50 samples
        // for a share of 250. Manual boundaries are not held to this.
        if (longest - shortest > i32(double(p) * 0.2)) return invalid();
    }
}

// Each frame gets its own coefficients because the lengths can differ. They are kept after
// windowing, since RemoveWindowedMean needs the same values again.
void CAdcBoard::ComputeFrameWindows(i32 first, i32 last) {
    if (!m_bFrameSlicesValid) return;
    if (!FrameRange(first, last)) return;
    const bool two = IsTwoChannel();
    if (m_windowCoefB.GetSize() < m_nFrames) m_windowCoefB.SetSize(m_nFrames);
    if (two && m_windowCoefA.GetSize() < m_nFrames) m_windowCoefA.SetSize(m_nFrames);
    for (i32 f = first; f <= last; ++f) {
        m_windowCoefB[f].SetSize(m_frameSlices[f]);
        WindowOfB().Compute(m_windowCoefB[f]);
        if (two) {
            m_windowCoefA[f].SetSize(m_frameSlices[f]);
            WindowOfA().Compute(m_windowCoefA[f]);
        }
    }
}

void CAdcBoard::WindowFrames(i32 first, i32 last) {
    if (!IsMultiFrame()) return;
    // Slices come first because the windows and the copy below take their lengths from them.
    ComputeFrameSlices();
    if (!m_bFrameSlicesValid) return;
    if (!FrameRange(first, last)) return;
    if (m_fftBufferB.GetSize() < m_nFrames || (IsTwoChannel() && m_fftBufferA.GetSize() < m_nFrames)) return;
    ComputeFrameWindows(first, last);
    const bool two = IsTwoChannel();
    for (i32 f = first; f <= last; ++f) {
        const i32 start = f == 0 ? 0 : m_frameBoundaries[f - 1] + 1;
        const i32 length = m_frameSlices[f];
        CFloatArray& b = m_fftBufferB[f];
        // Clears what an earlier transform left in the buffer; a frame shorter than the buffer
        // would otherwise keep old values behind its last sample.
        b.Zero();
        if (two) m_fftBufferA[f].Zero();
        for (i32 m = 0; m < length && m < b.GetSize(); ++m) {
            b[m] = m_timeB[start + m] * m_windowCoefB[f][m];
            if (two && m < m_fftBufferA[f].GetSize()) m_fftBufferA[f][m] = m_timeA[start + m] * m_windowCoefA[f][m];
        }
    }
    RemoveWindowedMean(first, last);
}

void CAdcBoard::RemoveWindowedMean(i32 first, i32 last) {
    if (!FrameRange(first, last)) return;
    auto remove = [&](CFloatFrameArray& buffers, CFloatFrameArray& windows, const CFftWindow& window) {
        if (window.GetType() == CFftWindow::kRectangle) return;
        for (i32 f = first; f <= last && f < buffers.GetSize() && f < windows.GetSize(); ++f) {
            const i32 length = std::min({m_frameSlices[f], buffers[f].GetSize(), windows[f].GetSize()});
            if (length <= 0) continue;
            double sum = 0.0;
            for (i32 n = 0; n < length; ++n) sum += buffers[f][n];
            const double mean = sum / length;
            for (i32 n = 0; n < length; ++n) buffers[f][n] = float(buffers[f][n] - windows[f][n] * mean);
        }
    };
    remove(m_fftBufferB, m_windowCoefB, WindowOfB());
    if (IsTwoChannel()) remove(m_fftBufferA, m_windowCoefA, WindowOfA());
}

// Replaces the windowed samples in the FFT buffers by their spectra, so WindowFrames has to fill
// the buffers again before each call.
void CAdcBoard::TransformFrames(i32 first, i32 last) {
    if (!m_bFrameSlicesValid) return;
    if (!FrameRange(first, last)) return;
    for (i32 f = first; f <= last; ++f) {
        if (f < m_fftBufferB.GetSize()) m_fft.Transform(m_fftBufferB[f], m_frameSlices[f]);
        if (IsTwoChannel() && f < m_fftBufferA.GetSize()) m_fft.Transform(m_fftBufferA[f], m_frameSlices[f]);
    }
}

void CAdcBoard::MoveFrameBoundary(i32 frame, i32 lastSample) {
    if (!IsMultiFrame()) return;
    // Frames are counted from 1; any other number would write outside the
    // boundaries.
    if (frame < 1 || frame > m_nFrames || frame > kMaxFrameSlots) return;
    EnsureBoundarySlots();
    const i32 i = frame - 1;
    m_frameBoundaries[i] = lastSample;
    // A boundary ends one frame and starts the next, so both are windowed again. With 4 frames,
    // moving frame 2 covers indices 1 and 2, moving frame 4 only index 3.
    const i32 last = i == m_nFrames - 1 ? i : i + 1;
    // A range ending at frame 0 is written as (0, 0), which means "to the last
    // frame"; with one frame that is the same frame.
    WindowFrames(i, last);
    // If the moved boundary makes the slices invalid, this call and the next return at once and
    // the previous results stay in place.
    TransformFrames(i, last);
    ProcessSpectra(0);
}

void CAdcBoard::RecomputeFrames(const CFrameBoundaryArray& boundaries) {
    if (m_nFrames < 1 || boundaries.GetSize() < m_nFrames) return;
    EnsureBoundarySlots();
    for (i32 i = 0; i < m_nFrames; ++i) m_frameBoundaries[i] = boundaries[i];
    // The range (0, 0) stands for all frames here, as all boundaries may have changed.
    WindowFrames(0, 0);
    TransformFrames(0, 0);
    ProcessSpectra(0);
}
