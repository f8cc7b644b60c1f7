// Writes the board files into each directory named on the command line; run
// by the build so that the program and the tests find them next to
// themselves. (Named .cc so that the simulator library does not take it in.)
#include <cstdio>

#include "simulator/board_files.h"

int main(int argc, char** argv) {
    int rc = 0;
    for (int i = 1; i < argc; ++i) {
        if (!sim::writeBoardFiles(argv[i])) {
            std::fprintf(stderr, "tav_board_files: cannot write the board files into %s\n", argv[i]);
            rc = 1;
        }
    }
    return rc;
}
