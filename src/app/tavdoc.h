#pragma once
// The area-scan document: the live acquisition document of an area scan (its
// settings, video image and lock-in amplifier are the application's live
// objects) or a stored scan opened from an area-scan file (.arz). It records a
// scan into its file while the scan runs, reads the file back, and reads and
// writes the settings file "Last.set".
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "acquisition/lockin.h"
#include "acquisition/video.h"
#include "app/anadoc.h"
#include "common/array.h"
#include "common/band.h"
#include "common/complex.h"
#include "common/point.h"
#include "platform/base/types.h"

class CBandSums;
class CBinIStream;
class CBinOStream;
namespace plat { class DocTemplate; class FrameWindow; }

// Sent to the document's first view when its grid must be rebuilt.
constexpr u32 UM_RELOAD_GRID = 0x140a;

// A write or flush of the area-scan file failed while a scan ran (the disk may
// be full). The points stored before stay readable; the scan must stop.
constexpr int IDS_SCAN_FILE_WRITE_FAILED = 6260;

// A previous-generation file whose converted file would have its own name.
constexpr int IDS_CONVERT_ONTO_ITSELF = 6270;

// The settings file's name, in the program directory.
extern const std::string g_strSettingsFileName;   // "Last.set"

// Options of the universal-file export, before their first reading from the
// profile.
struct CUffOptions {
    float Distance = 1.0f;
    i32 Elements = 1;
    i32 Reference = 0;
    i32 Measured_spectrum = 1;
    i32 Frf = 0;
    i32 Auto = 0;
    i32 Cross = 0;
    i32 Coherence = 0;
    i32 Compatible = 0;
    i32 Vibration_direction = 2;
};

// The parts of a point's data block a band computation reads: power lines
// (first, last) and the lines of complex values.
struct BlockLines {
    std::vector<std::pair<i32, i32>> power;
    std::vector<i32> peaks;
};

class CTavDoc : public CAnalyzerDoc {
public:
    static constexpr const char* kAreaFileSignature = "TAV 320 Files";
    static constexpr const char* kPrevFileSignature = "*** QRT data file";
    static constexpr const char* kSettingsFileSignature = "TAV 320 Settings";
    static constexpr u32 kAreaFormat = 0x520;        // directory format written today
    static constexpr u32 kAreaFormat13 = 0x510;      // thirteen directory offsets
    static constexpr u32 kChunkVersion = 0x510;
    static constexpr i32 kDirectoryEntries = 14;
    // Directory indexes.
    enum : i32 {
        DIR_DOC_INFO = 0, DIR_VIB = 1, DIR_SETTINGS = 2, DIR_LOCKIN = 3, DIR_FRAMES = 4, DIR_GENERATOR = 5,
        DIR_VIDEO = 6, DIR_GRID = 7, DIR_AVERAGES = 8, DIR_FRAME_RMS = 9, DIR_SPECTRA = 10, DIR_TIME = 11,
        DIR_BANDS = 12, DIR_FAST_SCAN = 13
    };
    // Size limits of a scan file and the question threshold, in bytes.
    static constexpr double kMaxFileBytes = 2097152000.0;     // 2000 MB
    static constexpr double kAskFileBytes = 52428800.0;       // 50 MB
    // Longest time of scanning between two updates of the file's point table,
    // averages and directory (SyncScanFile), in clock counts.
    static constexpr i64 kSyncInterval = 10LL * 10'000'000;

    CTavDoc();
    ~CTavDoc() override;

    // --- document -------------------------------------------------------------
    bool OnNewDocument() override;
    // Opens an area-scan file. A file that fails to open leaves the document
    // as it was: the file is read once into a scratch document to check it,
    // then into this one.
    bool OnOpenDocument(const std::string& path) override;
    bool HasTimeDomain() override;
    plat::Point GetSelectedPoint() override;
    void SetGridSize(i32 nx, i32 ny);

    // --- reading (errors are thrown as message ids) ---------------------------
    void ReadCurrentFile();
    void ReadAreaAverages(CBinIStream in, u32 offset);

    // --- recording a scan -----------------------------------------------------
    // Creates the scan file; path nullptr: a new scan, the name is asked for.
    // FALSE after a cancel or a failed check (its message shown). The scan
    // engine calls it with (nullptr, true).
    bool CreateAreaScanFile(const char* path, bool replace);
    bool CreateLockInScanFile(const char* path, bool replace);
    // One finished point (grid index p). A failing write sets the point back
    // to "selected, not measured" (0x1) and throws IDS_SCAN_FILE_WRITE_FAILED.
    void StorePointResult(i32 p);
    void StorePolarValue(i32 p, CPolarComplex value);
    // Adds the point's spectra to the area averages, weighted by its level.
    void AccumulateAreaAverages(i32 level);
    // Continue and Remeasure: the averages become sums again.
    void ApplyScaleFactor();
    // Stop and the end of a scan: averages, per-frame RMS, grid, band area,
    // flush. A failing write throws IDS_SCAN_FILE_WRITE_FAILED.
    void WriteScanResults();
    void WriteLockInScanResults();
    void WriteAreaAverages(CBinOStream out, u32 offset);
    // Called by the scan engine after every stored point with the clock's
    // counter (plat::Clock::now()) and whether the point ended a row: at a row
    // end, and when kSyncInterval has passed since the last update, the grid,
    // the area averages (as means), the per-frame RMS records, the band area
    // and the directory on disk are brought up to date and the file flushed,
    // so that a file left by a killed program opens with every point stored
    // before that update; the disk then starts writing it, unwaited for. The document's own sums are not changed. True when
    // it wrote; a failing write throws IDS_SCAN_FILE_WRITE_FAILED.
    bool SyncScanFile(bool rowEnd, i64 now);
    void PrepareNewScan();
    void PrepareNewLockInScan();
    void AllocPointArrays();
    void GetPointTableBytes();

    // --- band evaluation -------------------------------------------------------
    // Setup > Frequency Bands: opens the band selection window, or closes it
    // and applies the edited layout (question 6219).
    void OnSetupFrequencyBands();
    // The band values are computed from the stored spectra, which the live
    // acquisition document never reads: it would store bands of zeros.
    bool CanSetupFrequencyBands() const { return !m_bLive && m_nAveragesOffset != 0; }
    // The two halves of the command; the window's frame is made in between
    // (tests and the view side call them directly).
    void OpenBandWindow();
    void CloseBandWindow();
    void SetupThirdOctaveBands();
    // Computes what is missing in both band arrays from every selected
    // point's stored spectra (read once, in file order), writes them and
    // reloads the selected point. Read errors throw their message id.
    void ComputeBandValues();
    void ComputePointBandValues(i32 p);
    void ComputePointBandLevels(i32 p);
    // Both band arrays into the open file; FALSE for a read-only file.
    bool WriteBandData();
    // Line of frequency f in the stored spectrum (nearest, relative to the
    // first stored line, the spectrum's lines 0 .. FFT lines at most) and its
    // fractional position.
    i32 BandLine(float f) const;
    float BandPosition(float f) const;
    // The view-list notification: keeps the band and readout window flags
    // in step with the views that remain.
    void onChangedViewList() override;
    // Also the scan file it writes.
    bool usesFile(const std::string& path) const override;

    // --- band-reduced copy ------------------------------------------------------
    void OnFileSaveBands();
    bool CanSaveBands() const;
    // "<name>_b.arz" beside the document's file.
    std::string ProposedBandsFileName() const;
    // Writes the copy; reports failures itself. FALSE when nothing was written.
    bool WriteBandsFile(const std::string& path);
    // Whether both paths name one file (the copy and a conversion must never
    // truncate the file they read).
    static bool IsSameFile(const std::string& a, const std::string& b);

    // --- older files and previous-generation files ---------------------------------
    // Directory formats 0x500 / 0x501; errors are thrown as message ids.
    void ReadVersion1280File();
    // The previous generation's area files ("*** QRT data file"), read from
    // byte 64; throws a message id on error, and -2 after a conversion.
    void ImportTav310File();
    [[noreturn]] void ConvertTav310File(u32 tableEnd);
    // The new file's path of a conversion: the file name's extension
    // replaced by ".arz" (a name without one gets it appended).
    static std::string ConvertedFileName(const std::string& path);

    // --- point marking and spectrum display -------------------------------------
    void SelectPoint(plat::Point p);
    void LoadPointSpectra(const plat::Point* p);
    void MarkPointInvalid(const plat::Point* p);
    void MarkPointValid(const plat::Point* p);
    void OnAreaDisplaySpectrum();
    bool CanDisplaySpectrum() const { return m_nSpectraBase != 0 || m_nTimeBase != 0; }

    // --- the settings file "Last.set" ------------------------------------------
    // Writes the file from the settings objects in use; FALSE after its
    // message when it cannot be written (the old file then stays).
    bool WriteSettingsFile(u32 flag);
    // FALSE when the file cannot be opened (nothing changed). A damaged file
    // throws 5027 (5029 for a newer chunk version) and changes nothing.
    bool ReadSettingsFile(u32* flag);
    // Full path of the settings file.
    static std::string SettingsFilePath();
    // The folder of the settings file (with its separator); empty: the
    // folder of the per-user settings store, with an older file beside the
    // program read while the user has none. Tests point it at a folder of
    // their own, and name the program's folder when they need one.
    static void SetSettingsFolder(const std::string& folder, const std::string& programFolder = "");

    // Free bytes on the file system of a folder; replaceable for tests of the
    // size checks (nullptr: the platform's query). A failed query says why
    // in `cause`. Returns the previous one.
    using FreeSpaceQuery = std::function<std::optional<u64>(const std::string& folder, std::error_code& cause)>;
    static FreeSpaceQuery SetFreeSpaceQuery(FreeSpaceQuery query);

    // --- members ---------------------------------------------------------------
    std::unique_ptr<CBinOStream> m_pOutFile;   // write side of the open area-scan file
    std::string m_strFilePath;
    CVideoImage m_VideoImage;
    CVideoImage* m_pVideoImage;
    CLockInAmplifier m_LockIn;
    CLockInAmplifier* m_pLockIn;
    CScanPoints m_Grid;
    CBandDataArray m_Bands;
    CBandDataArray m_ThirdOctaveBands;
    CBandDataArray m_EditBands;
    CBandDataArray m_EditThirdOctaveBands;
    i32 m_bThirdOctaveBands = 0;
    CBandDataArray m_FrameRms;
    i32 m_bFrameRms = 0;
    i32 m_bReadOnly = 0;
    CFloatFrameArray m_AvgPowerA;
    CFloatFrameArray m_AvgPowerB;
    CPolarFrameArray m_AvgSpectrumA;
    CPolarFrameArray m_AvgSpectrumB;
    CPolarFrameArray m_AvgRatio;
    // Which averages hold data: power A, power B, spectrum A, spectrum B, ratio.
    enum : i32 { AVG_POWER_A = 0, AVG_POWER_B, AVG_SPECTRUM_A, AVG_SPECTRUM_B, AVG_RATIO, AVG_COUNT };
    i32 m_AvgPresent[AVG_COUNT] = {};
    u32 m_nGridOffset = 0;
    u32 m_nPointTableBytes = 0;
    u32 m_nAveragesOffset = 0;
    i32 m_nAvgCount = 0;
    float m_fAvgWeightSum = 0.0f;
    u32 m_nFrameRmsOffset = 0;
    u32 m_nBandsOffset = 0;
    plat::Point m_SelectedPoint{-1, -1};
    plat::FrameWindow* m_pBandFrame = nullptr;
    i32 m_bBandWindowOpen = 0;
    plat::FrameWindow* m_pSpectrumFrame = nullptr;
    i32 m_bSpectrumWindowOpen = 0;
    CUffOptions m_UffOptions;
    std::vector<u16> m_ElementMask;

    // The directory of the open scan file as last written.
    u32 m_Directory[kDirectoryEntries] = {};

private:
    bool readAreaFile(const std::string& path, bool quiet);
    void readCurrentFileBody(bool quiet);
    void readOlderFileBody(bool quiet, bool complete);
    bool readPreviousFile(bool quiet);
    bool checkScanFileSize(const std::string& path, double bytes);
    bool chooseScanFileName(const char* path, bool replace, bool askReplace, std::string* chosen);
    void writeScanFile(bool newScan);
    void writeFileHead(CBinOStream& out, u32* dir) const;
    void writeLockInScanFile();
    void writeDirectory();
    void writeAverages(CBinOStream out, u32 offset, bool keepSums);
    // Where writeAverages puts the five arrays of a frame.
    struct AveragesLayout {
        bool present[5] = {};
        u32 offsets[5] = {};
        u32 frameBlock = 0;
        u32 total = 0;
    };
    AveragesLayout averagesLayout() const;
    // The bytes writeAverages writes.
    u64 averagesBytes() const;
    // A record written anew: its directory entry, the bytes it takes and its
    // writer, which writes it at the position given and ends behind it.
    struct RecordCopy {
        i32 entry = 0;
        u64 bytes = 0;
        std::function<void(CBinOStream& out, i32 position)> write;
    };
    // Writes each record whole where nothing the directory names lies (in the
    // room an earlier copy left, or behind the file's records), and then
    // names them all in the directory, in one write of it: a file whose
    // writing stops anywhere on the way holds every record's old content or
    // its new one.
    void rewriteRecords(const std::vector<RecordCopy>& copies);
    void setDirectoryEntry(i32 entry, u32 offset);
    RecordCopy gridCopy();
    RecordCopy averagesCopy(bool keepSums);
    RecordCopy bandAreaCopy(const CBandDataArray& bands, const CBandDataArray& thirds, std::vector<i32>* bandArrays,
                            std::vector<i32>* thirdArrays, i32* thirdsPosition);
    // The band area of an older-layout file, written anew in the same way;
    // its directory entry is one word, which is rewritten alone.
    void rewriteOlderBandArea();
    bool isOlderLayout() const;
    void syncScanFile();
    void closeOutFile();
    void resetSelectedPoints();
    void redrawFirstView();
    // Creates the scan file at `path` as the output stream; FALSE after
    // message 6050 when it cannot be created or is another window's file.
    bool openNewScanFile(const std::string& path);
    void finishScanFileCreation(const std::string& path);
    void readSettingsInto(CBinIStream& in, const u32* offsets, CVibController& vib, CAdc& adc,
                          CLockInAmplifier& lockIn, CFunGen& funGen, CVideoImage& video, CScanPoints& grid,
                          u32* flag);

    void registerBandCommands();
    std::vector<std::array<i32, 3>> bandLines() const;
    std::shared_ptr<CBandSums> makeBandSums(i32 frameLimit, bool fromBlocks);
    std::shared_ptr<CBandSums> makeLevelSums(i32 frameLimit);
    void computeBandValues(bool bands, bool thirds);
    BlockLines blockLines(bool bands, bool thirds) const;
    void loadStoredBands(CBandDataArray& bands, CBandDataArray& thirds);
    void rebuildOlderFrameRms();
    void interpolateInvalidatedBands();
    bool writeBandsCopy(CBinOStream& out);
    void writeGrid();
    void refreshSpectrumWindow();
    plat::FrameWindow* createFrame(const char* templateName, plat::DocTemplate** used);
    void readOlderAverages(CBinIStream& in, u32 offset);
    void completeOlderBands();
    // Refuses (5027) bands whose start, end or peak is not a frequency of
    // the measured spectrum, 0 .. the bandwidth.
    void checkBandEdges() const;

    // The sums of one band computation and where their values go, worked
    // out once for all its points (bands, third-octave levels); empty
    // outside a computation.
    std::shared_ptr<CBandSums> m_pBandSums;
    std::shared_ptr<CBandSums> m_pLevelSums;
    bool m_bMakingFrame = false;  // a window of the document is being created
    bool m_bLockInScan = false;   // the open scan file is a lock-in scan's
    i64 m_nLastSync = 0;          // clock counter of the last SyncScanFile update

    // What the last file update of a running scan wrote, so that the next
    // one rewrites only what the points since can have changed: the grid as
    // written, where the grid's records and the band records' arrays lie,
    // the band records' headers, and the span of points stored since.
    struct SyncImage {
        const CBinOStream* file = nullptr;   // none: the next update writes everything
        std::vector<u8> gridBytes;           // the grid's records as the file holds them
        i32 gridRecords = -1;
        std::vector<i32> frameRms, bands, thirds;   // arrays positions of the records
        CBandDataArray writtenRms, writtenBands, writtenThirds;   // what the file holds
        i32 thirdsPosition = 0;
        std::vector<double> layout;
        std::vector<u32> directory;   // the directory's offsets as last written
        i32 storedFirst = 0, storedLast = -1;   // none stored when first > last
        i32 storedX0 = 0, storedX1 = 0, storedY0 = 0, storedY1 = 0;
    };
    SyncImage m_SyncImage;
    std::vector<double> syncLayout() const;
    void syncWholeScanFile();
    bool syncChangedPoints();
    void noteStoredPoint(i32 p);
};
