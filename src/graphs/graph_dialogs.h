#pragma once
// Template and control ids of the graph property pages.
constexpr int IDD_GRAPH_DATA = 158;
constexpr int IDD_GRAPH_GENERAL = 151;
constexpr int IDD_GRAPH_RANGES = 153;
// The name a test script answers the modal "Analyzer Properties" sheet by.
constexpr int IDD_GRAPH_PROPERTIES = 0x6150;

constexpr int IDC_DATASET_COUNT = 1128;
constexpr int IDC_DATASET_STYLE = 1129;
constexpr int IDC_DATASET = 1130;
constexpr int IDC_DATASET_COLOR = 1131;
constexpr int IDC_DATASET_MARKER = 1133;

constexpr int IDC_GRID_SHOW = 1117;
constexpr int IDC_GRID_STYLE = 1120;
constexpr int IDC_GRID_COLOR = 1132;
constexpr int IDC_TITLE_SHOW = 1163;
constexpr int IDC_TITLE_TEXT = 1164;
constexpr int IDC_TITLE_FONT = 1165;
constexpr int IDC_BACKGROUND_LABEL = 2094;
constexpr int IDC_BACKGROUND_COLOR = 2129;

constexpr int IDC_SECOND_Y_MAX = 1104;
constexpr int IDC_X_MIN = 1106;
constexpr int IDC_X_MAX = 1108;
constexpr int IDC_Y_MIN = 1110;
constexpr int IDC_Y_MAX = 1112;
constexpr int IDC_SECOND_Y_MIN = 1118;
constexpr int IDC_SECOND_HEAD_1 = 1152;
constexpr int IDC_SECOND_HEAD_2 = 1154;
constexpr int IDC_ROUND_VALUES = 1166;
constexpr int IDC_LOG_SCALING = 2222;
