// support_echo <exit-code> <out-line>... [-- <err-line>...]
// Prints each out-line on its own line to standard output, then each err-line to standard error,
// and exits with the code given: a child whose every effect a test can predict.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 125;
    FILE* target = stdout;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            target = stderr;
            continue;
        }
        std::fprintf(target, "%s\n", argv[i]);
        std::fflush(target);
    }
    return std::atoi(argv[1]);
}
