#pragma once
// Helpers shared by the fuzz targets: one scratch folder per process (removed at exit) and
// whole-file writes. A check that fails aborts, so libFuzzer (or the replay run) reports it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A fresh folder below the temporary folder, made on first use and removed when the process ends.
const std::string& ScratchFolder();

void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Every path below folder, relative and sorted; folders end with '/', symbolic links (listed,
// never followed) with " -> link". Names may hold any byte but '/' and NUL, line breaks included.
std::vector<std::string> TreeOf(const std::string& folder);
std::string Describe(const std::vector<std::string>& paths);

void RemoveTree(const std::string& folder);

[[noreturn]] void Fail(const char* what, const std::string& detail = "");

inline void Check(bool condition, const char* what, const std::string& detail = "") {
    if (!condition) Fail(what, detail);
}

}  // namespace fuzz
