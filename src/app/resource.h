/*
 * Gives the numbers by which code and resources refer to the same command, text, timer or message.
 * Commands, indicators, timers and messages are u32, while resource and string ids are int.
 * Numbers need to be distinct only within their own kind: 0x81 is both IDR_AREA_FILE and
 * ID_TIMER_AREA_SCAN, which are used in different calls. Changing a value here means changing the
 * resource that carries it too.
 */
#pragma once
// Resource ids of the application core: command ids of the menus, tool bars
// and accelerators, status-bar indicators, timers and the program's own
// window messages.
#include "platform/base/types.h"
#include "platform/ui/message.h"

// --- commands -----------------------------------------------------------------
constexpr u32 ID_VIEW_BEAM_CONTROL = 0x8001;
// Command ids from 0x8001 up exceed 32767, the largest signed 16-bit number. Held in a signed
// short they would turn negative and no longer compare equal.
constexpr u32 ID_INFO = 0x8005;
constexpr u32 ID_AREA_DISPLAY_SPECTRUM = 0x811C;
constexpr u32 ID_START_ANIMATION = 0x8086;
constexpr u32 ID_STOP_ANIMATION = 0x8087;
constexpr u32 ID_SETUP_ALIGN_COORDINATES = 0x8089;
constexpr u32 ID_SETUP_SCANNING_AREA = 0x808A;
constexpr u32 ID_FREQUENCY_BANDS = 0x808B;
constexpr u32 ID_WINDOW_CLOSE_ALL = 0x808E;
constexpr u32 ID_START_MEASUREMENT = 0x8090;
constexpr u32 ID_SINGLE_SHOT = 0x8091;
constexpr u32 ID_START_AREA_SCAN = 0x8092;
constexpr u32 ID_SETUP_COLOR_PALETTE = 0x8095;
constexpr u32 ID_VIEW_ACQUISITION = 0x8098;
constexpr u32 ID_VIEW_LOCKIN_ACQUISITION = 0x8099;
constexpr u32 ID_CONTINUE_MEASUREMENT = 0x809A;
constexpr u32 ID_STOP_MEASUREMENT = 0x809B;
constexpr u32 ID_VIEW_PRESENTATION = 0x809E;
constexpr u32 ID_DEFINE_GRID = 0x80C3;
// In the selection tools each deselect id is its select id plus one, as 0x80C5 and 0x80C6 here.
// The pairs are not contiguous: 0x80C9 and 0x80D0 to 0x80D5 lie between them, so a range test
// would also take in numbers that name no tool here.
constexpr u32 ID_SELECT_ALL = 0x80C5;
constexpr u32 ID_DESELECT_ALL = 0x80C6;
constexpr u32 ID_SELECT_RECTANGLE = 0x80C7;
constexpr u32 ID_DESELECT_RECTANGLE = 0x80C8;
constexpr u32 ID_SELECT_SQUARE = 0x80CA;
constexpr u32 ID_DESELECT_SQUARE = 0x80CB;
constexpr u32 ID_SELECT_ELLIPSE = 0x80CC;
constexpr u32 ID_DESELECT_ELLIPSE = 0x80CD;
constexpr u32 ID_SELECT_CIRCLE = 0x80CE;
constexpr u32 ID_DESELECT_CIRCLE = 0x80CF;
constexpr u32 ID_SELECT_POLYGON = 0x80D6;
constexpr u32 ID_DESELECT_POLYGON = 0x80D7;
// These two ids serve twice: as buttons in the point-selection bar, whose places the size boxes
// take, and as the child ids of those boxes. CPointSelBar relies on both uses having the same
// number.
constexpr u32 ID_GRID_SIZE_X = 0x80D8;
constexpr u32 ID_GRID_SIZE_Y = 0x80D9;
constexpr u32 ID_SELECT_POINT = 0x80DC;
constexpr u32 ID_DESELECT_POINT = 0x80DD;
constexpr u32 ID_VIEW_NEW_ANALYZER = 0x80DF;
constexpr u32 ID_ACQUISITION_SETTINGS = 0x80E1;
constexpr u32 ID_REMEASURE_INVALID = 0x80E9;
constexpr u32 ID_INDICATOR_VIB_STATUS = 0x80F7;
constexpr u32 ID_VIEW_TOOLBAR = 0x80F9;
constexpr u32 ID_VIEW_LOCKIN_STATUS = 0x80FB;
constexpr u32 ID_VIEW_GRID_STATUS = 0x80FF;
constexpr u32 ID_GEO_CALIBRATE_SYSTEM = 0x8109;
constexpr u32 ID_GEO_GEOMETRY_DATA = 0x810A;
constexpr u32 ID_GEO_CALIBRATE_CAMERA = 0x810B;
constexpr u32 ID_GEO_IMAGE_DATA = 0x810C;
constexpr u32 ID_VIEW_CAMERA_CONTROL = 0x810F;
constexpr u32 ID_GENERATOR_ON = 0x812C;
constexpr u32 ID_SETUP_PREFERENCES = 0x8143;
constexpr u32 ID_ANIMATION_START_ALL = 0x815F;
constexpr u32 ID_ANIMATION_STOP_ALL = 0x8160;
constexpr u32 ID_HELP_FINDER = 0xE143;
constexpr u32 ID_CONTEXT_HELP = 0xE145;

// --- status bar -----------------------------------------------------------------
constexpr u32 ID_INDICATOR_CLOCK = 0x71;
constexpr u32 ID_INDICATOR_CAPS = 0xE701;
constexpr u32 ID_INDICATOR_NUM = 0xE702;

// --- resources ------------------------------------------------------------------
constexpr int IDR_MAINFRAME = 0x80;         // 128: menu, presentation tool bar, icon, title
constexpr int IDR_AREA_FILE = 0x81;
constexpr int IDR_ANALYZER = 0x82;
constexpr int IDR_AREA_SCAN = 0x83;
constexpr int IDR_TAV310_FILE = 0x86;
constexpr int IDR_POINT_FILE = 0x87;
constexpr int IDR_FREQ_BANDS = 0x88;
constexpr int IDR_LOCKIN_AREA_SCAN = 0x89;
// Written in decimal, unlike the ids above: 181 is 0xB5 and 186 is 0xBA, so neither collides with
// 0x80 to 0x89.
constexpr int IDR_ACQUISITION_TOOLBAR = 181;
constexpr int IDR_POINT_SELECTION = 186;

// --- timers of the main frame ---------------------------------------------------------
constexpr u32 ID_TIMER_SINGLE_POINT = 0x80;
// Timer ids must differ among the timers of one window; another window may reuse a number.
constexpr u32 ID_TIMER_AREA_SCAN = 0x81;
constexpr u32 ID_TIMER_LOCKIN_SCAN = 0x82;
constexpr u32 ID_TIMER_LIVE_VIDEO = 0x83;
constexpr u32 ID_TIMER_VIB_STATUS = 0x84;
// Periods in milliseconds: 250 makes four ticks a second, 400 two and a half.
constexpr u32 kLiveVideoPeriodMs = 250;
constexpr u32 kVibStatusPeriodMs = 400;

// --- the program's own messages -------------------------------------------------------
// One name each, for every subsystem (the DDE, acquisition-page and grid-reload
// messages are defined next to their only users: tavdde.h, acqpage.h, tavdoc.h).
constexpr u32 UM_APPLY_PROPERTIES = plat::msg::App + 0x00;
constexpr u32 UM_SET_VIEW_MODE = plat::msg::App + 0x01;
constexpr u32 UM_SET_DISPLAY_MODE = plat::msg::App + 0x02;
constexpr u32 UM_SET_BAND = plat::msg::App + 0x03;
constexpr u32 UM_SET_PHASE = plat::msg::App + 0x04;
constexpr u32 UM_SETTINGS_CHANGED = plat::msg::App + 0x05;
constexpr u32 UM_SELECTION_CHANGED = plat::msg::App + 0x06;
// The gaps in the offsets are not all free. 0x07 and 0x08 belong to the scan engine's messages at
// the end of this header, and other headers define more, so check those before taking a new
// number.
constexpr u32 UM_OVERLAY_MOVED = plat::msg::App + 0x0b;
constexpr u32 UM_REBUILD_GRID = plat::msg::App + 0x12;
constexpr u32 UM_SET_FRAME = plat::msg::App + 0x13;
constexpr u32 UM_PREFERENCES_CHANGED = plat::msg::App + 0x14;
constexpr u32 UM_OPEN_DOCUMENT = plat::msg::App + 0x17;

// --- string ids ------------------------------------------------------------------------
constexpr int IDS_OLE_INIT_FAILED = 100;
// Also serves as an error id: CreateLockIn compares the caught error with it and shows
// IDS_LOCKIN_INIT_FAILED for any other.
constexpr int IDS_LOCKIN_MISSING = 5003;
constexpr int IDS_LOCKIN_INIT_FAILED = 5011;
constexpr int IDS_VIB_STATUS_ERROR = 5022;
// LoadLastSettings shows this text for the error ids 5027 and 5029 and passes over other errors
// silently.
constexpr int IDS_LAST_SET_FAILED = 5038;
constexpr int IDS_ALIGNMENT_INVALID = 6018;
constexpr int IDS_ALIGNMENT_TOO_FEW = 6019;
constexpr int IDS_SETTINGS_NOT_EFFECTUATED = 6022;
constexpr int IDS_USE_RECTANGLE_WINDOW = 6059;
// Shown when the configured board name is not recognised; start-up then goes on with the board
// without hardware.
constexpr int IDS_UNKNOWN_BOARD = 6060;
constexpr int IDS_NO_MUTEX = 6065;
// Shown to a second start that has no file to hand over, or whose file the running copy did not
// take.
constexpr int IDS_ALREADY_RUNNING = 6066;
constexpr int IDS_SCAN_IN_PROGRESS = 6218;
constexpr int IDS_BEAM = 7000;
constexpr int IDS_LEAVE_ACQUISITION = 7001;
constexpr int IDS_GRID = 7002;
constexpr int IDS_LEAVE_PRESENTATION = 7003;
constexpr int IDS_LEAVE_LOCKIN = 7005;
constexpr int IDS_LOCKIN_BAR = 7006;
constexpr int IDS_ACQ_PROPERTIES = 4612;
// Equals CPrefPropSheet::kScriptId, but the sheet receives its caption id separately, so changing
// one number does not change the other.
constexpr int IDS_USER_PREFERENCES = 4613;
constexpr int IDS_PERIODIC_CHIRP = 4020;
constexpr int IDS_PSEUDO_RANDOM = 4021;
// FindDocTemplate shows this when no template has the requested name, and then returns null.
constexpr int IDS_FAILED_TO_CREATE_DOC = 0xF104;

// --- the scan engine's messages and texts -----------------------------------------------
constexpr u32 UM_UPDATE_TIME_CURVES = plat::msg::App + 0x07;
constexpr u32 UM_UPDATE_SPECTRUM_CURVES = plat::msg::App + 0x08;
constexpr int IDS_MEASUREMENT_ERROR = 5021;
constexpr int IDS_SCAN_ERROR = 5024;
constexpr int IDS_SELECT_ALL_POINTS = 6200;
constexpr int IDS_SCAN_FINISHED = 6204;
constexpr int IDS_NO_INVALID_POINTS = 6234;
constexpr int IDS_NO_UNMEASURED_POINTS = 6235;
