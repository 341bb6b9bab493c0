#pragma once
// The installation's removals: the files and package folders of items that left the release,
// each gone only while it is still the listed one (the check found it so; it is looked at again
// right before). A file is one step: it is there or gone. A package's folder goes first, then its
// record: a run cut short in between leaves the record naming what is left of the folder, and the
// next run, whose manifest still lists the removal, finishes it. Nothing is reached through a link.
#include <string>

class InstallCheckpoint;
class RunLog;
struct RemovedItem;

class ItemRemoval {
public:
    // installDir: the program folder, ending with a separator.
    ItemRemoval(std::string installDir, RunLog& log);

    // Removes what the removal lists, when it is still there as listed; says in the log what was done.
    void Remove(const RemovedItem& removal, InstallCheckpoint& step) const;

private:
    void RemoveFile(const RemovedItem& removal, const std::string& target) const;
    void RemovePackage(const RemovedItem& removal, const std::string& folder, InstallCheckpoint& step) const;

    const std::string m_installDir;
    RunLog& m_log;
};
