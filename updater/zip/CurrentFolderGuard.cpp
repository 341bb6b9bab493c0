/*
 * Takes the current folder at construction and restores it at destruction unless it is empty.
 */
#include "updater/zip/CurrentFolderGuard.h"

#include "platform/fs/FileSystem.h"

CurrentFolderGuard::CurrentFolderGuard() : m_saved(fs::GetCurrentFolder()) {}

CurrentFolderGuard::~CurrentFolderGuard() {
    if (IsSaved()) fs::SetCurrentFolder(m_saved);
}
