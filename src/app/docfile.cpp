/*
 * Shows file errors and helps keep document files from being read or overwritten at wrong places.
 * Offsets and layouts stated by a file are checked against its size and the expected settings, and
 * a mismatch throws. For chunks, the lengths in the header decide whether the writer finished;
 * ChunkExtent turns the same rule into the byte range to keep, and FreePlace finds room between
 * such ranges. Ends are computed in 64 bits so that an offset plus a length does not wrap.
 */
#include "app/docfile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/adc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"

void ShowErrorId(int id, u32 flags) {
    if (plat::ErrorId(id).isSilent()) return;
    plat::messageBoxId(id, flags);
}

void ShowCannotOpenFile(const std::string& path) {
    // Taking the error code keeps is_directory from throwing; a failed query counts as no folder
    // and shows the not-found message.
    std::error_code unused;
    if (std::filesystem::is_directory(path, unused))
        plat::messageBox(plat::formatMessageId(kIdsFolderNotFile, {path}), plat::mb::Ok | plat::mb::IconExclamation);
    else
        plat::messageBoxId(kIdsFileNotFound, plat::mb::Ok | plat::mb::IconExclamation);
}

void ShowFolderError(const std::string& folder, std::error_code cause, int messageId) {
    // The query always sets a cause; should one come without, the folder
    // still failed.
    if (!cause) cause = std::make_error_code(std::errc::io_error);
    std::string shown = plat::absolutePath(folder.empty() ? "." : folder);
    // The root folder "/" has length 1 and keeps its slash.
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    plat::messageBox(plat::formatMessageId(messageId, {shown, cause.message()}),
                     plat::mb::Ok | plat::mb::IconStop);
}

void CheckRecordOffset(const CBinIStream& in, u32 offset) {
    if (offset == 0) return;
    if (offset < u32(kFileFirstRecordOffset) || i64(offset) >= in.GetFileSize()) plat::throwId(kErrFileCorrupted);
}

void ReadCheckedSpectrumLayout(CBinIStream& in, CAdc& adc) {
    // Copied first because ReadSpectrumLayout overwrites these very fields; both arrays must list
    // them in the same order.
    const i32 expected[7] = {adc.m_nFrameBlockSize, adc.m_nSpectrumSize, adc.m_nSpectrumOffsetB, adc.m_nSpectrumOffsetA,
                             adc.m_nPowerOffsetB, adc.m_nPowerOffsetA, adc.m_nCrossOffset};
    adc.ReadSpectrumLayout(in);
    const i32 read[7] = {adc.m_nFrameBlockSize, adc.m_nSpectrumSize, adc.m_nSpectrumOffsetB, adc.m_nSpectrumOffsetA,
                         adc.m_nPowerOffsetB, adc.m_nPowerOffsetA, adc.m_nCrossOffset};
    for (int i = 0; i < 7; ++i)
        if (read[i] != expected[i]) plat::throwId(kErrFileCorrupted);
}

void ReadCheckedTimeLayout(CBinIStream& in, CAdc& adc) {
    const i32 expected[3] = {adc.m_nTimeBlockSize, adc.m_nTimeOffsetB, adc.m_nTimeOffsetA};
    adc.ReadTimeLayout(in);
    const i32 read[3] = {adc.m_nTimeBlockSize, adc.m_nTimeOffsetB, adc.m_nTimeOffsetA};
    for (int i = 0; i < 3; ++i)
        if (read[i] != expected[i]) plat::throwId(kErrFileCorrupted);
}

namespace {

// Six 4-byte words, in the order readChunkHead takes them.
constexpr i64 kChunkHeadBytes = 24;   // version word and chunk header

struct ChunkHead {
    u32 format = 0;
    u32 checked = 0;
    u32 whole = 0;
};

// Callers must have checked that 24 bytes follow. For a record without header the lengths stay 0,
// so test the format before calling finished.
ChunkHead readChunkHead(CBinIStream& in, i64 at) {
    in.Seek(i32(at));
    ChunkHead head;
    head.format = in.ReadU32(false);
    if (head.format < kFormatVersion1296) return head;
    in.ReadU32(false);   // chunk id
    in.ReadU32(false);   // chunk version
    in.ReadU32(false);   // checksum
    head.checked = in.ReadU32(false);
    head.whole = in.ReadU32(false);
    return head;
}

// A record without chunk header: its first word is no headed format.
bool isHeadless(CBinIStream& in, i64 at) {
    in.Seek(i32(at));
    return in.ReadU32(false) < kFormatVersion1296;
}

bool finished(const ChunkHead& head, i64 at, i64 fileSize) {
    // The end may touch the file's end: a chunk at 1000 with whole 500 needs a file of at least
    // 1524 bytes.
    return head.whole != 0 && head.whole >= head.checked && at + kChunkHeadBytes + i64(head.whole) <= fileSize;
}

} // namespace

bool ChunkFinished(CBinIStream in, u32 offset, i64 fileSize) {
    // Four bytes suffice to tell a record without header apart, so it passes before the full
    // header is required.
    if (i64(offset) + 4 > fileSize) return false;
    in.Seek(i32(offset));
    if (in.ReadU32(false) < kFormatVersion1296) return true;
    if (i64(offset) + kChunkHeadBytes > fileSize) return false;
    return finished(readChunkHead(in, offset), offset, fileSize);
}

bool BandAreaFits(CBinIStream in, u32 offset, i64 fileSize) {
    i64 at = offset;
    for (int chunk = 0; chunk < 2; ++chunk) {
        if (at + kChunkHeadBytes > fileSize) return false;
        const ChunkHead head = readChunkHead(in, at);
        if (head.format < kFormatVersion1296) return true;
        if (!finished(head, at, fileSize)) return false;
        // Only the band arrays of 0x520 on end with the flag of a second one.
        if (chunk == 1 || head.format < kFormatVersion1312 || head.checked < 4) return true;
        // The flag is the last word of the checked part: at 1000 with checked 300 it lies at 1320,
        // and with whole 400 the second chunk starts at 1424.
        in.Seek(i32(at + kChunkHeadBytes + i64(head.checked) - 4));
        if (in.ReadU32(false) == 0) return true;
        at += kChunkHeadBytes + i64(head.whole);
    }
    return true;
}

FileExtent ChunkExtent(CBinIStream in, u32 offset, i64 fileSize, bool bandArea) {
    const i64 at = offset;
    // Room for a header at least: no other record may come to lie where an
    // entry points, or the entry would name it.
    const FileExtent unfinished{at, at + kChunkHeadBytes};
    // No record: the empty range is skipped by FreePlace.
    if (offset == 0) return {at, at};
    if (at + kChunkHeadBytes > fileSize) return at + 4 <= fileSize && isHeadless(in, at) ? FileExtent{at, fileSize} : unfinished;
    if (isHeadless(in, at)) return {at, fileSize};
    const ChunkHead head = readChunkHead(in, at);
    if (!finished(head, at, fileSize)) return unfinished;
    const i64 end = at + kChunkHeadBytes + i64(head.whole);
    if (!bandArea || head.format < kFormatVersion1312 || head.checked < 4) return {at, end};
    in.Seek(i32(at + kChunkHeadBytes + i64(head.checked) - 4));
    if (in.ReadU32(false) == 0) return {at, end};
    // A second chunk is announced but its header does not fit; room for that header stays reserved
    // behind the first chunk.
    if (end + kChunkHeadBytes > fileSize) return {at, end + kChunkHeadBytes};
    const ChunkHead second = readChunkHead(in, end);
    if (second.format < kFormatVersion1296 || !finished(second, end, fileSize)) return {at, end + kChunkHeadBytes};
    return {at, end + kChunkHeadBytes + i64(second.whole)};
}

i64 FreePlace(std::vector<FileExtent> taken, i64 floor, i64 bytes) {
    std::sort(taken.begin(), taken.end(), [](const FileExtent& a, const FileExtent& b) { return a.begin < b.begin; });
    i64 place = floor;
    // Example: floor 100, 50 bytes, taken [100, 200), [230, 300) and [360, 400). The gap at 200 is
    // too small, so place moves on to 300, where the end at 350 stays below 360.
    for (const FileExtent& e : taken) {
        if (e.end <= e.begin || e.end <= place) continue;
        if (place + bytes <= e.begin) return place;
        place = std::max(place, e.end);
    }
    return place;
}

bool IsFileOfOpenDocument(const std::string& path, const plat::Document* except) {
    return plat::isFileOfOpenDocument(path, except);
}
