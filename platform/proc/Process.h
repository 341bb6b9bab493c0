#pragma once
// Starting programs: never through a shell, so arguments are passed exactly as given (blanks,
// quotes and shell characters have no meaning).
#include <string>
#include <vector>

namespace proc {

// The id of this process, as Spawn gives ids of children and window descriptions name owners.
int CurrentProcessId();

// Full path of the running executable; "" when unknown.
std::string ExecutablePath();

// The file name an executable of that base name has on this system: "name" on POSIX,
// "name.exe" on Windows (a name that already ends in ".exe", in any letter case, is kept).
std::string ExecutableFileName(const std::string& baseName);

// Starts program (a path; no search along PATH; on Windows ".exe" is added when the name has no
// such ending) with args (argv[1..]; argv[0] is the program path) in workDir (the current folder
// when empty). Not waited for, and nothing of the child is kept: it leaves no zombie and no open
// handle behind. Returns the child's process id, -1 when it could not be started (missing file,
// not executable, bad workDir, a name with no form on the system).
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

// Like Spawn, but the child is kept for the caller, who must call WaitExitCode(pid) once.
int SpawnWaitable(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

// Waits for a child started with SpawnWaitable and returns its exit code, -1 when pid is not a
// waitable child of this process (e.g. one started with Spawn, or one already waited for).
// On POSIX a child killed by a signal gives 128 + the signal number; on Windows a child ended by
// Kill gives kKilledExitCode.
int WaitExitCode(int pid);

}  // namespace proc
