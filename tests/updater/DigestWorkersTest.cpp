// Files digested on worker threads: every answer under its own ticket, whatever thread read it,
// and a file that cannot be read answers with what reading it raised.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/check/DigestWorkers.h"

using testsupport::DigestOf;
using testsupport::ProgramFolder;

namespace {

std::string BodyOf(int i) { return "file " + std::to_string(i) + std::string(std::size_t(i) * 97, char('a' + i % 26)); }

class DigestWorkersTest : public ::testing::TestWithParam<unsigned> {
protected:
    ProgramFolder m_folder;
};

TEST_P(DigestWorkersTest, EachFileIsAnsweredUnderItsOwnTicket) {
    constexpr int kFiles = 60;
    for (int i = 0; i < kFiles; ++i) m_folder.Write("sub/f" + std::to_string(i), BodyOf(i));

    DigestWorkers workers(m_folder.Path(), GetParam());
    std::vector<std::size_t> tickets;
    // Handed in back to front, so a ticket is not simply the file's number.
    for (int i = kFiles - 1; i >= 0; --i) tickets.push_back(workers.Add("sub/f" + std::to_string(i)));
    workers.Finish();

    for (int i = kFiles - 1, at = 0; i >= 0; --i, ++at) {
        const DigestWorkers::Answer& answer = workers.AnswerOf(tickets[std::size_t(at)]);
        EXPECT_FALSE(answer.failure) << i;
        EXPECT_EQ(answer.digest, DigestOf(BodyOf(i))) << i;
    }
}

TEST_P(DigestWorkersTest, AFileThatCannotBeReadAnswersWithTheFailureAndOthersAreStillRead) {
    m_folder.Write("before.dat", "before");
    m_folder.Write("held.dat", "held by a writer");
    m_folder.Write("after.dat", "after");
    // Another writer holds the file: it may not be digested while it can change.
    fs::File writer(m_folder.Path() + "held.dat",
                    fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone);

    DigestWorkers workers(m_folder.Path(), GetParam());
    const std::size_t before = workers.Add("before.dat");
    const std::size_t missing = workers.Add("missing.dat");
    const std::size_t held = workers.Add("held.dat");
    const std::size_t after = workers.Add("after.dat");
    workers.Finish();

    EXPECT_EQ(workers.AnswerOf(before).digest, DigestOf("before"));
    EXPECT_EQ(workers.AnswerOf(after).digest, DigestOf("after"));
    for (const std::size_t failed : {missing, held}) {
        const DigestWorkers::Answer& answer = workers.AnswerOf(failed);
        ASSERT_TRUE(answer.failure);
        EXPECT_TRUE(answer.digest.empty());
        EXPECT_THROW(std::rethrow_exception(answer.failure), fs::FileException);
    }
}

TEST_P(DigestWorkersTest, FinishWithNothingHandedInReturns) {
    DigestWorkers workers(m_folder.Path(), GetParam());
    workers.Finish();
    EXPECT_THROW(workers.AnswerOf(0), std::out_of_range);
}

// No thread of its own (the caller reads everything), one, and three.
INSTANTIATE_TEST_SUITE_P(Threads, DigestWorkersTest, ::testing::Values(0u, 1u, 3u));

}  // namespace
