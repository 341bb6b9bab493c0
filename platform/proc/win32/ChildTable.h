#pragma once
// The children started with SpawnWaitable that nobody has waited for yet, by process id: the
// process handle is what keeps the id from being reused and what the exit code is read from.
#include "platform/proc/win32/OwnedHandle.h"
#include "platform/thread/Mutex.h"

#include <map>

namespace proc::detail {

class ChildTable {
public:
    static ChildTable& Instance();

    void Add(int pid, OwnedHandle process);
    // The child's handle, taken out of the table (so one caller waits for it); invalid when unknown.
    OwnedHandle Take(int pid);
    // A duplicate of the child's handle with the table keeping its own; invalid when unknown.
    OwnedHandle Duplicate(int pid);

private:
    ChildTable() = default;

    thread::Mutex m_mutex;
    std::map<int, OwnedHandle> m_children QUILLARN_GUARDED_BY(m_mutex);
};

}  // namespace proc::detail
