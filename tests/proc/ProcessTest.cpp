#include "platform/proc/Process.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(m_temp.Path()));
        m_folder = m_temp.Path().string();
        m_report = m_folder + "/report.txt";
    }

    // What the probe wrote: its folder, then its arguments.
    std::vector<std::string> Report() const {
        const std::string data = testsupport::ReadFileIfPresent(m_report).value_or("");
        std::vector<std::string> items;
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t colon = data.find(':', pos);
            if (colon == std::string::npos) break;
            std::size_t length = std::stoul(data.substr(pos, colon - pos));
            items.push_back(data.substr(colon + 1, length));
            pos = colon + 1 + length + 1;
        }
        return items;
    }

    std::vector<std::string> ProbeArgs(std::vector<std::string> extra) const {
        extra.insert(extra.begin(), m_report);
        return extra;
    }

    testsupport::TempFolder m_temp;
    std::string m_folder;
    std::string m_report;
};

TEST_F(ProcessTest, ExecutablePathIsThisProgram) {
    std::string path = proc::ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe"));
}

TEST_F(ProcessTest, ArgumentsArriveExactlyWithoutAShell) {
    const std::vector<std::string> args = {"-noupdate",
                                           "two words",
                                           "\"quoted\"",
                                           "it's",
                                           "$HOME",
                                           "`id`",
                                           "a;b|c&d",
                                           "*",
                                           "",
                                           "\\back\\slash",
                                           "\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8"};
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs(args), m_folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    auto report = Report();
    ASSERT_EQ(report.size(), args.size() + 1);
    EXPECT_TRUE(std::filesystem::equivalent(report[0], m_folder));
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(report[i + 1], args[i]) << i;
}

TEST_F(ProcessTest, EmptyWorkDirKeepsTheCurrentFolder) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({}), "");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 7);
    auto report = Report();
    ASSERT_EQ(report.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(report[0], std::filesystem::current_path()));
}

TEST_F(ProcessTest, ExitBySignalIsReportedAbove128) {
    int pid = proc::SpawnWaitable(PROC_PROBE_PATH, ProbeArgs({"--terminate"}), m_folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(proc::WaitExitCode(pid), 128 + SIGTERM);
}

TEST_F(ProcessTest, WhatCannotStartGivesMinusOne) {
    testsupport::WriteFile(m_folder + "/not-executable", "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* name;
        std::string program;
        std::string workDir;
    } cases[] = {
        {"missing program", m_folder + "/missing", m_folder},
        {"not executable", m_folder + "/not-executable", m_folder},
        {"a folder", m_folder, m_folder},
        {"empty name", "", m_folder},
        {"missing work folder", PROC_PROBE_PATH, m_folder + "/missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proc::Spawn(c.program, ProbeArgs({}), c.workDir), -1);
        EXPECT_EQ(proc::SpawnWaitable(c.program, ProbeArgs({}), c.workDir), -1);
    }
    EXPECT_FALSE(std::filesystem::exists(m_report));
    EXPECT_EQ(proc::WaitExitCode(-1), -1);
}

// Process state letter from /proc/<pid>/stat, 0 when the process is gone.
char ProcessState(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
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
    auto report = Report();
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1], "x y");
    EXPECT_EQ(proc::WaitExitCode(pid), -1);  // already reaped: not waitable
}

}  // namespace
