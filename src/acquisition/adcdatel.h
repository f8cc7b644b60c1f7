#pragma once
// The XR470 acquisition board: its own signal processor, two 16-bit input
// channels and a sample FIFO, reached through three byte-wide registers of
// the "\\.\XR470Dev" driver (status/control, command, data). The host boots
// it with "BOOT.BIN" and "XR470LIB.BIN", talks to it in echoed 16-bit command
// words, reads time blocks from the FIFO and computes every spectrum itself.
// Created by the board factory for "AD_XR470"; the constructor opens and
// boots the board.
#include <string>
#include <vector>

#include "acquisition/acq_msg_ids.h"
#include "acquisition/adcboard.h"
#include "acquisition/xr470_regs.h"
#include "platform/system/paths.h"

class CAdcXr470 : public CAdcBoard {
public:
    // The command words of the board's firmware.
    using enum xr470::Command;
    static constexpr i32 kBufferSamples = 65536;
    // The board has no clock for the sample rate the settings need (the
    // fast-scan bands sample at dividers of 9.216 MHz).
    static constexpr int kIdsRateNotAvailable = msgid::kAdcRateNotAvailable;
    static constexpr i32 kRippleEntries = 3201;
    static constexpr u32 kMaxLibraryRecordBytes = 12288;

    explicit CAdcXr470(i32 boardType = BOARD_XR470);
    ~CAdcXr470() override;

    // --- board interface ------------------------------------------------------
    i32 ValidateSettings() override;
    bool CorrectsLinesAndBandwidth() const override { return true; }
    i32 IsBoardPresent() override { return m_nBoardType != BOARD_NONE; }
    void Configure() override;
    void StartAcquisition() override;
    void StopAcquisition() override;
    i32 IsDataReady() override;
    i32 FetchTimeData() override;
    void ReadTimeData() override;
    i32 IsSpectraReady() override { return 1; }
    void ReadSpectra() override;
    i32 IsLastAverage() override;
    i32 GetOverloadStatus() override;
    i32 IsWaitingForTrigger() override;
    i32 IsTriggerTimeout() override;
    i32 ReadDigitalInputs() override;
    void WriteDigitalOutputs(i32 value) override;
    void WaitWhileBusy() override {}
    i32 GetMaxLines() override;
    i32 GetSampleBufferSize() override { return 0x2000; }
    // Opens and boots the board (nothing once the device is open).
    virtual void Open();

    // --- registers ---------------------------------------------------------------
    void ReadBytes(u32 port, u8* buffer, u32 count);
    void WriteBytes(u32 port, const u8* buffer, u32 count);
    u8 ReadStatus();
    void WriteControl(u8 value);
    void SendByte(u8 value);
    void SendWord(u16 value);
    void SendLong(u32 value);
    u8 ReceiveByte();
    u16 ReceiveWord();
    u32 ReceiveLong();
    void WriteDataByte(u8 value);
    u8 ReadDataByte();
    void ReadDataWords(i32 count, i16* buffer);

    // --- commands, boot and stream -------------------------------------------------
    void SendCommand(u16 code);
    void Boot();
    bool LoadBootCode();
    bool LoadLibrary();
    bool Handshake();
    void StartStream();
    void DisableStream();
    void Abort();
    u32 ReadLevelRegister();
    void WriteLevelRegister(u32 value);

    // --- acquisition parts ------------------------------------------------------------
    void SetRanges();
    void SetGain(i32 channel, i32 gain);
    void SetAttenuation(i32 channel, double dB);
    void SetTrigger();
    void SetSampleRate();
    void SelectRippleFactors();
    void LoadRippleTable();
    void ConvertData();

    // --- fields -------------------------------------------------------------------------
    u16 m_commandWords[22] = {kCmdLines, kCmdMode,  kCmdWriteLevel, kCmdReadLevel, kCmdTrigger,
                              kCmdSampling, kCmdGain, kCmdFilter, kCmdStart, kCmdStreamOn,
                              kCmdStreamOff, kCmdPortSetup, kCmdOutputs, kCmdInputs};
    i32 m_bStreaming = 0;
    i32 m_bRunning = 0;
    float m_fScaleA = 1.0f;
    float m_fScaleB = 1.0f;
    float m_fSampleRate = 0.0f;
    // 1 when the board has a clock for the sample rate (set by SetSampleRate).
    i32 m_bRateAvailable = 0;
    i32 m_nLineCount1 = 0;
    i32 m_bTwoChannels = 0;
    u16 m_nChannelCode = 2;
    u16 m_nSampleCount = 0;
    u32 m_nOverloadBits = 0;
    std::vector<i16> m_samplesA;
    std::vector<i16> m_samplesB;
    u32 m_nStatusPort = 0;
    u32 m_nControlPort = 0;
    u32 m_nCommandPort = 1;
    u32 m_nDataPort = 2;
    i32 m_bCommandAccepted = 0;
    u8 m_nControl = 0;
    u16 m_nChunkBytes = 0;
    u16 m_nChunkWords = 0;

private:
    // Waits until (status & mask) is set (or clear); a board that does not
    // answer within 5 s gives 5040.
    void WaitStatus(u8 mask, bool set);
    void PulseBit3();
    void PulseBit2();
    void FillFftBuffers();
    void CloseDevice();
    u32 RegisterWaitLimit() const;
    std::string FilePath(const char* name) const { return plat::joinPath(m_strProgramDir, name); }
};
