/*
 * Starts a small probe program through proc::Spawn and proc::SpawnWaitable and checks what it was
 * given and how it ended. The probe writes its working folder and its arguments to a report file,
 * which the fixture parses, and its exit code tells how it finished. Tests that signal a running
 * probe, or cannot wait for it, poll the report first, because its presence proves that the probe
 * has started and got its arguments. Some expectations hold for only one system and are compiled
 * for it alone.
 */
#include "platform/proc/Process.h"
#include "platform/proc/Signals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// GoogleTest builds a new fixture for each test, so each has its own temporary folder and no
// report of an earlier probe can be mistaken for its own.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no probe runs without a folder.
        ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path()));
        m_folder = m_temp.Path().string();
        m_report = m_folder + "/report.txt";
    }

    // What the probe wrote: its folder, then its arguments.
    std::vector<std::string> Report() const {
        // A report not yet written reads as no items, which lets ReportHas poll before the probe
        // has created the file.
        const std::string data = testsupport::ReadFileIfPresent(m_report).value_or("");
        std::vector<std::string> items;
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t colon = data.find(':', pos);
            if (colon == std::string::npos) break;
            std::size_t length = std::stoul(data.substr(pos, colon - pos));
            // Cut by length, not by separator, so an argument may be empty or hold colons and line
            // breaks.
            items.push_back(data.substr(colon + 1, length));
            // Steps over the text and its line break: for "9:two words" at position 0 the colon is
            // at 1, and the next item starts at 1 + 1 + 9 + 1 = 12.
            pos = colon + 1 + length + 1;
        }
        return items;
    }

    std::vector<std::string> ProbeArgs(std::vector<std::string> extra) const {
        // The probe takes its first argument as the report path, so it has to go in front.
        extra.insert(extra.begin(), m_report);
        return extra;
    }

    // Polls until the probe's report has the number of items (a guard, not a measurement).
    bool ReportHas(std::size_t items) const {
        // 6000 rounds of 10 ms allow about a minute, and the loop stops as soon as enough items
        // are there.
        for (int i = 0; i < 6000 && Report().size() < items; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Compared for equality, so a report with too many items fails as well.
        return Report().size() == items;
    }

    testsupport::TempFolder m_temp;
    std::string m_folder;
    std::string m_report;
};

TEST_F(ProcessTest, ExecutablePathIsThisProgram) {
    std::string path = proc::ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::filesystem::path(path).is_absolute()) << path;
    EXPECT_EQ(std::filesystem::path(path).filename().string(), proc::ExecutableFileName("proc_tests"));
#ifndef _WIN32
    // Compares the files themselves, not the spelling of their paths.
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
#endif
}

TEST(ExecutableFileName, HasTheSystemsEnding) {
#ifdef _WIN32
    EXPECT_EQ(proc::ExecutableFileName("Orrinvale"), "Orrinvale.exe");
    EXPECT_EQ(proc::ExecutableFileName("C:\\game\\Quillarn"), "C:\\game\\Quillarn.exe");
    EXPECT_EQ(proc::ExecutableFileName("Quillarn.EXE"), "Quillarn.EXE") << "an ending in any letter case is kept";
    EXPECT_EQ(proc::ExecutableFileName("Quillarn.EX_"), "Quillarn.EX_.exe");
    // A bare "exe" has no dot, so it is a name and not an ending.
    EXPECT_EQ(proc::ExecutableFileName("exe"), "exe.exe");
#else
    for (const char* name : {"Orrinvale", "/game/Quillarn", "Quillarn.exe"})
        EXPECT_EQ(proc::ExecutableFileName(name), name);
#endif
}

// Every argument comes back byte for byte: no shell reads them, and on Windows the command line
// is quoted so that the C runtime's parser gives back what was given (backslashes count only in
// front of a quote, blanks and empty arguments need quotes).
TEST_F(ProcessTest, ArgumentsArriveExactlyWithoutAShell) {
    // The mixes of backslashes and quotes are the hard cases on Windows. To give back two
    // backslashes and a quote, the command line needs five backslashes before the quote: the two
    // doubled, and one for the quote itself.
    const std::vector<std::string> args = {"-noupdate",
                                           "two words",
                                           "\"quoted\"",
                                           "it's",
                                           "$HOME",
                                           "%PATH%",
                                           "`id`",
                                           "a;b|c&d<e>f^g",
                                           "*",
                                           "?",
                                           "",
                                           "\\back\\slash",
                                           "trailing\\",
                                           "trailing blank\\",
                                           "two\\\\",
                                           "\\\\server\\share\\",
                                           "\"",
                                           "\\\"",
                                           "\\\\\"",
                                           "a\\\"b",
                                           "a\\\\\"b c",
                                           "\"\"",
                                           "\" \"",
                                           " ",
                                           "\t",
                                           "tab\there",
                                           "line\nbreak",
                                           "\"unbalanced",
                                           "ends with quote\"",
                                           "C:\\Program Files\\",
                                           "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8",
                                           "\xB1\x5C \x5C\"",  // a character whose second byte is a backslash, then \"
                                           "last"};
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs(args), m_folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    auto report = Report();
    // One more than the arguments, for the folder in front. It is fatal because the lines below
    // index into the report.
    ASSERT_EQ(report.size(), args.size() + 1);
    // The system may spell the folder differently from the path it was given, so the two are
    // compared as files.
    EXPECT_TRUE(std::filesystem::equivalent(report[0], m_folder));
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(report[i + 1], args[i]) << i;
}

TEST_F(ProcessTest, TheExitCodeComesBack) {
    // 0 and 255 are the ends of the one-byte exit status that POSIX passes on.
    for (int code : {0, 1, 42, 255}) {
        SCOPED_TRACE(code);
        int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({"--exit=" + std::to_string(code)}), m_folder);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(proc::WaitExitCode(pid), code);
        EXPECT_EQ(proc::WaitExitCode(pid), -1) << "a child is waited for once";
    }
}

TEST_F(ProcessTest, AKilledChildGivesTheKilledExitCode) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({"--await-termination"}), m_folder);
    ASSERT_GT(pid, 0);
    // Two items, the folder and the one argument: the probe has written its report and will not
    // end by itself.
    ASSERT_TRUE(ReportHas(2));
    EXPECT_TRUE(proc::Kill(pid));
    // Killing bypasses the termination requests the probe holds, so its clean exit code 0 must not
    // appear.
    EXPECT_EQ(proc::WaitExitCode(pid), proc::kKilledExitCode);
}

TEST_F(ProcessTest, ATerminatedChildEndsThroughItsTerminationRequests) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({"--await-termination"}), m_folder);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(ReportHas(2));  // written after the requests are held
    EXPECT_TRUE(proc::Terminate(pid));
    EXPECT_EQ(proc::WaitExitCode(pid), 0) << "the probe saw a request from outside and ended cleanly";
}

TEST_F(ProcessTest, NoProcessCannotBeTerminatedOrKilled) {
    // To the POSIX kill call, 0 means the caller's own process group and -1 every process it may
    // signal, so passing these on would hit the test run itself.
    for (int pid : {0, -1}) {
        EXPECT_FALSE(proc::Terminate(pid));
        EXPECT_FALSE(proc::Kill(pid));
    }
}

TEST_F(ProcessTest, EmptyWorkDirKeepsTheCurrentFolder) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({}), "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    auto report = Report();
    // With no extra arguments the report holds the folder alone.
    ASSERT_EQ(report.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(report[0], std::filesystem::current_path()));
}

#ifndef _WIN32
TEST_F(ProcessTest, ExitBySignalIsReportedAbove128) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({"--terminate"}), m_folder);
    ASSERT_GT(pid, 0);
    // The shell's convention: SIGTERM is 15 on Linux, which gives 143.
    EXPECT_EQ(proc::WaitExitCode(pid), 128 + SIGTERM);
}
#endif

TEST_F(ProcessTest, WhatCannotStartGivesMinusOne) {
    // The system's ending is added so that on Windows too the name leads to this very file, and
    // the refusal is about the file and not about a missing name.
    const std::string notExecutable = m_folder + "/" + proc::ExecutableFileName("not-executable");
    testsupport::WriteFile(notExecutable, "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* name;
        std::string program;
        std::string workDir;
    } cases[] = {
        {"missing program", m_folder + "/missing", m_folder},
        {"not executable", notExecutable, m_folder},
        {"a folder", m_folder, m_folder},
        {"empty name", "", m_folder},
        {"missing work folder", PROC_PROBE_PATH, m_folder + "/missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure has to come back from the spawn call itself, not later as the exit code of a
        // child.
        EXPECT_EQ(proc::Spawn(c.program, ProbeArgs({}), c.workDir), -1);
        EXPECT_EQ(proc::SpawnWaitable(c.program, ProbeArgs({}), c.workDir), -1);
    }
    // The last case names the real probe, so a report would show that it had been started despite
    // the missing folder.
    EXPECT_FALSE(std::filesystem::exists(m_report));
    // Passing on the result of a failed spawn must give an answer and not wait for some other
    // child.
    EXPECT_EQ(proc::WaitExitCode(-1), -1);
}

#ifdef _WIN32
TEST_F(ProcessTest, TheExeEndingIsAddedWhenMissing) {
    std::string program = PROC_PROBE_PATH;
    ASSERT_EQ(program.substr(program.size() - 4), ".exe");
    // Drops the four characters of ".exe", leaving a name that exists only once the ending is put
    // back.
    program.resize(program.size() - 4);
    int pid = proc::SpawnWaitable(program, ProbeArgs({"x"}), m_folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    EXPECT_EQ(Report().size(), 2u);
}
#endif

TEST_F(ProcessTest, ADetachedChildRunsAndIsNotWaitable) {
    int pid = proc::Spawn(PROC_PROBE_PATH, ProbeArgs({"x y"}), m_folder);
    ASSERT_GT(pid, 0);
    // No exit code can be had from a detached child, so its report is the evidence that it ran.
    ASSERT_TRUE(ReportHas(2));
    EXPECT_EQ(Report()[1], "x y");
#ifdef _WIN32
    // (On POSIX the reaper thread may still be collecting it; the zombie test below waits for that.)
    EXPECT_EQ(proc::WaitExitCode(pid), -1) << "nothing of a detached child is kept";
#endif
}

#ifndef _WIN32
// Process state letter from /proc/<pid>/stat, 0 when the process is gone.
char ProcessState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line reads like "42 (proc_probe) S 1", with the state two places after the closing
    // parenthesis. The search runs from the end because a program name may itself contain
    // parentheses.
    std::size_t close = stat.rfind(')');
    // A vanished process has no stat file, so the text is empty, no parenthesis is found and the
    // result is 0.
    return (close == std::string::npos || close + 2 >= stat.size()) ? 0 : stat[close + 2];
}

TEST_F(ProcessTest, SpawnedChildIsReapedAndLeavesNoZombie) {
    int pid = proc::Spawn(PROC_PROBE_PATH, ProbeArgs({"x y"}), m_folder);
    ASSERT_GT(pid, 0);
    // Wait (with a generous deadline, not a timing check) until the child's entry is gone: a
    // child nobody reaps stays a zombie ('Z') for as long as this process lives.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ProcessState(pid) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(ProcessState(pid), 0) << "still there in state " << ProcessState(pid);
    // Read only after the process has gone, when nothing more can be written to it.
    auto report = Report();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1], "x y");
    EXPECT_EQ(proc::WaitExitCode(pid), -1);  // already reaped: not waitable
}
#endif

}  // namespace
