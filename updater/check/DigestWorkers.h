#pragma once
// Reads and digests installed files on a few threads while the check goes on with the next
// items: a check with no digest to trust is bound by reading files, and the machine has more
// than one core to read them with. Each file's answer is kept under its ticket and read back
// in the order the check needs it, so the check still decides item by item.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread/Mutex.h"

class DigestWorkers {
public:
    struct Answer {
        std::string digest;          // digest text, when the file was read
        std::exception_ptr failure;  // what reading it raised, when it could not be read
    };

    // folder: where the names are found, ending with a separator. threads: how many read
    // besides the caller; they start with the first file handed in.
    explicit DigestWorkers(std::string folder, unsigned threads = DefaultThreads());
    ~DigestWorkers();
    DigestWorkers(const DigestWorkers&) = delete;
    DigestWorkers& operator=(const DigestWorkers&) = delete;

    // Hands in the file folder + name; returns its ticket.
    std::size_t Add(std::string name);
    // Reads on the calling thread too until every file handed in is answered.
    void Finish();
    // After Finish (the threads have ended: nothing else touches the answers).
    const Answer& AnswerOf(std::size_t ticket) const QUILLARN_NO_THREAD_SAFETY_ANALYSIS {
        return m_jobs.at(ticket).answer;
    }

    // One fewer than the cores: the caller keeps the last one busy.
    static unsigned DefaultThreads();

private:
    struct Job {
        std::string name;
        Answer answer;  // written by the thread that took the job, read after Finish
    };

    void StartThreads();
    void Work() QUILLARN_EXCLUDES(m_mutex);
    // Takes the next job and runs it with the lock released meanwhile; false when none is waiting.
    bool RunNext() QUILLARN_REQUIRES(m_mutex);
    Answer Read(const std::string& name) const;
    void StopThreads();

    const std::string m_folder;
    const unsigned m_threadCount;
    thread::Mutex m_mutex;
    std::condition_variable_any m_jobAdded;  // also: the end was called
    std::condition_variable_any m_jobDone;
    // A deque keeps the jobs in place while more are added. A job's name is set before it is
    // listed; its answer is written under the lock by the thread that took it.
    std::deque<Job> m_jobs QUILLARN_GUARDED_BY(m_mutex);
    std::size_t m_next QUILLARN_GUARDED_BY(m_mutex) = 0;  // the first job nobody took yet
    std::size_t m_done QUILLARN_GUARDED_BY(m_mutex) = 0;
    unsigned m_idle QUILLARN_GUARDED_BY(m_mutex) = 0;  // threads waiting for a job
    bool m_ending QUILLARN_GUARDED_BY(m_mutex) = false;
    std::vector<std::thread> m_threads;  // the owner's alone
    bool m_started = false;
};
