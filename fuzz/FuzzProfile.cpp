// The settings file: any bytes as the file, read for a few names, then one key written. Checks
// that the written value reads back, that a key of another section keeps its value, and that
// every line the write does not concern is kept byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/fs/Profile.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Bytes no letter case folds, rare in inputs: the name of the key (and section) the check writes.
const std::string kProbe = "\x01\x02\x03";

// The file without every line that holds the probe: what a write of the probe may change.
std::string WithoutProbeLines(const std::string& content) {
    std::string kept;
    for (size_t at = 0; at < content.size();) {
        size_t end = content.find('\n', at);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string line = content.substr(at, end - at);
        if (line.find(kProbe) == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

// Writes the probe key into section and checks what the file and its values became.
void WriteAndCheck(const std::string& path, const std::string& before, const std::string& section) {
    fuzz::WriteFile(path, reinterpret_cast<const uint8_t*>(before.data()), before.size());
    const std::string other = fs::ReadIniString("Setup", "TempDir", "<none>", path);
    fuzz::Check(fs::WriteIniString(section, kProbe, "written", path), "write failed", before);
    fuzz::Check(fs::ReadIniString(section, kProbe, "", path) == "written", "value does not read back",
                before);
    fuzz::Check(fs::ReadIniString("Setup", "TempDir", "<none>", path) == other, "another key changed",
                before);
    // Only the probe's lines are new, and at the end a header for a section that was missing;
    // the old last line may have gained the line end it lacked.
    // A byte-order mark stays in front; it is set aside first, as a new first line follows it.
    const std::string bom = "\xEF\xBB\xBF";
    std::string written = ReadAll(path);
    std::string original = before;
    if (original.starts_with(bom)) {
        fuzz::Check(written.starts_with(bom), "byte-order mark lost", before);
        original.erase(0, bom.size());
        written.erase(0, bom.size());
    }
    const std::string expected = WithoutProbeLines(original);
    const std::string actual = WithoutProbeLines(written);
    if (actual.size() > expected.size() && actual.compare(0, expected.size(), expected) == 0) {
        std::string_view added(actual);
        added.remove_prefix(expected.size());
        for (const char* end : {"\r\n", "\n"})
            if (added.starts_with(end)) {
                added.remove_prefix(std::strlen(end));
                break;
            }
        const std::string header = "[" + section + "]";
        if (added.starts_with(header)) added.remove_prefix(header.size());
        fuzz::Check(added.empty() || added == "\n" || added == "\r\n", "more than the probe added", before);
    } else {
        fuzz::Check(actual == expected, "a line the write does not concern changed", before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::ScratchFolder() + "/settings.ini";
    const std::string before(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(path, data, size);
    for (const char* section : {"Download", "Setup", "messages", "Version"})
        for (const char* key : {"site1", "TempDir", "ErrorMsg", "pkg"}) {
            fs::ReadIniString(section, key, " fallback ", path);
            fs::ReadIniInt(section, key, -7, path);
        }
    if (before.find(kProbe) != std::string::npos) return 0;
    WriteAndCheck(path, before, kProbe);      // a new section at the end
    WriteAndCheck(path, before, "Download");  // a new key in a section the input may have
    return 0;
}
