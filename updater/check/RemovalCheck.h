#pragma once
// Which of the manifest's removals have something to do here: a plain file that is the very
// file the release listed (its digest), or a package folder whose version record names the
// listed key. Only those are handed to the installation, so a removal that was done, or never
// applied to this installation, starts no run. Passed by, with the reason in the run log: a name
// the updater keeps for itself (its program, its next copy and its lock, its settings, records,
// log and download folder), a place the release's own items still fill, and anything reached through a link.
#include <string>
#include <vector>

#include "updater/check/ManifestReader.h"
#include "updater/item/RemovedItem.h"

class DigestCache;
class RunLog;
struct RunSettings;

class RemovalCheck {
public:
    RemovalCheck(const RunSettings& settings, RunLog& log);

    // The removals to carry out, in manifest order. cache: the installed files' digests.
    std::vector<RemovedItem> Decide(const Manifest& manifest, DigestCache& cache);

private:
    // Why the removal is passed by before anything is looked at; empty when it is not.
    std::string Refusal(const RemovedItem& removal, const std::string& target,
                        const std::vector<std::string>& itemPlaces) const;
    bool ListedFileIsInstalled(const RemovedItem& removal, const std::string& target, DigestCache& cache);

    const RunSettings& m_settings;
    RunLog& m_log;
    std::vector<std::string> m_keptNames;  // the updater's own places, compared as PlaceKey gives them
};
