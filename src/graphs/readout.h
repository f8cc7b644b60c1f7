#pragma once
// What the cursor readout panel receives from a graph view: the layout
// (font, curve visibility, cursor mode and counts), then the cursor
// positions and, per data set, the values of its curves at them. The frame's
// dialog bar implements it and paints the panel.
#include <string>
#include <vector>

#include "common/engnum.h"
#include "common/kestapp.h"
#include "platform/base/color.h"

struct CReadoutDataSet {
    std::string name;
    std::vector<float> value1;   // per curve, at x1
    std::vector<float> value2;   // per curve, at x2 (Measure mode)
    std::vector<plat::ColorRef> colours;
    CEngNum format;              // shared by all values of the set
};

struct CReadoutData {
    float x1 = 0.0f;
    float x2 = 0.0f;
    std::string xCaption;
    CEngNum xFormat;
    std::vector<CReadoutDataSet> sets;   // in running-number order
};

class CGraphReadout {
public:
    virtual ~CGraphReadout() = default;
    // Cursor mode 0 with no data sets empties the panel. `curveCount` is the
    // most curves any data set holds, so per-curve storage fits every set.
    virtual void SetReadoutLayout(const LOGFONT& font, const std::vector<int>& visibility, int cursorMode,
                                  int dataSetCount, int curveCount) = 0;
    virtual void SetReadoutData(const CReadoutData& data) = 0;
};
