// The templates of the acquisition sheet's pages.
#include "resources/dialogs.h"

namespace res {

namespace {

using C = ControlDef;

// Controls with a .group are placed in the grid of that group box, so row 0 of group 1801 and row
// 0 of group 1831 are different cells. cs::Group stands on the first radio of a set (1795 and
// 1832) and marks where a new set of choices begins, so it must move along if another radio is put
// first. In a label "&&" shows one ampersand and a single "&" marks the access key: the second
// radio reads "Vibrometer & Reference ( B & A )" with R as its key.
DialogDef generalPage() {
    return DialogDef{
        162, "General", 0, "MS Sans Serif", 8,
        {
            C{.id = 1801, .kind = Ctl::GroupBox, .text = "Channel Select", .row = 0, .col = 0},
            C{.id = 1795, .kind = Ctl::Radio, .text = "&Vibrometer ( B )", .style = cs::Group, .row = 0,
              .group = 1801},
            C{.id = 1796, .kind = Ctl::Radio, .text = "Vibrometer && &Reference ( B && A )", .row = 1, .group = 1801},
            C{.id = 1831, .kind = Ctl::GroupBox, .text = "Averaging", .row = 1, .col = 0},
            C{.id = 1832, .kind = Ctl::Radio, .text = "&Off", .style = cs::Group, .row = 0, .col = 0, .group = 1831},
            C{.id = 1833, .kind = Ctl::Radio, .text = "&Magnitude", .row = 1, .col = 0, .group = 1831},
            C{.id = 1834, .kind = Ctl::Radio, .text = "&Complex", .row = 2, .col = 0, .group = 1831},
            C{.kind = Ctl::Static, .text = "R&ate :", .style = cs::Right, .row = 1, .col = 1, .group = 1831},
            C{.id = 1010, .kind = Ctl::Edit, .row = 1, .col = 2, .group = 1831, .width = 36},
            C{.id = 1079, .kind = Ctl::Spin, .style = cs::SetBuddyInt, .row = 1, .col = 3, .group = 1831,
              .buddy = 1010},
            C{.id = 1088, .kind = Ctl::CheckBox, .text = "R&emeasure all invalid points automatically", .row = 2,
              .col = 0},
            C{.id = 2180, .kind = Ctl::CheckBox, .text = "&Fast scan", .row = 3, .col = 0},
        }};
}

// The grid is four columns wide: label, edit, spin and hint. The check boxes span all four, so
// their long texts need not fit into the narrow label column. The last row splits the same width
// two and two, its label over columns 0 and 1 and its edit over 2 and 3. Spin 2163 names edit 2133
// as its buddy, so the two ids must be changed together. The pulses edit 2136 has no spin.
DialogDef framesPage() {
    return DialogDef{
        219, "Frames", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Frames :", .row = 0, .col = 0},
            C{.id = 2133, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 30},
            C{.id = 2163, .kind = Ctl::Spin, .style = cs::SetBuddyInt, .row = 0, .col = 2, .buddy = 2133},
            C{.kind = Ctl::Static, .text = "' 0 '  disables the frame mode", .row = 0, .col = 3},
            C{.id = 2134, .kind = Ctl::CheckBox, .text = "&Automatic frame boundaries", .row = 1, .col = 0,
              .colSpan = 4},
            C{.id = 2135, .kind = Ctl::CheckBox, .text = "&Use pulses for individual frames", .row = 2, .col = 0,
              .colSpan = 4},
            C{.id = 2146, .kind = Ctl::Static, .text = "&Pulses per engine cycle :", .row = 3, .col = 0,
              .colSpan = 2},
            C{.id = 2136, .kind = Ctl::Edit, .row = 3, .col = 2, .colSpan = 2, .width = 40},
        }};
}

// Source is two rows high in column 0 because its four radios need more height than the two of
// Slope beside it, and Settings then spans both columns in row 2. Inside Settings the columns are
// label, edit, spin and unit, and the Failure list spans the last three of them. The spins pair
// with their edits as 1046 with 1012, 1049 with 1011 and 1050 with 1014. The Source ids run 1800,
// 1797, 1798, 1799 down the rows, so a row can't be worked out from an id by subtraction.
DialogDef triggerPage() {
    return DialogDef{
        133, "Trigger", 0, "MS Sans Serif", 8,
        {
            C{.id = 1802, .kind = Ctl::GroupBox, .text = "Source", .row = 0, .col = 0, .rowSpan = 2},
            C{.id = 1800, .kind = Ctl::Radio, .text = "&Off", .style = cs::Group, .row = 0, .group = 1802},
            C{.id = 1797, .kind = Ctl::Radio, .text = "Channel &A", .row = 1, .group = 1802},
            C{.id = 1798, .kind = Ctl::Radio, .text = "Channel &B", .row = 2, .group = 1802},
            C{.id = 1799, .kind = Ctl::Radio, .text = "&External", .row = 3, .group = 1802},
            C{.id = 1803, .kind = Ctl::GroupBox, .text = "Slope", .row = 0, .col = 1},
            C{.id = 1805, .kind = Ctl::Radio, .text = "&Rising", .style = cs::Group, .row = 0, .group = 1803},
            C{.id = 1806, .kind = Ctl::Radio, .text = "&Falling", .row = 1, .group = 1803},
            C{.id = 1804, .kind = Ctl::GroupBox, .text = "Settings", .row = 2, .col = 0, .colSpan = 2},
            C{.kind = Ctl::Static, .text = "&Level :", .row = 0, .col = 0, .group = 1804},
            C{.id = 1012, .kind = Ctl::Edit, .row = 0, .col = 1, .group = 1804, .width = 36},
            C{.id = 1046, .kind = Ctl::Spin, .style = cs::SetBuddyInt, .row = 0, .col = 2, .group = 1804,
              .buddy = 1012},
            C{.kind = Ctl::Static, .text = "%", .row = 0, .col = 3, .group = 1804},
            C{.kind = Ctl::Static, .text = "&Pretrigger :", .row = 1, .col = 0, .group = 1804},
            C{.id = 1011, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 1804, .width = 36},
            C{.id = 1049, .kind = Ctl::Spin, .style = cs::SetBuddyInt, .row = 1, .col = 2, .group = 1804,
              .buddy = 1011},
            C{.kind = Ctl::Static, .text = "% of Sample Length", .row = 1, .col = 3, .group = 1804},
            C{.kind = Ctl::Static, .text = "Fail&ure :", .row = 2, .col = 0, .group = 1804},
            C{.id = 1820, .kind = Ctl::ComboList, .row = 2, .col = 1, .colSpan = 3, .group = 1804, .width = 80,
              .items = {"Waiting", "Timeout", "Timeout (auto)"}},
            C{.kind = Ctl::Static, .text = "&Waiting Time :", .row = 3, .col = 0, .group = 1804},
            C{.id = 1014, .kind = Ctl::Edit, .row = 3, .col = 1, .group = 1804, .width = 36},
            C{.id = 1050, .kind = Ctl::Spin, .style = cs::SetBuddyInt, .row = 3, .col = 2, .group = 1804,
              .buddy = 1014},
            C{.kind = Ctl::Static, .text = "seconds", .row = 3, .col = 3, .group = 1804},
        }};
}

// The velocity radios have consecutive ids, so the row is the id minus 100: 103 is row 3, "10
// mm/s/V". The filter radios break that pattern, with Slow (108) standing above Fast (107). A
// range is the velocity that stands for one volt, so at "25 mm/s/V" a signal of 2 V means 50 mm/s.
// Radio 100 does not clash with IDD_ABOUTBOX, also 100, because findDialog compares template ids
// and never looks at control ids.
DialogDef vibrometerPage() {
    return DialogDef{
        179, "Vibrometer", 0, "MS Sans Serif", 8,
        {
            C{.id = 110, .kind = Ctl::GroupBox, .text = "Velocity Range", .row = 0, .col = 0},
            C{.id = 100, .kind = Ctl::Radio, .text = "1000 mm/s/V", .style = cs::Group, .row = 0, .group = 110},
            C{.id = 101, .kind = Ctl::Radio, .text = "125 mm/s/V", .row = 1, .group = 110},
            C{.id = 102, .kind = Ctl::Radio, .text = "25 mm/s/V", .row = 2, .group = 110},
            C{.id = 103, .kind = Ctl::Radio, .text = "10 mm/s/V", .row = 3, .group = 110},
            C{.id = 104, .kind = Ctl::Radio, .text = "5 mm/s/V", .row = 4, .group = 110},
            C{.id = 105, .kind = Ctl::Radio, .text = "1 mm/s/V", .row = 5, .group = 110},
            C{.id = 111, .kind = Ctl::GroupBox, .text = "Tracking Filter", .row = 0, .col = 1},
            C{.id = 106, .kind = Ctl::Radio, .text = "&Off", .style = cs::Group, .row = 0, .group = 111},
            C{.id = 108, .kind = Ctl::Radio, .text = "&Slow", .row = 1, .group = 111},
            C{.id = 107, .kind = Ctl::Radio, .text = "&Fast", .row = 2, .group = 111},
        }};
}

// Oscillator and Reference stand side by side, and Signal spans both columns below them. The
// sensitivity list falls in steps of 1, 5, 2 with three entries to a decade, so the position tells
// the value: index 0 is 1 V, index 9 is 1 mV, index 18 is 1 µV and the last, index 26, is 2 nV. An
// entry added in the middle would shift those after it. The µ is typed directly into the strings,
// so the file's encoding must be kept when it is saved. The time constant list has no items in the
// template.
DialogDef lockInPage() {
    return DialogDef{
        175, "Lock-in Amplifier", 0, "MS Sans Serif", 8,
        {
            C{.id = 1090, .kind = Ctl::GroupBox, .text = "Oscillator", .row = 0, .col = 0},
            C{.kind = Ctl::Static, .text = "&Frequency :", .row = 0, .col = 0, .group = 1090},
            C{.id = 1028, .kind = Ctl::Edit, .row = 0, .col = 1, .group = 1090, .width = 50},
            C{.kind = Ctl::Static, .text = "Hz", .row = 0, .col = 2, .group = 1090},
            C{.kind = Ctl::Static, .text = "&Amplitude :", .row = 1, .col = 0, .group = 1090},
            C{.id = 1032, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 1090, .width = 50},
            C{.kind = Ctl::Static, .text = "V rms", .row = 1, .col = 2, .group = 1090},
            C{.id = 1091, .kind = Ctl::GroupBox, .text = "Reference", .row = 0, .col = 1},
            C{.id = 1092, .kind = Ctl::Radio, .text = "&Internal", .style = cs::Group, .row = 0, .group = 1091},
            C{.id = 1093, .kind = Ctl::Radio, .text = "E&xternal", .row = 1, .group = 1091},
            C{.id = 1094, .kind = Ctl::Radio, .text = "&External Logic", .row = 2, .group = 1091},
            C{.id = 1095, .kind = Ctl::GroupBox, .text = "Signal", .row = 1, .col = 0, .colSpan = 2},
            C{.kind = Ctl::Static, .text = "&Sensitivity :", .row = 0, .col = 0, .group = 1095},
            C{.id = 1029, .kind = Ctl::ComboList, .row = 0, .col = 1, .group = 1095, .width = 60,
              .items = {"1 V",   "500 mV", "200 mV", "100 mV", "50 mV",  "20 mV",  "10 mV",  "5 mV",  "2 mV",
                        "1 mV",  "500 µV", "200 µV", "100 µV", "50 µV",  "20 µV",  "10 µV",  "5 µV",  "2 µV",
                        "1 µV",  "500 nV", "200 nV", "100 nV", "50 nV",  "20 nV",  "10 nV",  "5 nV",  "2 nV"}},
            C{.kind = Ctl::Static, .text = "&Time constant :", .row = 1, .col = 0, .group = 1095},
            C{.id = 1030, .kind = Ctl::ComboList, .row = 1, .col = 1, .group = 1095, .width = 60},
            C{.id = 2012, .kind = Ctl::CheckBox, .text = "Fast (analo&g) data transfer", .row = 2, .col = 0,
              .colSpan = 2, .group = 1095},
        }};
}

// Column 0 holds the labels, columns 1 and 2 channel A and column 3 channel B. The two input range
// lists carry the same seven entries in the same order, so an index means the same range in both,
// for instance 3 for 1 V; a change to one belongs in the other too. The ids run against the
// columns: 1006 is channel A and 1005 channel B. Channel B offers Velocity as its one signal type
// and has no calibration row, while channel A has five types, a factor and a unit.
DialogDef rangesPage() {
    // Channel A's column holds two cells, so that the calibration factor
    // and its unit both stand under the Channel A heading.
    return DialogDef{
        164, "Ranges", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "Channel &A", .style = cs::Center, .row = 0, .col = 1, .colSpan = 2},
            C{.kind = Ctl::Static, .text = "Channel &B", .style = cs::Center, .row = 0, .col = 3},
            C{.kind = Ctl::Static, .text = "Input Range :", .row = 1, .col = 0},
            C{.id = 1006, .kind = Ctl::ComboList, .row = 1, .col = 1, .colSpan = 2, .width = 70,
              .items = {"10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV"}},
            C{.id = 1005, .kind = Ctl::ComboList, .row = 1, .col = 3, .width = 70,
              .items = {"10 V", "5 V", "2 V", "1 V", "500 mV", "200 mV", "100 mV"}},
            C{.kind = Ctl::Static, .text = "&Signal Type :", .row = 2, .col = 0},
            C{.id = 1839, .kind = Ctl::ComboList, .row = 2, .col = 1, .colSpan = 2, .width = 70,
              .items = {"Displacement", "Velocity", "Acceleration", "Force", "Voltage"}},
            C{.id = 1840, .kind = Ctl::ComboList, .row = 2, .col = 3, .width = 70, .items = {"Velocity"}},
            C{.kind = Ctl::Static, .text = "&Calibration Factor (per Volt) : ", .row = 3, .col = 0},
            C{.id = 9512, .kind = Ctl::Edit, .row = 3, .col = 1, .width = 40},
            C{.id = 1007, .kind = Ctl::ComboList, .style = cs::OwnerDraw, .row = 3, .col = 2, .width = 40,
              .items = {"mm/s"}},
            C{.id = 2222, .kind = Ctl::CheckBox, .text = "I&ntegrate B", .row = 4, .col = 3},
        }};
}

// Several controls start hidden, and some share a cell with a visible one. Labels 2005 (lines) and
// 2004 (samples) both sit in row 2, column 0, beside list 1004, so just one of them may be shown
// at a time or they would overlap. The template starts with the lines label visible. Rows 1 and 4
// hold nothing but hidden controls at first, yet keep their row numbers, so the rows below need no
// renumbering when they appear. The combo boxes on this page have no items in the template.
DialogDef fftPage() {
    return DialogDef{
        174, "FFT or Time", 0, "MS Sans Serif", 8,
        {
            C{.id = 2167, .kind = Ctl::GroupBox, .text = "Save Data in", .row = 0, .col = 0, .colSpan = 4},
            C{.id = 2001, .kind = Ctl::Radio, .text = "&Frequency Domain", .style = cs::Group, .row = 0, .col = 0,
              .group = 2167},
            C{.id = 2002, .kind = Ctl::Radio, .text = "&Time Domain", .row = 0, .col = 1, .group = 2167},
            C{.id = 2165, .kind = Ctl::Static, .text = "Number of &Samples:", .style = cs::Hidden, .row = 1, .col = 0},
            C{.id = 2166, .kind = Ctl::ComboDropDown, .style = cs::Hidden, .row = 1, .col = 1, .width = 60},
            C{.id = 2138, .kind = Ctl::Static, .text = "RPM min:", .style = cs::Hidden, .row = 1, .col = 2},
            C{.id = 2141, .kind = Ctl::Static, .style = cs::Hidden, .row = 1, .col = 3, .width = 40},
            C{.id = 2005, .kind = Ctl::Static, .text = "&Number of Lines :", .row = 2, .col = 0},
            C{.id = 2004, .kind = Ctl::Static, .text = "&Number of Samples:", .style = cs::Hidden, .row = 2, .col = 0},
            C{.id = 1004, .kind = Ctl::ComboList, .row = 2, .col = 1, .width = 60},
            C{.id = 2137, .kind = Ctl::Static, .text = "per frame", .style = cs::Hidden, .row = 2, .col = 2},
            C{.id = 2006, .kind = Ctl::Static, .text = "used :", .row = 3, .col = 2},
            C{.id = 1017, .kind = Ctl::Static, .row = 3, .col = 3, .width = 40},
            C{.id = 2009, .kind = Ctl::Static, .text = "&Oversampling:", .style = cs::Hidden, .row = 4, .col = 0},
            C{.id = 2010, .kind = Ctl::ComboList, .style = cs::Hidden, .row = 4, .col = 1, .width = 60},
            C{.id = 2007, .kind = Ctl::Static, .text = "Window Channel &B :", .row = 5, .col = 0},
            C{.id = 1819, .kind = Ctl::ComboList, .row = 5, .col = 1, .colSpan = 2, .width = 90},
            C{.id = 2008, .kind = Ctl::Static, .text = "Window Channel &A :", .row = 6, .col = 0},
            C{.id = 1008, .kind = Ctl::ComboList, .row = 6, .col = 1, .colSpan = 2, .width = 90},
        }};
}

// The Bandwidth box is five columns wide because of its second row: label, lower edit, dots, upper
// edit, unit. The list above spans two of them, which puts its "kHz" in column 2. Statics 2003 and
// 2173 start blank and span the full width, and the RPM row starts hidden. In the filter box the
// three radios form one set although their ids, 1024, 109 and 1026, are not consecutive. The label
// and the unit of the cutoff row have ids of their own, so the whole row can be addressed and not
// just its edit.
DialogDef frequencyPage() {
    return DialogDef{
        177, "Frequency", 0, "MS Sans Serif", 8,
        {
            C{.id = 2148, .kind = Ctl::GroupBox, .text = "&Bandwidth", .row = 0, .col = 0},
            C{.id = 1003, .kind = Ctl::ComboList, .row = 0, .col = 0, .colSpan = 2, .group = 2148, .width = 50},
            C{.kind = Ctl::Static, .text = "kHz", .row = 0, .col = 2, .group = 2148},
            C{.kind = Ctl::Static, .text = "u&sed :", .row = 1, .col = 0, .group = 2148},
            C{.id = 1018, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 2148, .width = 36},
            C{.kind = Ctl::Static, .text = "...", .row = 1, .col = 2, .group = 2148},
            C{.id = 1016, .kind = Ctl::Edit, .row = 1, .col = 3, .group = 2148, .width = 36},
            C{.kind = Ctl::Static, .text = "kHz", .row = 1, .col = 4, .group = 2148},
            C{.id = 2003, .kind = Ctl::Static, .row = 2, .col = 0, .colSpan = 5, .group = 2148, .width = 120},
            C{.id = 2173, .kind = Ctl::Static, .row = 3, .col = 0, .colSpan = 5, .group = 2148, .width = 120},
            C{.id = 2139, .kind = Ctl::Static, .text = "RPM min:", .style = cs::Hidden, .row = 4, .col = 0,
              .group = 2148},
            C{.id = 2143, .kind = Ctl::Static, .style = cs::Hidden, .row = 4, .col = 1, .colSpan = 4, .group = 2148},
            C{.id = 2149, .kind = Ctl::GroupBox, .text = "Low Pass Filters", .row = 0, .col = 1},
            C{.id = 1024, .kind = Ctl::Radio, .text = "&Antialias", .style = cs::Group, .row = 0, .col = 0,
              .colSpan = 3, .group = 2149},
            C{.id = 109, .kind = Ctl::Radio, .text = "&Off", .row = 1, .col = 0, .colSpan = 3, .group = 2149},
            C{.id = 1026, .kind = Ctl::Radio, .text = "&User defined", .row = 2, .col = 0, .colSpan = 3,
              .group = 2149},
            C{.id = 2150, .kind = Ctl::Static, .text = "&Cutoff Frequency :", .row = 3, .col = 0, .group = 2149},
            C{.id = 1021, .kind = Ctl::Edit, .row = 3, .col = 1, .group = 2149, .width = 40},
            C{.id = 2151, .kind = Ctl::Static, .text = "kHz", .row = 3, .col = 2, .group = 2149},
        }};
}

// The bandwidth entries give the same setting twice, as a percentage and as a rounded Q, which is
// one divided by the relative bandwidth: 75 % gives 1 / 0.75 = 1.33, shown as 1.3, and 15 % gives
// 1 / 0.15 = 6.7, shown as 7. A new entry should keep both figures in step. Static 2219 beside the
// list starts with the text "500 Hz" and has an id, so its text can be replaced. The list entries
// are told apart by position or by their full text, including the run of spaces.
DialogDef fastScanPage() {
    return DialogDef{
        163, "Fast Scan", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Frequency :", .row = 0, .col = 0},
            C{.id = 2214, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 50},
            C{.kind = Ctl::Static, .text = "Hz", .row = 0, .col = 2},
            C{.kind = Ctl::Static, .text = "&Bandwidth :", .row = 1, .col = 0},
            C{.id = 2215, .kind = Ctl::ComboList, .row = 1, .col = 1, .width = 80,
              .items = {"75 %    Q = 1.3", "50 %    Q = 2", "33 %    Q = 3", "20 %    Q = 5", "15 %    Q = 7",
                        "10 %    Q = 10"}},
            C{.id = 2219, .kind = Ctl::Static, .text = "500 Hz", .row = 1, .col = 2, .width = 50},
        }};
}

// Rows 0 to 2 describe the signal itself and rows 3 to 6 the sweep. The labels and units of the
// frequency and sweep rows have ids, while those of waveform and amplitude have none, so the
// former can be reached one by one and the latter can't. The Sweep type box takes one row of the
// outer grid and lays its two radios side by side in its own. Amplitude is in volts peak to peak,
// unlike the V rms of the lock-in page: a sine of 1 V rms is about 2.83 Vpp.
DialogDef generatorPage() {
    return DialogDef{
        213, "Generator", 0, "MS Sans Serif", 8,
        {
            C{.kind = Ctl::Static, .text = "&Waveform", .row = 0, .col = 0},
            C{.id = 2089, .kind = Ctl::ComboList, .row = 0, .col = 1, .colSpan = 2, .width = 80,
              .items = {"Sine", "Square", "Triangle", "Ramp", "Noise", "Periodic chirp", "Pseudo random", "Sweep"}},
            C{.kind = Ctl::Static, .text = "&Amplitude", .row = 1, .col = 0},
            C{.id = 2073, .kind = Ctl::Edit, .row = 1, .col = 1, .width = 50},
            C{.kind = Ctl::Static, .text = "Vpp", .row = 1, .col = 2},
            C{.id = 1036, .kind = Ctl::Static, .text = "&Frequency", .row = 2, .col = 0},
            C{.id = 2072, .kind = Ctl::Edit, .row = 2, .col = 1, .width = 50},
            C{.id = 2088, .kind = Ctl::Static, .text = "Hz", .row = 2, .col = 2},
            C{.id = 2083, .kind = Ctl::GroupBox, .text = "Sweep type", .row = 3, .col = 0, .colSpan = 3},
            C{.id = 2076, .kind = Ctl::Radio, .text = "&Linear", .style = cs::Group, .row = 0, .col = 0,
              .group = 2083},
            C{.id = 2077, .kind = Ctl::Radio, .text = "Logarit&hmic", .row = 0, .col = 1, .group = 2083},
            C{.id = 2084, .kind = Ctl::Static, .text = "&Sweep time", .row = 4, .col = 0},
            C{.id = 2079, .kind = Ctl::Edit, .row = 4, .col = 1, .width = 50},
            C{.id = 2087, .kind = Ctl::Static, .text = "sec", .row = 4, .col = 2},
            C{.id = 2085, .kind = Ctl::Static, .text = "Start &frequency", .row = 5, .col = 0},
            C{.id = 2092, .kind = Ctl::Edit, .row = 5, .col = 1, .width = 50},
            C{.id = 2082, .kind = Ctl::Static, .text = "&End frequency", .row = 6, .col = 0},
            C{.id = 2075, .kind = Ctl::Edit, .row = 6, .col = 1, .width = 50},
            C{.id = 2086, .kind = Ctl::Static, .text = "Hz", .row = 6, .col = 2},
        }};
}

} // namespace

// The link between this file's pages and the shared list: dialogs.cpp declares this function
// itself and calls it through its area table, so name and signature must stay the same in both
// places. A page function that is not named in the list below can't be found by findDialog. The
// ten ids differ from one another, so the order here does not affect the lookup. Captions are no
// key: "General" and "Ranges" are also captions of templates in the area window's file.
std::vector<DialogDef> acqDialogs() {
    return {generalPage(), framesPage(),   triggerPage(),   vibrometerPage(), lockInPage(),
            rangesPage(),  fftPage(),      frequencyPage(), fastScanPage(),   generatorPage()};
}

} // namespace res
