#pragma once
// The drawn pictures of tool bar buttons: small SVG drawings (16 x 16 units,
// see src/resources/icons) that the bars render at the screen's scale. Each
// command that has a button in a tool bar has one, whichever bar shows it.
#include <cstddef>
#include <string_view>

#include "platform/base/resources.h"

namespace res {

// The SVG text of command `command`'s button picture; nullptr when there is none.
const char* toolPicture(unsigned command);
// The SVG text of the picture file `name` (without ".svg"); nullptr when there is none.
const char* svgPicture(std::string_view name);

using plat::res::CursorPicture;
// The cursor of resource `id`; nullptr when there is none.
const CursorPicture* cursorPicture(int id);

namespace detail {
struct SvgFile {
    const char* name;
    const char* text;
};
// Every picture file, sorted by name (written by embed_pictures.cmake).
extern const SvgFile kSvgFiles[];
extern const std::size_t kSvgFileCount;
} // namespace detail

} // namespace res
