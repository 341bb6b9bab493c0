/*
 * Checks that Abort on a net::Session ends waits on other threads and makes later use of the
 * session fail with CURLE_ABORTED_BY_CALLBACK. The blocking tests keep one order: start a thread
 * that blocks, wait until the site has seen the silent request, abort, join, and only then look at
 * the code the thread stored.
 */
#include "FaultSite.h"

#include "platform/net/NetworkException.h"
#include "platform/net/Session.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using nettest::FaultSite;

// The receive limit is far beyond the test's run time, so only the abort can end these waits.
const net::SessionOptions patient = [] {
    net::SessionOptions options;
    options.connectTimeoutMs = 5000;
    options.receiveTimeoutMs = 600000;
    return options;
}();

// CURLE_OK means the action returned normally, so a call that was not interrupted fails the
// comparison with the abort code.
int CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const net::NetworkException& e) {
        return e.GetCode();
    }
    return CURLE_OK;
}

TEST(SessionAbort, WakesAReadBlockedOnASilentServer) {
    FaultSite server;
    net::Session session("QuillarnTest", patient);
    auto file = session.OpenUrl(server.Url("/silent-body"), 1, 0x04000001);
    int code = CURLE_OK;
    std::thread reader([&] {
        char block[8192];
        code = CodeOf([&] { file->Read(block, sizeof block); });
    });
    server.WaitForSilentRequest();
    session.Abort();
    // The reader writes code without a lock, so it may be read only after the join.
    reader.join();
    EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(session.IsAborted());
}

TEST(SessionAbort, WakesAnOpenWaitingForHeaders) {
    FaultSite server;
    net::Session session("QuillarnTest", patient);
    int code = CURLE_OK;
    std::thread opener([&] { code = CodeOf([&] { session.OpenUrl(server.Url("/silent"), 1, 0x04000001); }); });
    // Aborting before the request has reached the server would test an open that was refused at
    // the start, not one woken from its wait.
    server.WaitForSilentRequest();
    session.Abort();
    opener.join();
    EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
}

TEST(SessionAbort, FailsEveryLaterOpenAndRead) {
    FaultSite server;
    net::Session session("QuillarnTest", patient);
    // The site can deliver this body in full, so the read below fails because of the abort and not
    // for lack of data.
    auto file = session.OpenUrl(server.Url("/body/100000"), 1, 0x04000001);
    session.Abort();
    char block[8192];
    EXPECT_EQ(CodeOf([&] { file->Read(block, sizeof block); }), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(CodeOf([&] { session.OpenUrl(server.Url("/ok"), 1, 0x04000001); }), CURLE_ABORTED_BY_CALLBACK);
}

TEST(SessionAbort, FromManyThreadsWhileSeveralFilesWait) {
    FaultSite server;
    net::Session session("QuillarnTest", patient);
    std::vector<std::unique_ptr<net::HttpFile>> files;
    for (int i = 0; i < 3; ++i) files.push_back(session.OpenUrl(server.Url("/silent-body"), 1, 0x04000001));
    // Sized before the threads start: each thread writes its own element and nothing reallocates,
    // so no lock is needed.
    std::vector<int> codes(files.size(), CURLE_OK);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < files.size(); ++i)
        readers.emplace_back([&, i] {
            char block[8192];
            codes[i] = CodeOf([&] { files[i]->Read(block, sizeof block); });
        });
    server.WaitForSilentRequest();
    // Two overlapping calls check that Abort may run on several threads at once and be repeated.
    std::thread a([&] { session.Abort(); });
    std::thread b([&] { session.Abort(); });
    a.join();
    b.join();
    for (auto& r : readers) r.join();
    for (int code : codes) EXPECT_EQ(code, CURLE_ABORTED_BY_CALLBACK);
}

}  // namespace
