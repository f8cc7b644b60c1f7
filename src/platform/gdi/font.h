#pragma once
// Face names of the program mapped to installed fonts. The program names
// "Arial", "MS Sans Serif", "Symbol" and a few others; each maps to a
// font every installation has (DejaVu), so that text extents, and every
// layout computed from them, are the same on every machine. Text in the
// "Symbol" face has its Latin letters shown as the Greek letters that face
// holds at those codes ('D' is a capital delta).
#include <string>

namespace plat {

std::string installedFace(const std::string& face);
bool isSymbolFace(const std::string& face);
// The UTF-8 text as the Symbol face shows it.
std::string symbolFaceText(const std::string& text);

} // namespace plat
