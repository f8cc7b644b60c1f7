/*
 * Turns a help context number into a heading of the user guide. A fixed table pairs each known
 * number with one of the heading constants, and the lookup searches it from the top. Windows and
 * commands share the table, kept apart by the base added to their ids. Nothing here changes at run
 * time, so there is no setup and no order of calls to keep.
 */
#include "resources/help_sections.h"

#include <utility>

namespace res {
namespace {

// These texts have to match the guide's headings, so a heading renamed there must be changed here
// too. Many table entries share one constant, which keeps that to a single edit. As string
// literals they live for the whole run, so callers may keep the returned pointer.
constexpr const char* kStart = "Start the program";
constexpr const char* kAcquisition = "Acquisition mode and its settings";
constexpr const char* kAligning = "Aligning the coordinates";
constexpr const char* kLiveSignal = "The live signal and its spectrum";
constexpr const char* kGrid = "The scan grid and the point tools";
constexpr const char* kAreaScan = "The area scan";
constexpr const char* kLockIn = "The lock-in scan";
constexpr const char* kBands = "Presentation: the band window";
constexpr const char* kColourMap = "The colour map of the first mode";
constexpr const char* kMesh = "The 3-D mesh and the animated deflection shape";
constexpr const char* kExports = "The exports";
constexpr const char* kHelp = "The help window";

// The bases keep equal ids of a window and a command apart as long as the ids stay below 0x10000.
// Window 0x81 becomes 0x20081, command 0x809E becomes 0x1809E.
constexpr unsigned W = 0x20000, C = 0x10000;

// Commands that several windows offer (the zoom, the channels, the domain
// and display modes) have no section of their own: the window they are
// chosen in gives it.
constexpr std::pair<unsigned, const char*> kSections[] = {
    // windows by resource id
    {W + 0x81, kColourMap}, {W + 0x82, kLiveSignal}, {W + 0x83, kAcquisition}, {W + 0x87, kLiveSignal},
    {W + 0x88, kBands}, {W + 0x89, kLockIn}, {W + 186, kGrid},
    // the font dialog: titles are set in the presentation properties
    {W + 0x7F04, kMesh},
    // dialogs and the pages of the sheets (F1 in a sheet: its active page)
    {W + 162, kAcquisition}, {W + 219, kAcquisition}, {W + 133, kAcquisition}, {W + 179, kAcquisition},
    {W + 164, kAcquisition}, {W + 174, kAcquisition}, {W + 177, kAcquisition}, {W + 163, kAcquisition},
    {W + 213, kAcquisition}, {W + 175, kLockIn},
    {W + 158, kLiveSignal}, {W + 151, kLiveSignal}, {W + 153, kLiveSignal},
    {W + 212, kBands}, {W + 224, kBands}, {W + 149, kColourMap},
    {W + 159, kMesh}, {W + 160, kMesh}, {W + 180, kMesh}, {W + 192, kMesh},
    {W + 191, kExports}, {W + 211, kExports}, {W + 0x7F01, kExports}, {W + 0x7F02, kExports},
    // commands
    {C + 0x809E, kStart}, {C + 0xE101, kStart}, {C + 0x8098, kAcquisition}, {C + 0x80E1, kAcquisition},
    {C + 0x812C, kAcquisition}, {C + 0x8089, kAligning}, {C + 0x80DF, kLiveSignal}, {C + 0x8090, kLiveSignal},
    {C + 0x8091, kLiveSignal}, {C + 0x808A, kGrid}, {C + 0x80FF, kGrid}, {C + 0xE12B, kGrid},
    {C + 0x80C3, kGrid}, {C + 0x80C5, kGrid}, {C + 0x80C6, kGrid}, {C + 0x80C7, kGrid}, {C + 0x80C8, kGrid},
    {C + 0x80CA, kGrid}, {C + 0x80CB, kGrid}, {C + 0x80CC, kGrid}, {C + 0x80CD, kGrid}, {C + 0x80CE, kGrid},
    {C + 0x80CF, kGrid}, {C + 0x80D6, kGrid}, {C + 0x80D7, kGrid}, {C + 0x80DC, kGrid}, {C + 0x80DD, kGrid},
    {C + 0x8092, kAreaScan}, {C + 0x809B, kAreaScan}, {C + 0x809A, kAreaScan}, {C + 0x80E9, kAreaScan},
    {C + 0x8099, kLockIn}, {C + 0x80FB, kLockIn}, {C + 0x8001, kLockIn},
    {C + 0x808B, kBands}, {C + 0x80F2, kBands}, {C + 0x813F, kBands}, {C + 0x815A, kBands},
    {C + 0x8095, kColourMap}, {C + 0x8007, kMesh},
    {C + 0x8097, kMesh}, {C + 0x808C, kMesh}, {C + 0x808D, kMesh}, {C + 0x80F5, kMesh}, {C + 0x80F6, kMesh},
    {C + 0x8118, kExports}, {C + 0x8119, kExports}, {C + 0x8012, kExports}, {C + 0x8013, kExports},
    {C + 0xE107, kExports}, {C + 0xE109, kExports}, {C + 0xE122, kExports},
    {C + 0xE143, kHelp}, {C + 0xE144, kHelp}, {C + 0xE145, kHelp},
};

} // namespace

// Expects the number with its base already added: 0x200E0, which is W + 224, gives the band
// window's heading, while a plain 224 matches nothing.
const char* helpSection(unsigned helpId) {
    // A linear search is enough for a table this short. If an id were listed twice, the earlier
    // entry would win.
    for (const auto& [id, section] : kSections)
        if (id == helpId) return section;
    // An unlisted context is a normal case, such as W + 196, so callers have to handle nullptr.
    return nullptr;
}

} // namespace res
