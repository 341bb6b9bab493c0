#pragma once
// The installation of a received run, item by item in queue order: a plain file moved into
// place below the program folder, the updater's own new copy set down beside it as ".EX_", a
// package unpacked into its folder (replaced only by complete contents) with its version
// recorded. Once started it runs to its end: nothing stops it half-way. Shows nothing; a package
// that could not be installed is logged and named in the result.
#include <string>
#include <vector>

#include "updater/records/DigestCache.h"

class InstallCheckpoint;
class RunLog;
struct ItemPlace;
struct UpdateItem;

class Installation {
public:
    // installDir: the program folder, ending with a separator; tempDir: the download folder.
    Installation(std::string installDir, std::string tempDir, RunLog& log);

    // verified: what the downloads verified, kept in the digest cache for the files that are
    // in place afterwards. Gives the names of the packages that could not be installed (each
    // keeps its installed folder and record).
    std::vector<std::string> Install(const std::vector<UpdateItem*>& items,
                                     const std::vector<VerifiedDownload>& verified);

private:
    // Why a package was not installed, for the run log; empty when it was.
    using PackageFailure = std::string;
    PackageFailure InstallPackage(const std::string& source, const ItemPlace& place, InstallCheckpoint& step);

    const std::string m_installDir;
    const std::string m_tempDir;
    const std::string m_versionFile;
    RunLog& m_log;
};
