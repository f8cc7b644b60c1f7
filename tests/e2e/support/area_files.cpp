// Area-scan files of the current layout, shared with the area-view tests.
#include "areaview/support/area_files.cpp"
