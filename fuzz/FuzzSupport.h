#pragma once
// Helpers shared by the fuzz targets: one scratch folder per process (removed at exit) and
// whole-file writes. A check that fails aborts, so libFuzzer (or the replay run) reports it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A fresh folder below the temporary folder, made on first use and removed when the process ends.
const std::string& ScratchFolder();

void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Every path below folder, relative and sorted; folders end with '/'. Symbolic links are listed,
// never followed.
std::string DescribeTree(const std::string& folder);

void RemoveTree(const std::string& folder);

[[noreturn]] void Fail(const char* what, const std::string& detail = "");

inline void Check(bool condition, const char* what, const std::string& detail = "") {
    if (!condition) Fail(what, detail);
}

}  // namespace fuzz
