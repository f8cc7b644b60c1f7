#pragma once
// The PC430 acquisition board: a plug-in board with a TMS320C30 signal
// processor and its own memory. The PC loads a DSP program into the board,
// writes the acquisition parameters into a block of DSP memory words (the
// mailbox), sends commands through one mailbox word and fetches time blocks,
// spectra and status words from DSP memory, all through the "\\.\PC430Dev"
// driver. Created by the board factory for "AD_PC430_P2_1"; the constructor
// opens and boots the board.
#include <string>
#include <vector>

#include "acquisition/adcboard.h"
#include "acquisition/pc430_regs.h"

class CAdcPc430 : public CAdcBoard {
public:
    // The mailbox words and command words of the board's DSP program.
    using enum pc430::Word;
    using enum pc430::Command;
    static constexpr u32 kProgramIdentity = pc430::kProgramIdentity;
    static constexpr i32 kRawWords = 65536;
    static constexpr i32 kMaxFirLength = 501;

    explicit CAdcPc430(i32 boardType = BOARD_PC430);
    ~CAdcPc430() override;

    // --- board interface ------------------------------------------------------
    i32 GetMemorySize() override { return m_nMemorySize; }
    i32 ValidateSettings() override;
    bool CorrectsLinesAndBandwidth() const override { return true; }
    i32 IsBoardPresent() override { return m_nBoardType != BOARD_NONE; }
    void StartAcquisition() override;
    void StopAcquisition() override;
    i32 IsDataReady() override;
    i32 IsBusy() override;
    i32 IsLastAverage() override;
    void ReadTimeData() override;
    void ReadSpectra() override;
    i32 GetOverloadStatus() override;
    i32 IsTriggerTimeout() override;
    i32 ReadDigitalInputs() override;
    void WriteDigitalOutputs(i32 value) override;
    void OutputBeamPosition(i32 x, i32 y) override;
    void Configure() override;
    void WaitWhileBusy() override;
    i32 IsWaitingForTrigger() override;
    void SetupCapture(i32 samples, i32 rate) override;
    void ReadRawTimeData(i32 count) override;
    i32 GetMaxLines() override;
    i32 GetSampleBufferSize() override;
    i32 FetchTimeData() override;
    i32 IsSpectraReady() override;
    void InitBoard() override;

    // --- DSP memory and ports -------------------------------------------------
    u32 ReadDspWord(u32 address);
    void WriteDspWord(u32 address, u32 value);
    void ReadDspBlock(u32 address, u32* buffer, i32 count);
    void WriteDspBlock(u32 address, const u32* buffer, i32 count);
    // size 'b' byte, 'd' 32-bit, any other letter 16-bit; 1 success, 0 failure.
    i32 WritePort(u32 port, u32 value, char size);

    // --- handshakes and loaders ------------------------------------------------
    // 1 sent and finished, 0 refused because the DSP was busy; 5040 on time-out.
    i32 SendCommand(u32 command);
    void PostCommand(u32 command);
    // 0 no error, 1 an error was reported.
    i32 CheckDspError();
    void ResetDsp();
    void ProbeMemory();
    void LoadDspProgram();
    void LoadFirCoefficients();

    // --- parts of the acquisition protocol -------------------------------------
    void WriteTriggerAndGains();
    void ReadFrameBoundaries();
    void ScaleSpectra();

    // --- fields -------------------------------------------------------------------
    u32 m_nControlPort = 0;
    u32 m_nControlBase = 0;
    u32 m_nControlRun = 0x40;
    u32 m_nResetRelease = 0;
    u32 m_nResetBits = 0x80;
    u32 m_nAuxPort = 2;
    u32 m_nAuxStart = 4;
    // Trigger bits by source (off, A, B, external) for slope 0 and slope 1,
    // the level code's zero and mask, and the control-word gain mask.
    u32 m_triggerBits[2][4] = {{0x0000, 0x2000, 0x0000, 0x1000}, {0x0000, 0x6000, 0x4000, 0x3000}};
    u32 m_nLevelZero = 0x2000;
    u32 m_nLevelMask = 0x3FFF;
    u32 m_nGainMask = 0xFFF;
    u32 m_nProgramMagic = 0x0093;
    u32 m_skippedSections[4] = {0x80, 0, 1, 2};
    i32 m_nResetPolls = 2000;
    i32 m_nBusyPolls = 5000;
    u32 m_nHandshakeValue = 0xFFFFFFFF;
    // Gain codes per input range 0.1, 0.2, 0.5, 1, 2, 5, 10 V.
    u32 m_gainCodesB[7] = {7, 6, 5, 3, 2, 1, 0};
    u32 m_gainCodesA[7] = {0x70, 0x60, 0x50, 0x30, 0x20, 0x10, 0x00};
    i32 m_nMemorySize = 0x80000;
    i32 m_nFirLength = 1;
    std::vector<u32> m_rawA;   // kRawWords each: time samples (i32) or spectrum lines (float bits)
    std::vector<u32> m_rawB;

private:
    // Samples per channel, oversampling, sample rate, lines and channels of
    // the acquisition the settings describe.
    i32 SampleCount() const;
    i32 Oversampling() const;
    double SampleRate() const;
    i32 Lines() const;
    u32 GainCodeB(double range) const;
    u32 GainCodeA(double range) const;
    void CloseDevice();
};
