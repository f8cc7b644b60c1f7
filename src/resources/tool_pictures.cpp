#include "resources/tool_pictures.h"

#include <algorithm>
#include <utility>

namespace res {
namespace {

// Command id -> picture file. The ids are the program's own (the main
// frame's, the area, graph, band and frame windows', the beam bar's) and the
// framework's File, Edit and Help commands.
constexpr std::pair<unsigned, const char*> kPictures[] = {
    {0xE101, "open"}, {0x8005, "info"}, {0xE123, "cut"}, {0xE122, "copy"}, {0xE125, "paste"},
    {0xE107, "print"}, {0xE12B, "undo"}, {0xE143, "help"}, {0xE145, "context-help"},
    // modes and acquisition
    {0x809E, "presentation"}, {0x8098, "acquisition"}, {0x8099, "lock-in"}, {0x808B, "frequency-bands"},
    {0x8095, "palette"}, {0x80DF, "new-analyzer"}, {0x80FF, "grid-status"}, {0x8089, "align"},
    {0x808A, "scan-area"}, {0x80E1, "settings"}, {0x812C, "generator"}, {0x8090, "start"},
    {0x8091, "single-shot"}, {0x8092, "area-scan"}, {0x809B, "stop"},
    // grid and point tools
    {0x80C3, "define-grid"}, {0x80DC, "select-point"}, {0x80DD, "deselect-point"}, {0x80C5, "select-all"},
    {0x80C6, "deselect-all"}, {0x80C7, "select-rectangle"}, {0x80C8, "deselect-rectangle"},
    {0x80CA, "select-square"}, {0x80CB, "deselect-square"}, {0x80CC, "select-ellipse"},
    {0x80CD, "deselect-ellipse"}, {0x80CE, "select-circle"}, {0x80CF, "deselect-circle"},
    {0x80D6, "select-polygon"}, {0x80D7, "deselect-polygon"},
    // signal selection and animation
    {0x8158, "domain"}, {0x8017, "channel-a"}, {0x8018, "channel-b"}, {0x8019, "channel-ab"},
    {0x8016, "display-mode"}, {0x8097, "animation"}, {0x808C, "step-forward"}, {0x808D, "step-backward"},
    {0x80F5, "speed-up"}, {0x80F6, "speed-down"},
    // graphs and bands
    {0x805E, "mode-position"}, {0x805F, "mode-measure"}, {0x805A, "zoom-in-x"}, {0x805B, "zoom-in-y"},
    {0x805C, "zoom-in-xy"}, {0x805D, "zoom-out"}, {0x80EA, "auto-scale-y"}, {0x80E2, "peak-hold"},
    {0x80F2, "select-bands"}, {0x813F, "band-editor"}, {0x8131, "adjust-boundaries"},
    {0x8132, "average-spectrum"}, {0x8133, "frame-1"}, {0x8134, "frame-2"}, {0x8135, "frame-3"},
    {0x8136, "frame-4"}, {0x8137, "frame-5"}, {0x8138, "frame-6"}, {0x8139, "frame-7"}, {0x813A, "frame-8"},
    {0x813B, "frame-9"}, {0x813C, "frame-10"}, {0x813D, "frame-11"}, {0x813E, "frame-12"},
    // beam control: the moves by direction, the centre, the focus
    {0x80B6, "beam-up-left"}, {0x80B7, "beam-up"}, {0x80B8, "beam-up-right"}, {0x80B9, "beam-left"},
    {0x80BA, "beam-centre"}, {0x80BB, "beam-right"}, {0x80BC, "beam-down-left"}, {0x80BD, "beam-down"},
    {0x80BE, "beam-down-right"}, {0x80C2, "focus-near"}, {0x80C1, "focus-far"},
};

} // namespace

const char* svgPicture(std::string_view name) {
    const detail::SvgFile* end = detail::kSvgFiles + detail::kSvgFileCount;
    const detail::SvgFile* f = std::lower_bound(detail::kSvgFiles, end, name,
                                                [](const detail::SvgFile& a, std::string_view n) { return a.name < n; });
    return f != end && f->name == name ? f->text : nullptr;
}

const CursorPicture* cursorPicture(int id) {
    // 182: aligning the coordinates, three circles with a cross, pointing at its centre.
    static const CursorPicture align{svgPicture("cursor-align"), 32, 15, 15};
    return id == 182 && align.svg ? &align : nullptr;
}

const char* toolPicture(unsigned command) {
    for (const auto& [id, name] : kPictures)
        if (id == command) return svgPicture(name);
    return nullptr;
}

} // namespace res
