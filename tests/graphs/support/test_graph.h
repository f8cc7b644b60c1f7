#pragma once
// A graph view with data of its own for the tests: panes, synthetic curves,
// default ranges (one scale group, one Y list per pane) and fixed metrics.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "graphs/gview.h"
#include "graphs/support/fixed_metrics.h"

class TestGraph : public CGraphView {
public:
    explicit TestGraph(int panes = 1);

    bool HasData() override { return hasData; }
    void GetDefaultRanges(std::vector<CAxisRange>& x, std::vector<std::vector<CAxisRange>>& y) override {
        x = defaultX;
        y = defaultY;
    }

    // The default ranges: X, and one Y list per pane (pane i shows list i).
    void SetDefaults(float xMin, float xMax, const std::vector<std::pair<float, float>>& y, int xType = 1);
    // Seeds the histories from the defaults and lays the view out.
    void Seed();
    CLineView* AddDataSet(int pane, std::vector<CFPointArray> curves, int style = 0, plat::ColorRef colour = 0xFF0000,
                          const std::string& name = "Data");
    // Creates the window (top level, shown) of that client size and paints it.
    bool Show(int width, int height);
    void Paint() { redrawNow(true); }

    std::vector<CAxisRange> defaultX;
    std::vector<std::vector<CAxisRange>> defaultY;
    std::vector<std::unique_ptr<CLineView>> owned;
    bool hasData = true;
};

// n samples at x0 + i dx of y = f(x), linear spacing.
CFPointArray LinearCurve(int n, float x0, float dx, const std::function<float(float)>& f);
// n samples from x0 by the factor `ratio`, logarithmic spacing.
CFPointArray LogCurve(int n, float x0, float ratio, const std::function<float(float)>& f);
