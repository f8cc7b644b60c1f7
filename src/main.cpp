// The program: creates the application object and runs it.
#include <string>
#include <vector>

#include "app/tav.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"

int main(int argc, char** argv) {
    plat::ensureGuiApplication();
    // Files and settings are written in the C locale whatever the desktop's.
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    CTavApp app;
    app.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return app.run();
}
