// quillarn-site: what it serves, what it never serves, and how it starts and stops. The server
// runs as its own process, the way the demo and the whole-run tests use it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tools/site/RequestLog.h"
#include "tools/site/SitePathResolver.h"

namespace {

namespace stdfs = std::filesystem;
using site::SitePathResolver;
using testsupport::ChildProcess;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Two layers are tested here. The resolver and log formatter are called in-process, while the
// server is started as a child process on a temporary SiteFolder and queried with an HTTP client.
// RunningSite learns the port from the server's first output line, so a constructed object means
// the server is ready for requests. Replies are compared with the files on disk and with lines of
// the request log. A SiteFolder has to be declared before the RunningSite that serves it, so that
// the server stops before its files go away.
const std::string kSite = std::string(QUILLARN_BIN_DIR) + "/quillarn-site";
// Both files outside the site hold this text, so a leak shows up by searching a reply body,
// whatever the status says.
const std::string kSecret = "SECRET-OUTSIDE-THE-SITE";

// A site folder with a file beside it that must never be served, and links both ways.
class SiteFolder {
public:
    // No folder is created explicitly, so this relies on WriteFile making the missing parents. The
    // link targets exist before the links, which means a refused link is refused for where it
    // leads and not for being broken.
    SiteFolder() {
        WriteFile(m_temp / "outside.txt", kSecret);
        WriteFile(m_temp / "site-other" / "x", kSecret);  // shares the site folder's name as a prefix
        WriteFile(Root() / "small.txt", "small\n");
        // The size of 300000 is repeated as a literal in the range, HEAD, log and throttle tests;
        // change them together.
        WriteFile(Root() / "sub" / "nested.bin", RandomBytes(300000, 3));
        WriteFile(Root() / "empty", "");
        stdfs::create_symlink(m_temp / "outside.txt", Root() / "escape");
        // A link to a folder rather than a file: /sub/up/outside.txt contains no ".." and still
        // ends outside the site.
        stdfs::create_symlink(m_temp.Path(), Root() / "sub" / "up");
        // The one link whose target stays within the site. It has to be served, so refusing links
        // altogether would fail the tests.
        stdfs::create_symlink(Root() / "small.txt", Root() / "inside");
        // A relative target counts from the link's own folder, so this reaches site-other/x beside
        // the site. The resolved path starts with the characters of ".../site", which a comparison
        // without a trailing slash would accept.
        stdfs::create_symlink("../site-other/x", Root() / "sideways");
    }
    stdfs::path Root() const { return m_temp / "site"; }
    const TempFolder& Temp() const { return m_temp; }

private:
    TempFolder m_temp;
};

// ---------------------------------------------------------------------------------------------
// Path resolution, in-process

TEST(SitePathResolver, MapsRequestPathsOnlyToFilesBelowTheFolder) {
    SiteFolder folder;
    const SitePathResolver resolver(folder.Root());
    using Outcome = SitePathResolver::Outcome;
    struct Case {
        const char* path;
        Outcome outcome;
    };
    // Refusal goes by the form of the path as well as by where it leads: "/./small.txt" would land
    // on an existing file and is still forbidden, as are a missing leading slash, a backslash and
    // a control character. Doubled slashes are tolerated. A folder counts as missing, so there is
    // no listing and no index page.
    const std::vector<Case> cases = {
        {"/small.txt", Outcome::file},
        {"/sub/nested.bin", Outcome::file},
        {"//sub//nested.bin", Outcome::file},
        {"/inside", Outcome::file},
        {"/missing", Outcome::missing},
        {"/", Outcome::missing},
        {"/sub", Outcome::missing},
        {"/sub/", Outcome::missing},
        {"/%2e%2e/outside.txt", Outcome::missing},  // already decoded: a literal name, which is absent
        {"/../outside.txt", Outcome::forbidden},
        {"/sub/../../outside.txt", Outcome::forbidden},
        {"/./small.txt", Outcome::forbidden},
        {"/..", Outcome::forbidden},
        {"/sub\\..\\..\\outside.txt", Outcome::forbidden},
        {"/escape", Outcome::forbidden},
        {"/sub/up/outside.txt", Outcome::forbidden},
        {"/sideways", Outcome::forbidden},
        {"small.txt", Outcome::forbidden},
        {"", Outcome::forbidden},
        {"/small.txt\n", Outcome::forbidden},
    };
    for (const Case& c : cases) {
        const SitePathResolver::Resolution resolution = resolver.Resolve(c.path);
        EXPECT_EQ(resolution.outcome, c.outcome) << "\"" << c.path << "\"";
        if (resolution.outcome == Outcome::file) {
            // The added slash matters: ".../site-other/x" starts with ".../site" but not with
            // ".../site/". Calling rfind with position 0 makes this a starts-with test.
            EXPECT_EQ(resolution.file.string().rfind(resolver.Root().string() + "/", 0), 0u) << resolution.file;
        }
    }
}

TEST(SitePathResolver, ChineseNamesUnderEitherForm) {
    SiteFolder folder;
    WriteFile(folder.Root() / "关卡" / "第一关.map", "level one");
    // The name is one character that code page 936 writes as the bytes B0 5C. 0x5C alone is a
    // backslash, which the resolver forbids, so the bytes have to be decoded as characters before
    // separators are looked for.
    WriteFile(folder.Root() / "\xE7\x99\xA8.txt", "second byte 0x5C in code page 936");
    const SitePathResolver resolver(folder.Root());
    using Outcome = SitePathResolver::Outcome;
    // Requests may spell a name in UTF-8 or in code page 936, and both have to lead to the same
    // file on disk. Bytes that fit neither form are missing, not forbidden. The last case shows
    // that ".." is still caught when the rest of the path needs converting.
    struct Case {
        const char* label;
        std::string path;  // decoded request path
        Outcome outcome;
        const char* file;
    } cases[] = {
        {"UTF-8", "/关卡/第一关.map", Outcome::file, "关卡/第一关.map"},
        {"code page 936", "/\xB9\xD8\xBF\xA8/\xB5\xDA\xD2\xBB\xB9\xD8.map", Outcome::file, "关卡/第一关.map"},
        {"code page 936 with a 0x5C byte", "/\xB0\x5C.txt", Outcome::file, "\xE7\x99\xA8.txt"},
        {"neither form", "/\xFF\xFE", Outcome::missing, nullptr},
        {"code page 936 climbing out", "/\xB9\xD8\xBF\xA8/../../outside.txt", Outcome::forbidden, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const SitePathResolver::Resolution resolution = resolver.Resolve(c.path);
        EXPECT_EQ(resolution.outcome, c.outcome);
        // A null file marks the cases that resolve to nothing; for them the outcome alone is
        // compared.
        if (c.file) {
            EXPECT_EQ(resolution.file, resolver.Root() / c.file);
        }
    }
}

// Both an absent path and a regular file are refused at construction, so a resolver that exists
// was given a folder.
TEST(SitePathResolver, RefusesAFolderThatDoesNotExist) {
    TempFolder temp;
    EXPECT_THROW(SitePathResolver(temp / "missing"), std::runtime_error);
    WriteFile(temp / "file", "x");
    EXPECT_THROW(SitePathResolver(temp / "file"), std::runtime_error);
}

TEST(RequestLog, KeepsOneRequestPerLine) {
    // Spaces separate the fields of a log line and a newline ends it, so neither may appear raw in
    // a path. The backslash is escaped too, becoming \x5c, so a literal "\x" in a request can't be
    // mistaken for an escape.
    EXPECT_EQ(site::RequestLog::Printable("/a b\n\\x\x80"), "/a\\x20b\\x0a\\x5cx\\x80");
}

// ---------------------------------------------------------------------------------------------
// The program

class RunningSite {
public:
    // Starts the server and blocks until it prints its first line, which takes the place of
    // polling the port. No port is passed unless extra holds one, so tests take the number from
    // that line. Throws when the line has another form.
    explicit RunningSite(const stdfs::path& folder, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {folder.string(), "--log", m_log.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_process = std::make_unique<ChildProcess>(kSite, args);
        const std::optional<std::string> line = m_process->ReadLine();
        for (const char* scheme : {"http", "https"}) {
            const std::string prefix = std::string("listening on ") + scheme + "://127.0.0.1:";
            // The prefix includes "://", so "http" doesn't match an https line. It is tested
            // first, which also guarantees that back() is called on a non-empty string.
            if (line && line->rfind(prefix, 0) == 0 && line->back() == '/') {
                m_scheme = scheme;
                m_port = std::stoi(line->substr(prefix.size()));
                return;
            }
        }
        throw std::runtime_error("unexpected first line: " + line.value_or("<none>"));
    }

    // Every test ends the server as a script would; a clean exit also means the sanitizers of
    // an instrumented build found nothing in it.
    ~RunningSite() {
        // Some tests have already stopped the server and waited for it, so Terminate and Wait must
        // bear a second call, with Wait giving the same exit code again.
        m_process->Terminate();
        const ChildProcess::Result result = m_process->Wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    RunningSite(const RunningSite&) = delete;
    RunningSite& operator=(const RunningSite&) = delete;

    int Port() const { return m_port; }
    const std::string& Scheme() const { return m_scheme; }
    ChildProcess& Process() { return *m_process; }

    // Speaks plain HTTP whatever Scheme() says. HTTPS tests use TrustingClient, and one of them
    // uses this client to show that plain HTTP gets no answer.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", m_port);
        client.set_url_encode(false);  // paths go out exactly as written in the tests
        return client;
    }

    // Waits (boundedly) until the log holds a line beginning with prefix; returns it.
    std::string LogLine(const std::string& prefix) const {
        // 200 tries with 50 ms between them wait about ten seconds at most. Waiting is needed
        // because the server may write its log line after the client already has the reply.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (stdfs::exists(m_log)) {
                const std::string log = ReadFile(m_log);
                for (std::size_t at = 0; at < log.size();) {
                    const std::size_t end = log.find('\n', at);
                    // A last line without its newline may still be being written, so it is left
                    // for the next attempt rather than returned half finished.
                    if (end == std::string::npos) break;
                    // The earliest matching line wins, so a test that repeats a request sees the
                    // first one. compare stops at the end of the log, so a prefix longer than the
                    // rest simply doesn't match.
                    if (log.compare(at, prefix.size(), prefix) == 0) return log.substr(at, end - at);
                    at = end + 1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Returned rather than thrown, so the caller's comparison fails and prints which prefix
        // was awaited.
        return "<no log line starting with " + prefix + ">";
    }

private:
    // The order of these members matters: m_log is built from m_logFolder, and m_process, declared
    // later, is destroyed before the folder that holds its log.
    TempFolder m_logFolder;
    stdfs::path m_log = m_logFolder / "requests.log";
    std::unique_ptr<ChildProcess> m_process;
    std::string m_scheme;
    int m_port = 0;
};

class SiteServerTest : public ::testing::Test {
protected:
    // Declared before m_site, whose initializer needs the root. Destruction runs in reverse, so
    // the server ends first. Each test gets a new pair and therefore an empty log.
    SiteFolder m_folder;
    RunningSite m_site{m_folder.Root()};
};

TEST_F(SiteServerTest, ServesFilesByteExactWithTheirLength) {
    httplib::Client client = m_site.Client();
    // "empty" checks that a file of no bytes is still a 200 with Content-Length 0, and "inside"
    // that a link is answered with its target's content.
    for (const char* name : {"small.txt", "sub/nested.bin", "empty", "inside"}) {
        SCOPED_TRACE(name);
        const auto response = client.Get((std::string("/") + name).c_str());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        const std::string expected = ReadFile(m_folder.Root() / name);
        EXPECT_EQ(response->body, expected);
        EXPECT_EQ(response->get_header_value("Content-Length"), std::to_string(expected.size()));
    }
    // The log line holds the method, path, status and number of body bytes. The space closing the
    // prefix keeps longer paths from matching.
    EXPECT_EQ(m_site.LogLine("GET /sub/nested.bin "), "GET /sub/nested.bin 200 300000");
}

// One range of bytes gets that part, its end cut to the file's; a range that starts at or past
// the end is unsatisfiable (416 with the file's length); several ranges, another unit or a HEAD
// get the whole file.
TEST_F(SiteServerTest, ARangeGetsThatPartWithStatus206) {
    const std::string whole = ReadFile(m_folder.Root() / "sub/nested.bin");
    ASSERT_EQ(whole.size(), 300000u);
    httplib::Client client = m_site.Client();
    // from and length describe the expected body within the whole file. "bytes=-100" counts from
    // the end: 300000 - 100 = 299900. "bytes=-999999" asks for more than there is and gets all
    // 300000 bytes, still as a 206.
    struct Case {
        const char* range;
        int status;
        std::size_t from, length;
    } cases[] = {
        {"bytes=0-9", 206, 0, 10},        {"bytes=299990-", 206, 299990, 10},      {"bytes=1000-1999", 206, 1000, 1000},
        {"bytes=-100", 206, 299900, 100}, {"bytes=299999-999999", 206, 299999, 1}, {"bytes=-999999", 206, 0, 300000},
        {"bytes=300000-", 416, 0, 0},     {"bytes=300000-300010", 416, 0, 0},      {"bytes=0-1,5-6", 200, 0, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const auto response = client.Get("/sub/nested.bin", {{"Range", c.range}});
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        // For a 416 both numbers are 0, so this expects an empty body.
        EXPECT_EQ(response->body, whole.substr(c.from, c.length));
        EXPECT_EQ(response->get_header_value("Content-Length"), std::to_string(c.length));
        // The last position is inclusive, hence the - 1: from 1000 with length 1000 gives "bytes
        // 1000-1999/300000". A whole reply must have no Content-Range, which get_header_value
        // reports as an empty string.
        const std::string contentRange = c.status == 206 ? "bytes " + std::to_string(c.from) + "-" +
                                                               std::to_string(c.from + c.length - 1) + "/300000"
                                         : c.status == 416 ? "bytes */300000"
                                                           : "";
        EXPECT_EQ(response->get_header_value("Content-Range"), contentRange);
    }
    const auto head = client.Head("/sub/nested.bin", {{"Range", "bytes=10-"}});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->get_header_value("Content-Length"), "300000");
}

// A download can be continued against the site as against any web server: every file reply
// carries a strong tag and its date, and a range guarded by If-Range is honoured only for the
// version it names; any other version gets the whole file with 200.
TEST_F(SiteServerTest, RepliesCarryValidatorsAndIfRangeDecidesBetweenPartAndWhole) {
    const stdfs::path file = m_folder.Root() / "sub/nested.bin";
    httplib::Client client = m_site.Client();
    const auto head = client.Head("/sub/nested.bin");
    ASSERT_TRUE(head);
    const std::string etag = head->get_header_value("ETag");
    const std::string date = head->get_header_value("Last-Modified");
    // Two quotes and at least one character between them. This is an ASSERT because front() and
    // back() below need a non-empty string.
    ASSERT_GE(etag.size(), 3u);
    EXPECT_EQ(etag.front(), '"') << "a strong tag, not a weak one: " << etag;
    EXPECT_EQ(etag.back(), '"');
    // An HTTP date has a fixed width: "Wed, 01 Jan 2020 00:00:00 GMT" is 29 characters, and its
    // last four start at index 25.
    ASSERT_EQ(date.size(), 29u) << date;
    EXPECT_EQ(date.substr(25), " GMT");

    // The tag and the date are both accepted when they equal what HEAD reported. The weak form of
    // the right tag isn't enough, since joining parts of a file needs a strong match, and an
    // unknown tag or another date brings the whole file.
    struct Case {
        std::string ifRange;
        int status;
    } cases[] = {
        {etag, 206}, {date, 206}, {"W/" + etag, 200}, {"\"other\"", 200}, {"Wed, 01 Jan 2020 00:00:00 GMT", 200}};
    const std::string whole = ReadFile(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifRange);
        const auto response = client.Get("/sub/nested.bin", {{"Range", "bytes=1000-"}, {"If-Range", c.ifRange}});
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.status == 206 ? whole.substr(1000) : whole);
        EXPECT_EQ(response->has_header("Content-Range"), c.status == 206);
        EXPECT_EQ(response->get_header_value("ETag"), etag);
    }

    // A range past the end is unsatisfiable for the version named, and ignored for another.
    for (const auto& [ifRange, status] : {std::pair<std::string, int>{etag, 416}, {"\"other\"", 200}}) {
        // If-Range is judged before the range itself. With a foreign tag the impossible range is
        // dropped and the whole file sent, where judging the range first would give 416.
        const auto beyond = client.Get("/sub/nested.bin", {{"Range", "bytes=300000-"}, {"If-Range", ifRange}});
        ASSERT_TRUE(beyond);
        EXPECT_EQ(beyond->status, status) << ifRange;
        EXPECT_EQ(beyond->body, status == 200 ? whole : "") << ifRange;
    }

    // Another version of the file: another tag, and the old one brings the new file whole.
    const std::string replaced = RandomBytes(whole.size(), 4);
    // The new content has the same length and may well be written within the same second, so a tag
    // made from the size and a date in whole seconds could stay unchanged.
    WriteFile(file, replaced);
    const auto response = client.Get("/sub/nested.bin", {{"Range", "bytes=1000-"}, {"If-Range", etag}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, replaced);
    EXPECT_NE(response->get_header_value("ETag"), etag);
}

TEST_F(SiteServerTest, ServesAChineseNameUnderBothEscapeForms) {
    WriteFile(m_folder.Root() / "地图.txt", "the map");
    httplib::Client client = m_site.Client();
    // The same two characters, three bytes each in UTF-8 and two each in code page 936. This
    // covers the percent-decoding in front of the resolver, which the in-process tests skip.
    for (const char* path : {"/%E5%9C%B0%E5%9B%BE.txt", "/%B5%D8%CD%BC.txt"}) {
        SCOPED_TRACE(path);
        const auto response = client.Get(path);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, "the map");
    }
}

TEST_F(SiteServerTest, HeadAnnouncesTheLengthWithoutABody) {
    const auto response = m_site.Client().Head("/sub/nested.bin");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->get_header_value("Content-Length"), "300000");
    EXPECT_TRUE(response->body.empty());
    // The log counts body bytes actually sent, so a HEAD shows 0 although its Content-Length
    // announces 300000.
    EXPECT_EQ(m_site.LogLine("HEAD "), "HEAD /sub/nested.bin 200 0");
}

TEST_F(SiteServerTest, MissingFilesAndFoldersAre404) {
    httplib::Client client = m_site.Client();
    for (const char* path : {"/missing", "/", "/sub", "/sub/", "/sub/missing/deeper"}) {
        const auto response = client.Get(path);
        ASSERT_TRUE(response) << path;
        EXPECT_EQ(response->status, 404) << path;
    }
    // The final 10 is the size of the 404 reply's body, so a change to that text changes this
    // expectation as well.
    EXPECT_EQ(m_site.LogLine("GET /missing "), "GET /missing 404 10");
}

TEST_F(SiteServerTest, NothingOutsideTheFolderIsEverServed) {
    httplib::Client client = m_site.Client();
    // Here the server decodes first, so "/%2e%2e%2foutside.txt" reaches the resolver as
    // "/../outside.txt". The resolver's own test passes the same escapes undecoded, where they are
    // an ordinary name. Dots, slashes and backslashes are each tried in escaped form.
    for (const char* path : {"/../outside.txt", "/%2e%2e/outside.txt", "/%2E%2E/outside.txt", "/sub/../../outside.txt",
                             "/sub/%2e%2e/%2e%2e/outside.txt", "/%2e%2e%2foutside.txt", "/sub%2f..%2f..%2foutside.txt",
                             "/..%5coutside.txt", "/sub\\..\\..\\outside.txt", "/escape", "/sub/up/outside.txt",
                             "/sideways", "/../site-other/x", "/%2e%2e/site-other/x"}) {
        const auto response = client.Get(path);
        if (!response) continue;  // a refused connection serves nothing either
        // Whether the refusal is a 403, a 404 or another status is left open; what counts is that
        // no reply succeeds or carries the outside text.
        EXPECT_NE(response->status, 200) << path;
        EXPECT_EQ(response->body.find(kSecret), std::string::npos) << path;
    }
}

TEST_F(SiteServerTest, OnlyReadingMethodsAreAnswered) {
    httplib::Client client = m_site.Client();
    const auto post = client.Post("/small.txt", "data", "text/plain");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    const auto put = client.Put("/small.txt", "data", "text/plain");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 405);
    const auto del = client.Delete("/small.txt");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 405);
    // The status codes alone wouldn't show whether PUT or DELETE had touched the file before being
    // refused.
    EXPECT_EQ(ReadFile(m_folder.Root() / "small.txt"), "small\n");
}

TEST_F(SiteServerTest, EndsCleanlyOnSigterm) {
    m_site.Process().Terminate();
    EXPECT_EQ(m_site.Process().Wait().exitCode, 0);
}

TEST(SiteServer, EndsCleanlyOnSigintWhileADownloadIsRunning) {
    SiteFolder folder;
    // At this rate 300000 bytes take minutes, so the download is sure to be still running when the
    // signal arrives.
    RunningSite site(folder.Root(), {"--throttle-kbps", "1"});
    httplib::Client client = site.Client();
    std::atomic<bool> started = false;
    // Get blocks until the transfer ends, so it needs its own thread. started is atomic because
    // that thread sets it while this one polls it.
    std::thread download([&] {
        client.Get("/sub/nested.bin", [&](const char*, std::size_t) {
            started = true;
            return true;
        });
    });
    // 400 tries of 25 ms make about ten seconds at most.
    for (int attempt = 0; attempt < 400 && !started; ++attempt)  // bounded wait for the first bytes
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // Not an ASSERT: returning here would destroy a thread that hasn't been joined, which ends the
    // whole test program.
    EXPECT_TRUE(started);
    // The signal has to come before the join, since the download finishes early only because the
    // server goes away. Joining first would sit through the slow transfer.
    site.Process().Signal(SIGINT);
    EXPECT_EQ(site.Process().Wait().exitCode, 0);
    download.join();
}

TEST(SiteServer, ThrottledBodyIsCutShortWhenTheClientGoesAway) {
    SiteFolder folder;
    RunningSite site(folder.Root(), {"--throttle-kbps", "1"});
    httplib::Client client = site.Client();
    std::size_t received = 0;
    // Returning false makes the client drop the connection and report an error, so the response
    // below is expected to be false even though bytes arrived.
    const auto response = client.Get("/sub/nested.bin", [&](const char*, std::size_t length) {
        received += length;
        return false;  // the client cancels after the first block
    });
    EXPECT_FALSE(response);
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 300000u);

    const std::string line = site.LogLine("GET /sub/nested.bin ");
    EXPECT_NE(line.find(" incomplete"), std::string::npos) << line;
    // Skips the fixed start of the line and reads the byte count. stoul stops at the space before
    // "incomplete", so "200 4096 incomplete" would give 4096.
    const std::size_t sent = std::stoul(line.substr(std::string("GET /sub/nested.bin 200 ").size()));
    EXPECT_LT(sent, 300000u) << line;  // a drip, not the whole file pushed into the socket at once
}

TEST(SiteServer, ThrottledBodyStillArrivesWhole) {
    TempFolder temp;
    const std::string body = RandomBytes(5000, 9);
    WriteFile(temp / "site" / "f", body);
    // Fast enough for 5000 bytes to arrive within about a second, so this checks the content and
    // not the timing.
    RunningSite site(temp / "site", {"--throttle-kbps", "64"});
    const auto response = site.Client().Get("/f");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, body);
}

// ---------------------------------------------------------------------------------------------
// HTTPS with the build's test certificates

const std::string kCerts = QUILLARN_TEST_CERT_DIR;

// kCerts is joined to the name without a separator, so QUILLARN_TEST_CERT_DIR has to end in a
// slash. "server" gives server.pem and server.key from that folder.
std::vector<std::string> CertificateOptions(const std::string& server) {
    return {"--cert", kCerts + server + ".pem", "--key", kCerts + server + ".key"};
}

// A client that trusts only the test authority and checks the host name, as the updater does.
httplib::Client TrustingClient(int port) {
    httplib::Client client("https://127.0.0.1:" + std::to_string(port));
    client.set_ca_cert_path((kCerts + "ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    client.set_url_encode(false);
    return client;
}

TEST(SiteServer, ServesOverHttpsWithTheGivenCertificate) {
    SiteFolder folder;
    RunningSite site(folder.Root(), CertificateOptions("server"));
    EXPECT_EQ(site.Scheme(), "https");
    httplib::Client client = TrustingClient(site.Port());
    for (const char* name : {"small.txt", "sub/nested.bin"}) {
        SCOPED_TRACE(name);
        const auto response = client.Get((std::string("/") + name).c_str());
        ASSERT_TRUE(response) << httplib::to_string(response.error());
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, ReadFile(folder.Root() / name));
    }
    // Shows the status that a forbidden path turns into; the tests over plain HTTP accept any
    // refusal.
    EXPECT_EQ(client.Get("/escape")->status, 403);
    EXPECT_NE(site.LogLine("GET /sub/nested.bin ").find(" 200 300000"), std::string::npos);
    EXPECT_FALSE(site.Client().Get("/small.txt")) << "plain HTTP is not answered on an HTTPS site";
}

TEST(SiteServer, HttpsClientsSeeTheCertificateThatWasGiven) {
    SiteFolder folder;
    RunningSite site(folder.Root(), CertificateOptions("untrusted-server"));
    const auto response = TrustingClient(site.Port()).Get("/small.txt");
    EXPECT_FALSE(response);
    // The exact error matters: a server that failed to start or dropped the connection would give
    // a false response too. The site itself starts normally, and it is the client that refuses.
    EXPECT_EQ(response.error(), httplib::Error::SSLServerVerification);
}

TEST(SiteServer, UnusableCertificatesAreReported) {
    SiteFolder folder;
    const std::string root = folder.Root().string();
    // A key that doesn't fit the certificate, a key file given as the certificate, and a
    // certificate file that doesn't exist.
    const std::vector<std::vector<std::string>> cases = {
        {root, "--cert", kCerts + "server.pem", "--key", kCerts + "ca.key"},  // another certificate's key
        {root, "--cert", kCerts + "server.key", "--key", kCerts + "server.key"},
        {root, "--cert", (folder.Temp() / "missing.pem").string(), "--key", kCerts + "server.key"},
    };
    for (const std::vector<std::string>& args : cases) {
        // args[2] and args[4] are the certificate and key paths, so the cases must keep this
        // argument order.
        SCOPED_TRACE(args[2] + " " + args[4]);
        const ChildProcess::Result result = ChildProcess::Run(kSite, args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("cannot serve HTTPS"), std::string::npos) << result.err;
        // The certificate has to be checked before the address is announced, or a script waiting
        // for that line would take the site as ready.
        EXPECT_EQ(result.out.find("listening"), std::string::npos) << result.out;
    }
}

TEST(SiteServer, TakenPortAndBadCommandLinesAreReported) {
    SiteFolder folder;
    // Stays alive through the test, so its port is still taken when the second server asks for it.
    RunningSite first(folder.Root());
    const ChildProcess::Result taken =
        ChildProcess::Run(kSite, {folder.Root().string(), "--port", std::to_string(first.Port())});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.err.find("cannot listen"), std::string::npos) << taken.err;

    const ChildProcess::Result missing = ChildProcess::Run(kSite, {(folder.Temp() / "missing").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("not an existing folder"), std::string::npos) << missing.err;

    // These exit with 2 and the usage text, while failures met on starting, such as a taken port,
    // exit with 1. The cases include a port above 65535, a zero rate, and a certificate or key
    // without its partner. The first element is written out as a vector so that the braces after
    // it have a type.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"a", "b"},
                                                 {"a", "--port", "x"},
                                                 {"a", "--port", "70000"},
                                                 {"a", "--throttle-kbps", "0"},
                                                 {"a", "--bogus"},
                                                 {"a", "--cert", "c.pem"},
                                                 {"a", "--key", "k.pem"},
                                                 {"a", "--cert"}}) {
        const ChildProcess::Result result = ChildProcess::Run(kSite, args);
        EXPECT_EQ(result.exitCode, 2) << args.size() << " arguments";
        EXPECT_NE(result.err.find("usage:"), std::string::npos) << result.err;
    }
    // Help that was asked for goes to standard output with exit code 0, unlike the usage text of a
    // bad command line, which goes to standard error.
    const ChildProcess::Result help = ChildProcess::Run(kSite, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("127.0.0.1"), std::string::npos);
    EXPECT_NE(help.out.find("--cert"), std::string::npos);
}

}  // namespace
