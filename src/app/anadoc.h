#pragma once
// The analyzer document: the document of the single-point graph windows and
// the base of the area-scan document. A live document shows what the hardware
// measures now (its in-use objects are the application's live devices); a
// stored one shows a single-point file (its in-use objects are its own
// copies). It keeps the peak-hold spectra of a single-point measurement and
// reads and writes single-point files (.ptz).
#include <functional>
#include <memory>
#include <string>

#include "acquisition/fungen.h"
#include "acquisition/vibromet.h"
#include "common/adc.h"
#include "common/array.h"
#include "common/bin_strm.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"
#include "platform/ui/document.h"


// Commands of the analyzer document.
constexpr u32 ID_FILE_INFO = 0x8005;
constexpr u32 ID_FILE_SAVE_ANALYZER = 0x8125;

// Written when a single-point or settings file cannot be written completely
// (the disk may be full); the partial file is removed.
constexpr int IDS_FILE_WRITE_FAILED = 6261;

// What File > Info shows for a document: the name line, the file kind (0 no
// file, 2 area-scan file, 3 single-point file), whether acquisition settings
// are listed, and the dialog's fourth flag.
struct CFileInfoRequest {
    std::string nameLine;
    i32 fileKind = 0;
    bool acquisitionData = false;
    bool fourth = true;
};

class CAnalyzerDoc : public plat::Document {
public:
    // Header text of single-point files.
    static constexpr const char* kPointFileSignature = "Single Point Vibrometer Data";
    // Program mark of the document information record of every measurement file.
    static constexpr u32 kProgramVersion = 0x5220;

    CAnalyzerDoc();
    ~CAnalyzerDoc() override;

    bool onNewDocument() override;
    bool onOpenDocument(const std::string& path) override;
    // Its own file, and the file it keeps open for reading, whatever its name now.
    bool usesFile(const std::string& path) const override;

    // Whether the Time domain may be offered: live -> TRUE; stored -> time data read.
    virtual bool HasTimeDomain();
    // The selected grid point (column, row); (-1, -1) for a single point.
    virtual plat::Point GetSelectedPoint();

    // The framework's new-document step, then the live devices in use.
    virtual bool OnNewDocument();
    // Opens a single-point file. A file that fails to open leaves the
    // document as it was (it is read once to check it, then for real).
    virtual bool OnOpenDocument(const std::string& path);

    i32 GetFirstLine() const;
    bool HasTimeData() const;
    bool HasSpectrumData() const;
    bool HasThirdOctaveData() const;
    bool IsFrequencyDomain() const;
    bool HasFrameSelection() const { return IsFrequencyDomain(); }

    // Peak hold.
    void AllocPeakHold();
    void ClearPeakHold();
    void BeginPeakHold(bool begin);
    void UpdatePeakHold();

    // Save Analyzer: the proposed name, the save dialog, the extension test.
    void OnFileSaveAnalyzer();
    // The proposed file name of Save Analyzer (without folder).
    std::string ProposedAnalyzerName();
    // Writes the single-point file. False after its message (6050 when the
    // file cannot be created, the write error id when a write fails; a
    // partial file is removed).
    bool SaveAnalyzer(const std::string& path);

    // File > Info: the measurement-information dialog for this document,
    // run by the function the dialog registers (nothing without one).
    void OnFileInfo();
    CFileInfoRequest GetFileInfoRequest() const;
    using FileInfoDialog = std::function<void(CAnalyzerDoc& doc, const CFileInfoRequest& request)>;
    // Returns the dialog installed before, for whoever puts it back.
    static FileInfoDialog SetFileInfoDialog(FileInfoDialog dialog);

    // Writes a 4-byte value raw, not summed.
    static void WriteInt(CBinOStream& out, u32 value);

    // --- fields ---------------------------------------------------------------
    CAdc m_Adc;                          // settings (and point buffers) of a stored document
    CFunGen m_FunGen;                    // generator settings of a stored document
    i32 m_nPeakHoldCount = 0;            // open peak-hold runs
    CPolarComplexArray m_PeakSpectrumA;
    CPolarComplexArray m_PeakSpectrumB;
    CPolarComplexArray m_PeakCross;
    CFloatArray m_PeakPowerA;
    CFloatArray m_PeakPowerB;
    CFloatArray m_PeakThirdOctaveA;
    CFloatArray m_PeakThirdOctaveB;
    i64 m_Time = 0;                      // seconds since 1970 (a u32 in files)
    std::unique_ptr<CBinIStream> m_pInFile;   // the open file, kept while the document lives
    std::string m_strPathName;
    CVibController m_VibController;      // vibrometer settings of a stored document
    CVibController* m_pVibController;    // in use: own copy or the live controller
    CAdc* m_pAdc;                        // in use: own copy or the live board
    CFunGen* m_pFunGen;                  // in use: own copy or the live generator
    bool m_bLive = false;
    i32 m_nFileVersion = 0;
    i32 m_nSettingsOffset = 0;
    i32 m_nSpectraBase = 0;
    i32 m_nTimeBase = 0;
    bool m_bTimeDataRead = false;
    bool m_bSpectraRead = false;
    bool m_bPeakHoldValid = false;

protected:
    // The single-point file bodies; errors are thrown as message ids.
    void ReadCurrentFile();
    void ReadVersion1280File();
    void WritePeakHoldChunk(CBinOStream& out, i32 offset);
    void ReadPeakHoldChunk(CBinIStream& in, i32 offset);

    // Stores the folder of `path` (with its separator) as "Last Session"/"Path".
    static void StoreLastSessionPath(const std::string& path);

private:
    bool readPointFile(const std::string& path);
    void writePointFile(CBinOStream& out);
};
