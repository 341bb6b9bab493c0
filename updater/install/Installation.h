#pragma once
// The installation of a received run, item by item in queue order: a plain file moved into
// place below the program folder, the updater's own new copy set down beside it as ".EX_", a
// package unpacked into its folder (replaced only by complete contents) with its version
// recorded; then the files and package folders of items that left the release are removed
// (ItemRemoval). Once started it runs to its end: nothing stops it half-way. Shows nothing; each
// step goes to the run log, and a package that could not be installed is named in the result.
#include <string>
#include <vector>

#include "updater/records/DigestCache.h"

class InstallCheckpoint;
class RunLog;
struct ItemPlace;
struct RemovedItem;
struct UpdateItem;

class Installation {
public:
    // installDir: the program folder, ending with a separator; tempDir: the download folder.
    Installation(std::string installDir, std::string tempDir, RunLog& log);

    // verified: what the downloads verified, kept in the digest cache for the files that are
    // in place afterwards. removals: what the check found still installed of items that left the
    // release. Gives the names of the packages that could not be installed (each keeps its
    // installed folder and record).
    std::vector<std::string> Install(const std::vector<UpdateItem*>& items,
                                     const std::vector<VerifiedDownload>& verified,
                                     const std::vector<RemovedItem>& removals);

private:
    void PlaceFile(const UpdateItem& item, const std::string& source);
    void RecordVersion(const std::string& source, const ItemPlace& place);
    // Why a package was not installed, for the run log; empty when it was.
    using PackageFailure = std::string;
    PackageFailure InstallPackage(const std::string& source, const ItemPlace& place, InstallCheckpoint& step);

    const std::string m_installDir;
    const std::string m_tempDir;
    RunLog& m_log;
};
