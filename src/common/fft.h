#pragma once
// The real FFT of one frame buffer, in place.
//
// For n samples x[0..n-1] with X[k] = sum_j x[j] exp(-2 pi i j k / n), the
// buffer afterwards holds the halfcomplex layout, scaled by s = 2 / N (N the
// count of real samples given to the transform, or n when that count is 0):
//   [0]         s X[0]            (real)
//   [k]         s Re X[k]         1 <= k < n/2
//   [n/2]       s X[n/2]          (real Nyquist line; only for an even n)
//   [n - k]     s Im X[k]         1 <= k < n/2
// A sine of peak amplitude a on line k thus has magnitude a at line k, and a
// zero-padded frame keeps the amplitude scale of its N real samples.
//
// Power-of-two sizes (every size the acquisition produces) take a fast path:
// the n real samples are transformed as n/2 complex points by an iterative
// radix-4/radix-2 decimation-in-time FFT on split real/imaginary scratch
// arrays, followed by the real split step, with twiddle factors precomputed
// in double precision once per process. Other sizes take a direct transform.
// Scratch buffers belong to the object and only grow, so repeated transforms
// of one size allocate nothing.
#include <vector>

#include "platform/base/types.h"

class CFloatArray;

class CFft {
public:
    static constexpr i32 kMinSize = 64;
    static constexpr i32 kMaxSize = 16384;

    CFft() = default;

    // Transforms the array in place into the layout above and returns 1; an
    // array of fewer than 64 or more than 16384 elements gives 0 and stays
    // unchanged. `count`: the real samples before zero padding (0 = all).
    // The transform is always the forward one; `inverse` is accepted for the
    // callers' signature and must be 0.
    int Transform(CFloatArray& data, i32 count = 0, int inverse = 0);
    // The same on a raw buffer of n floats.
    int Transform(float* data, i32 n, i32 count = 0, int inverse = 0);

    // 1 when n, halved while it is at least 2, reaches an odd value above 1.
    static int IsNotPowerOfTwo(i32 n);

    // The size of the last transform and whether it took the direct path.
    i32 GetSize() const { return m_n; }
    int GetNotPowerOfTwo() const { return m_bNotPowerOfTwo; }

private:
    // Power-of-two path: n real samples as n/2 complex points.
    void RealFft(float* data, i32 n, float scale);
    // In-place complex FFT of m points (bit-reversed input) on the scratch.
    void ComplexFft(i32 m);
    // The split step: the n/2-point complex spectrum into the scaled
    // halfcomplex spectrum of the n real samples.
    void UnpackSpectrum(float* data, i32 n, float scale);
    // Other sizes.
    void ForwardDft(float* data, i32 n, float scale);

    i32 m_n = 0;
    int m_bNotPowerOfTwo = 0;

    std::vector<float> m_re;   // scratch: real parts
    std::vector<float> m_im;   // scratch: imaginary parts
    // Direct path: cos and sin of 2 pi i / n for the last such size.
    i32 m_dftSize = 0;
    std::vector<double> m_dftCos;
    std::vector<double> m_dftSin;
    std::vector<double> m_dftRe;
    std::vector<double> m_dftIm;
};
