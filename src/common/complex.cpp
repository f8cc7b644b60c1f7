/*
 * Converts Cartesian parts to polar form; 3 + j4 gets magnitude 5.
 */
#include "common/complex.h"

#include <cmath>

CPolarComplex::CPolarComplex(const float& re, const float& im) {
    const float sumOfSquares = re * re + im * im;
    m_mag = float(std::sqrt(double(sumOfSquares)));
    m_phase = PhaseUnitsFromReIm(re, im);
}
