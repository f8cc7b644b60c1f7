#pragma once
// Universal-file export of an area scan: text files of the dataset format that
// modal-analysis programs read. One file per acquisition frame plus one for
// the frame average; each holds the header (151) and units (164), the nodes
// (15 or 2411), optionally the grid cells (2412 elements or 82 trace lines),
// the band values (55) and the selected function data of every point (58).
//
// The export works on an area-scan document and its open file; the options
// dialog is reached through a hook so that the export runs headless in tests.
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/types.h"

class CTavDoc;
namespace plat { class BinaryFile; }

// Command id of File > Export Universal File.
constexpr u32 ID_FILE_EXPORT_UNIVERSAL_FILE = 0x8118;

// What the options dialog shows and returns: the ten document options, the
// two export-local ones and the three flags that disable signal types.
struct CUnvDialogData {
    float Distance = 1.0f;
    i32 Elements = 0;
    i32 Vibration_direction = 2;
    i32 Compatible = 0;
    i32 Reference = 0;
    i32 Measured_spectrum = 0;
    i32 Auto = 0;
    i32 Cross = 0;
    i32 Frf = 0;
    i32 Coherence = 0;
    i32 b3dCoordinates = 0;
    std::string strGeometryFile;
    // Set: the dialog disables the matching check boxes.
    bool bNoSpectra = true;
    bool bNoAveraging = true;
    bool bOneChannel = true;
    bool bShow3dGroup = true;
};

// Number and line formats shared by every dataset.
namespace unv {
constexpr const char* kEol = "\r\n";
std::string Int(i64 value, int width);            // right-aligned decimal
std::string E13(float value);                     // E13.5
std::string E25(double value);                    // E25.16
std::string Right(const std::string& text, int width);
std::string Delimiter();                          // "    -1" and the line end
// "%d-%b-%y" + time with `sep` between hours, minutes, seconds, two trailing
// blanks; English months whatever the locale. Empty for an unusable time.
std::string FormatDate(i64 secondsSince1970, char sep);
} // namespace unv

// An output text stream over a file of the platform layer; remembers whether
// any write failed.
class CUnvFile {
public:
    ~CUnvFile();
    bool Open(const std::string& path);
    std::ostream& Stream() { return *m_pStream; }
    bool Close();   // false when any write or the close failed
    // Closes and removes the file: an export that failed leaves nothing half written.
    void Discard();
    const std::string& Path() const { return m_strPath; }

private:
    class Buffer;
    std::string m_strPath;
    std::unique_ptr<Buffer> m_pBuffer;
    std::unique_ptr<std::ostream> m_pStream;
};

class CUnvExport {
public:
    // The options dialog: edits `data`, true for OK. Without one the export
    // takes the options as they stand.
    using OptionsDialog = std::function<bool(CUnvDialogData& data)>;
    static OptionsDialog SetOptionsDialog(OptionsDialog dialog);
    // Free bytes of a folder's file system; replaceable for tests of the disk
    // check (empty: the platform's query). A failed query says why in
    // `cause`. Returns the previous one.
    using FreeSpaceQuery = std::function<std::optional<u64>(const std::string& folder, std::error_code& cause)>;
    static FreeSpaceQuery SetFreeSpaceQuery(FreeSpaceQuery query);

    explicit CUnvExport(CTavDoc& doc);

    // The command: proposed name, save dialog, extension check, export.
    void OnFileExportUniversalFile();
    // The whole export into `path` (the average file) and its frame files.
    void ExportUniversalFile(const std::string& path);

    static std::string ProposedName(const std::string& documentPath);

    void LoadUnvOptions();
    void SaveUnvOptions();
    void InitUnvDialog(CUnvDialogData& dlg);
    bool CheckUnvDiskSpace(const std::string& path);
    // The estimate of the export's size in bytes (64-bit: large exports do
    // not fit 32 bits).
    u64 EstimateBytes() const;
    // Names and opens all F + 1 files; the last one is `path` itself.
    // True, after saying so, when a file the export would write is the file
    // of an open document or the geometry file it reads.
    bool refuseFilesInUse(const std::string& path) const;
    bool MakeUnvFileName(std::vector<std::unique_ptr<CUnvFile>>& files, const std::string& path);
    static std::string FrameFileName(const std::string& path, i32 number);

    void BuildUnvElementMask();
    // Drops grid point i from the export: its own bit 0 and its place as a
    // corner of the neighbouring cells.
    void DropPoint(i32 i);

    void WriteUnvHeader(std::ostream& out);
    void WriteUnvNodes15(std::ostream& out, i32* b3d);
    void WriteUnvNodes2411(std::ostream& out, i32* b3d);
    // Searches the 3-D coordinates file forward from *pos for a record of the
    // pixel; 0xF found (coordinates in metres, *pos behind it), 0xE not.
    static u16 FindGeometryPoint(plat::BinaryFile& file, i64* pos, u16 column, u16 row, float* x, float* y,
                                 float* z);
    void WriteUnvElements(std::ostream& out);
    void WriteUnvTraceLines(std::ostream& out);
    void WriteUnvFunctions(const std::vector<std::ostream*>& files, i32 kind, i32 functionType, i32 ordinateType,
                           const std::string& title);

    // Export-local options.
    i32 m_b3dCoordinates = 0;
    std::string m_strGeometryFile;
    // The time written as "now" (tests fix it); 0: the current time.
    i64 m_NowOverride = 0;

private:
    bool hasSpectrumArea() const;
    bool isTwoChannel() const;
    bool isAveraging() const;
    i32 frameCount() const;
    // Everything after the files are open: header, nodes, cells, bands and
    // the function data of the selected kinds, into every file.
    void writeDatasets(const std::vector<std::ostream*>& streams);
    // Loads the selected point's spectra again (the export reads every point
    // into the same buffers).
    void reloadSelectedPoint();
    void writeNodes(std::ostream& out, i32* b3d, bool doublePrecision);
    // The shape of the cell whose top-left point has grid index i: node labels
    // (3 or 4), none for a cell that is not drawn.
    std::vector<i64> cellNodes(i32 i) const;
    i64 nowSeconds() const;

    CTavDoc& m_Doc;
};
