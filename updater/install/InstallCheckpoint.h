#pragma once
// The steps of an installation, counted so that crash tests can end the program at any one
// of them as a kill would. With QUILLARN_STOP_AT_INSTALL_STEP=n in the environment the process
// ends at once, without any clean-up, when the n-th step is reached; without it (every normal
// run) passing a step does nothing.
class InstallCheckpoint {
public:
    // The exit code of a process stopped here, so a test can tell the stop from a normal end.
    static constexpr int kStoppedExitCode = 86;

    InstallCheckpoint();

    // One more step has been taken; everything before it is on disk.
    void Pass();

private:
    unsigned long m_stopAt = 0;  // 0: never
    unsigned long m_passed = 0;
};
