/*
 * Keeps one process-wide map from process id to owned handle, reached only under the mutex. Add
 * stores a handle, Take moves it out for good, and Duplicate gives the caller a separate one to
 * close.
 */
#include "platform/proc/win32/ChildTable.h"

#include <utility>

namespace proc::detail {

ChildTable& ChildTable::Instance() {
    static ChildTable table;
    return table;
}

void ChildTable::Add(int pid, OwnedHandle process) {
    thread::MutexLock lock(m_mutex);
    // A handle still stored under the same id is closed by this assignment.
    m_children[pid] = std::move(process);
}

OwnedHandle ChildTable::Take(int pid) {
    thread::MutexLock lock(m_mutex);
    auto found = m_children.find(pid);
    if (found == m_children.end()) return OwnedHandle();
    OwnedHandle process = std::move(found->second);
    m_children.erase(found);
    return process;
}

OwnedHandle ChildTable::Duplicate(int pid) {
    // Held across the duplication, so a concurrent Take cannot remove and close the original
    // midway.
    thread::MutexLock lock(m_mutex);
    auto found = m_children.find(pid);
    HANDLE copy = nullptr;
    if (found == m_children.end() || !DuplicateHandle(GetCurrentProcess(), found->second.Get(), GetCurrentProcess(),
                                                      &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return OwnedHandle();
    return OwnedHandle(copy);
}

}  // namespace proc::detail
