// Prompts of the commands: the status-bar text while a menu item or tool-bar
// button is highlighted, then, after the line break, the button's tool tip.
#include "resources/string_table.h"

namespace res {
namespace {

// The entries of a signal popup, 16 from `first`, share one prompt.
#define TAV_LIST_PROMPT(first, text)                                                                  \
    {(first) + 0, text}, {(first) + 1, text}, {(first) + 2, text}, {(first) + 3, text},             \
        {(first) + 4, text}, {(first) + 5, text}, {(first) + 6, text}, {(first) + 7, text},         \
        {(first) + 8, text}, {(first) + 9, text}, {(first) + 10, text}, {(first) + 11, text},       \
        {(first) + 12, text}, {(first) + 13, text}, {(first) + 14, text}, { (first) + 15, text }
// Builds the id by adding k to 0x8132 and puts the spelling of k into both halves of the prompt.
// For k = 3 the row is 0x8135 with "Show or hide spectrum of frame 3" and the tip "Spectrum Frame
// 3". Pass a plain number, since an expression would appear in the text as written. The usable
// values are 1 to 12: 0 would give 0x8132, the average spectrum's row, and 13 would give 0x813F,
// the frequency band editor's row.
#define TAV_FRAME_PROMPT(k) {0x8132 + (k), "Show or hide spectrum of frame " #k "\nSpectrum Frame " #k}

// The row order is free, but an id must be unique across all areas, as they share one map. A row
// without a line break, such as 0xE110 to 0xE118 or a signal popup's entry, has no tip part. Each
// TAV_LIST_PROMPT fills 16 ids: the one from 0x801A ends at 0x8029, and those from 0x802A, 0x803A
// and 0x804A follow without a gap up to 0x8059, just before the zoom row 0x805A. None of these
// blocks can grow. The main frame's bars carry their own tips in mainframe_res.cpp, and the
// wording may differ: 0x8005 is "File Info" here and "Info" there.
const StringEntry kEntries[] = {
    // The application and the main frame.
    {0x8001, "Show or hide the beam control\nBeam Control"},
    {0x8005, "Display file information\nFile Info"},
    {0x8007, "Edit properties of the current selection\nProperties"},
    {0x8089, "Align the coordinates of the scanner with the video image\nAlign Coordinates"},
    {0x808A, "Define the area to be scanned\nScanning Area"},
    {0x808B, "Select the frequency bands of the area scan\nFrequency Bands"},
    {0x808E, "Close all windows\nClose All"},
    {0x8090, "Start a continuous single-point measurement\nStart"},
    {0x8091, "Take a single measurement at the beam position\nSingle Shot"},
    {0x8092, "Start the scan of the selected points\nStart Area Scan"},
    {0x8095, "Select the color palette\nColor Palette"},
    {0x8098, "Switch to acquisition mode\nAcquisition"},
    {0x8099, "Switch to acquisition mode with the lock-in amplifier\nAcquisition Lock-in Amplifier"},
    {0x809A, "Continue the stopped area scan\nContinue"},
    {0x809B, "Stop the measurement or the area scan\nStop"},
    {0x809E, "Switch to presentation mode; closes all windows\nPresentation"},
    {0x80DF, "Display new analyzer window\nNew Analyzer"},
    {0x80E1, "Change the acquisition settings\nSettings"},
    {0x80E9, "Measure the invalid points of the area scan again\nRemeasure Invalid Points"},
    {0x80F9, "Show or hide the toolbar\nToggle ToolBar"},
    {0x80FB, "Toggle lock-in status display\nLock-in Status"},
    {0x80FF, "Show or hide the grid and status in the live-video\nToggle Grid & Status"},
    {0x8109, "Calibrate geometry data measurement system\nCalibrate Setup"},
    {0x810A, "Start a measurement of geometry data\nStart Geometry Measurement"},
    {0x810B, "Calibrate camera\nCalibrate Camera"},
    {0x810C, "Acquire bright image\nImage Data"},
    {0x810F, "Show or hide the camera control\nCamera Control"},
    {0x812C, "Turn function generator on/off\nGenerator on/off"},
    {0x8143, "Set user preferences\nPreferences"},
    {0x815F, "Start the animation in all windows\nStart All"},
    {0x8160, "Stop the animation in all windows\nStop All"},

    // The beam control.
    {0x80B6, "Move beam up left\nMove Beam"},
    {0x80B7, "Move beam up\nMove Beam"},
    {0x80B8, "Move beam up right\nMove Beam"},
    {0x80B9, "Move beam left\nMove Beam"},
    {0x80BA, "Center beam\nCenter Beam"},
    {0x80BB, "Move beam right\nMove Beam"},
    {0x80BC, "Move beam down left\nMove Beam"},
    {0x80BD, "Move beam down\nMove Beam"},
    {0x80BE, "Move beam down right\nMove Beam"},
    {0x80F0, "Angle of beam in X-direction\nBeam Angle X"},
    {0x80F1, "Angle of beam in Y-direction\nBeam Angle Y"},
    {0x80EF, "Vibrometer signal level\nSignal Level"},
    {0x80C2, "Adjust beam focus for nearer objects\nBeam Focus -"},
    {0x80C1, "Adjust beam focus for further objects\nBeam Focus +"},

    // The point-definition tools.
    {0x80C3, "Define size and position of Grid\nDefine Grid"},
    {0x80C5, "Select all points on grid\nSelect All"},
    {0x80C6, "Deselect all points on grid\nDeselect All"},
    {0x80C7, "Select rectangular shape\nSelect Rectangle"},
    {0x80C8, "Deselect rectangular shape\nDeselect Rectangle"},
    {0x80CA, "Select square shape\nSelect Square"},
    {0x80CB, "Deselect square shape\nDeselect Square"},
    {0x80CC, "Select elliptic shape\nSelect Ellipse"},
    {0x80CD, "Deselect elliptic shape\nDeselect Ellipse"},
    {0x80CE, "Select round shape\nSelect Circle"},
    {0x80CF, "Deselect round shape\nDeselect Circle"},
    {0x80D6, "Select polygon shape\nSelect Polygon"},
    {0x80D7, "Deselect polygon shape\nDeselect Polygon"},
    {0x80D8, "Number of grid points in X-direction\nGrid Size X"},
    {0x80D9, "Number of grid points in Y-direction\nGrid Size Y"},
    {0x80DC, "Select single point\nSelect Single Point"},
    {0x80DD, "Deselect single point\nDeselect Single Point"},
    {0xE12B, "Undo the last action\nUndo Last Action"},

    // The area-scan document and its windows.
    {0x8012, "Save the actual graphics\nSave Graphics"},
    {0x8013, "Save animation images\nSave Animation"},
    {0x8060, "Show or hide the toolbar\nToggle ToolBar"},
    {0x8084, "Filter data\nFilter Data"},
    {0x8086, "Start animation\nStart Animation"},
    {0x8087, "Stop animation\nStop Animation"},
    {0x808C, "Single step forward\nStep Forward"},
    {0x808D, "Single step backward\nStep Backward"},
    {0x8097, "Start or stop animation\nStart/Stop Animation"},
    {0x80B4, "Show or hide the gauge\n Toggle Gauge"},
    {0x80B5, "Show or hide the info bar\nToggle Info Bar"},
    {0x80F3, "Interpolate invalid data points\nInterpolate Data"},
    {0x80F4, "Smooth data display\nSmooth"},
    {0x80F5, "Increase the animation speed\nSpeed +"},
    {0x80F6, "Decrease the animation speed\nSpeed -"},
    {0x8118, "Save the active document in universal file format.\nExport Universal File"},
    {0x8119, "Save the actually displayed data in ASCII format\nExport ASCII"},
    {0x811A, "Toggle status of selected point ( invalidated / valid ).\nInvalidate Selected Point"},
    {0x811C, "Display the spectrum of the selected point\nDisplay Spectrum"},
    // 0x811E (Up, a key only) shares its id with a text of the generator's.
    {0x811F, "Move the selection down\nDown"},
    {0x8120, "Move the cursor or the selection right\nRight"},
    {0x8121, "Move the cursor or the selection left\nLeft"},
    {0x8122, "Show the next band\nNext Band"},
    {0x8123, "Show the previous band\nPrevious Band"},
    {0x8124, "Save a copy of the file without its spectra\nSave Bands"},
    {0x8126, "Widen the grid rectangle to the left\nGrow Left"},
    {0x8127, "Widen the grid rectangle to the right\nGrow Right"},
    {0x8128, "Heighten the grid rectangle upwards\nGrow Up"},
    {0x8129, "Heighten the grid rectangle downwards\nGrow Down"},
    {0xE200, "Insert new embedded object\nNew Object"},

    // The graph windows.
    {0x8061, "Show or hide the cursor readout section\n Toggle Cursor Readout"},
    {0x805A, "Zoom graph's X range\nZoom In X"},
    {0x805B, "Zoom graph's Y range\nZoom In Y"},
    {0x805C, "Zoom graph's X and Y ranges simultaneously\nZoom In X & Y"},
    {0x805D, "Undo last zoom action; press SHIFT to undo all\nZoom Out"},
    {0x805E, "Reading cursor position\nPosition"},
    {0x805F, "Measure a distance\nMeasure"},
    {0x80E2, "Toggle Peak Hold mode\nPeak Hold"},
    {0x80EA, "Scale Y-axis to min-max-values of actual data\nAuto Scale Y"},
    {0x8125, "Save the single-point measurement in a file\nSave Analyzer"},
    {0x8131, "Adjust frame boundaries within the allowed range\nAdjust Boundaries"},
    {0x8132, "Show or hide average spectrum of all frames\nAverage Spectrum"},
    TAV_FRAME_PROMPT(1), TAV_FRAME_PROMPT(2), TAV_FRAME_PROMPT(3), TAV_FRAME_PROMPT(4),
    TAV_FRAME_PROMPT(5), TAV_FRAME_PROMPT(6), TAV_FRAME_PROMPT(7), TAV_FRAME_PROMPT(8),
    TAV_FRAME_PROMPT(9), TAV_FRAME_PROMPT(10), TAV_FRAME_PROMPT(11), TAV_FRAME_PROMPT(12),
    TAV_LIST_PROMPT(0x8148, "Show the signals of this domain"),
    TAV_LIST_PROMPT(0x802A, "Show this signal of channel A"),
    TAV_LIST_PROMPT(0x803A, "Show this signal of channel B"),
    TAV_LIST_PROMPT(0x804A, "Show this signal calculated from channels A and B"),
    TAV_LIST_PROMPT(0x801A, "Show the signal in this display mode"),
    {0x80F2, "Select bands\nSelect Bands"},
    {0x80FA, "Delete selected band\nDelete Band"},
    {0x80FC, "Delete all bands\nDelete All"},
    {0x813F, "Show or hide the frequency band editor\nFrequency Band Editor"},
    {0x815A, "If checked 3rd octave bands will be available after closing this window\nSelect 3rd Octave Bands"},

    // The framework's commands.
    {0xE100, "Create a new document\nNew"},
    {0xE101, "Open an existing document\nOpen"},
    {0xE102, "Close the active document\nClose"},
    {0xE103, "Save the active document\nSave"},
    {0xE104, "Save the active document with a new name\nSave As"},
    {0xE106, "Change the printer and printing options\nPrint Setup"},
    {0xE107, "Print the active document\nPrint"},
    {0xE109, "Display full pages\nPrint Preview"},
    {0xE110, "Open this document"},
    {0xE111, "Open this document"},
    {0xE112, "Open this document"},
    {0xE113, "Open this document"},
    {0xE114, "Open this document"},
    {0xE115, "Open this document"},
    {0xE116, "Open this document"},
    {0xE117, "Open this document"},
    {0xE118, "Open this document"},
    {0xE122, "Copy the selection and put it on the Clipboard\nCopy"},
    {0xE123, "Cut the selection and put it on the Clipboard\nCut"},
    {0xE125, "Insert Clipboard contents\nPaste"},
    {0xE130, "Open another window for the active document\nNew Window"},
    {0xE132, "Arrange windows so they overlap\nCascade Windows"},
    {0xE133, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {0xE140, "Display program information, version number and copyright\nAbout"},
    {0xE141, "Quit the application\nExit"},
    {0xE143, "List Help topics\nHelp Topics"},
    {0xE144, "Display instructions about how to use help\nHelp"},
    {0xE145, "Display help for clicked buttons, menus and windows\nContext Help"},
    {0xE146, "Display help for current task or command\nHelp"},
    {0xE147, "List Help topics\nHelp Topics"},
};

#undef TAV_FRAME_PROMPT
#undef TAV_LIST_PROMPT

} // namespace

// The count is taken after the macros have expanded, so it includes their 92 rows: 12 for the
// frames and 5 times 16 for the signal popups. The helper macros can be undefined before this
// point because the array is already complete. The range stands outside the unnamed namespace, as
// string_table.cpp has to reach it by name.
TAV_STRING_RANGE(kCommandStrings, kEntries);

} // namespace res
