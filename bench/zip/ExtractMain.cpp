// quillarn-bench-extract <archive.zip> <destination folder>: one ExtractZip call, for timing
// beside other unpackers (see run.sh). Exit code 0 when every entry was unpacked.
#include <cstdio>

#include "updater/zip/ExtractZip.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillarn-bench-extract <archive.zip> <destination folder (full path)>\n");
        return 2;
    }
    const int result = ExtractZip(argv[1], argv[2]);
    if (result != 0) {
        std::fprintf(stderr, "ExtractZip failed with %d\n", result);
        return 1;
    }
    return 0;
}
