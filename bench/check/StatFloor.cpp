// The least a check of N installed files can cost: one record per file, looked up from the
// program folder (as the updater does), and nothing else. bench/check/floor.sh builds and times it.
// Usage: StatFloor <folder> <name>...   (or names one per line on stdin when none are given)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::vector<std::string> names(argv + 2, argv + argc);
    if (names.empty())
        for (std::string line; std::getline(std::cin, line);) names.push_back(line);
    const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 2;
    unsigned long long bytes = 0, missing = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (fstatat(folder, name.c_str(), &st, 0) == 0)
            bytes += static_cast<unsigned long long>(st.st_size);
        else
            ++missing;
    }
    close(folder);
    std::printf("%zu names, %llu bytes, %llu missing\n", names.size(), bytes, missing);
    return missing == 0 ? 0 : 1;
}
