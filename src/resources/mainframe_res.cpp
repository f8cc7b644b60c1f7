// The main frame's menu bar, accelerators and tool bars.
#include "resources/mainframe_res.h"

#include <initializer_list>
#include <map>
#include <string>

#include "platform/ui/command_ids.h"

namespace res {
namespace {

using M = plat::MenuDef;
using B = ToolButtonDef;

// Command ids (the application core's resource.h names them).
enum : unsigned {
    // The same numbers key the command prompts in strings_commands.cpp: kInfo is 0x8005, and the
    // row 0x8005 there holds its status text. The two files are tied by value only, with no shared
    // name, so a number changed here must be changed there as well or the prompt stays with the
    // old id. Selection tools and grid size boxes have no name in this list; the code below writes
    // their ids as plain hex numbers.
    kBeamControl = 0x8001, kInfo = 0x8005, kProperties = 0x8007, kAlign = 0x8089, kScanArea = 0x808A, kFreqBands = 0x808B,
    kCloseAll = 0x808E, kStart = 0x8090, kSingleShot = 0x8091, kAreaScan = 0x8092, kPalette = 0x8095,
    kAcquisition = 0x8098, kLockIn = 0x8099, kContinue = 0x809A, kStop = 0x809B, kPresentation = 0x809E,
    kDefineGrid = 0x80C3, kNewAnalyzer = 0x80DF, kSettings = 0x80E1, kRemeasure = 0x80E9, kToolbar = 0x80F9,
    kLockInStatus = 0x80FB, kGridStatus = 0x80FF, kGeoSystem = 0x8109, kGeoGeometry = 0x810A,
    kGeoCamera = 0x810B, kGeoImage = 0x810C, kCamera = 0x810F, kGenerator = 0x812C, kPreferences = 0x8143,
    kSaveBands = 0x8124, kSaveAnalyzer = 0x8125,
    kExportUnv = 0x8118, kSaveGraphics = 0x8012, kSaveAnimation = 0x8013, kExportAscii = 0x8119, kHelpFinder = 0xE143, kContextHelp = 0xE145,
};

// One button's command and its tip. The pointer refers to a string literal, so it stays valid for
// the whole run.
struct Tool {
    unsigned command;
    const char* tip;
};

// Every button of the three bars.
const std::vector<Tool>& tools() {
    // Built once, on the first call, and shared by every later lookup. The row order has no effect
    // on a bar, since button() searches by command and takes the first match. The command 0 must
    // not get a row, because makeBar() reads 0 as a separator.
    static const std::vector<Tool> t = {
        {plat::cmd::FileOpen, "Open"}, {kInfo, "Info"}, {plat::cmd::EditCut, "Cut"},
        {plat::cmd::EditCopy, "Copy"}, {plat::cmd::EditPaste, "Paste"}, {plat::cmd::FilePrint, "Print"},
        {kPresentation, "Presentation"}, {kAcquisition, "Acquisition"},
        {kLockIn, "Acquisition Lock-in Amplifier"}, {kFreqBands, "Frequency Bands"},
        {kPalette, "Color Palette"}, {kHelpFinder, "Help Topics"}, {kContextHelp, "Context Help"},
        {kNewAnalyzer, "New Analyzer"}, {kGridStatus, "Grid & Status"}, {kAlign, "Align Coordinates"},
        {kScanArea, "Scanning Area"}, {kSettings, "Settings"}, {kGenerator, "Generator On"},
        {kStart, "Start"}, {kSingleShot, "Single Shot"}, {kAreaScan, "Start Area Scan"},
        {kStop, "Stop"}, {kDefineGrid, "Define Grid"}, {plat::cmd::EditUndo, "Undo"},
        {0x80DC, "Select Single Point"}, {0x80DD, "Deselect Single Point"},
        {0x80C5, "Select All"}, {0x80C6, "Deselect All"},
        {0x80C7, "Select Rectangle"}, {0x80C8, "Deselect Rectangle"},
        {0x80CA, "Select Square"}, {0x80CB, "Deselect Square"},
        {0x80CC, "Select Ellipse"}, {0x80CD, "Deselect Ellipse"},
        {0x80CE, "Select Circle"}, {0x80CF, "Deselect Circle"},
        {0x80D6, "Select Polygon"}, {0x80D7, "Deselect Polygon"},
    };
    return t;
}

// Buttons whose update handlers mark them show the mark as pressed.
bool marked(unsigned command) {
    // The casts give the braced list the element type unsigned, the type of the parameter. A
    // command listed here becomes a Check button, any other a plain one: kAlign yields true,
    // kStart yields false. A new toggle on a bar needs its id here and a row in tools().
    for (unsigned c : {unsigned(kPresentation), unsigned(kAcquisition), unsigned(kLockIn), unsigned(kAlign),
                       unsigned(kScanArea), unsigned(kGenerator), unsigned(kGridStatus)})
        if (c == command) return true;
    return false;
}

// Joins the two lookups: marked() decides the kind, tools() supplies the tip. For kAlign the
// result is a Check button with the tip "Align Coordinates", for kStart a plain button with the
// tip "Start".
B button(unsigned command) {
    const auto& t = tools();
    const B::Kind kind = marked(command) ? B::Check : B::Button;
    for (const Tool& tool : t)
        if (tool.command == command) return B{.command = command, .kind = kind, .tip = tool.tip};
    // Reached when tools() has no row for the command. The bar still gets a button, but a plain
    // one for which no tip is set, so a button added to a bar should get its row in tools() too.
    return B{.command = command, .kind = B::Button};
}

// Sets the kind alone; the other fields keep the defaults of ToolButtonDef. makeBar() calls it for
// each 0 in a command list, and pointSelectionBar() calls it directly.
B sep() { return B{.kind = B::Separator}; }

// Turns a flat list of commands into a bar, keeping the order. A 0 stands for a separator, so
// {FileOpen, kInfo, 0, EditCut} becomes two buttons, a separator and a third button. The id is the
// number by which toolbar() hands the bar out, and the two places must agree.
ToolbarDef makeBar(int id, std::vector<unsigned> commands) {
    ToolbarDef def{.id = id};
    for (unsigned c : commands) def.buttons.push_back(c == 0 ? sep() : button(c));
    return def;
}

// The start that the presentation and acquisition bars have in common: 9 buttons and 4 separators.
// It is returned by value, so each caller appends to its own copy. The closing 0 sets the buttons
// of the mode apart; without it they would join the group of mode buttons.
std::vector<unsigned> commonFront() {
    return {plat::cmd::FileOpen, kInfo, 0, plat::cmd::EditCut, plat::cmd::EditCopy, plat::cmd::EditPaste, 0,
            plat::cmd::FilePrint, 0, kPresentation, kAcquisition, kLockIn, 0};
}

// The common 13 entries followed by 5 of its own, 18 in all.
ToolbarDef presentationBar() {
    std::vector<unsigned> c = commonFront();
    // The element type has to be spelled out: the list mixes enumerators with 0u, and the compiler
    // cannot deduce one common type from such a braced list.
    for (unsigned x : std::initializer_list<unsigned>{kFreqBands, kPalette, 0u, kHelpFinder, kContextHelp}) c.push_back(x);
    return makeBar(128, c);
}

// The common 13 entries followed by 16 of its own, 29 in all. The commands that set up and run a
// measurement are on this bar and not on the presentation bar.
ToolbarDef acquisitionBar() {
    std::vector<unsigned> c = commonFront();
    for (unsigned x : std::initializer_list<unsigned>{kNewAnalyzer, kGridStatus, 0u, kAlign, kScanArea, 0u, kSettings, kGenerator, 0u, kStart,
                       kSingleShot, kAreaScan, kStop, 0u, kHelpFinder, kContextHelp})
        c.push_back(x);
    return makeBar(181, c);
}

// The grid size boxes sit in placeholders of 50 pixels; the bar itself
// wraps the buttons into two columns, the select tool left of the deselect tool.
ToolbarDef pointSelectionBar() {
    // makeBar() can produce only buttons and separators, so it builds the first two buttons and
    // the rest is appended by hand. The order of the appended items is the order on the bar.
    ToolbarDef def = makeBar(186, {kDefineGrid, plat::cmd::EditUndo});
    // The placeholder keeps room for a control and carries the control's id. The ids 0x80D8 and
    // 0x80D9 also have prompts in strings_commands.cpp.
    def.buttons.push_back(B{.command = 0x80D8, .kind = B::Placeholder, .width = 50, .tip = "Grid Size X"});
    def.buttons.push_back(sep());
    def.buttons.push_back(B{.command = 0x80D9, .kind = B::Placeholder, .width = 50, .tip = "Grid Size Y"});
    def.buttons.push_back(sep());
    // Seven pairs, each with the select tool first: 0x80DC and 0x80DD for a single point, then
    // 0x80C5 and 0x80C6 for all points, and so on. With two columns each pair fills a row, so a
    // single id added in the middle would push every later pair out of step. Add tools in pairs.
    for (unsigned c : {0x80DCu, 0x80DDu, 0x80C5u, 0x80C6u, 0x80C7u, 0x80C8u, 0x80CAu, 0x80CBu, 0x80CCu, 0x80CDu,
                       0x80CEu, 0x80CFu, 0x80D6u, 0x80D7u})
        def.buttons.push_back(button(c));
    return def;
}

} // namespace

// The menu is built on the first call and lives until the program ends, so callers may keep the
// reference. A top menu has command 0 and carries its items as the third member. An ampersand
// marks the mnemonic and a doubled one shows as a character: "&Grid && Status" reads "Grid &
// Status". The text after a tab names the shortcut, while the key itself is bound in
// mainAccelerators(), so a changed shortcut needs an edit in both. The top menus use the letters
// F, E, V, C, S, G, W and H; a new one needs a free letter.
const std::vector<plat::MenuDef>& mainMenu() {
    static const std::vector<plat::MenuDef> menu = {
        M{"&File", 0,
          {M{"&Open...\tCtrl+O", plat::cmd::FileOpen}, M{"&Close", plat::cmd::FileClose}, M::separator(),
           M{"Save Analy&zer...", kSaveAnalyzer}, M{"Save &Bands...", kSaveBands}, M{"&Info...\tCtrl+I", kInfo},
           M::separator(), M{"Export &Universal File...", kExportUnv}, M{"&Export ASCII...", kExportAscii},
           M{"Save &Graphics...\tCtrl+S", kSaveGraphics}, M{"Save Ani&mation...", kSaveAnimation}, M::separator(),
           M{"&Print...\tCtrl+P", plat::cmd::FilePrint}, M{"Print Pre&view", plat::cmd::FilePrintPreview},
           M{"P&rint Setup...", plat::cmd::FilePrintSetup}, M::separator(), M{"Recent File", plat::cmd::FileMruFirst},
           M::separator(), M{"E&xit", plat::cmd::AppExit}}},
        M{"&Edit", 0,
          {M{"&Undo\tCtrl+Z", plat::cmd::EditUndo}, M::separator(), M{"Cu&t\tCtrl+X", plat::cmd::EditCut},
           M{"&Copy\tCtrl+C", plat::cmd::EditCopy}, M{"&Paste\tCtrl+V", plat::cmd::EditPaste}, M::separator(),
           M{"Pr&operties...\tAlt+Enter", kProperties}}},
        M{"&View", 0,
          {M{"&Toolbar", kToolbar}, M{"&Beam Control\tCtrl+B", kBeamControl}, M{"&Camera Control", kCamera},
           M{"L&ock-in Status", kLockInStatus}, M::separator(), M{"&Presentation\tAlt+P", kPresentation},
           M{"&Acquisition\tAlt+Q", kAcquisition}, M{"Acquisition &Lock-in Amplifier\tAlt+L", kLockIn},
           M::separator(), M{"&New Analyzer\tCtrl+N", kNewAnalyzer}, M{"&Grid && Status", kGridStatus}}},
        M{"A&cquisition", 0,
          {M{"&Settings...\tF5", kSettings}, M{"&Generator On\tF6", kGenerator}, M::separator(),
           M{"S&tart\tF8", kStart}, M{"Single S&hot\tShift+F8", kSingleShot}, M{"Start &Area Scan\tF9", kAreaScan},
           M{"St&op\tF10", kStop}, M{"&Continue\tF11", kContinue}, M{"&Remeasure Invalid Points\tF12", kRemeasure}}},
        M{"&Setup", 0,
          {M{"&Align Coordinates...", kAlign}, M{"&Scanning Area...", kScanArea}, M{"&Frequency Bands", kFreqBands},
           M::separator(),
           M{"Color &Palette...", kPalette}, M{"&Preferences...", kPreferences}}},
        M{"&Gemora", 0,
          {M{"&Calibrate System...", kGeoSystem}, M{"C&alibrate Camera...", kGeoCamera},
           M{"&Geometry Data", kGeoGeometry}, M{"&Image Data", kGeoImage}}},
        M{"&Window", 0,
          {M{"&New Window", plat::cmd::WindowNew}, M{"&Cascade", plat::cmd::WindowCascade},
           M{"&Tile", plat::cmd::WindowTileHorz}, M{"Close &All", kCloseAll}}},
        M{"&Help", 0,
          {M{"&Help Topics", kHelpFinder}, M{"&Using Help", plat::cmd::HelpUsing}, M::separator(),
           M{"&About tav...", plat::cmd::AppAbout}}},
    };
    return menu;
}

// Key and modifier together select the command, so a key may appear more than once: F8 alone
// starts the measurement, Shift+F8 takes a single shot, and P prints with Ctrl but switches to
// presentation with Alt. A new row must not repeat an existing pair. The menu texts don't mention
// F1 or Shift+F1, so these two are found only here.
const std::vector<plat::Accelerator>& mainAccelerators() {
    using plat::key::F5;
    static const std::vector<plat::Accelerator> table = {
        {'O', plat::mod::Control, plat::cmd::FileOpen},
        {'I', plat::mod::Control, kInfo},
        {'P', plat::mod::Control, plat::cmd::FilePrint},
        {'C', plat::mod::Control, plat::cmd::EditCopy},
        {'Z', plat::mod::Control, plat::cmd::EditUndo},
        {'S', plat::mod::Control, kSaveGraphics},
        {'N', plat::mod::Control, kNewAnalyzer},
        {'B', plat::mod::Control, kBeamControl},
        {'P', plat::mod::Alt, kPresentation},
        {'Q', plat::mod::Alt, kAcquisition},
        {'L', plat::mod::Alt, kLockIn},
        {plat::key::Return, plat::mod::Alt, kProperties},
        {F5, 0, kSettings},
        {plat::key::F6, 0, kGenerator},
        {plat::key::F8, 0, kStart},
        {plat::key::F8, plat::mod::Shift, kSingleShot},
        {plat::key::F9, 0, kAreaScan},
        {plat::key::F10, 0, kStop},
        {plat::key::F11, 0, kContinue},
        {plat::key::F12, 0, kRemeasure},
        {plat::key::F1, 0, plat::cmd::Help},
        {plat::key::F1, plat::mod::Shift, kContextHelp},
    };
    return table;
}

// The first call builds all three bars, whichever id it asks for; later calls return references to
// the same objects, which callers must not try to change.
const ToolbarDef& toolbar(int id) {
    static const ToolbarDef p = presentationBar(), a = acquisitionBar(), s = pointSelectionBar(), none{};
    switch (id) {
    case 128: return p;
    case 181: return a;
    case 186: return s;
    // An unknown id yields an empty bar instead of an error, so a caller that gets a bar without
    // buttons should check the id it passed.
    default: return none;
    }
}

} // namespace res
