// quillarn-publish: writes an update site from a release folder.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "tools/publish/Publisher.h"
#include "tools/publish/Refusal.h"
#include "tools/publish/WriteFailure.h"

namespace {

constexpr int kPublished = 0;
constexpr int kFailed = 1;
constexpr int kRefused = 2;

constexpr const char* kHelp = R"(Usage: quillarn-publish <release-folder> <site-folder>
       quillarn-publish --help

Writes an update site for the Quillarn updater from a release folder.

What the site gets:
  * every plain file at the top of the release folder, copied as it is;
  * every top-level folder as a package "<folder>.zip" holding that folder's tree.
    The updater unpacks it into the folder named after the package (the name without
    ".zip"), so the entries are relative to the folder: "bin/", "bin/tool", ...
    Folders come before the files in them, names are sorted, each entry keeps its
    permission bits (Unix mode) and its modification time (extended-timestamp field);
    files nested in sub-folders belong to their top-level folder's package;
  * update.xml, written last and atomically, describing every item:

      <?xml version="1.0" encoding="UTF-8"?>
      <manifest>
        <velmora>
          <item name="bin.zip" size="1234" key="0123456789abcdef0123456789abcdef"/>
          ...
        </velmora>
      </manifest>

    name = the item's name on the site, size = its size in bytes, key = the MD5 digest
    of the file as the site serves it (32 lower-case hexadecimal digits). Items are
    sorted by name.

Items are written into a private folder inside the site folder and renamed into
place, so a site being served never shows a half-written file. Files of the site that
the release does not name are left alone.

Refused (the updater would refuse or mis-install them), with exit code 2 and no manifest:
  * names that are empty, start with '/' or '\', contain a colon or a ".." component;
  * site names over 31 characters (for a package: "<folder>.zip");
  * names with characters that break a download address (space # ? % " < > ^ ` { | }),
    control characters, backslashes or non-ASCII characters; paths inside a package
    over 259 characters;
  * a plain file named *.zip (the updater would unpack it), a file named update.xml,
    two site names that differ only in letter case;
  * symbolic links and other special files anywhere in the release;
  * a file or package of 4 GiB or more (sizes are 32-bit), a package of more than
    65535 entries.

A folder whose name holds a '.' (such as "a.b") is published with a warning: the
updater records its version under "a.b" but looks it up under "a", so every update
run fetches it again.

Exit codes: 0 published, 1 the site could not be written, 2 refused or bad usage.
)";

int Usage()
{
    std::cerr << "usage: quillarn-publish <release-folder> <site-folder>   (--help explains)\n";
    return kRefused;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kHelp;
        return kPublished;
    }
    if (argc != 3 || std::string_view(argv[1]).starts_with("-") || std::string_view(argv[2]).starts_with("-"))
        return Usage();
    try {
        publish::Publisher(argv[1], argv[2], std::cout).Publish();
        return kPublished;
    } catch (const publish::Refusal& refusal) {
        for (const std::string& problem : refusal.Problems())
            std::cerr << "quillarn-publish: refused: " << problem << '\n';
        std::cerr << "quillarn-publish: nothing was published; no manifest was written\n";
        return kRefused;
    } catch (const std::exception& failure) {
        std::cerr << "quillarn-publish: error: " << failure.what() << '\n'
                  << "quillarn-publish: no manifest was written\n";
        return kFailed;
    }
}
