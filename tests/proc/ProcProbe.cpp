// Test helper: proc_probe <report file> [args...]
// Writes its current folder and then every argument after the report file, each as
// "<length>:<bytes>\n", and exits with code 7. The argument "--terminate" makes it end by SIGTERM.
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) return 3;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 4;
    std::fprintf(out, "%zu:%s\n", std::strlen(cwd), cwd);
    bool terminate = false;
    for (int i = 2; i < argc; ++i) {
        std::fprintf(out, "%zu:%s\n", std::strlen(argv[i]), argv[i]);
        terminate = terminate || std::strcmp(argv[i], "--terminate") == 0;
    }
    std::fclose(out);
    if (terminate) std::raise(SIGTERM);
    return 7;
}
