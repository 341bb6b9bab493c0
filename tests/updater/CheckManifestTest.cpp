/*
 * Runs the updater's manifest check against a local test site and a private program folder, and
 * looks at the three things it leaves: the returned count or -1, the queue and the wrapped 32-bit
 * size total. The fixture tests publish a manifest, call the check and compare the queue with the
 * files they wrote beforehand. The plain tests feed the same text to the streaming scanner and to
 * the full document parser and demand equal descriptions, so the parser acts as the reference.
 * Within a test the queue is shared between checks, so tests clear it where an earlier check may
 * have filled it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/File.h"
#include "platform/text/Text.h"
#include "platform/xml/Document.h"
#include "platform/xml/ElementScanner.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"

using testsupport::DigestOf;

namespace {

// The check as the run makes it: what it queues, in which order, and the sizes it adds up.
class CheckManifestTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    // Publishes the manifest at the fixed path before checking it. A test that sets up its own
    // answer for that path has to call CheckAt instead, since this would replace it.
    int Check(const std::string& manifest) {
        m_site.Serve("/update.xml", manifest, "text/xml");
        return CheckAt(m_site.BaseUrl() + "update.xml");
    }
    int CheckAt(const std::string& url) { return TheRun().Check(url); }

    // Puts the items directly under manifest/velmora, the one place from which the check takes
    // them.
    static std::string Manifest(const std::string& items) {
        return "<?xml version=\"1.0\"?><manifest><velmora>" + items + "</velmora></manifest>";
    }
    // Inserts the values as they are, without escaping. That lets tests pass sizes that are no
    // numbers or names that must be refused, but a value with a quote or an ampersand would change
    // the XML itself.
    static std::string Item(const std::string& name, const std::string& size, const std::string& key) {
        return "<item name=\"" + name + "\" size=\"" + size + "\" key=\"" + key + "\"/>";
    }

    testsupport::TestSite m_site;
};

// Covers both ways of deciding. A plain file is compared by the digest of its bytes, and there the
// key's letter case counts. A .zip item is compared with its record in verinfo.ini, where case
// does not count, so the archive itself need not be on disk.
TEST_F(CheckManifestTest, DecidesItemByItemInManifestOrder) {
    const std::string current = "installed bytes";
    m_folder.Write("current.dat", current);
    m_folder.Write("changed.dat", "old bytes");
    m_folder.Write("sub/nested.dat", current);
    // Package records are keyed by the item's name up to its first dot: pkgold.ZIP finds
    // pkgold=1111, which differs from the key 2222, while a.b.zip looks for "a" and finds nothing.
    m_folder.Write("verinfo.ini", "[Version]\npkgsame=ABCDEF0123456789ABCDEF0123456789\npkgold=1111\n");

    const int queued =
        Check(Manifest(Item("current.dat", "10", DigestOf(current)) +        // same digest: current
                       Item("changed.dat", "2048", DigestOf("new bytes")) +  // differs: queued
                       Item("missing.dat", "1024", "0123") +                 // absent: queued
                       Item("upper.dat", "1",
                            [&] {  // upper-case key: queued
                                // This runs while the argument of Check is being built, so
                                // upper.dat is on disk with matching bytes before the check
                                // starts. Only the case of the key can then cause it to be queued.
                                std::string key = DigestOf(current);
                                for (char& c : key) c = char(toupper(c));
                                m_folder.Write("upper.dat", current);
                                return key;
                            }()) +
                       Item("sub/nested.dat", "5", DigestOf(current)) +                // nested, current
                       Item("pkgsame.zip", "7", "abcdef0123456789abcdef0123456789") +  // record equal ignoring case
                       Item("pkgold.ZIP", "100", "2222") +                             // record differs: queued
                       Item("pkgnew.zip", "3", "3333") +                               // no record: queued
                       Item("pkgempty.zip", "4", "") +                                 // empty key, no record: current
                       Item("a.b.zip", "6", "4444")));                                 // looked up under "a": queued

    EXPECT_EQ(queued, 6);
    EXPECT_EQ(QueuedNames(), (std::vector<std::string>{"changed.dat", "missing.dat", "upper.dat", "pkgold.ZIP",
                                                       "pkgnew.zip", "a.b.zip"}));
    // Indexes must run from 0 without gaps over the queued items alone: changed.dat gets 0
    // although it stands second in the manifest.
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        EXPECT_EQ(m_queue[i]->nIndex, int(i));
        EXPECT_EQ(m_queue[i]->bDone, 0);
        EXPECT_STREQ(m_queue[i]->szLocalName, m_queue[i]->szName);
    }
    EXPECT_EQ(m_queue[0]->strKey, DigestOf("new bytes"));
    // Only queued items count towards the total, 3182 here. The sizes 10, 5, 7 and 4 of the
    // current items must not appear in it.
    EXPECT_EQ(TheRun().QueuedSize(), 2048u + 1024 + 1 + 100 + 3 + 6);
}

// Zero means a manifest that was read and asks for nothing, as opposed to -1 for a failed check.
// An empty velmora element is valid, and items under another parent or one level deeper are passed
// over without an error, even though their files are absent.
TEST_F(CheckManifestTest, NothingToUpdateGivesZero) {
    m_folder.Write("f.dat", "x");
    EXPECT_EQ(Check(Manifest(Item("f.dat", "1", DigestOf("x")))), 0);
    EXPECT_EQ(Check("<manifest><velmora/><other><item name=\"a\" size=\"1\" key=\"k\"/></other></manifest>"), 0);
    EXPECT_EQ(Check("<manifest><velmora><group>" + Item("deep.dat", "1", "k") + "</group></velmora></manifest>"), 0);
    EXPECT_TRUE(m_queue.empty());
}

// Names are not merged: each entry yields its own queue item. The total is kept in 32 bits, so
// 4294967295 + 2 = 4294967297 comes out as 1.
TEST_F(CheckManifestTest, SameNameTwiceIsQueuedTwiceAndTotalWraps) {
    EXPECT_EQ(Check(Manifest(Item("big.dat", "4294967295", "k") + Item("big.dat", "2", "k"))), 2);
    EXPECT_EQ(TheRun().QueuedSize(), 1u);  // 32-bit wrap
}

// The status is decisive before the body: the 500 answer carries a valid manifest and still fails.
// With status 200, an empty body and HTML with an unclosed br fail because they are not
// well-formed. None of the four may leave an item behind.
TEST_F(CheckManifestTest, ServerFailuresFailTheCheck) {
    m_site.ServeStatus("/update.xml", 404, "<html>not here</html>");
    EXPECT_EQ(CheckAt(m_site.BaseUrl() + "update.xml"), -1);
    m_site.ServeStatus("/update.xml", 500, Manifest(Item("a", "1", "k")));
    EXPECT_EQ(CheckAt(m_site.BaseUrl() + "update.xml"), -1);
    EXPECT_EQ(Check(""), -1);
    EXPECT_EQ(Check("<html><body>error page<br></body>"), -1);
    EXPECT_TRUE(m_queue.empty());
}

TEST_F(CheckManifestTest, UnreachableOrSilentSiteFailsTheCheck) {
    // The handler sleeps 1500 ms, longer than any of these limits, so the check must give up
    // before the answer comes. Short limits also keep the test quick.
    m_context.manifestTimeouts = {1000, 1000, 1000, 300};
    m_site.Route("/update.xml", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content("<manifest/>", "text/xml");
    });
    EXPECT_EQ(CheckAt(m_site.BaseUrl() + "update.xml"), -1);

    // The address is copied while the site still runs. After Stop nothing answers there, which
    // tests a failed connection rather than a slow answer.
    const std::string closed = m_site.BaseUrl();
    m_site.Stop();
    EXPECT_EQ(CheckAt(closed + "update.xml"), -1);
}

// One bad item fails the whole check instead of being skipped. The list covers missing attributes,
// sizes that are not plain decimal 32-bit numbers (4294967296 is one too many), and names that are
// empty, too long, absolute, drive-relative or that climb with "..", with either kind of slash.
TEST_F(CheckManifestTest, InvalidItemsFailTheWholeCheck) {
    // One character more than the longest name accepted further down, which has 31.
    const std::string longName(32, 'n');
    const std::vector<std::string> bad = {
        "<item size=\"1\" key=\"k\"/>",             // no name
        "<item name=\"a\" key=\"k\"/>",             // no size
        "<item name=\"a\" size=\"1\"/>",            // no key
        "<item NAME=\"a\" size=\"1\" key=\"k\"/>",  // names are case-sensitive
        Item("a", "-1", "k"),
        Item("a", "4294967296", "k"),
        Item("a", "12a", "k"),
        Item("a", "", "k"),
        Item("a", "0x10", "k"),
        Item("", "1", "k"),
        Item("../escape.dat", "1", "k"),
        Item("sub/../../escape.dat", "1", "k"),
        Item("sub\\..\\escape.dat", "1", "k"),
        Item("..", "1", "k"),
        Item("/etc/passwd", "1", "k"),
        Item("\\abs.dat", "1", "k"),
        Item("c:x.dat", "1", "k"),
        Item(longName, "1", "k"),
    };
    for (const auto& item : bad) {
        // Each round leaves first.dat in the queue, so without clearing, the items of earlier
        // rounds would pile up.
        m_queue.clear();
        // A stale valid item ahead of the bad one stays queued, but the check fails.
        EXPECT_EQ(Check(Manifest(Item("first.dat", "1", "k") + item)), -1) << item;
    }
}

// The accepted side of the limits: blanks around a number are dropped, and the largest 32-bit
// value is still a size.
TEST_F(CheckManifestTest, SizesWithBlanksAndTheLargestValueAreAccepted) {
    EXPECT_EQ(Check(Manifest(Item("a", " 42 ", "k") + Item("b", "4294967295", "k"))), 2);
    EXPECT_EQ(TheRun().QueuedSize(), 41u);  // 42 + 4294967295 wraps to 41
    const std::string name31(31, 'n');
    // Clearing makes the long name the first item, which the last line reads by index 0. Comparing
    // it in full shows that no character was cut off.
    m_queue.clear();
    EXPECT_EQ(Check(Manifest(Item(name31, "1", "k"))), 1);
    EXPECT_EQ(std::string(m_queue[0]->szName), name31);
}

TEST_F(CheckManifestTest, UnreadableInstalledFileFailsTheCheck) {
    // A directory carries the item's name, so something exists there but cannot be read as a file.
    // The check must report failure and not treat the item as absent, which would queue it.
    std::filesystem::create_directories(m_folder.Path() + "folder.dat");
    EXPECT_EQ(Check(Manifest(Item("folder.dat", "1", "k"))), -1);
}

// The result must be the same as if items were decided strictly one after another. Every third
// item is out of date, so 0, 3, 6, 9, 12, 15 and 18 are queued; item 20 then fails, and 21, 24 and
// the later ones must not appear.
TEST_F(CheckManifestTest, AFileThatCannotBeReadFailsTheCheckWithTheItemsBeforeItQueued) {
    std::string items;
    std::vector<std::string> queuedBefore;
    for (int i = 0; i < 40; ++i) {
        const std::string name = text::Format("f%d.dat", i);
        m_folder.Write(name, name);
        const bool stale = i % 3 == 0;
        // Item 20 gets its true digest, since 20 % 3 is 2. Were its file readable, it would count
        // as current and the check would succeed.
        items += Item(name, "1", DigestOf(stale ? "other" : name));
        if (stale && i < 20) queuedBefore.push_back(name);
    }
    // Item 20 is held open by another writer: its digest cannot be taken, wherever it is read.
    fs::File writer(m_folder.Path() + "f20.dat",
                    fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone);

    EXPECT_EQ(Check(Manifest(items)), -1);
    EXPECT_EQ(QueuedNames(), queuedBefore);
}

// The check reads the manifest while it is parsed, never as a whole document: what it is handed
// must be what the document gives, element by element and attribute by attribute.
const char* const kAskedAttributes[] = {"name", "size", "key", "sha256", "serial", "expires", "p:key", "q:key"};

// Works for the parser's nodes and the scanner's elements alike, which both offer
// GetAttributeUtf8. An empty attribute and an absent one stay apart: name="" gives "name=[]", no
// name gives "name-". Attributes are asked for in a fixed order, so equal elements give equal
// text.
template <class Element>
std::string Described(const std::string& elementName, const Element& element) {
    std::string text = elementName;
    for (const char* attribute : kAskedAttributes) {
        const auto value = element.GetAttributeUtf8(attribute);
        text += std::string(" ") + attribute + (value ? "=[" + *value + "]" : "-");
    }
    return text;
}

// "not well-formed", or the root and each element the expression selects described.
std::vector<std::string> AsDocumentReadsIt(const std::string& text, const char* expression) {
    // A text that does not parse is reduced to one marker, the same one the scanning test uses, so
    // both sides can agree on a refusal as well.
    const auto document = xml::Document::Parse(text);
    if (!document) return {"not well-formed"};
    // The root comes first, matching the scanner, which reports it through OnRoot.
    std::vector<std::string> seen{Described(document->Root().NameUtf8(), document->Root())};
    for (const xml::Node& item : document->SelectNodes(expression))
        seen.push_back(Described(item.NameUtf8(), item));
    return seen;
}

// Turns each callback into a string at once, so nothing of an element has to outlive the callback
// and the list can be compared after the scan.
class Recorder final : public xml::ElementScanner::Visitor {
public:
    void OnRoot(const xml::ElementScanner::Element& root) override { seen.push_back(Described(root.NameUtf8(), root)); }
    void OnElement(const xml::ElementScanner::Element& item) override {
        seen.push_back(Described(item.NameUtf8(), item));
    }
    std::vector<std::string> seen;
};

struct ScanCase {
    const char* what;
    std::string text;
};

// Writes the byte order mark, then each character followed by a zero byte, so "<" becomes 3C 00.
// This is right for ASCII input only.
std::string Utf16LittleEndian(const std::string& ascii) {
    std::string text = "\xff\xfe";
    // The braces build a string of two characters. Parentheses would mean a count and a fill
    // character instead.
    for (char c : ascii) text += std::string{c, '\0'};
    return text;
}

// Compares the scanner with the parser on each text, whether it is well-formed or not. No expected
// output is written down: a new case needs only a label and a text, as long as it has no document
// type.
TEST(ManifestReadingTest, ItemsReadWhileParsingAreTheDocumentsItems) {
    const std::string item = "<item name=\"a.dat\" size=\"1\" key=\"k\"/>";
    const std::vector<ScanCase> cases = {
        {"plain", "<manifest serial=\"7\" expires=\"2030-01-01T00:00:00Z\"><velmora>" + item +
                      "<item name=\"b\" size=\"2\" key=\"l\" sha256=\"s\"/></velmora></manifest>"},
        {"removals and other elements beside the items",
         "<manifest><velmora>" + item + "<removed name=\"o\" size=\"3\" key=\"m\"/><other/>" + item +
             "<velmora><item name=\"deeper\"/></velmora></velmora></manifest>"},
        {"text, comments, instructions and CDATA between",
         "<?xml version=\"1.0\"?>\n<!-- c --><manifest>\n  <velmora> t <![CDATA[<item name=\"x\"/>]]>\n  " + item +
             "<?pi x?><!-- c --></velmora>\n</manifest>\n<!-- after -->"},
        {"items at other depths or under other elements",
         "<manifest><item name=\"r\"/><velmora><group>" + item + "</group>" + item +
             "</velmora><other><velmora>" + item + "</velmora></other><velmora>" + item +
             "</velmora></manifest>"},
        {"root in a default namespace", "<manifest xmlns=\"urn:m\"><velmora>" + item + "</velmora></manifest>"},
        {"items in a default namespace",
         "<manifest><velmora xmlns=\"urn:v\">" + item + "</velmora><velmora>" + item + "</velmora></manifest>"},
        {"default namespace undone", "<manifest xmlns=\"urn:m\"><velmora xmlns=\"\">" + item + "</velmora></manifest>"},
        {"prefixed item with its namespace",
         "<manifest><velmora xmlns:p=\"urn:p\"><p:item name=\"a\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"prefix naming no namespace",
         "<manifest><velmora><p:item name=\"a\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"root with an unbound prefix", "<m:manifest serial=\"1\"><velmora>" + item + "</velmora></m:manifest>"},
        {"root of another name", "<updates serial=\"1\"><velmora>" + item + "</velmora></updates>"},
        {"attributes in namespaces",
         "<manifest xmlns:p=\"urn:p\"><velmora>"
         "<item name=\"a\" size=\"1\" p:key=\"only-namespaced\"/>"
         "<item name=\"b\" size=\"1\" p:key=\"namespaced\" key=\"plain\"/>"
         "<item name=\"c\" size=\"1\" q:key=\"unbound\"/>"
         "<item p:name=\"d\" name=\"e\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"references and blanks in values",
         "<manifest><velmora><item name=\"a&amp;b&#38;c&#x26;d\" size=\"&#49;\t2\" "
         "key=\"&lt;&gt;&quot;&apos;&#10;x\ny\rz\" sha256=\"&#x4e2d;&#25991;\"/></velmora></manifest>"},
        {"empty values", "<manifest><velmora><item name=\"\" size=\"\" key=\"\"/></velmora></manifest>"},
        {"code page 936 declared",
         "<?xml version=\"1.0\" encoding=\"GBK\"?><manifest><velmora><item name=\"\xd6\xd0\xce\xc4.dat\" "
         "size=\"1\" key=\"\xb0\xa1\"/></velmora></manifest>"},
        {"UTF-16 with its mark", Utf16LittleEndian("<manifest><velmora>" + item + "</velmora></manifest>")},
        {"empty text", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
        {"unclosed", "<manifest><velmora>" + item + "</velmora>"},
        {"crossed tags", "<manifest><velmora>" + item + "</manifest></velmora>"},
        {"two roots", "<manifest/><manifest/>"},
        {"text after the root", "<manifest/>trailing"},
        {"undeclared entity", "<manifest><velmora><item name=\"&x;\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"attribute twice", "<manifest><velmora><item name=\"a\" name=\"b\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"bytes that are no UTF-8", "<manifest><velmora><item name=\"\xff\xfe\" size=\"1\" key=\"k\"/></velmora></manifest>"},
        {"cut inside a character of code page 936",
         "<?xml version=\"1.0\" encoding=\"GBK\"?><manifest><velmora>" + item + "</velmora></manifest><!--\xd6"},
        {"HTML error page", "<html><body>error page<br></body>"},
    };
    // The items alone, and every element beside them in no namespace (the items and removals).
    const std::vector<std::pair<std::string, const char*>> selections = {
        {"item", "/manifest/velmora/item"}, {"*", "/manifest/velmora/*[namespace-uri()='']"}};
    for (const ScanCase& scan : cases) {
        // The path's last step is tried as a name and as "*". The second expression leaves out
        // elements in a namespace, so it also fixes what "*" may match in the scanner.
        for (const auto& [step, expression] : selections) {
            Recorder recorder;
            const auto outcome = xml::ElementScanner::Scan(scan.text, {"manifest", "velmora", step}, recorder);
            // Without this, an unexpected document type would be turned into "not well-formed"
            // below and could agree with the parser for the wrong reason.
            ASSERT_NE(outcome, xml::ElementScanner::Outcome::kHasDocumentType) << scan.what;
            // On any other outcome the recorded elements are dropped, because the scanner may have
            // handed some over before it met the error. In the unclosed case the item stands
            // before the point where the text breaks off.
            const std::vector<std::string> scanned = outcome == xml::ElementScanner::Outcome::kRead
                                                         ? recorder.seen
                                                         : std::vector<std::string>{"not well-formed"};
            EXPECT_EQ(scanned, AsDocumentReadsIt(scan.text, expression)) << scan.what << ", step " << step;
        }
    }
}

// A document type can supply attributes, here key="k" for an item that has none. The scanner
// therefore reports it and calls the visitor for nothing, not even the root, so a caller can start
// afresh with the full parser.
TEST(ManifestReadingTest, ADocumentWithADocumentTypeIsLeftToTheDocument) {
    Recorder recorder;
    const std::string text = "<!DOCTYPE manifest [<!ATTLIST item key CDATA \"k\">]><manifest><velmora>"
                             "<item name=\"a\" size=\"1\"/></velmora></manifest>";
    EXPECT_EQ(xml::ElementScanner::Scan(text, {"manifest", "velmora", "item"}, recorder),
              xml::ElementScanner::Outcome::kHasDocumentType);
    EXPECT_TRUE(recorder.seen.empty());
}

// The other half of that agreement, seen through the check. The first item takes its key from the
// ATTLIST default, which is the digest of a.dat, so it is current; without the default, the
// missing key would give -1. The second name expands to sub/b.dat, which is absent and thus
// queued.
TEST_F(CheckManifestTest, AManifestWithADocumentTypeIsDecidedAsItsDocumentSaysIncludingDefaultValues) {
    m_folder.Write("a.dat", "installed bytes");
    const std::string manifest = "<!DOCTYPE manifest [<!ATTLIST item key CDATA \"" + DigestOf("installed bytes") +
                                 "\"><!ENTITY dir \"sub\">]><manifest><velmora><item name=\"a.dat\" size=\"1\"/>"
                                 "<item name=\"&dir;/b.dat\" size=\"2\" key=\"k\"/></velmora></manifest>";
    EXPECT_EQ(Check(manifest), 1);
    EXPECT_EQ(QueuedNames(), std::vector<std::string>{"sub/b.dat"});
}

TEST_F(CheckManifestTest, HostileDocumentsAreRefusedWithoutReachingOut) {
    m_folder.Write("secret.txt", "SECRET");
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE manifest [<!ENTITY x SYSTEM \"file://" +
                                 m_folder.Path() +
                                 "secret.txt\">]><manifest><velmora><item name=\"a&x;\" size=\"1\" "
                                 "key=\"k\"/></velmora></manifest>";
    // The result may be a refusal or a name with the entity left out, so up to one item is
    // accepted. What must hold is that the file's contents never become part of a name.
    const int result = Check(external);
    for (const auto& name : QueuedNames()) EXPECT_EQ(name.find("SECRET"), std::string::npos);
    EXPECT_LE(result, 1);

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE manifest [<!ENTITY l0 \"ha\">";
    // Each level refers ten times to the one below, so l12 would expand to 10^12 copies of "ha",
    // about two terabytes. The check has to refuse this instead of expanding it.
    for (int i = 1; i <= 12; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j) refs += "&l" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
    }
    laughs += "]><manifest><velmora><item name=\"&l12;\" size=\"1\" key=\"k\"/></velmora></manifest>";
    m_queue.clear();
    EXPECT_EQ(Check(laughs), -1);
}

}  // namespace
