/*
 * Checks the registry from the user's side: windows are registered in this process, then listed,
 * found by class, sent to and posted to. Handlers may run on another thread than the test, so what
 * they record is locked or atomic, and it is declared before the window so that it outlives it. A
 * send waits for the handler's answer, while a post returns without one, so tests poll for its
 * effect. Where Windows and POSIX behave differently, the expectation is split by platform.
 */
#include "RegistryFolderFixture.h"

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/proc/Process.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using ipctest::RegistryFolderFixture;

// A message no window system gives a meaning of its own (WM_USER + 1).
constexpr uint32_t kPing = 0x401;
#ifdef _WIN32
// Window messages on Windows end at 0xFFFF; the POSIX registry below carries the full 32 bits.
constexpr uint32_t kHighestMessage = 0xFFFF;
#else
constexpr uint32_t kHighestMessage = 0xFFFFFFFF;
#endif

// Records what arrived and answers with a value derived from the whole message.
// (Replies travel through the kernel, which the thread checker cannot see: shared state is locked.)
struct RecordingHandler {
    // The base lets a test tell from an answer which of several handlers gave it.
    explicit RecordingHandler(int64_t base) : answerBase(base) {}

    int64_t answerBase;
    std::mutex mutex;
    std::vector<ipc::Message> received;

    // Hands out a copy made under the lock, so the caller can look through it while messages still
    // arrive.
    std::vector<ipc::Message> Received() {
        std::lock_guard lock(mutex);
        return received;
    }

    // The function returned keeps a pointer to this object, so the object must outlive the window
    // that uses it.
    ipc::WindowRegistration::Handler Handler() {
        return [this](const ipc::Message& m) {
            std::lock_guard lock(mutex);
            received.push_back(m);
            return answerBase + m.msg + static_cast<int64_t>(m.wParam) + m.lParam;
        };
    }
};

class WindowRegistryTest : public RegistryFolderFixture {};

TEST_F(WindowRegistryTest, NumbersBeyondTheWindowSystemsMessagesAreNotSent) {
    RecordingHandler handler(0);
    ipc::WindowRegistration window("A", "a", handler.Handler());
#ifdef _WIN32
    // One above the limit, 0x10000, must be held back before it reaches the handler.
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("A"), {kHighestMessage + 1, 0, 0}), std::nullopt);
    EXPECT_TRUE(handler.Received().empty());
#else
    // With a base of 0 and no parameters the answer is the message number itself. It must come
    // back as 4294967295 and not as -1.
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("A"), {kHighestMessage, 0, 0}), int64_t{kHighestMessage});
#endif
}

TEST_F(WindowRegistryTest, ListsWindowsWithTheirDescription) {
    ipc::WindowRegistration first("QVXOrrinvaleClass", "Orrinvale", [](const ipc::Message&) { return 0; });
    ipc::WindowRegistration second("Dialog", "自动更新", [](const ipc::Message&) { return 0; });
    second.SetVisible(true);

    // Looked up by endpoint, because on Windows the list also holds windows of other programs.
    std::optional<ipc::WindowInfo> a = ipctest::Listed(first.GetEndpoint());
    std::optional<ipc::WindowInfo> b = ipctest::Listed(second.GetEndpoint());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->className, "QVXOrrinvaleClass");
    EXPECT_EQ(a->titleUtf8, "Orrinvale");
    // A registration starts out hidden; only the second window was shown.
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(b->className, "Dialog");
    EXPECT_EQ(b->titleUtf8, "自动更新");
    EXPECT_TRUE(b->visible);
    EXPECT_EQ(a->pid, proc::CurrentProcessId());
    EXPECT_EQ(b->pid, proc::CurrentProcessId());
    EXPECT_NE(a->endpoint, b->endpoint);
#ifndef _WIN32
    // The private folder holds these two only, oldest first.
    std::vector<ipc::WindowInfo> windows = ipc::ListWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].endpoint, first.GetEndpoint());
    EXPECT_EQ(windows[1].endpoint, second.GetEndpoint());
    // On POSIX an endpoint is a path inside the registry folder.
    for (const ipc::WindowInfo& w : windows) EXPECT_EQ(w.endpoint.rfind(folder.string() + "/", 0), 0u) << w.endpoint;
#endif
}

TEST_F(WindowRegistryTest, FindsAWindowOfAClassWhateverTheLetterCase) {
    // Registered first, so that a lookup which ignored the class and took the oldest window would
    // be caught.
    ipc::WindowRegistration other("Other", "x", [](const ipc::Message&) { return 0; });
    ipc::WindowRegistration older("Dialog", "older", [](const ipc::Message&) { return 0; });
    ipc::WindowRegistration newer("Dialog", "newer", [](const ipc::Message&) { return 0; });

    std::optional<ipc::WindowInfo> first = ipc::FindTopWindow("Dialog");
    ASSERT_TRUE(first);
    // Either of the two will do here; only on POSIX is the order between them fixed.
    EXPECT_TRUE(first->endpoint == older.GetEndpoint() || first->endpoint == newer.GetEndpoint());
#ifndef _WIN32
    EXPECT_EQ(first->titleUtf8, "older") << "the oldest registration is found";
#endif
    for (const char* name : {"dialog", "DIALOG"}) {
        std::optional<ipc::WindowInfo> found = ipc::FindTopWindow(name);
        ASSERT_TRUE(found) << name;
        // Another spelling must lead to the same window, not just to one of the same class.
        EXPECT_EQ(found->endpoint, first->endpoint) << name;
    }
    // A part of the name is no match, and neither is an empty name.
    EXPECT_FALSE(ipc::FindTopWindow("Dialo"));
    EXPECT_FALSE(ipc::FindTopWindow(""));
}

TEST_F(WindowRegistryTest, SendDeliversTheWholeMessageToItsWindowAndReturnsTheResult) {
    // Different bases show whose handler answered: an answer from A would be 1000 too small.
    RecordingHandler a(1000), b(2000);
    ipc::WindowRegistration windowA("A", "a", a.Handler());
    ipc::WindowRegistration windowB("B", "b", b.Handler());

    // The second message has a wParam that turns into -16 when read as signed, so B answers 2000 +
    // 273 - 16 - 5 = 2252. The third stays just above the smallest 64-bit number, and adding the
    // positive base and message number cannot overflow.
    const ipc::Message messages[] = {
        {1126, 1, 0},
        {0x111, 0xFFFFFFFFFFFFFFF0ull, -5},
        {kHighestMessage, 0, INT64_MIN + 1},
    };
    for (const ipc::Message& m : messages) {
        std::optional<int64_t> result = ipc::SendWindowMessage(*ipc::FindTopWindow("B"), m);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, int64_t{2000} + m.msg + static_cast<int64_t>(m.wParam) + m.lParam);
    }
    // Nothing sent to B may reach A.
    EXPECT_TRUE(a.Received().empty());
    std::vector<ipc::Message> received = b.Received();
    ASSERT_EQ(received.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(received[i].msg, messages[i].msg);
        EXPECT_EQ(received[i].wParam, messages[i].wParam);
        EXPECT_EQ(received[i].lParam, messages[i].lParam);
    }
}

TEST_F(WindowRegistryTest, TitleAndVisibilityUpdatesArePublished) {
    ipc::WindowRegistration window("Dialog", "before", [](const ipc::Message&) { return 0; });
    // An empty title, a line break, percent and control characters, a long text and text beyond
    // ASCII must all be read back exactly as they were set.
    const std::string titles[] = {"", "two\nlines", "100% \x01 \\ end", std::string(5000, 'x'), "自动更新"};
    for (const std::string& title : titles) {
        window.SetTitle(title);
        // Windows applies a title on the window's thread a moment later.
        EXPECT_TRUE(ipctest::Eventually([&] { return ipc::FindTopWindow("Dialog")->titleUtf8 == title; }))
            << ipc::FindTopWindow("Dialog")->titleUtf8;
    }
    window.SetVisible(true);
    EXPECT_TRUE(ipc::FindTopWindow("Dialog")->visible);
    window.SetVisible(false);
    EXPECT_FALSE(ipc::FindTopWindow("Dialog")->visible);
}

TEST_F(WindowRegistryTest, AGoneWindowIsNotFoundAndCannotBeSentTo) {
    // Kept outside the block so that it still describes the window after the registration is gone.
    std::optional<ipc::WindowInfo> info;
    {
        ipc::WindowRegistration window("Dialog", "t", [](const ipc::Message&) { return 7; });
        info = ipc::FindTopWindow("Dialog");
        ASSERT_TRUE(info);
        EXPECT_EQ(ipc::SendWindowMessage(*info, {kPing, 0, 0}), 7);
    }
    EXPECT_FALSE(ipc::FindTopWindow("Dialog"));
    EXPECT_FALSE(ipctest::Listed(info->endpoint));
    // The info is out of date by now; the send must notice that nobody answers.
    EXPECT_EQ(ipc::SendWindowMessage(*info, {kPing, 0, 0}), std::nullopt);
    EXPECT_TRUE(ipctest::FolderContents(folder).empty()) << "the registration leaves nothing behind";
}

TEST_F(WindowRegistryTest, SendingToNothingGivesNoResult) {
    // Left as constructed, it names no window.
    ipc::WindowInfo nowhere;
    EXPECT_EQ(ipc::SendWindowMessage(nowhere, {kPing, 0, 0}), std::nullopt);
    nowhere.endpoint = (folder / "missing.sock").string();
    EXPECT_EQ(ipc::SendWindowMessage(nowhere, {kPing, 0, 0}), std::nullopt);
    // An overlong name, and texts that are or resemble numbers, the last too large for 64 bits.
    // None names a window, and each must end in an empty result rather than an exception.
    for (const std::string& endpoint :
         {std::string(300, 'a'), std::string("0"), std::string("12x"), std::string("99999999999999999999999")}) {
        nowhere.endpoint = endpoint;
        EXPECT_EQ(ipc::SendWindowMessage(nowhere, {kPing, 0, 0}), std::nullopt) << endpoint;
    }
}

TEST_F(WindowRegistryTest, AWindowOfAnotherProcessIdIsNotTrusted) {
    ipc::WindowRegistration window("Dialog", "t", [](const ipc::Message&) { return 7; });
    // The endpoint stays correct and the handler would answer 7, so the changed pid is the only
    // cause for the missing result.
    ipc::WindowInfo info = *ipc::FindTopWindow("Dialog");
    info.pid += 1;  // the description claims another owner than the one that answers
    EXPECT_EQ(ipc::SendWindowMessage(info, {kPing, 0, 0}), std::nullopt);
}

TEST_F(WindowRegistryTest, AHandlerThatThrowsLeavesTheSenderWithoutResult) {
    // The return type is spelled out because the plain 2 would otherwise make it an int.
    ipc::WindowRegistration window("Dialog", "t", [](const ipc::Message& m) -> int64_t {
        if (m.msg == kPing) throw std::runtime_error("boom");
        return 2;
    });
    ipc::WindowInfo info = *ipc::FindTopWindow("Dialog");
#ifdef _WIN32
    EXPECT_EQ(ipc::SendWindowMessage(info, {kPing, 0, 0}), 0) << "a window message cannot say 'no answer'";
#else
    EXPECT_EQ(ipc::SendWindowMessage(info, {kPing, 0, 0}), std::nullopt);
#endif
    EXPECT_EQ(ipc::SendWindowMessage(info, {kPing + 1, 0, 0}), 2) << "the window keeps answering";
}

TEST_F(WindowRegistryTest, AHandlerMaySendToItsOwnWindow) {
    // The handler needs the window's endpoint, but the window is built with the handler already in
    // hand. The pointer closes this circle and must be set before the first message is sent.
    std::atomic<ipc::WindowRegistration*> self{nullptr};
    ipc::WindowRegistration window("Dialog", "t", [&self](const ipc::Message& m) -> int64_t {
        if (m.msg == kPing + 1) return 40;
        // Only the endpoint is filled in. Unlike a wrong pid, the default one does not stop the
        // send.
        ipc::WindowInfo me;
        me.endpoint = self.load()->GetEndpoint();
        // The inner send has to be served while the outer call is still running; if it had to
        // queue behind it, both would wait forever. The inner answer is 40, and 2 more make the 42
        // expected below.
        return *ipc::SendWindowMessage(me, {kPing + 1, 0, 0}) + 2;
    });
    self = &window;
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("Dialog"), {kPing, 0, 0}), 42);
}

TEST_F(WindowRegistryTest, PostDeliversWithoutAnAnswerAndAGoneWindowRefusesIt) {
    RecordingHandler handler(0);
    std::optional<ipc::WindowInfo> info;
    {
        ipc::WindowRegistration window("A", "a", handler.Handler());
        info = ipc::FindTopWindow("A");
        ASSERT_TRUE(info);
        // All bits of wParam set and the smallest lParam, to show that a post carries the full
        // width as well.
        EXPECT_TRUE(ipc::PostWindowMessage(*info, {kPing, 0xFFFFFFFFFFFFFFFFull, INT64_MIN}));
        // A post does not wait for the handler, so the message may arrive after the call returned.
        // The window must stay alive until it has.
        ASSERT_TRUE(ipctest::Eventually([&] { return handler.Received().size() == 1; }));
        ipc::Message received = handler.Received()[0];
        EXPECT_EQ(received.msg, kPing);
        EXPECT_EQ(received.wParam, 0xFFFFFFFFFFFFFFFFull);
        EXPECT_EQ(received.lParam, INT64_MIN);
    }
    EXPECT_FALSE(ipc::PostWindowMessage(*info, {kPing, 0, 0}));
    ipc::WindowInfo nowhere;
    EXPECT_FALSE(ipc::PostWindowMessage(nowhere, {kPing, 0, 0}));
}

TEST_F(WindowRegistryTest, AMessageAHandlerPostsToItsOwnWindowComesAfterItReturns) {
    std::mutex mutex;
    std::vector<uint64_t> order;
    std::atomic<int> depth{0};
    std::atomic<int> nested{0};
    std::atomic<ipc::WindowRegistration*> self{nullptr};
    ipc::WindowRegistration window("Dialog", "t", [&](const ipc::Message& m) -> int64_t {
        // The counter holds the number of calls in progress. Anything but 0 before this one means
        // that it started inside or alongside another.
        if (depth.fetch_add(1) != 0) ++nested;
        {
            // The lock ends with this block, before the post below. Were the posted message
            // handled on the spot, it would be recorded as nested rather than block on the lock.
            std::lock_guard lock(mutex);
            order.push_back(m.wParam);
        }
        // Only the first message posts another, so exactly two are expected.
        if (m.wParam == 1) {
            ipc::WindowInfo me;
            me.endpoint = self.load()->GetEndpoint();
            EXPECT_TRUE(ipc::PostWindowMessage(me, {kPing, 2, 0}));
        }
        --depth;
        return 0;
    });
    self = &window;
    EXPECT_EQ(ipc::SendWindowMessage(*ipc::FindTopWindow("Dialog"), {kPing, 1, 0}), 0);
    // The send returns with the first answer, possibly before the posted message has been handled.
    EXPECT_TRUE(ipctest::Eventually([&] {
        std::lock_guard lock(mutex);
        return order.size() == 2;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<uint64_t>{1, 2}));
    // Reliable at this point, because a nested call is counted before it adds to the list that was
    // waited for.
    EXPECT_EQ(nested.load(), 0);
}

TEST_F(WindowRegistryTest, ConcurrentSendersAreServedOneAtATime) {
    std::atomic<int> inHandler{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> total{0};
    ipc::WindowRegistration window("Dialog", "t", [&](const ipc::Message& m) {
        // A value other than 0 means that another call is still between this line and the
        // decrement.
        if (inHandler.fetch_add(1) != 0) ++overlaps;
        total += static_cast<int>(m.wParam);
        // Gives other threads a chance to run in the middle of the handler, which makes an overlap
        // more likely to show.
        std::this_thread::yield();
        --inHandler;
        return static_cast<int64_t>(m.wParam) * 2;
    });
    ipc::WindowInfo info = *ipc::FindTopWindow("Dialog");
    std::atomic<int> wrong{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 1; i <= 25; ++i) {
                // Thread 0 sends 1 to 25, thread 1 sends 101 to 125 and so on. No value occurs
                // twice, so an answer handed to the wrong sender is noticed.
                uint64_t value = static_cast<uint64_t>(t * 100 + i);
                // An empty result differs from the expected number too, so a failed send also
                // counts as wrong.
                if (ipc::SendWindowMessage(info, {5, value, 0}) != static_cast<int64_t>(value * 2)) ++wrong;
            }
        });
    // Lists while messages are in flight: the window has to stay visible to readers however busy
    // it is.
    std::thread lister([&] {
        for (int i = 0; i < 20; ++i)
            if (!ipctest::Listed(info.endpoint)) ++wrong;
    });
    // All threads must be finished before the counters are read, and before the locals they refer
    // to go away.
    for (auto& s : senders) s.join();
    lister.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    // Each thread adds 1 + ... + 25 = 325, and its number times 100 for each of its 25 messages:
    // 1300 + 15000 = 16300.
    EXPECT_EQ(total.load(), 4 * (25 * 26 / 2) + 100 * 25 * (0 + 1 + 2 + 3));
}

TEST_F(WindowRegistryTest, TitleUpdatesFromManyThreadsNeverShowATornDescription) {
    ipc::WindowRegistration window("Dialog", "aaaa", [](const ipc::Message&) { return 0; });
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            // Both titles are long and made of one letter, so a half-written description would
            // show as a mixed or shortened text that matches neither.
            window.SetTitle(i % 2 ? std::string(3000, 'b') : std::string(3000, 'c'));
            // Changes the other published field between titles, so updates of both kinds follow
            // one another closely.
            window.SetVisible(i % 3 == 0);
        }
        done = true;
    });
    int seen = 0;
    while (!done) {
        std::optional<ipc::WindowInfo> info = ipc::FindTopWindow("Dialog");
        ASSERT_TRUE(info) << "the window disappeared during an update";
        const std::string& t = info->titleUtf8;
        // The first title is allowed as well, since the reader may look before the writer's first
        // update.
        EXPECT_TRUE(t == "aaaa" || t == std::string(3000, 'b') || t == std::string(3000, 'c'));
        ++seen;
    }
    writer.join();
    EXPECT_GT(seen, 0);
}

}  // namespace
