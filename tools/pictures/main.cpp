// quillarn-pictures: writes the update window's pictures into a folder
// (normally updater/ui/res, where they are committed and embedded from).
#include <cstdio>
#include <cstring>

#include "tools/pictures/UpdaterPictures.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillarn-pictures %s\n", QUILLARN_VERSION);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n       %s --version\n", argv[0], argv[0]);
        return 2;
    }
    if (!pictures::WritePictureFiles(argv[1])) {
        std::fprintf(stderr, "%s: could not write the pictures into %s\n", argv[0], argv[1]);
        return 1;
    }
    for (const auto& file : pictures::MakePictureFiles())
        std::printf("%s/%s (resource %d, %zu bytes)\n", argv[1], file.name.c_str(), file.resourceId, file.bytes.size());
    return 0;
}
