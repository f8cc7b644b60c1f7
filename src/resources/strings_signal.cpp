// Texts of the signal selection: the domain, signal and display-mode codes
// (the code of a choice is the id of its menu text), their labels, the
// prompts of the five cascade commands and the selection's one message.
#include "resources/string_table.h"

namespace res {
namespace {

const StringEntry kEntries[] = {
    {4400, "&Magnitude"},
    {4401, "&Phase"},
    {4403, "&Real"},
    {4404, "&Imaginary"},
    {4405, "M&ag. && Phase"},
    {4406, "R&eal && Imag."},
    {4407, "&Displacement"},
    {4408, "&Velocity"},
    {4409, "&Force"},
    {4410, "&Acceleration"},
    {4411, "V&oltage"},
    {4412, "H&1"},
    {4413, "H&2"},
    {4414, "&FRF"},
    {4415, "&A* B"},
    {4416, "&B* A"},
    {4417, "&Coherence"},
    {4418, "AP Di&splacement"},
    {4419, "AP V&elocity"},
    {4420, "AP Fo&rce"},
    {4421, "AP A&cceleration"},
    {4422, "A&P Voltage"},
    {4423, "Not available"},
    {4424, "I&nst. Val."},
    {4425, "RM&S"},
    {4426, "Magnitude [d&B]"},
    {4427, "Mag. [dB] && P&hase"},
    {4428, "Freq.-Band-Sel."},
    {4429, "Magnitude [&dB(A)]"},
    {4430, "&Nyquist"},
    {4431, "&Time"},
    {4432, "&FFT"},
    {4433, "&3rd Octave"},
    {4434, "FFT && 3rd &Octave"},
    {4601, "Amplitude"},
    {4606, "Frequency"},
    {6240, "3rd Octave mode not available.\nFrequency range is too small to calculate 3rd Octave bands."},
    // Prompts of the cascade commands (status line, then tool tip).
    {0x8016, "Select a new display mode\nChange Display Mode"},
    {0x8017, "Select a signal calculated from channel A for input\nChannel A"},
    {0x8018, "Select a signal calculated from channel B for input\nChannel B"},
    {0x8019, "Select a signal calculated from channel A and channel B for input\nChannel A and B"},
    {0x8158, "Select a new signal domain mode\nChange Domain Mode"},
};

} // namespace

TAV_STRING_RANGE(kSignalStrings, kEntries);

} // namespace res
