// Records of an area-scan file written again: never over their live copy.
// The new copy goes where nothing the directory names lies, and only when it
// is whole in the file does the directory name it. The directory goes out in
// one write of a few dozen bytes inside the file's first block, which already
// exists: a size limit or a full disk cannot stop it part-way, and a program
// killed before it leaves the old directory, naming the old copies.
#include <algorithm>
#include <limits>

#include "app/docfile.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"

namespace {

constexpr u32 kOlderLayout = 0x500;
constexpr u32 kOlderLayoutCompleted = 0x501;
constexpr i32 kOlderEntries = 12;
enum : i32 { OLD_DOC_INFO = 0, OLD_SPECTRA = 9, OLD_TIME = 10, OLD_BANDS = 11 };
// The older directory: its format word at 0x44, then its entries.
constexpr i32 kOlderEntriesAt = kFileDirectoryOffset + 4;

constexpr i64 kChunkHeadBytes = 24;

void checkPosition(const CBinOStream& out, i64 end) {
    if (end > std::numeric_limits<i32>::max()) out.ThrowWriteError();
}

} // namespace

bool CTavDoc::isOlderLayout() const {
    return u32(m_nFileVersion) == kOlderLayout || u32(m_nFileVersion) == kOlderLayoutCompleted;
}

void CTavDoc::setDirectoryEntry(i32 entry, u32 offset) {
    m_Directory[entry] = offset;
    switch (entry) {
    case DIR_GRID: m_nGridOffset = offset; break;
    case DIR_AVERAGES: m_nAveragesOffset = offset; break;
    case DIR_FRAME_RMS: m_nFrameRmsOffset = offset; break;
    case DIR_BANDS: m_nBandsOffset = offset; break;
    default: break;
    }
}

void CTavDoc::rewriteRecords(const std::vector<RecordCopy>& copies) {
    if (copies.empty()) return;
    CBinOStream& out = *m_pOutFile;
    // What is pending goes out first: the records are then read as the file
    // holds them, and the directory later goes out on its own.
    out.Flush();
    std::vector<FileExtent> taken;
    // Records not written yet stand at the end of the file (a band area
    // before a scan's first update).
    std::vector<i32> atEnd;
    {
        const CBinIStream in = out.Reader();
        const i64 fileSize = in.GetFileSize();
        for (i32 i = 0; i < kDirectoryEntries; ++i) {
            if (m_Directory[i] == 0) continue;
            if (i64(m_Directory[i]) + kChunkHeadBytes > fileSize)
                atEnd.push_back(i);
            else
                taken.push_back(ChunkExtent(in, m_Directory[i], fileSize, i == DIR_BANDS));
        }
    }
    const auto lastTaken = [&taken] {
        i64 end = 0;
        for (const FileExtent& e : taken) end = std::max(end, e.end);
        return end;
    };
    const auto copied = [&copies](i32 entry) {
        return std::any_of(copies.begin(), copies.end(), [entry](const RecordCopy& c) { return c.entry == entry; });
    };
    // Such a record written now goes where its entry points: cut short, it
    // reads as not written, as before. One not written now keeps its place
    // with a header begun there (lengths 0: not written), so that no copy
    // comes to lie where its entry points.
    std::vector<i64> where(copies.size(), -1);
    for (size_t k = 0; k < copies.size(); ++k) {
        const i32 entry = copies[k].entry;
        const i64 at = m_Directory[entry];
        if (std::find(atEnd.begin(), atEnd.end(), entry) == atEnd.end() || lastTaken() > at) continue;
        where[k] = at;
        taken.push_back({at, at + i64(copies[k].bytes)});
    }
    for (const i32 entry : atEnd) {
        if (copied(entry)) continue;
        const i64 at = m_Directory[entry];
        if (entry == DIR_BANDS) CBandDataArray::WriteBegun(out, i32(at));
        taken.push_back({at, at + kChunkHeadBytes});
    }
    std::vector<std::pair<i32, u32>> placed;
    for (size_t k = 0; k < copies.size(); ++k) {
        const RecordCopy& copy = copies[k];
        const i64 at = where[k] >= 0 ? where[k] : FreePlace(taken, kFileFirstRecordOffset, i64(copy.bytes));
        checkPosition(out, at + i64(copy.bytes));
        copy.write(out, i32(at));
        // A copy longer than its room would have reached a live record.
        if (i64(out.GetPosition()) != at + i64(copy.bytes)) out.ThrowWriteError();
        if (where[k] < 0) taken.push_back({at, at + i64(copy.bytes)});
        placed.emplace_back(copy.entry, u32(at));
    }
    out.Flush();
    for (const auto& [entry, at] : placed) setDirectoryEntry(entry, at);
    writeDirectory();
    out.Flush();
}

CTavDoc::RecordCopy CTavDoc::gridCopy() {
    return {DIR_GRID, m_Grid.WrittenBytes(), [this](CBinOStream& out, i32 at) {
                out.Seek(at);
                m_Grid.Write(out);
            }};
}

CTavDoc::RecordCopy CTavDoc::averagesCopy(bool keepSums) {
    return {DIR_AVERAGES, averagesBytes(),
            [this, keepSums](CBinOStream& out, i32 at) { writeAverages(out, u32(at), keepSums); }};
}

CTavDoc::RecordCopy CTavDoc::bandAreaCopy(const CBandDataArray& bands, const CBandDataArray& thirds,
                                          std::vector<i32>* bandArrays, std::vector<i32>* thirdArrays,
                                          i32* thirdsPosition) {
    return {DIR_BANDS, bands.SavedBytes() + thirds.SavedBytes(),
            [&bands, &thirds, bandArrays, thirdArrays, thirdsPosition](CBinOStream& out, i32 at) {
                bands.Save(out, at, 1, bandArrays);
                const i32 second = out.GetPosition();
                if (thirdsPosition) *thirdsPosition = second;
                thirds.Save(out, second, 0, thirdArrays);
            }};
}

// The older layout says no record's length; what lies below the end of the
// per-point data is kept, and so is every record that starts behind it.
void CTavDoc::rewriteOlderBandArea() {
    CBinOStream& out = *m_pOutFile;
    out.Flush();
    i64 floor = 0;
    bool notWritten = false;
    std::vector<FileExtent> taken;
    {
        CBinIStream in = out.Reader();
        const i64 fileSize = in.GetFileSize();
        u32 dir[kOlderEntries];
        in.Seek(kOlderEntriesAt);
        for (u32& d : dir) d = in.ReadU32(false);
        const i64 selected = std::max(m_Grid.GetSelectedCount(), 0);
        const CAdc& adc = *m_pAdc;
        i64 dataStart = std::numeric_limits<i64>::max(), dataEnd = 0;
        const auto data = [&](u32 base, i32 block) {
            if (base == 0) return;
            dataStart = std::min(dataStart, i64(base));
            dataEnd = std::max(dataEnd, i64(base) + selected * i64(std::max(block, 0)));
        };
        data(dir[OLD_SPECTRA], adc.m_nSpectrumSize);
        data(dir[OLD_TIME], adc.m_nTimeBlockSize);
        floor = dataEnd;
        for (i32 i = OLD_DOC_INFO; i < OLD_SPECTRA; ++i)
            if (dir[i] != 0 && i64(dir[i]) >= dataStart) floor = fileSize;
        if (dataEnd == 0) floor = fileSize;
        floor = std::max<i64>(floor, kFileFirstRecordOffset);
        taken.push_back(ChunkExtent(in, m_nBandsOffset, fileSize, true));
        notWritten = i64(m_nBandsOffset) + kChunkHeadBytes > fileSize;
    }
    const RecordCopy copy = bandAreaCopy(m_Bands, m_ThirdOctaveBands, nullptr, nullptr, nullptr);
    // A band area not written yet stands at the end: it is written there.
    const i64 at = notWritten ? i64(m_nBandsOffset) : FreePlace(taken, floor, i64(copy.bytes));
    checkPosition(out, at + i64(copy.bytes));
    copy.write(out, i32(at));
    if (i64(out.GetPosition()) != at + i64(copy.bytes)) out.ThrowWriteError();
    out.Flush();
    // One aligned word: the directory names the old band area or the new.
    out.Seek(kOlderEntriesAt + 4 * OLD_BANDS);
    out.WriteU32(u32(at), false);
    out.Flush();
    m_nBandsOffset = u32(at);
}
