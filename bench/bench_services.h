#pragma once
// Application services with live objects of their own, for the benchmarks
// that record or open documents without the application, and the start of
// such a recording.
#include <string>

#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "acquisition/video.h"
#include "app/appservices.h"
#include "app/tavdoc.h"
#include "common/adc.h"
#include "common/point.h"

class BenchServices : public CAppServices {
public:
    CVibController* GetLiveVibController() override { return &vib; }
    CAdc* GetLiveAdc() override { return &adc; }
    CFunGen* GetLiveFunGen() override { return &funGen; }
    CVideoImage* GetLiveVideo() override { return &video; }
    CLockInAmplifier* GetLiveLockIn() override { return &lockIn; }
    bool IsLockInMode() const override { return false; }
    void SetLastMeasurementFile(const std::string&) override {}
    CVibController vib;
    CAdc adc;
    CFunGen funGen;
    CVideoImage video;
    CLockInAmplifier lockIn;
};

// A new scan of side x side points, every point selected, recording into
// `path` with the live settings; false when the document refuses. The
// caller answers the questions about the file's size.
inline bool StartBenchScan(CTavDoc& doc, const std::string& path, i32 side) {
    doc.OnNewDocument();
    doc.SetGridSize(side, side);
    for (i32 p = 0; p < side * side; ++p) doc.m_Grid.SetStatus(p, SPS_SELECTED);
    doc.m_Grid.NumberSelected();
    doc.PrepareNewScan();
    return doc.CreateAreaScanFile(path.c_str(), true);
}
