#pragma once
// Starting programs: never through a shell, so arguments are passed exactly as given (blanks,
// quotes and shell characters have no meaning).
#include <string>
#include <vector>

namespace proc {

// Full path of the running executable (from /proc/self/exe); "" when unknown.
std::string ExecutablePath();

// Starts program (a path; no PATH search) with args (argv[1..]; argv[0] is the program path) in
// workDir (the current folder when empty). Not waited for: a small detached reaper thread
// collects the child's exit status, so no zombie stays behind while this process runs (and after
// this process ends the child is adopted by init as usual). Returns the child's pid, -1 when it
// could not be started (missing file, not executable, bad workDir).
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

// Like Spawn, but nobody reaps the child: the caller must call WaitExitCode(pid) once.
int SpawnWaitable(const std::string& program, const std::vector<std::string>& args, const std::string& workDir);

// Waits for a child started with SpawnWaitable and returns its exit code (128 + signal number
// when it was killed by a signal), -1 when pid is not a waitable child of this process
// (e.g. one started with Spawn).
int WaitExitCode(int pid);

}  // namespace proc
