// Writes the program's desktop files under an installation's data folder:
// the desktop entry and MIME types (the very texts the program writes into
// the user's folder at start-up) and the program icon as a PNG picture.
//   tav_desktop_files <installed program> <share folder>
// (Named .cc so that the app library does not take it in.)
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/filetypes.h"
#include "platform/ui/window.h"
#include "resources/icons.h"
#include "resources/install.h"

int main(int argc, char** argv) {
    res::InstallProgramResources();
    if (argc != 3) {
        std::fprintf(stderr, "usage: tav_desktop_files <installed program> <share folder>\n");
        return 2;
    }
    const std::string share = argv[2];
    const std::string expected[] = {share + "/applications/tav.desktop", share + "/mime/packages/tav.xml"};
    WriteShellFileTypes(share, argv[1]);
    for (const std::string& path : expected) {
        if (!std::filesystem::is_regular_file(path)) {
            std::fprintf(stderr, "tav_desktop_files: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const res::IconDef* icon = res::findIcon(res::IDR_MAINFRAME);
    const std::string size = icon ? std::to_string(icon->size) : "32";
    const std::string iconFolder = share + "/icons/hicolor/" + size + "x" + size + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(iconFolder, ec);
    if (ec || !plat::saveIconPicture(res::IDR_MAINFRAME, iconFolder + "/tav.png")) {
        std::fprintf(stderr, "tav_desktop_files: cannot write %s/tav.png\n", iconFolder.c_str());
        return 1;
    }
    return 0;
}
