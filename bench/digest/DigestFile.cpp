// Prints the digest text of each named file as GetFileMD5 computes it, with the
// time taken, so the run script can set it beside md5sum.
#include <chrono>
#include <cstdio>
#include <exception>

#include "updater/digest/FileDigest.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const auto start = std::chrono::steady_clock::now();
        try {
            const std::string digest = GetFileMD5(argv[i]);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%s  %s  %.3f s\n", digest.c_str(), argv[i], seconds);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            return 1;
        }
    }
    return 0;
}
