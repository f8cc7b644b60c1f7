// The program's own messages and the commands the area view answers, seen
// from one file that includes the application's ids together with every
// area-view and graph header: each name has one definition and one number.
#include <gtest/gtest.h>

#include <set>

#include "app/acqpage.h"
#include "app/resource.h"
#include "app/tavdde.h"
#include "app/tavdoc.h"
#include "areaview/adlgbar.h"
#include "areaview/animadlg.h"
#include "areaview/apropsht.h"
#include "areaview/areawiring.h"
#include "areaview/colgauba.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "areaview/tavview_ascii.h"
#include "areaview/tavview_filter.h"
#include "areaview/tavview_ids.h"
#include "areaview/tavview_picture.h"
#include "graphs/baseview.h"
#include "graphs/datapage.h"
#include "graphs/fbndmdi.h"
#include "graphs/fbndview.h"
#include "graphs/freqdlg.h"
#include "graphs/gaxis.h"
#include "graphs/gdlgbar.h"
#include "graphs/gnrlpage.h"
#include "graphs/gpropsht.h"
#include "graphs/graph_dialogs.h"
#include "graphs/graph_ids.h"
#include "graphs/graphmdi.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview.h"
#include "graphs/gview2.h"
#include "graphs/lineview.h"
#include "graphs/range.h"
#include "graphs/readout.h"
#include "graphs/rngpage.h"

namespace {

// Two checks on plain numbers, with no fixture and no state between them. The first walks a table
// of messages, compares each constant with a literal and puts it into a set, so a changed number
// and a doubled one both fail under the message's name. The second loads the application's
// commands into a set, looks up the view's own commands in it, and then compares further names of
// the stop command with the application's.
struct Message {
    const char* name;
    u32 id, number;
};

TEST(ProgramMessages, OneNumberEachAsSendersAndReceiversAgree) {
    // The numbers are written out as literals, so a constant changed in its header fails here
    // instead of silently changing what is sent. Nothing walks the header itself, so a new message
    // is checked only once it gets a row. 0x1409 has no row: the table goes from 0x1408 to 0x140a.
    const Message table[] = {
        {"UM_APPLY_PROPERTIES", UM_APPLY_PROPERTIES, 0x1400},
        {"UM_SET_VIEW_MODE", UM_SET_VIEW_MODE, 0x1401},
        {"UM_SET_DISPLAY_MODE", UM_SET_DISPLAY_MODE, 0x1402},
        {"UM_SET_BAND", UM_SET_BAND, 0x1403},
        {"UM_SET_PHASE", UM_SET_PHASE, 0x1404},
        {"UM_SETTINGS_CHANGED", UM_SETTINGS_CHANGED, 0x1405},
        {"UM_SELECTION_CHANGED", UM_SELECTION_CHANGED, 0x1406},
        {"UM_UPDATE_TIME_CURVES", UM_UPDATE_TIME_CURVES, 0x1407},
        {"UM_UPDATE_SPECTRUM_CURVES", UM_UPDATE_SPECTRUM_CURVES, 0x1408},
        {"UM_RELOAD_GRID", UM_RELOAD_GRID, 0x140a},
        {"UM_OVERLAY_MOVED", UM_OVERLAY_MOVED, 0x140b},
        {"UM_DDE_GEOMETRY_READY", UM_DDE_GEOMETRY_READY, 0x140c},
        {"UM_DDE_IMAGE_READY", UM_DDE_IMAGE_READY, 0x140d},
        {"UM_DDE_CALIBRATION_READY", UM_DDE_CALIBRATION_READY, 0x140e},
        {"UM_DDE_CAMERA_READY", UM_DDE_CAMERA_READY, 0x140f},
        {"UM_DDE_SET_CAMERA", UM_DDE_SET_CAMERA, 0x1410},
        {"UM_DDE_ERROR", UM_DDE_ERROR, 0x1411},
        {"UM_REBUILD_GRID", UM_REBUILD_GRID, 0x1412},
        {"UM_SET_FRAME", UM_SET_FRAME, 0x1413},
        {"UM_PREFERENCES_CHANGED", UM_PREFERENCES_CHANGED, 0x1414},
        {"UM_ACQ_PAGES_CHANGED", UM_ACQ_PAGES_CHANGED, 0x1415},
        {"UM_ACQ_PAGE_APPLIED", UM_ACQ_PAGE_APPLIED, 0x1416},
        {"UM_OPEN_DOCUMENT", UM_OPEN_DOCUMENT, 0x1417},
    };
    std::set<u32> seen;
    for (const Message& m : table) {
        EXPECT_EQ(m.id, m.number) << m.name;
        // insert() reports false when the number is already in the set. If a later row also held
        // 0x1400, that row would fail under its own name while UM_APPLY_PROPERTIES, met first,
        // would still pass.
        EXPECT_TRUE(seen.insert(m.id).second) << m.name << " shares its number";
    }
}

TEST(ProgramMessages, AreaViewsOwnCommandsTakeNoApplicationNumber) {
    // The view's own commands must not take a number the application's
    // menus give another command.
    const u32 viewOwn[] = {areaids::ID_MOVE_UP,     areaids::ID_MOVE_DOWN,  areaids::ID_GROW_LEFT,
                           areaids::ID_GROW_RIGHT,  areaids::ID_GROW_UP,    areaids::ID_GROW_DOWN,
                           areaids::ID_INTERPOLATE, areaids::ID_SMOOTH,     areaids::ID_INVALIDATE_POINT};
    const u32 application[] = {ID_DEFINE_GRID,      ID_SELECT_ALL,        ID_DESELECT_ALL,     ID_SELECT_RECTANGLE,
                               ID_DESELECT_RECTANGLE, ID_SELECT_SQUARE,   ID_DESELECT_SQUARE,  ID_SELECT_ELLIPSE,
                               ID_DESELECT_ELLIPSE, ID_SELECT_CIRCLE,     ID_DESELECT_CIRCLE,  ID_SELECT_POLYGON,
                               ID_DESELECT_POLYGON, ID_SELECT_POINT,      ID_DESELECT_POINT,   ID_VIEW_GRID_STATUS,
                               ID_VIEW_PRESENTATION, ID_STOP_ANIMATION};
    std::set<u32> app(std::begin(application), std::end(application));
    // A set drops duplicates, so equal sizes prove that these 18 commands also differ among
    // themselves.
    EXPECT_EQ(app.size(), std::size(application));
    // The failing number is printed in hexadecimal, since the loop has no name to show.
    for (u32 id : viewOwn) EXPECT_EQ(app.count(id), 0u) << std::hex << id;
    // Animation > Stop is one command whichever header names it.
    EXPECT_EQ(ID_ANIMATION_STOP, ID_STOP_ANIMATION);
    // This one is a member of the frame class, so it can hide a global name of the same spelling
    // and has to be compared separately.
    EXPECT_EQ(CTavMDIChildWnd::ID_ANIMATION_STOP, ID_STOP_ANIMATION);
}

} // namespace
