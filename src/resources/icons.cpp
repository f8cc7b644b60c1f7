/*
 * Keeps the program's icons as text pictures and finds them by resource id. The first lookup
 * builds the list, and later ones search that same list and return pointers into it.
 */
#include "resources/icons.h"

#include <algorithm>

namespace res {
namespace {

// The size given after the id has to agree with the picture: 32 rows of 32 letters. A row that is
// added, dropped or shortened breaks the square.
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

// Asking for 128 gives the main icon; an id without an entry gives nullptr.
const IconDef* findIcon(int id) {
    // Built once, on the first call, and never changed afterwards. The returned pointers stay
    // valid because the list is static; a local one would leave them dangling.
    static const std::vector<IconDef> all = makeIcons();
    const auto it = std::find_if(all.begin(), all.end(), [id](const IconDef& i) { return i.id == id; });
    return it == all.end() ? nullptr : &*it;
}

} // namespace res
