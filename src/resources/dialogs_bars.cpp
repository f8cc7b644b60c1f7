// Templates of the acquisition bars (lock-in status, camera control) and of
// the information, leave-acquisition, preferences and universal-file dialogs.
#include "resources/dialogs.h"

namespace res {
namespace {

using C = ControlDef;

// Builds a grid of three readings, one per row: name in column 0, value in column 1, unit in
// column 2. The value fields 1034, 1035 and 1036 start without text and are right-aligned at width
// 50, so that digits line up as they change. The phase unit is the degree sign written as its two
// UTF-8 bytes. The filler spans rows 3 to 26, so a fourth reading has to push it down a row.
DialogDef lockInBar() {
    return DialogDef{150, "", 0, "Sans Serif", 8,
                     {C{.id = 1089, .kind = Ctl::Static, .text = "Magnitude :", .row = 0, .col = 0},
                      C{.id = 1034, .kind = Ctl::Static, .style = cs::Right, .row = 0, .col = 1, .width = 50},
                      C{.id = 1098, .kind = Ctl::Static, .text = "m/s", .row = 0, .col = 2},
                      C{.id = 1086, .kind = Ctl::Static, .text = "Phase :", .row = 1, .col = 0},
                      C{.id = 1035, .kind = Ctl::Static, .style = cs::Right, .row = 1, .col = 1, .width = 50},
                      C{.id = 1097, .kind = Ctl::Static, .text = "\xC2\xB0", .row = 1, .col = 2},
                      C{.id = 1095, .kind = Ctl::Static, .text = "Frequency :", .row = 2, .col = 0},
                      C{.id = 1036, .kind = Ctl::Static, .style = cs::Right, .row = 2, .col = 1, .width = 50},
                      C{.id = 1096, .kind = Ctl::Static, .text = "Hz", .row = 2, .col = 2},
                      // Room below the readings, so that they stay together in a tall bar.
                      C{.kind = Ctl::Static, .row = 3, .col = 0, .rowSpan = 24}}};
}

// Builds the camera panel from three boxes stacked in one column. A control that names a group
// counts its rows and columns inside that box, which is why both sliders sit at row 0, column 0
// without colliding. The labels without an id are fixed text.
DialogDef cameraBar() {
    // The list runs from the largest number to the smallest, so position 0 is "22" and position 16
    // is "1.4". Code that works with the selected position depends on this order.
    const std::vector<std::string> iris = {"22", "19", "16", "14", "11", "9.6", "8", "6.8", "5.6",
                                           "4.8", "4", "3.4", "2.8", "2.4", "2", "1.7", "1.4"};
    // Steps of 3 dB: position i stands for 3 * i - 3, so position 0 is -3 dB, position 1 is 0 dB
    // and position 7 is 18 dB.
    const std::vector<std::string> gain = {"-3 dB", "0 dB", "3 dB", "6 dB", "9 dB", "12 dB", "15 dB", "18 dB"};
    std::vector<std::string> offset;
    // Gives 15 entries with both ends included. Position i holds i - 7, so "0" is at position 7;
    // positive numbers carry no plus sign.
    for (int i = -7; i <= 7; ++i) offset.push_back(std::to_string(i));
    return DialogDef{201, "", 0, "Sans Serif", 8,
                     {C{.id = 2028, .kind = Ctl::GroupBox, .text = "Zoom", .row = 0, .col = 0, .colSpan = 2},
                      C{.id = 2029, .kind = Ctl::Slider, .row = 0, .col = 0, .colSpan = 2, .group = 2028, .width = 110},
                      C{.id = 2030, .kind = Ctl::GroupBox, .text = "Focus", .row = 1, .col = 0, .colSpan = 2},
                      C{.id = 2032, .kind = Ctl::Slider, .row = 0, .col = 0, .colSpan = 2, .group = 2030, .width = 110},
                      C{.id = 2031, .kind = Ctl::CheckBox, .text = "Auto&focus", .row = 1, .col = 0, .group = 2030},
                      C{.id = 2034, .kind = Ctl::GroupBox, .text = "Exposure", .row = 2, .col = 0, .colSpan = 2},
                      C{.id = 2033, .kind = Ctl::CheckBox, .text = "&Automatic", .row = 0, .col = 0, .colSpan = 2,
                        .group = 2034},
                      C{.kind = Ctl::Static, .text = "&Iris:", .row = 1, .col = 0, .group = 2034},
                      C{.id = 2037, .kind = Ctl::ComboList, .row = 1, .col = 1, .group = 2034, .width = 50, .items = iris},
                      C{.kind = Ctl::Static, .text = "&Gain:", .row = 2, .col = 0, .group = 2034},
                      C{.id = 2038, .kind = Ctl::ComboList, .row = 2, .col = 1, .group = 2034, .width = 50, .items = gain},
                      C{.kind = Ctl::Static, .text = "&Offset:", .row = 3, .col = 0, .group = 2034},
                      C{.id = 2039, .kind = Ctl::ComboList, .row = 3, .col = 1, .group = 2034, .width = 50,
                        .items = offset}}};
}

// The list spans three rows beside two buttons, which leaves the third row free under them. NoSel
// makes it a list to read, without a selection, and its lines have to be added at run time because
// the template gives no items.
DialogDef measInfo() {
    return DialogDef{196, "Measurement Information", ds::Center, "Sans Serif", 8,
                     {C{.id = 2020, .kind = Ctl::ListBox, .style = cs::NoSel, .row = 0, .col = 0, .rowSpan = 3, .width = 260},
                      C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 1},
                      C{.id = 2052, .kind = Ctl::Button, .text = "Print", .row = 1, .col = 1}}};
}

// Yes and No carry the ids 1 and 2, the usual OK and Cancel ids of Windows, not those of a message
// box's Yes and No. A caller therefore has to compare the result with 1. The two check boxes use
// different & keys, A and O, although their texts begin alike.
DialogDef leaveAcquisition() {
    return DialogDef{212, "tav", ds::Center, "Sans Serif", 8,
                     {C{.id = 2060, .kind = Ctl::Static, .text = "Do you want to leave the acquisition mode?", .row = 0,
                        .col = 0, .colSpan = 2, .width = 200},
                      C{.id = 2063, .kind = Ctl::CheckBox, .text = "&Automatically open last area scan", .row = 1,
                        .col = 0, .colSpan = 2},
                      C{.id = 2064, .kind = Ctl::CheckBox, .text = "Automatically &open frequency band selection",
                        .row = 2, .col = 0, .colSpan = 2},
                      C{.id = 1, .kind = Ctl::DefButton, .text = "Yes", .row = 3, .col = 0},
                      C{.id = 2, .kind = Ctl::Button, .text = "No", .row = 3, .col = 1}}};
}

// Starts with the three boxes and the two radio buttons, then appends the value rows from a table.
// Only the first radio button has cs::Group; the second belongs to the same choice because it does
// not open a new group. The finished page has 5 + 7 * 3 = 26 controls.
DialogDef dbReferencePage() {
    std::vector<C> c = {
        C{.id = 2183, .kind = Ctl::GroupBox, .text = "Reference", .row = 0, .col = 0, .colSpan = 3},
        C{.id = 2184, .kind = Ctl::Radio, .text = "A&utomatic", .style = cs::Group, .row = 0, .col = 0, .group = 2183},
        C{.id = 2185, .kind = Ctl::Radio, .text = "&Fixed Value", .row = 0, .col = 1, .group = 2183},
        C{.id = 2187, .kind = Ctl::GroupBox, .text = "Single Channel", .row = 1, .col = 0, .colSpan = 3},
        C{.id = 2203, .kind = Ctl::GroupBox, .text = "FRF", .row = 2, .col = 0, .colSpan = 3},
    };
    // One line of the page: id belongs to the edit field, group names the box around the line, and
    // row is counted inside that box. A unitId of -1 marks a unit text that is not addressed on
    // its own.
    struct Row {
        int id;
        const char* label;
        const char* unit;
        int group;
        int row;
        int unitId;
    };
    // Row numbers restart at 0 with box 2203. Only the acceleration unit has its own id, 2193. Its
    // superscript two is written as UTF-8 bytes; a hex escape swallows any hex digits that follow
    // it, so text added after it needs a separate literal.
    const Row rows[] = {
        {2186, "&Displacement:", "m", 2187, 0, -1},       {2191, "&Velocity:", "m/s", 2187, 1, -1},
        {2194, "&Acceleration:", "m/s\xC2\xB2", 2187, 2, 2193}, {2196, "Fo&rce:", "N", 2187, 3, -1},
        {2199, "V&oltage:", "V", 2187, 4, -1},            {2202, "Velo&city / Force:", "m/s / N", 2203, 0, -1},
        {2205, "Di&splacement / Force:", "m / N", 2203, 1, -1},
    };
    // Each entry becomes three controls. Acceleration, for example, puts its label in row 2,
    // column 0 of box 2187, edit field 2194 in column 1 and unit 2193 in column 2. The label comes
    // directly before its field, the order in which a Windows dialog passes the label's & key on
    // to the field.
    for (const Row& r : rows) {
        c.push_back(C{.kind = Ctl::Static, .text = r.label, .row = r.row, .col = 0, .group = r.group});
        c.push_back(C{.id = r.id, .kind = Ctl::Edit, .row = r.row, .col = 1, .group = r.group, .width = 60});
        c.push_back(C{.id = r.unitId, .kind = Ctl::Static, .text = r.unit, .row = r.row, .col = 2, .group = r.group});
    }
    return DialogDef{232, "dB-Reference", 0, "Sans Serif", 8, c};
}

// The radio buttons count their rows inside box 2209, so the second one in row 1 does not clash
// with the note in row 1 of the page. The two adjacent literals join into one text, with an empty
// line between the instruction and the note.
DialogDef framePage() {
    return DialogDef{234, "Frames", 0, "Sans Serif", 8,
                     {C{.id = 2209, .kind = Ctl::GroupBox, .text = "Average Method", .row = 0, .col = 0},
                      C{.id = 2207, .kind = Ctl::Radio, .text = "&Magnitude", .style = cs::Group, .row = 0, .col = 0,
                        .group = 2209},
                      C{.id = 2208, .kind = Ctl::Radio, .text = "&Complex", .row = 1, .col = 0, .group = 2209},
                      C{.id = 2213, .kind = Ctl::Static,
                        .text = "Select method used to calculate the average frame out of the single frames.\n\n"
                                "Note: The average method has only effect for acquisition.",
                        .row = 1, .col = 0, .width = 180}}};
}

// Lays out five columns: 0 to 2 for the file settings, 3 for the signal types and the compatible
// format, 4 for OK and Cancel. Box 2046 spans rows 0 to 2, so box 2047 lands beside the direction
// box in row 3. Each of the two radio sets opens with cs::Group, which keeps their choices apart.
// The ids 1115, 1181 and 2053 are no closed range: 1171 to 1180 lie between them. The doubled &&
// shows one ampersand instead of marking a key.
DialogDef universalFileOptions() {
    return DialogDef{
        191, "Universal File Options", ds::Center, "Sans Serif", 8,
        {C{.kind = Ctl::Static, .text = "&Object distance :", .row = 0, .col = 0},
         C{.id = 1015, .kind = Ctl::Edit, .row = 0, .col = 1, .width = 50},
         C{.kind = Ctl::Static, .text = "meter", .row = 0, .col = 2},
         C{.id = 1175, .kind = Ctl::CheckBox, .text = "Display o&bject", .row = 1, .col = 0, .colSpan = 3},
         C{.id = 2045, .kind = Ctl::GroupBox, .text = "Nodes", .row = 2, .col = 0, .colSpan = 3},
         C{.id = 2041, .kind = Ctl::CheckBox, .text = "&3d-Coordinates", .row = 0, .col = 0, .colSpan = 3, .group = 2045},
         C{.id = 2044, .kind = Ctl::Static, .text = "F&ile:", .row = 1, .col = 0, .group = 2045},
         C{.id = 2042, .kind = Ctl::Edit, .row = 1, .col = 1, .group = 2045, .width = 120},
         C{.id = 2043, .kind = Ctl::Button, .text = "Browse", .row = 1, .col = 2, .group = 2045},
         C{.id = 1171, .kind = Ctl::GroupBox, .text = "Direction of vibration", .row = 3, .col = 0, .colSpan = 3},
         C{.id = 1172, .kind = Ctl::Radio, .text = "&X-Axis", .style = cs::Group, .row = 0, .col = 0, .group = 1171},
         C{.id = 1173, .kind = Ctl::Radio, .text = "&Y-Axis", .row = 0, .col = 1, .group = 1171},
         C{.id = 1174, .kind = Ctl::Radio, .text = "&Z-Axis", .row = 0, .col = 2, .group = 1171},
         C{.id = 2046, .kind = Ctl::GroupBox, .text = "Signal Types", .row = 0, .col = 3, .rowSpan = 3},
         C{.id = 1176, .kind = Ctl::CheckBox, .text = "&FRF or H1 && H2 functions", .row = 0, .col = 0, .group = 2046},
         C{.id = 1178, .kind = Ctl::CheckBox, .text = "&Reference spectrum", .row = 1, .col = 0, .group = 2046},
         C{.id = 1113, .kind = Ctl::CheckBox, .text = "&Auto spectrum", .row = 2, .col = 0, .group = 2046},
         C{.id = 1177, .kind = Ctl::CheckBox, .text = "&Coherence", .row = 3, .col = 0, .group = 2046},
         C{.id = 1179, .kind = Ctl::CheckBox, .text = "Cross &spectrum", .row = 4, .col = 0, .group = 2046},
         C{.id = 1180, .kind = Ctl::CheckBox, .text = "&Measured spectrum", .row = 5, .col = 0, .group = 2046},
         C{.id = 2047, .kind = Ctl::GroupBox, .text = "Compatible", .row = 3, .col = 3},
         C{.id = 1115, .kind = Ctl::Radio, .text = "S&DRC", .style = cs::Group, .row = 0, .col = 0, .group = 2047},
         C{.id = 1181, .kind = Ctl::Radio, .text = "&LMS", .row = 1, .col = 0, .group = 2047},
         C{.id = 2053, .kind = Ctl::Radio, .text = "S&tar", .row = 2, .col = 0, .group = 2047},
         C{.id = 1, .kind = Ctl::DefButton, .text = "OK", .row = 0, .col = 4},
         C{.id = 2, .kind = Ctl::Button, .text = "Cancel", .row = 1, .col = 4}}};
}

} // namespace

// The builders above are local to this source file, so this list is their only way out. A new
// template has to be added here as well. Each call builds the definitions anew.
std::vector<DialogDef> barsDialogs() {
    return {lockInBar(), cameraBar(), measInfo(), leaveAcquisition(), dbReferencePage(), framePage(),
            universalFileOptions()};
}

} // namespace res
