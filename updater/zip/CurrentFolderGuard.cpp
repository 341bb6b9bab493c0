#include "updater/zip/CurrentFolderGuard.h"

#include "platform/fs/FileSystem.h"

CurrentFolderGuard::CurrentFolderGuard() : m_saved(fs::GetCurrentDirectory()) {}

CurrentFolderGuard::~CurrentFolderGuard() {
    if (IsSaved()) fs::SetCurrentDirectory(m_saved);
}
