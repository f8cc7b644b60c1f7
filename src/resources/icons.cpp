#include "resources/icons.h"

#include <algorithm>

namespace res {
namespace {

std::vector<IconDef> makeIcons() {
    std::vector<IconDef> icons;
    // The program: the scanner head's beam on a plate that shows a mode.
    icons.push_back(IconDef{
        IDR_MAINFRAME, 32,
        {
         "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
         "..knnnnnnnnnnnnnnnnnnnnnnnnnnk..",
         ".knnnnnnnnnnnnnnnnnnnnnnnnnnnnk.",
         "knnnnnnnnnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnwwwwwnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnwgggwnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnwgggwnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnwgggwnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnwwwwRnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnRRnnnnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnRRnnnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnnRRnnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnnnRRnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnnnnRnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnggggRggggggggggggggnnnk",
         "knnnnnnnngssssRcccccccsssssgnnnk",
         "knnnnnnnngssscRRyyyyycccsssgnnnk",
         "knnnnnnnngssccyRRoooyyyccssgnnnk",
         "knnnnnnnngsccyyoRRooooyyccsgnnnk",
         "knnnnnnnngscyyoorRRrrooyycsgnnnk",
         "knnnnnnnngscyyoorrwrrooyycsgnnnk",
         "knnnnnnnngscyyoorrrrrooyycsgnnnk",
         "knnnnnnnngsccyyoooooooyyccsgnnnk",
         "knnnnnnnngssccyyyoooyyyccssgnnnk",
         "knnnnnnnngssscccyyyyycccsssgnnnk",
         "knnnnnnnngssssscccccccsssssgnnnk",
         "knnnnnnnngggggggggggggggggggnnnk",
         "knnnnnnnnnnnnnnnnnnnnnnnnnnnnnnk",
         "knnnnnnnnnnnnnnnnnnnnnnnnnnnnnnk",
         ".knnnnnnnnnnnnnnnnnnnnnnnnnnnnk.",
         "..knnnnnnnnnnnnnnnnnnnnnnnnnnk..",
         "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
        }});
    return icons;
}

} // namespace

std::optional<plat::ColorRef> IconDef::colour(char letter) {
    switch (letter) {
    case 'k': return plat::rgb(0, 0, 0);
    case 'n': return plat::rgb(24, 40, 96);
    case 'w': return plat::rgb(255, 255, 255);
    case 'g': return plat::rgb(128, 128, 128);
    case 's': return plat::rgb(200, 200, 200);
    case 'r': return plat::rgb(220, 0, 0);
    case 'R': return plat::rgb(255, 32, 32);
    case 'o': return plat::rgb(255, 140, 0);
    case 'y': return plat::rgb(255, 230, 0);
    case 'c': return plat::rgb(0, 200, 220);
    default: return std::nullopt;
    }
}

const IconDef* findIcon(int id) {
    static const std::vector<IconDef> all = makeIcons();
    const auto it = std::find_if(all.begin(), all.end(), [id](const IconDef& i) { return i.id == id; });
    return it == all.end() ? nullptr : &*it;
}

} // namespace res
