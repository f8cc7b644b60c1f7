// The universal-file export as a whole: options and their persistence, what
// the document allows, the disk-space check, naming and opening the files,
// the order of the datasets, and the shared number formats.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <streambuf>

#include "app/docfile.h"
#include "app/tavdoc.h"
#include "app/uff.h"
#include "common/band.h"
#include "common/kestapp.h"
#include "common/progressdlg.h"
#include "common/utils.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/binaryfile.h"
#include "platform/system/paths.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

namespace {

constexpr const char* kSection = "UFF";
constexpr int IDS_APP_TITLE = 0xE000;
constexpr int IDS_CREATING_UNV = 33051;
constexpr int IDS_CANNOT_OPEN_UNV = 6028;
constexpr int IDS_BAD_EXTENSION = 6033;
constexpr int IDS_NO_DISK_SPACE = 6202;
constexpr int IDS_ASK_DISK_SPACE = 6203;
constexpr int IDS_ASK_REPLACE = 6225;
constexpr int IDS_CANNOT_OVERWRITE = 6051;
constexpr int IDS_UNV_WRITE_FAILED = 6280;
constexpr u64 kAskBytes = 52428800;   // 50 MB

// A function-local static, built on first use, so the hook can be set at any time and one dialog
// serves every export object of the process. An empty function means that no dialog runs.
CUnvExport::OptionsDialog& optionsDialog() {
    static CUnvExport::OptionsDialog dialog;
    return dialog;
}

CUnvExport::FreeSpaceQuery& freeSpaceQuery() {
    static CUnvExport::FreeSpaceQuery query;
    return query;
}

// Tests by opening for reading, so it has to be asked before the export opens the same name:
// CreateTruncate would make the answer true.
bool fileExists(const std::string& path) { return plat::BinaryFile(path, plat::BinaryFile::Mode::Read).isOpen(); }

// Rounds to the nearest whole megabyte for the messages: 1.5 MB shows as 2, and 52428800 bytes as
// 50.
i32 megabytes(double bytes) { return i32(bytes / 1048576.0 + 0.5); }

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The drive the messages name: the first character of the path.
char driveOf(const std::string& path) { return path.empty() ? '?' : path[0]; }

} // namespace

// ------------------------------------------------------------------ formats

namespace unv {

std::string Int(i64 value, int width) { return Right(std::to_string(value), width); }

// Pads on the left only. Text that already fills the width comes back whole, so a number too long
// for its field widens the line instead of losing digits. Int(-1, 6), for example, gives four
// blanks and "-1".
std::string Right(const std::string& text, int width) {
    if (i32(text.size()) >= width) return text;
    return std::string(size_t(width) - text.size(), ' ') + text;
}

std::string E13(float value) { return FormatUnvFloat(value); }

std::string E25(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 16);
    return Right(std::string(buf, r.ptr), 25);
}

std::string Delimiter() { return Int(-1, 6) + kEol; }

// Uses the local time zone. With '-' as separator the result looks like "07-Mar-05 14-03-09" plus
// the two blanks. Callers test for an empty result to fall back on another time.
std::string FormatDate(i64 secondsSince1970, char sep) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (secondsSince1970 < 0) return {};
    const std::time_t t = std::time_t(secondsSince1970);
    // localtime returns a pointer to shared storage that the next call overwrites, so the fields
    // are used up right here.
    const std::tm* tm = std::localtime(&t);
    if (!tm || tm->tm_mon < 0 || tm->tm_mon > 11) return {};
    char buf[48];
    // tm_year counts from 1900: 105 stands for 2005 and is written as "05".
    std::snprintf(buf, sizeof buf, "%02d-%s-%02d %02d%c%02d%c%02d  ", tm->tm_mday, kMonths[tm->tm_mon],
                  (tm->tm_year + 1900) % 100, tm->tm_hour, sep, tm->tm_min, sep, tm->tm_sec);
    return buf;
}

} // namespace unv

// ------------------------------------------------------------ output files

// The text goes out in writes of 1 MB: the export writes gigabytes in fields
// of 13 characters.
class CUnvFile::Buffer : public std::streambuf {
public:
    // Constructing the buffer already creates or empties the file. The put area spans all of
    // room_, so characters gather in memory until it is full.
    explicit Buffer(const std::string& path)
        : file_(path, plat::BinaryFile::Mode::CreateTruncate), room_(size_t(1) << 20) {
        setp(room_.data(), room_.data() + room_.size());
    }
    bool isOpen() const { return file_.isOpen(); }
    // Writes the remaining characters before closing, and reports false if that write, an earlier
    // one or the close failed. Without a put area, later output lands in overflow, which refuses
    // it.
    bool close() {
        const bool ok = writeOut() && file_.close();
        failed_ = true;   // nothing more goes in
        setp(nullptr, nullptr);
        return ok;
    }

protected:
    // The stream calls this when the put area is full. The buffer is written out first and c then
    // becomes the first character of the emptied area. With eof as argument it only flushes, and
    // not_eof turns that into a value that signals success.
    int_type overflow(int_type c) override {
        if (!writeOut()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return writeOut() ? 0 : -1; }

private:
    // Writes out what the buffer holds; false once a write has failed (then
    // the buffer takes nothing more).
    bool writeOut() {
        // Everything between pbase and pptr is pending. Setting the put area anew moves pptr back
        // to the start, so the same bytes are not written twice.
        const size_t n = size_t(pptr() - pbase());
        // failed_ is never cleared again: after one failed write nothing more reaches the file, so
        // no later piece can follow a gap.
        if (!failed_ && n > 0 && !file_.write(pbase(), n)) failed_ = true;
        if (failed_)
            setp(nullptr, nullptr);
        else
            setp(room_.data(), room_.data() + room_.size());
        return !failed_;
    }

    plat::BinaryFile file_;
    std::vector<char> room_;
    bool failed_ = false;
};

// The destructor drops the result of Close, so whoever needs to know whether the file is complete
// must call Close first.
CUnvFile::~CUnvFile() { Close(); }

// The members are set only after the file has opened. After a failure m_pBuffer stays null, so
// Close and Discard leave the disk alone, and Stream must not be called.
bool CUnvFile::Open(const std::string& path) {
    m_strPath = path;
    auto buffer = std::make_unique<Buffer>(path);
    if (!buffer->isOpen()) return false;
    m_pBuffer = std::move(buffer);
    m_pStream = std::make_unique<std::ostream>(m_pBuffer.get());
    return true;
}

// A second call finds no buffer and returns true, which lets the destructor run after an explicit
// Close. good() reports a write that failed earlier, and closing the buffer reports the last
// piece, up to 1 MB, that was still in memory.
bool CUnvFile::Close() {
    if (!m_pBuffer) return true;
    const bool ok = m_pStream->good() && m_pBuffer->close();
    // The stream holds a bare pointer to the buffer and therefore goes first.
    m_pStream.reset();
    m_pBuffer.reset();
    return ok;
}

void CUnvFile::Discard() {
    // Remembered before Close clears m_pBuffer. Only a file this object really opened is removed,
    // and it is closed first because Windows does not delete an open file.
    const bool wasOpen = m_pBuffer != nullptr;
    Close();
    if (wasOpen) std::remove(m_strPath.c_str());
}

// ------------------------------------------------------------------ export

CUnvExport::OptionsDialog CUnvExport::SetOptionsDialog(OptionsDialog dialog) {
    OptionsDialog previous = std::move(optionsDialog());
    optionsDialog() = std::move(dialog);
    return previous;
}

CUnvExport::FreeSpaceQuery CUnvExport::SetFreeSpaceQuery(FreeSpaceQuery query) {
    FreeSpaceQuery previous = std::move(freeSpaceQuery());
    freeSpaceQuery() = std::move(query);
    return previous;
}

CUnvExport::CUnvExport(CTavDoc& doc) : m_Doc(doc) {}

bool CUnvExport::hasSpectrumArea() const { return m_Doc.m_nSpectraBase != 0; }
bool CUnvExport::isTwoChannel() const { return m_Doc.m_pAdc->IsTwoChannel(); }
bool CUnvExport::isAveraging() const { return m_Doc.m_pAdc->m_nAverageMode != 0; }
// The count decides how many files are named, opened and estimated, so a value from the document
// outside 0 to kMaxFrames is limited here, once for all users.
i32 CUnvExport::frameCount() const { return std::clamp(m_Doc.m_pAdc->m_nFrames, 0, CAdc::kMaxFrames); }

i64 CUnvExport::nowSeconds() const { return m_NowOverride ? m_NowOverride : i64(std::time(nullptr)); }

// Swaps the document's extension for ".unv"; the extension includes its dot, so "scan.abc" gives
// "scan.unv".
std::string CUnvExport::ProposedName(const std::string& documentPath) {
    const std::string ext = plat::extension(documentPath);
    return documentPath.substr(0, documentPath.size() - ext.size()) + ".unv";
}

void CUnvExport::OnFileExportUniversalFile() {
    plat::FileDialogRequest request;
    request.open = false;
    request.initialName = ProposedName(m_Doc.pathName());
    request.filter = "Univ. Files (*.unv;*.asc)|*.unv;*.asc||";
    request.defaultExt = "unv";
    // This prompt covers only the chosen name, which becomes the average file. MakeUnvFileName
    // asks about the frame files.
    request.overwritePrompt = true;
    request.hideReadOnly = true;
    request.noReadOnlyReturn = true;
    const std::optional<std::string> chosen = plat::fileDialog(request);
    if (!chosen) return;
    // Compared in lower case, so "SCAN.UNV" is accepted as well.
    const std::string ext = lower(plat::extension(*chosen));
    if (ext != ".unv" && ext != ".asc") {
        plat::messageBoxId(IDS_BAD_EXTENSION, plat::mb::Ok | plat::mb::IconStop);
        return;
    }
    ExportUniversalFile(*chosen);
}

// Overwrites the document's options with the stored ones. Some may ask for data this document
// lacks, so InitUnvDialog has to run afterwards.
void CUnvExport::LoadUnvOptions() {
    CUffOptions& o = m_Doc.m_UffOptions;
    const std::string distance = CKestApp::GetRegString(kSection, "Distance", "1.0", true);
    // Read as a decimal-to-float conversion does: a text that is no number
    // gives 0; a number no distance can be ("nan", "inf") leaves the default.
    float value = 0.0f;
    // value is set again on failure so that an unreadable text gives a definite 0.
    if (plat::scanC(distance.c_str(), "%f", &value) != 1) value = 0.0f;
    else if (!std::isfinite(value)) value = 1.0f;
    o.Distance = value;
    o.Elements = CKestApp::GetRegInt(kSection, "Elements", 0, true);
    o.Vibration_direction = CKestApp::GetRegInt(kSection, "Vibration_direction", 2, true);
    o.Compatible = CKestApp::GetRegInt(kSection, "Compatible", 0, true);
    o.Reference = CKestApp::GetRegInt(kSection, "Reference", 0, true);
    o.Measured_spectrum = CKestApp::GetRegInt(kSection, "Measured_spectrum", 0, true);
    o.Auto = CKestApp::GetRegInt(kSection, "Auto", 0, true);
    o.Cross = CKestApp::GetRegInt(kSection, "Cross", 0, true);
    o.Frf = CKestApp::GetRegInt(kSection, "Frf", 0, true);
    o.Coherence = CKestApp::GetRegInt(kSection, "Coherence", 0, true);
}

void CUnvExport::SaveUnvOptions() {
    const CUffOptions& o = m_Doc.m_UffOptions;
    CKestApp::SetRegString(kSection, "Distance", plat::formatC("%f", double(o.Distance)), true);
    CKestApp::SetRegInt(kSection, "Elements", o.Elements, true);
    CKestApp::SetRegInt(kSection, "Vibration_direction", o.Vibration_direction, true);
    CKestApp::SetRegInt(kSection, "Compatible", o.Compatible, true);
    CKestApp::SetRegInt(kSection, "Reference", o.Reference, true);
    CKestApp::SetRegInt(kSection, "Measured_spectrum", o.Measured_spectrum, true);
    CKestApp::SetRegInt(kSection, "Auto", o.Auto, true);
    CKestApp::SetRegInt(kSection, "Cross", o.Cross, true);
    CKestApp::SetRegInt(kSection, "Frf", o.Frf, true);
    CKestApp::SetRegInt(kSection, "Coherence", o.Coherence, true);
}

// Clears in the document's own options what the file cannot supply, then copies the rest to the
// dialog. Auto needs averaging, Reference and Frf need two channels, Cross and Coherence need
// both. A one-channel averaged file thus keeps Measured_spectrum and Auto. The flags in dlg must
// arrive as true, their default, because bNoAveraging and bOneChannel are only ever switched off
// here.
void CUnvExport::InitUnvDialog(CUnvDialogData& dlg) {
    CUffOptions& o = m_Doc.m_UffOptions;
    if (!hasSpectrumArea()) {
        dlg.bNoSpectra = true;
        o.Measured_spectrum = o.Reference = o.Auto = o.Cross = o.Coherence = o.Frf = 0;
    } else {
        dlg.bNoSpectra = false;
        if (isAveraging())
            dlg.bNoAveraging = false;
        else
            o.Coherence = o.Auto = o.Cross = 0;
        if (isTwoChannel())
            dlg.bOneChannel = false;
        else
            o.Reference = o.Coherence = o.Cross = o.Frf = 0;
    }
    dlg.Distance = o.Distance;
    dlg.Elements = o.Elements;
    dlg.Vibration_direction = o.Vibration_direction;
    dlg.Compatible = o.Compatible;
    dlg.Reference = o.Reference;
    dlg.Measured_spectrum = o.Measured_spectrum;
    dlg.Auto = o.Auto;
    dlg.Cross = o.Cross;
    dlg.Frf = o.Frf;
    dlg.Coherence = o.Coherence;
}

// An estimate from the current options, so it has to follow the dialog. With one function kind,
// 100 lines, 10 points and no bands, a file takes (2600 + 835) * 10 + 1330 + 1180 + 500 = 37360
// bytes; three frames make four files, 149440 bytes.
u64 CUnvExport::EstimateBytes() const {
    const CUffOptions& o = m_Doc.m_UffOptions;
    const CAdc& adc = *m_Doc.m_pAdc;
    // Frf counts twice because averaged data give two transfer functions, H1 and H2. The sum
    // relies on each option being 0 or 1.
    const u64 k = u64(2 * o.Frf + o.Auto + o.Cross + o.Reference + o.Coherence + o.Measured_spectrum);
    const u64 l = u64(std::max(0, adc.m_nStoredLines));
    const u64 n = u64(std::max(0, m_Doc.m_Grid.GetSelectedCount()));
    // At least 1, because the next line divides by it.
    const i32 frames = std::max(1, m_Doc.m_Bands.GetFramesPerBand());
    const u64 b = u64(std::max(0, m_Doc.m_Bands.GetSize() / frames));
    // 26 is two fields of 13 characters, the real and imaginary part of a complex value. Real
    // kinds need half of that, so they are estimated too high.
    const u64 perFile = (k * l * 26 + 835) * n + b * (88 * n + 636) + 133 * n + 118 * n + 500;
    return perFile * u64(frameCount() + 1);
}

bool CUnvExport::CheckUnvDiskSpace(const std::string& path) {
    std::string folder = plat::directoryPart(path);
    // A bare file name has no folder part and means the current folder.
    if (folder.empty()) folder = ".";
    std::error_code cause;
    // A hook that is set replaces the platform's query; both give the reason for a failure in
    // cause.
    const std::optional<u64> free =
        freeSpaceQuery() ? freeSpaceQuery()(folder, cause) : plat::freeDiskSpace(folder, cause);
    if (!free) {
        ShowFolderError(folder, cause, kIdsFolderErrorExport);
        return false;
    }
    const u64 required = EstimateBytes();
    // Free space that exactly matches the estimate is enough. The question below comes only above
    // 50 MB, not at exactly 52428800 bytes.
    if (*free < required) {
        plat::messageBox(plat::formatC(plat::loadString(IDS_NO_DISK_SPACE).c_str(), driveOf(path),
                                       megabytes(double(*free)), megabytes(double(required))),
                         plat::mb::Ok | plat::mb::IconStop);
        return false;
    }
    if (required > kAskBytes) {
        const int answer =
            plat::messageBox(plat::formatC(plat::loadString(IDS_ASK_DISK_SPACE).c_str(), driveOf(path),
                                           megabytes(double(*free)), megabytes(double(required))),
                             plat::mb::YesNo | plat::mb::IconQuestion);
        if (answer != plat::id::Yes) return false;
    }
    return true;
}

// Puts the number before the extension, with at least two digits so that names sort in frame
// order: "scan.unv" gives "scan_03.unv" for 3 and "scan_12.unv" for 12.
std::string CUnvExport::FrameFileName(const std::string& path, i32 number) {
    const size_t dot = path.rfind('.');
    const std::string base = dot == std::string::npos ? path : path.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    return number < 10 ? plat::formatC("%s_0%d%s", base.c_str(), number, ext.c_str())
                       : plat::formatC("%s_%d%s", base.c_str(), number, ext.c_str());
}

// Has to run before MakeUnvFileName, since opening a target empties it. The list must name the
// same files as that method: the path itself and frames 1 to frameCount().
bool CUnvExport::refuseFilesInUse(const std::string& path) const {
    std::vector<std::string> names{path};
    for (i32 n = 1; n <= frameCount(); ++n) names.push_back(FrameFileName(path, n));
    for (const std::string& name : names) {
        // The geometry file is read while the export writes.
        if (plat::refuseFileOfOpenDocument(name)) return true;
        if (!m_strGeometryFile.empty() && plat::sameFile(name, m_strGeometryFile)) {
            plat::messageBoxId(IDS_CANNOT_OVERWRITE, plat::mb::Ok | plat::mb::IconStop);
            return true;
        }
    }
    return false;
}

// files must arrive with frames + 1 slots, never empty, because the size less one is the frame
// count. Frame n goes into slot n - 1 and the average file into the last, the order the dataset
// writers expect.
bool CUnvExport::MakeUnvFileName(std::vector<std::unique_ptr<CUnvFile>>& files, const std::string& path) {
    const size_t frames = files.size() - 1;
    // Read before the file is created below. If it existed, the save dialog has already asked
    // about replacing it, and that consent is taken to cover the frame files too.
    bool overwrite = fileExists(path);
    files[frames] = std::make_unique<CUnvFile>();
    if (!files[frames]->Open(path)) {
        files[frames].reset();
        plat::messageBox(plat::formatMessageId(IDS_CANNOT_OPEN_UNV, {path}), plat::mb::Ok);
        return false;
    }
    for (size_t n = 1; n <= frames; ++n) {
        const std::string name = FrameFileName(path, i32(n));
        if (!overwrite && fileExists(name)) {
            const int answer = plat::messageBox(plat::formatMessageId(IDS_ASK_REPLACE, {name}),
                                                plat::mb::YesNo | plat::mb::IconExclamation);
            if (answer != plat::id::Yes) return false;
            // One Yes holds for all remaining frame files, so the question appears at most once.
            overwrite = true;
        }
        files[n - 1] = std::make_unique<CUnvFile>();
        if (!files[n - 1]->Open(name)) {
            files[n - 1].reset();
            plat::messageBox(plat::formatMessageId(IDS_CANNOT_OPEN_UNV, {name}), plat::mb::Ok);
            return false;
        }
    }
    return true;
}

// Order matters here: options are loaded, reduced to what the document allows and edited; then the
// targets and the disk space are checked before anything is created. Only after that are the files
// opened and filled.
void CUnvExport::ExportUniversalFile(const std::string& path) {
    LoadUnvOptions();
    m_strGeometryFile = CKestApp::GetRegString(kSection, "Gemora", "", true);
    m_b3dCoordinates = CKestApp::GetRegInt(kSection, "3D-Coordinate", 0, true);

    CUnvDialogData dlg;
    dlg.b3dCoordinates = m_b3dCoordinates;
    dlg.strGeometryFile = m_strGeometryFile;
    InitUnvDialog(dlg);
    // Without a dialog the options stand as loaded. Cancel ends the export before anything is
    // stored or created.
    if (optionsDialog() && !optionsDialog()(dlg)) return;

    plat::WaitCursor wait;
    CUffOptions& o = m_Doc.m_UffOptions;
    o.Distance = dlg.Distance;
    o.Elements = dlg.Elements;
    // Stored or edited values may be out of range. The function datasets write the direction plus
    // one, so 0 to 2 becomes 1 to 3, and writeDatasets knows only the dialects 0 to 2.
    o.Vibration_direction = std::clamp(dlg.Vibration_direction, 0, 2);
    o.Compatible = std::clamp(dlg.Compatible, 0, 2);
    o.Reference = dlg.Reference;
    o.Measured_spectrum = dlg.Measured_spectrum;
    o.Auto = dlg.Auto;
    o.Cross = dlg.Cross;
    o.Frf = dlg.Frf;
    o.Coherence = dlg.Coherence;
    m_b3dCoordinates = dlg.b3dCoordinates;
    m_strGeometryFile = dlg.strGeometryFile;

    if (refuseFilesInUse(path)) return;
    if (!CheckUnvDiskSpace(path)) return;
    // Stored only now, so that a refused or cancelled export leaves the saved settings alone.
    SaveUnvOptions();
    CKestApp::SetRegInt(kSection, "3D-Coordinate", m_b3dCoordinates, true);
    CKestApp::SetRegString(kSection, "Gemora", m_strGeometryFile, true);

    const i32 frames = frameCount();
    std::vector<std::unique_ptr<CUnvFile>> files(size_t(frames) + 1);
    if (!MakeUnvFileName(files, path)) return;
    // Bare pointers in the order of files, average last. They are valid only until the files are
    // closed or discarded.
    std::vector<std::ostream*> streams;
    for (auto& f : files) streams.push_back(&f->Stream());

    // Needed before any dataset is written: the band and function data take their valid points
    // from this mask.
    BuildUnvElementMask();
    // A point that cannot be read ends the export; no file stays half written.
    const auto abandon = [&] {
        for (auto& f : files) f->Discard();
        try {
            reloadSelectedPoint();
        } catch (const plat::ErrorId&) {
            // The selected point is as unreadable as the one that failed: its buffers stay as they are.
        }
    };
    try {
        writeDatasets(streams);
    } catch (const plat::ErrorId& e) {
        abandon();
        ShowErrorId(e.id());
        return;
    } catch (...) {
        // Other exceptions, such as lack of memory, get the same cleanup and then travel on to the
        // caller unchanged.
        abandon();
        throw;
    }

    // A file that could not be written completely (a full disk) is reported;
    // the export does not pretend to have succeeded.
    for (auto& f : files) {
        const std::string name = f->Path();
        // Much of a small file is still in memory until Close, so a full disk may show up only
        // here. Each incomplete file gets its own message and the others are still closed.
        if (!f->Close()) plat::messageBox(plat::formatMessageId(IDS_UNV_WRITE_FAILED, {name}), plat::mb::Ok | plat::mb::IconStop);
    }
}

void CUnvExport::writeDatasets(const std::vector<std::ostream*>& streams) {
    const CUffOptions& o = m_Doc.m_UffOptions;
    CProgressDlg progress(IDS_APP_TITLE, IDS_CREATING_UNV);
    const int options = o.Frf + o.Auto + o.Elements + o.Cross + o.Reference + o.Coherence + o.Measured_spectrum;
    // The 1 keeps the divisor above zero. Three selected options give steps of 90 / 4 = 22.
    progress.m_Progress.setStep(90 / (1 + std::max(0, options)));
    progress.m_Progress.setPos(0);

    // One copy is handed to the node writers of all files by address: a change made by one holds
    // for the files after it, while the member keeps the user's choice.
    i32 b3d = m_b3dCoordinates;
    for (std::ostream* out : streams) {
        WriteUnvHeader(*out);
        // Dialect 0 writes nodes 2411 with elements, 1 writes nodes 2411 with trace lines, and 2
        // writes nodes 15 with trace lines.
        if (o.Compatible == 2)
            WriteUnvNodes15(*out, &b3d);
        else
            WriteUnvNodes2411(*out, &b3d);
        if (o.Elements) {
            if (o.Compatible == 0)
                WriteUnvElements(*out);
            else
                WriteUnvTraceLines(*out);
        }
    }
    progress.m_Progress.stepIt();
    // From here on all streams are served together; for functions this means that a point's
    // spectra are read once per kind and spread over the frame files.
    m_Doc.m_Bands.WriteUnvDatasets(streams, o.Vibration_direction, m_Doc.m_ElementMask);
    progress.m_Progress.stepIt();

    if (hasSpectrumArea()) {
        const bool two = isTwoChannel(), avg = isAveraging();
        // code picks the calculation in WriteUnvFunctions, type is the function type written to
        // dataset 58. The ordinate must match the calculation: 5 writes complex values, 2 the real
        // ones that only codes 5 and 7 produce.
        const auto kind = [&](i32 option, i32 code, i32 type, i32 ordinate, const char* title) {
            if (!option) return;
            WriteUnvFunctions(streams, code, type, ordinate, title);
        };
        kind(o.Measured_spectrum, 1, 12, 5, "Measured spectrum");
        if (o.Measured_spectrum) progress.m_Progress.stepIt();
        if (two) {
            kind(o.Reference, 0, 12, 5, "Reference spectrum");
            if (o.Reference) progress.m_Progress.stepIt();
            if (o.Frf) {
                // Averaged data hold the cross spectrum and powers for the two estimates H1 and
                // H2; otherwise a single quotient of the two channels' spectra is written.
                if (avg) {
                    kind(1, 3, 4, 5, "Transfer function H1");
                    kind(1, 4, 4, 5, "Transfer function H2");
                } else {
                    kind(1, 2, 4, 5, "Transfer function FRF");
                }
                progress.m_Progress.stepIt();
            }
        }
        // These conditions repeat those of InitUnvDialog, so an option the dialog hook switches on
        // for data the file lacks writes nothing.
        if (avg) {
            kind(o.Auto, 5, 2, 2, "Auto spectrum");
            if (o.Auto) progress.m_Progress.stepIt();
        }
        if (two && avg) {
            kind(o.Cross, 6, 3, 5, "Cross spectrum");
            if (o.Cross) progress.m_Progress.stepIt();
            kind(o.Coherence, 7, 6, 2, "Coherence");
            if (o.Coherence) progress.m_Progress.stepIt();
        }
    }
    progress.m_Progress.setPos(100);
    // Keeps the full bar visible for half a second; the dialog object ends with this method.
    WaitMicroseconds(500000);
}
