#include "tools/publish/FileDigest.h"

#include <fstream>
#include <vector>

#include "tools/publish/WriteFailure.h"
#include "updater/digest/Md5.h"

namespace publish {

std::string FileDigest::Text(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw WriteFailure("cannot read " + file.string());
    Md5 md5;
    std::vector<char> block(64 * 1024);
    while (input) {
        input.read(block.data(), static_cast<std::streamsize>(block.size()));
        md5.Update(block.data(), static_cast<std::size_t>(input.gcount()));
    }
    if (input.bad())
        throw WriteFailure("cannot read " + file.string());
    return Md5::ToHex(md5.Final());
}

}  // namespace publish
