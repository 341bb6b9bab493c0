/*
 * Keeps a file open in a second process so that tests can see how its share flags bind this one.
 * The constructor forks and returns once the child has reported its attempt to open; the child
 * then blocks on a pipe until Release wakes it and collects its exit.
 */
#include "tests/fs/HoldingChild.h"

#include <sys/wait.h>
#include <unistd.h>

#include "platform/fs/File.h"

namespace fstest {

// A forked child reports its open through one pipe and waits for the word to end on another.
struct HoldingChild::Process {
    pid_t pid = -1;
    int release = -1;
};

HoldingChild::HoldingChild(const std::string& path, unsigned flags) : m_process(std::make_unique<Process>()) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    m_process->pid = fork();
    if (m_process->pid == 0) {
        close(ready[0]);
        close(release[1]);
        fs::File file;
        char status = file.Open(path, flags) ? 'o' : 'x';
        (void)!write(ready[1], &status, 1);
        char ignored;
        (void)!read(release[0], &ignored, 1);
        // Skips the destructors and exit handlers inherited from the test program.
        _exit(0);
    }
    // Without the parent's copy, a child that dies gives end of file below instead of an endless
    // wait.
    close(ready[1]);
    close(release[0]);
    m_process->release = release[1];
    char status = 0;
    m_opened = read(ready[0], &status, 1) == 1 && status == 'o';
    close(ready[0]);
}

HoldingChild::~HoldingChild() { Release(); }

void HoldingChild::Release() {
    if (m_process->pid <= 0) return;
    char go = 'g';
    (void)!write(m_process->release, &go, 1);
    close(m_process->release);
    int status = 0;
    waitpid(m_process->pid, &status, 0);
    // Makes a second call, such as the destructor's, do nothing.
    m_process->pid = -1;
}

}  // namespace fstest
