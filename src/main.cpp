// The program: creates the application object and runs it.
#include <string>
#include <vector>

#include "app/tav.h"
#include "areaview/areawiring.h"
#include "graphs/graphwiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "simulator/station.h"
#include "resources/install.h"

int main(int argc, char** argv) {
    res::InstallProgramResources();
    plat::ensureGuiApplication();
    // Files and settings are written in the C locale whatever the desktop's.
    plat::pinNumericLocale();
    InstallAreaView();
    InstallGraphViews();
    // Without station hardware named in the machine-wide settings, the
    // program runs on the simulated station.
    sim::offerStation();
    CTavApp app;
    app.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    return app.run();
}
