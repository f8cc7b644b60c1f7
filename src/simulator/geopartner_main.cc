// The simulated geometry partner program. Options:
//   --geometry-steps N --image-steps N --status N --text T --info-size N
//   --link-id N --info-delay-ms N --unterminated --geometry-bytes N --lifetime-s N
// It serves until it is ended or its lifetime is over.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dde/dde.h"
#include "simulator/geopartner.h"

int main(int argc, char** argv) {
    CGeoPartner::Settings s;
    int lifetime = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--geometry-steps") s.geometrySteps = u16(std::atoi(next().c_str()));
        else if (a == "--image-steps") s.imageSteps = u16(std::atoi(next().c_str()));
        else if (a == "--status") s.status = u16(std::atoi(next().c_str()));
        else if (a == "--text") s.statusText = next();
        else if (a == "--info-size") s.infoSize = size_t(std::atol(next().c_str()));
        else if (a == "--link-id") s.linkId = u16(std::atoi(next().c_str()));
        else if (a == "--info-delay-ms") s.infoDelayMs = std::atoi(next().c_str());
        else if (a == "--unterminated") s.unterminatedText = true;
        else if (a == "--geometry-bytes") s.geometryBytes = std::atol(next().c_str());
        else if (a == "--lifetime-s") lifetime = std::atoi(next().c_str());
    }
    CGeoPartner partner(s);
    if (!partner.Start()) {
        std::fprintf(stderr, "cannot register GEM_SERVICE\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    while (std::chrono::steady_clock::now() < end) plat::dde::poll(200);
    return 0;
}
