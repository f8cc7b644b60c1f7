#pragma once
// Helpers the document files share: their message ids, showing a thrown id,
// and the checks that keep a damaged file from steering a reader.
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/types.h"
#include "platform/base/ui_services.h"

class CAdc;
class CBinIStream;
namespace plat {
class Document;
}

constexpr int kIdsInvalidFileFormat = 5002;
constexpr int kIdsNewerGridOrBands = 5028;
constexpr int kIdsFileNotFound = 6005;
constexpr int kIdsUnknownFormat = 6006;
constexpr int kIdsFileInUse = 6050;
constexpr int kIdsFileInUseNoBands = 6223;
constexpr int kIdsFolderError = 6263;
constexpr int kIdsFolderErrorExport = 6264;
constexpr int kIdsFolderNotFile = 6271;

// Says why the file `path` could not be opened for reading: it is a folder
// (6271), else it does not exist (6005).
void ShowCannotOpenFile(const std::string& path);
// Shows the message of a thrown id (nothing for the silent ids).
void ShowErrorId(int id, u32 flags = plat::mb::Ok | plat::mb::IconExclamation);
// Shows that the folder `folder` a file is to be written into cannot be used
// (the query of its free space failed with `cause`): message `messageId`,
// 6263 for a measurement, 6264 for an export.
void ShowFolderError(const std::string& folder, std::error_code cause, int messageId);
// Throws 5027 unless `offset` is 0 (no record) or names a place from the
// first record position up to the end of the file.
void CheckRecordOffset(const CBinIStream& in, u32 offset);
// The layout records of the data areas: the block sizes and offsets a file
// states must be those its settings give, since they place every point's
// block; anything else throws 5027.
void ReadCheckedSpectrumLayout(CBinIStream& in, CAdc& adc);
void ReadCheckedTimeLayout(CBinIStream& in, CAdc& adc);
// Whether the chunk at `offset` was finished. A chunk's writer fills in its
// lengths only after its data: one whose whole length is 0, or smaller than
// its checked part, or whose end lies past the end of the file, was cut short
// (by the end of the disk or of the program) and counts as not written.
// Records without chunk header are left to their reader's own checks.
bool ChunkFinished(CBinIStream in, u32 offset, i64 fileSize);
// Whether the band area at `offset` (a band chunk whose last checked field
// says whether a second one follows, and that one) was finished, by the rule
// above; one that was not is treated as not written.
bool BandAreaFits(CBinIStream in, u32 offset, i64 fileSize);
// The bytes [begin, end) a record takes in its file.
struct FileExtent {
    i64 begin = 0;
    i64 end = 0;
};
// What the chunk at `offset` takes, with the second band chunk behind it
// when `bandArea` says it is a band area and its first chunk's flag says one
// follows. A chunk never finished takes the room of its header, so that no
// other record comes to lie where its entry points; a record without chunk
// header, whose length the file does not say, is taken to reach the end.
FileExtent ChunkExtent(CBinIStream in, u32 offset, i64 fileSize, bool bandArea);
// The lowest position from `floor` on where `bytes` bytes meet none of
// `taken`: a record written there overwrites nothing the file still uses.
i64 FreePlace(std::vector<FileExtent> taken, i64 floor, i64 bytes);
// Whether `path` names the file of an open document other than `except`, or
// one it reads or writes, under any name (a rename, a link): writing it would
// truncate or overwrite that document's file under it, and its next write
// would damage the new one.
bool IsFileOfOpenDocument(const std::string& path, const plat::Document* except);
