#include "graphs/support/test_graph.h"

TestGraph::TestGraph(int panes) {
    setAutoDelete(false);   // the tests own their views
    SetTextMeasurer(&FixedMetrics::Get());
    SetPaneCount(panes);
    SetTextMeasurer(&FixedMetrics::Get());
    m_crBackground = plat::rgb(192, 192, 192);   // not the desktop's button face
}

void TestGraph::SetDefaults(float xMin, float xMax, const std::vector<std::pair<float, float>>& y, int xType) {
    CAxisRange x;
    defaultX = {x.Init(xMin, xMax, 5, 4, false, true, xType, 3)};
    defaultY.assign(1, {});
    for (const auto& [lo, hi] : y) {
        CAxisRange r;
        defaultY[0].push_back(r.Init(lo, hi, 5, 4, false, true, 1, 1));
    }
}

void TestGraph::Seed() {
    std::vector<int> kinds;
    for (int i = 0; i < GetPaneCount(); ++i) kinds.push_back(i < int(defaultY[0].size()) ? i : 0);
    AttachScales(kinds);
    ResetScales();
    BuildAllTickLabels();
}

CLineView* TestGraph::AddDataSet(int pane, std::vector<CFPointArray> curves, int style, plat::ColorRef colour,
                                 const std::string& name) {
    owned.push_back(std::make_unique<CLineView>(colour, style, 141, name, "", "", false));
    CLineView* set = owned.back().get();
    set->m_Curves = std::move(curves);
    m_DataSets[std::size_t(pane)].push_back(set);
    return set;
}

bool TestGraph::Show(int width, int height) {
    if (!create(nullptr, plat::Rect(0, 0, width, height), plat::ws::Visible)) return false;
    Paint();
    return true;
}

CFPointArray LinearCurve(int n, float x0, float dx, const std::function<float(float)>& f) {
    CFPointArray c;
    c.SetSize(n);
    for (int i = 0; i < n; ++i) {
        const float x = x0 + float(i) * dx;
        c[i] = FPOINT(x, f(x));
    }
    c.ComputeMinMax();
    c.ComputeXStep(CFPointArray::SPACING_LINEAR, dx);
    return c;
}

CFPointArray LogCurve(int n, float x0, float ratio, const std::function<float(float)>& f) {
    CFPointArray c;
    c.SetSize(n);
    float x = x0;
    for (int i = 0; i < n; ++i) {
        c[i] = FPOINT(x, f(x));
        x *= ratio;
    }
    c.ComputeMinMax();
    c.ComputeXStep(CFPointArray::SPACING_LOG, ratio);
    return c;
}
