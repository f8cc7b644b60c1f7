#pragma once
// A minimal acquisition board measuring the simulated plate directly: channel
// A is the force sensor, channel B the vibrometer, sampled at 2.56 x the
// bandwidth. It starts at once (gate bit 0x80 always set), its data are ready
// when the record's duration has passed on the clock, and it windows and
// transforms like a board with an on-board FFT.
#include "acquisition/adcboard.h"
#include "simulator/rig.h"
#include "simulator/station.h"

class CRigBoard : public CAdcBoard {
public:
    explicit CRigBoard(sim::Rig& rig, sim::Fault fault = sim::Fault::None);

    i32 IsBoardPresent() override { return fault_ != sim::Fault::Missing; }
    void StartAcquisition() override;
    void StopAcquisition() override { started_ = false; }
    i32 IsDataReady() override;
    i32 IsTriggerTimeout() override;
    i32 IsWaitingForTrigger() override { return started_ && !IsDataReady(); }
    i32 ReadDigitalInputs() override { return 0x80; }
    void OutputBeamPosition(i32 x, i32 y) override { rig_.setBeamCounts(x, y); }
    i32 FetchTimeData() override { return IsDataReady(); }
    void ReadTimeData() override;
    void ReadSpectra() override;
    i32 GetOverloadStatus() override;

    double SampleRate() const { return 2.56 * m_dBandwidth; }

private:
    sim::Rig& rig_;
    sim::Fault fault_;
    bool started_ = false;
    double start_ = 0.0;   // s
    bool overRange_ = false;
};
