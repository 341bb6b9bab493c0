#pragma once
// std::mutex with the thread-safety attributes, so that QUILLARN_GUARDED_BY(m) members are
// checked by the compiler (libstdc++'s own mutex carries none). Waits use
// std::condition_variable_any on the Mutex itself, written as a loop around Wait so the
// guarded predicate is read where the lock is visibly held:
//     MutexLock lock(m_mutex);
//     while (!m_ready) m_changed.wait(m_mutex);
#include <mutex>

#include "platform/thread/ThreadSafety.h"

namespace thread {

class QUILLARN_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // BasicLockable names, for std::condition_variable_any.
    void lock() QUILLARN_ACQUIRE() { m_mutex.lock(); }
    void unlock() QUILLARN_RELEASE() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

// Holds a Mutex for its scope.
class QUILLARN_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) QUILLARN_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() QUILLARN_RELEASE() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

}  // namespace thread
