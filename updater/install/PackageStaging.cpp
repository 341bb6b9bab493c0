#include "updater/install/PackageStaging.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "updater/install/InstallCheckpoint.h"

namespace {

// Hidden names beside the folder: ".<folder name>.quillarn-<role>".
std::string Beside(const std::string& folder, const char* role) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string&&.
    std::string name = ".";
    name += fs::FindFileName(folder);
    name += ".quillarn-";
    name += role;
    return fs::Combine(fs::RemoveFileSpec(folder), name);
}

}  // namespace

PackageStaging::PackageStaging(const std::string& folder)
    : m_folder(folder), m_unpacking(Beside(folder, "new")), m_aside(Beside(folder, "old")) {}

bool PackageStaging::Fits(std::size_t maxPath) const {
    return m_folder.size() < maxPath && m_unpacking.size() < maxPath && m_aside.size() < maxPath;
}

void PackageStaging::Recover() const {
    // Killed between the two renames of Commit's fallback: the folder is missing and its old
    // contents wait aside. They come back, matching the version record, which still names them.
    fs::MovePath(m_aside, m_folder, 0);
    if (fs::PathFileExists(m_folder)) fs::DeleteTree(m_aside);
    // Either an unpack that did not finish, or old contents swapped out but not yet deleted.
    fs::DeleteTree(m_unpacking);
}

bool PackageStaging::Commit(InstallCheckpoint& step) const {
    // A first installation: nothing stands in the way.
    if (fs::MovePath(m_unpacking, m_folder, 0)) return true;
    // One step swaps the two, so the folder is whole at every moment; the old contents are
    // then at the unpacking name until they are deleted.
    if (fs::ExchangePaths(m_unpacking, m_folder)) {
        step.Pass();
        fs::DeleteTree(m_unpacking);
        return true;
    }
    // File systems that cannot swap: the old contents step aside for a moment.
    if (!fs::MovePath(m_folder, m_aside, 0)) return false;
    step.Pass();
    if (!fs::MovePath(m_unpacking, m_folder, 0)) {
        fs::MovePath(m_aside, m_folder, 0);
        return false;
    }
    step.Pass();
    fs::DeleteTree(m_aside);
    return true;
}

void PackageStaging::Discard() const { fs::DeleteTree(m_unpacking); }
