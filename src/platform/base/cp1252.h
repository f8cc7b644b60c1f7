#pragma once
// Windows-1252 <-> UTF-8. Text inside the program is UTF-8; texts that file
// formats define as bytes are converted where they are written and read.
// The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 controls of the same value, so every byte string survives a round
// trip. Going to 1252, characters it cannot hold and malformed UTF-8 become '?'.
#include <string>
#include <string_view>

namespace plat {

std::string cp1252ToUtf8(std::string_view bytes);
std::string utf8ToCp1252(std::string_view text);

} // namespace plat
