#include "updater/check/DigestWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/thread/Mutex.h"
#include "updater/digest/FileDigest.h"

namespace {
// More readers than this only queue up at the disk.
constexpr unsigned kMostThreads = 3;
}  // namespace

DigestWorkers::DigestWorkers(std::string folder, unsigned threads)
    : m_folder(std::move(folder)), m_threadCount(threads) {}

DigestWorkers::~DigestWorkers() { StopThreads(); }

unsigned DigestWorkers::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
}

std::size_t DigestWorkers::Add(std::string name) {
    std::size_t ticket;
    {
        thread::MutexLock lock(m_mutex);
        m_jobs.push_back(Job{std::move(name), {}});
        ticket = m_jobs.size() - 1;
        // A waiting thread is woken only when there is one: a busy pool costs no system call.
        if (m_idle > 0) m_jobAdded.notify_one();
    }
    if (!m_started) StartThreads();
    return ticket;
}

void DigestWorkers::StartThreads() {
    m_started = true;
    try {
        for (unsigned i = 0; i < m_threadCount; ++i) m_threads.emplace_back(&DigestWorkers::Work, this);
    } catch (const std::system_error&) {
        // Fewer threads only make it slower: Finish reads whatever nobody took.
    }
}

void DigestWorkers::Finish() {
    {
        thread::MutexLock lock(m_mutex);
        while (RunNext()) {}
        while (m_done != m_jobs.size()) m_jobDone.wait(m_mutex);
    }
    StopThreads();
}

void DigestWorkers::StopThreads() {
    {
        thread::MutexLock lock(m_mutex);
        m_ending = true;
        // Files nobody took yet are left unread: after Finish there are none, and an owner that
        // ends without Finish no longer wants them.
        m_next = m_jobs.size();
    }
    m_jobAdded.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

void DigestWorkers::Work() {
    thread::MutexLock lock(m_mutex);
    for (;;) {
        if (RunNext()) continue;
        if (m_ending) return;
        ++m_idle;
        m_jobAdded.wait(m_mutex);
        --m_idle;
    }
}

bool DigestWorkers::RunNext() {
    if (m_next == m_jobs.size()) return false;
    Job& job = m_jobs[m_next++];
    const std::string& name = job.name;  // set before the job was listed, never changed
    m_mutex.unlock();
    Answer answer = Read(name);
    m_mutex.lock();
    job.answer = std::move(answer);
    if (++m_done == m_jobs.size()) m_jobDone.notify_all();
    return true;
}

DigestWorkers::Answer DigestWorkers::Read(const std::string& name) const {
    Answer answer;
    try {
        answer.digest = GetFileMD5(m_folder + name);
    } catch (...) {
        answer.failure = std::current_exception();
    }
    return answer;
}
