/*
 * Moves whole files to and from byte vectors, in binary mode so that no byte is translated.
 */
#include "support/test_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

std::string tempPath(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

std::vector<u8> readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
