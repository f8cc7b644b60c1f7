// Texts of the analyzer and area-scan documents and their files.
#include "resources/string_table.h"

namespace res {
namespace {

// Each entry pairs a numeric id with its message, and the ids ascend. Two insert styles are mixed,
// and the code that fills a text must use the matching one: printf codes (%c, %i) or numbered
// inserts (%1, %2). Texts 6202 and 6203 both take drive, available, required, so D, 12, 40 reads
// 12 MB free and 40 MB needed, while 6237 takes the required space first and then the limit.
const StringEntry kEntries[] = {
    {4801, "\tName:\t"},
    {5002, " Invalid File format. File can not be opened."},
    {5028, "The specified file has been created from a newer version of the TAV application.\n\nDefinition of "
           "frequency bands is not possible."},
    {6005, "Specified file does not exist."},
    {6006, "Cannot open file. Unknown file format."},
    {6025, "Error occurred while accessing drive %c:\n\nMeasurement has been aborted."},
    {6033, "File extension is not correct.\n\nCannot continue."},
    {6050, "Specified file is already in use. File cannot be opened."},
    {6202, "There is not enough disk space to proceed.\n\nAvailable disk space in drive %c: %i MB.\nRequired disk "
           "space: %i MB."},
    {6203, "Available disk space in drive %c: %i MB.\nRequired disk space: %i MB.\n\nDo you want to proceed?"},
    {6223, "Specified file is already in use.\nDefinition of frequency bands is not possible."},
    {6225, "%1 already exist.\nDo you want to replace it?"},
    {6237, "Required disk space: %i MB.\nTAV files cannot exceed %i MB.\n\nPlease reduce the number of measurement "
           "points and/or the number of FFT-lines!"},
    {6260, "The area-scan file could not be written (the disk may be full).\n\nThe area scan has been stopped; the "
           "points measured so far are kept in the file."},
    {6261, "The file could not be written completely (the disk may be full).\n\nIt has not been saved."},
    {6262, "The settings could not be saved in\n%1\n\n%2"},
    {6263, "Error occurred while accessing folder %1:\n%2\n\nMeasurement has been aborted."},
    {6264, "Error occurred while accessing folder %1:\n%2\n\nThe universal file has not been written."},
    {6271, "%1\nis a folder, not a file.\n\nFile cannot be opened."},
};

} // namespace

// The table sits in an unnamed namespace, so other string files can reuse the name kEntries
// without a clash. This line is the only place here that refers to it.
TAV_STRING_RANGE(kDocumentStrings, kEntries);

} // namespace res
