#include "platform/proc/Process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/fs/NativeName.h"

extern char** environ;

namespace proc {
namespace {

// posix_spawn file actions, destroyed on scope exit.
class SpawnActions {
public:
    SpawnActions() { m_ok = posix_spawn_file_actions_init(&m_actions) == 0; }
    ~SpawnActions() {
        if (m_ok) posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool Ok() const { return m_ok; }
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

// The child starts with the default signal dispositions and an empty signal mask, whatever
// this process changed for itself.
class SpawnAttributes {
public:
    SpawnAttributes() {
        m_ok = posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ok) return;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_ok = posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    bool Ok() const { return m_ok; }
    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

bool IsExecutableFile(const char* program) {
    struct stat st {};
    return stat(program, &st) == 0 && S_ISREG(st.st_mode) && access(program, X_OK) == 0;
}

}  // namespace

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(buffer)) return std::string();
    // A program folder whose name has no code page 936 form cannot be named inside: unknown.
    return fs::FromNativeName(std::string_view(buffer, static_cast<std::size_t>(length))).value_or(std::string());
}

std::string ExecutableFileName(const std::string& baseName) { return baseName; }

int CurrentProcessId() { return static_cast<int>(getpid()); }

int SpawnWaitable(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
    const fs::NativePath nativeProgram(program);
    const fs::NativePath nativeWorkDir(workDir);
    if (!nativeProgram.Valid() || !nativeWorkDir.Valid()) return -1;
    if (program.empty() || !IsExecutableFile(nativeProgram.c_str())) return -1;
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.Ok() || !attributes.Ok()) return -1;
    if (!workDir.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), nativeWorkDir.c_str()) != 0) {
        return -1;
    }

    // The arguments are text for the program, passed as given; only the names the system itself
    // looks up (program and folder) take its form.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(nativeProgram.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // glibc's posix_spawn reports a failed chdir or exec as its result, so -1 means "not started".
    if (posix_spawn(&pid, nativeProgram.c_str(), actions.Get(), attributes.Get(), argv.data(), environ) != 0) return -1;
    return static_cast<int>(pid);
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir) {
    int pid = SpawnWaitable(program, args, workDir);
    if (pid > 0) {
        // The reaper only collects the exit status; it ends with the child (or with this process).
        // Without a thread the child still runs; it would only stay a zombie until we end.
        try {
            std::thread([pid] {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
            }).detach();
        } catch (const std::system_error&) {}
    }
    return pid;
}

int WaitExitCode(int pid) {
    if (pid <= 0) return -1;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(static_cast<pid_t>(pid), &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace proc
