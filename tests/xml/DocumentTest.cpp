/*
 * Runs xml::Document through its two entry points: Parse takes the text in memory and looks only
 * at well-formedness, while Load takes a path in code page 936 and also validates when the
 * document has a DTD. Both give null for a document they refuse and put the reason in the caller's
 * error string. The tests then read accepted documents through Root and SelectNodes, whose strings
 * are UTF-8 whatever the source encoding was. Load's input files are written into a TempFolder
 * local to the test. A QuietStderr made before the calls under test lets a test prove that nothing
 * was printed.
 */
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Everything the parser prints goes into the error text, never to stderr.
class QuietStderr {
public:
    // GoogleTest permits one stderr capture at a time, so a test creates a single QuietStderr and
    // covers all its calls with it.
    QuietStderr() { testing::internal::CaptureStderr(); }
    // Ends the capture as well as returning the text, so it is called once per object, after the
    // last call that might print.
    std::string Take() { return testing::internal::GetCapturedStderr(); }
};

TEST(XmlParse, TellsWellFormedFromNot) {
    // The malformed cases differ in kind: no root element at all, mismatched tags, two roots, an
    // undeclared entity, text outside a root, and an attribute value that never closes.
    struct Case {
        const char* text;
        bool wellFormed;
    } cases[] = {
        {"<update><item name=\"a\"/></update>", true},
        {"<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xD5\xFD</a>", true},
        {"", false},
        {"   ", false},
        {"<update><item></update>", false},
        {"<a></a><b></b>", false},
        {"<a>&undefined;</a>", false},
        {"not xml at all", false},
        {"<a attr=\"unterminated></a>", false},
    };
    QuietStderr quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new string for each case, since the check below wants it empty after a success and a
        // leftover message would spoil that.
        std::string error;
        auto doc = xml::Document::Parse(c.text, &error);
        EXPECT_EQ(doc != nullptr, c.wellFormed);
        EXPECT_EQ(error.empty(), c.wellFormed) << error;
    }
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlParse, SelectsInDocumentOrderWithAttributesAndText) {
    // Three levelitem elements, the middle one a level deeper, so a walk that grouped them by
    // depth would give 100, -7, 5 instead of 100, 5, -7.
    auto doc = xml::Document::Parse(
        "<theme><tessamont>"
        "<levelitem score=\"100\" image=\"2\">\xE6\xAD\xA3 second</levelitem>"
        "<other><levelitem score=\"5\">nested</levelitem></other>"
        "<levelitem score=\" -7 \">third<b>bold</b></levelitem>"
        "</tessamont></theme>");
    ASSERT_TRUE(doc);
    auto nodes = doc->SelectNodes("//levelitem");
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].GetAttributeUtf8("score"), "100");
    EXPECT_EQ(nodes[0].TextUtf8(), "\xE6\xAD\xA3 second");
    EXPECT_EQ(nodes[1].TextUtf8(), "nested");
    // Attribute values keep their surrounding spaces; trimming is left to the caller.
    EXPECT_EQ(nodes[2].GetAttributeUtf8("score"), " -7 ");
    // The text of an element includes that of its descendants: "third" and the nested "bold" join
    // without a separator.
    EXPECT_EQ(nodes[2].TextUtf8(), "thirdbold");
    // An absent attribute is nullopt, which keeps it distinct from one that is present but empty.
    EXPECT_EQ(nodes[1].GetAttributeUtf8("image"), std::nullopt);
    EXPECT_TRUE(nodes[0].IsElement());
    EXPECT_EQ(nodes[0].NameUtf8(), "levelitem");

    // A union lists its nodes in document order, not in the order of its operands.
    auto both = doc->SelectNodes("/theme/tessamont/levelitem[2] | /theme/tessamont/levelitem[1]");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].GetAttributeUtf8("score"), "100");
    EXPECT_EQ(both[1].GetAttributeUtf8("score"), " -7 ");

    // Child steps alone miss the levelitem inside other, hence two here against three for the //
    // search.
    EXPECT_EQ(doc->SelectNodes("/theme/tessamont/levelitem").size(), 2u);
    EXPECT_TRUE(doc->SelectNodes("/nothing/here").empty());
    QuietStderr quiet;
    // A malformed XPath expression gives the same empty list as a path that matches nothing, and
    // the complaint stays off stderr.
    EXPECT_TRUE(doc->SelectNodes("///bad[").empty());
    EXPECT_EQ(quiet.Take(), "");
    // XPath can select attributes too; such a node is no element, and its text is the attribute's
    // value.
    auto attributes = doc->SelectNodes("//levelitem/@score");
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_FALSE(attributes[0].IsElement());
    EXPECT_EQ(attributes[0].TextUtf8(), "100");
}

TEST(XmlParse, BillionLaughsFailsQuickly) {
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Each level holds ten references to the one before, so lol9 stands for 10^9 copies of "lol",
    // about 3 GB, out of less than 1 KiB of input.
    for (int level = 2; level <= 9; ++level) {
        std::string previous = "&lol" + std::to_string(level - 1) + ";";
        std::string body;
        for (int i = 0; i < 10; ++i) body += previous;
        bomb += "<!ENTITY lol" + std::to_string(level) + " \"" + body + "\">";
    }
    bomb += "]><lolz>&lol9;</lolz>";
    QuietStderr quiet;
    std::string error;
    EXPECT_EQ(xml::Document::Parse(bomb, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlParse, QuadraticBlowupIsRefused) {
    std::string big(50000, 'x');
    std::string text = "<!DOCTYPE a [<!ENTITY big \"" + big + "\">]><a>";
    // There is no nesting here, so a limit on entity depth would not notice it: the input is about
    // 300 KB, one 50000-byte entity referenced 50000 times.
    for (int i = 0; i < 50000; ++i) text += "&big;";
    text += "</a>";
    QuietStderr quiet;
    // 2.5 GB of text if every reference were expanded: the amplification limit refuses it.
    EXPECT_EQ(xml::Document::Parse(text), nullptr);
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlParse, InternalEntitiesAreExpandedInText) {
    // Covers an entity built from another, a predefined entity, a numeric reference and an entity
    // in an attribute: two becomes "Company+Company", and &#x6B63; becomes the bytes E6 AD A3.
    auto doc = xml::Document::Parse(
        "<!DOCTYPE a [<!ENTITY co \"Company\"><!ENTITY two \"&co;+&co;\">]><a n=\"&co;\">&two; &amp; &#x6B63;</a>");
    ASSERT_TRUE(doc);
    auto nodes = doc->SelectNodes("/a");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].TextUtf8(), "Company+Company & \xE6\xAD\xA3");
    EXPECT_EQ(nodes[0].GetAttributeUtf8("n"), "Company");
}

TEST(XmlParse, ExternalEntityToALocalFileIsNotRead) {
    TempFolder temp;
    std::string secret = WriteFile(temp / "secret.txt", "TOP-SECRET").string();
    std::string text = "<!DOCTYPE a [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]><a>[&xxe;]</a>";
    QuietStderr quiet;
    auto doc = xml::Document::Parse(text);
    ASSERT_TRUE(doc);
    auto nodes = doc->SelectNodes("/a");
    ASSERT_EQ(nodes.size(), 1u);
    // The document is still accepted; the reference just contributes no text, and the brackets
    // show that nothing came between them.
    EXPECT_EQ(nodes[0].TextUtf8(), "[]");
    EXPECT_EQ(quiet.Take(), "");
}

// Only the declaration is added; the body's bytes pass through unchanged, so the caller must
// supply them in the encoding it names.
std::string DeclaredIn(const char* encoding, const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>" + body;
}

TEST(XmlEncoding, CodePage936DocumentsReadUnderEveryName) {
    // 正在 in text, 丂 (a GBK character outside GB2312) and 癨 (trail byte '\\') in an attribute,
    // the euro sign (the single byte 0x80).
    const std::string body = "<a v=\"\x81\x40\xB0\x5C\">\xD5\xFD\xD4\xDA \x80</a>";
    for (const char* encoding : {"GBK", "gbk", "GB2312", "CP936", "windows-936"}) {
        SCOPED_TRACE(encoding);
        std::string error;
        auto doc = xml::Document::Parse(DeclaredIn(encoding, body), &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(doc->Root().TextUtf8(), "\xE6\xAD\xA3\xE5\x9C\xA8 \xE2\x82\xAC");
        // Bytes 81 40 become E4 B8 82 and B0 5C become E7 99 A8; the 5C is half of a character
        // here and must not surface as a backslash.
        EXPECT_EQ(doc->Root().GetAttributeUtf8("v"), std::optional<std::string>("\xE4\xB8\x82\xE7\x99\xA8"));
    }
}

TEST(XmlEncoding, BytesThatAreNoCodePage936TextAreNotWellFormed) {
    // The converter takes a lone lead byte as unfinished input, not as an error, so the third body
    // is refused only if the leftover byte is noticed when the document ends.
    const char* bodies[] = {
        "<a>\xFF</a>",               // never a character
        "<a>\x81\x20</a>",           // trail byte out of range
        "<a>\xD5\xFD</a>\xD5",        // a character cut off at the end of the document
        "<a>\xD5\xFD</a><!--\xD5",    // and inside a comment left open
    };
    QuietStderr quiet;
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        std::string error;
        EXPECT_EQ(xml::Document::Parse(DeclaredIn("GBK", body), &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlEncoding, CharactersAcrossTheConvertersBlocksStayWhole) {
    // libxml2 converts large inputs in blocks of 64 KiB; with an odd or even prefix a block ends
    // inside a double-byte character or between two.
    for (std::size_t padding : {0u, 1u}) {
        SCOPED_TRACE(padding);
        std::string cp936;
        std::string utf8;
        // 50000 characters make 100000 bytes in code page 936, enough to cross a 65536-byte
        // border, and 150000 bytes in UTF-8.
        for (int i = 0; i < 50000; ++i) {
            cp936 += "\xD5\xFD";  // 正
            utf8 += "\xE6\xAD\xA3";
        }
        std::string error;
        auto doc = xml::Document::Parse(DeclaredIn("GBK", "<a>" + std::string(padding, ' ') + cp936 + "</a>"), &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_EQ(doc->Root().TextUtf8(), std::string(padding, ' ') + utf8);
    }
}

// Names in this system are code page 936; on disk they are the OS's own form of the same name.
TEST(XmlLoad, ChineseFolderAndFileNamesWithADtdBesideTheDocument) {
    TempFolder temp;
    const std::filesystem::path folder = temp / std::filesystem::path(u8"\u4E3B\u9898");  // 主题
    WriteFile(folder / "theme.dtd", "<!ELEMENT theme (levelitem*)><!ELEMENT levelitem (#PCDATA)>");
    WriteFile(folder / std::filesystem::path(u8"\u5730\u56FE.xml"),  // 地图.xml
              DeclaredIn("GBK", "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><levelitem>\xB5\xD8</levelitem></theme>"));
    WriteFile(folder / "invalid.xml", "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><other/></theme>");
    // The bytes D6 F7 CC E2 spell the folder name created above, so Load has to convert the path
    // before the system can find it.
    const std::string folderCp936 = temp.Path().string() + "/\xD6\xF7\xCC\xE2";

    QuietStderr quiet;
    std::string error;
    auto doc = xml::Document::Load(folderCp936 + "/\xB5\xD8\xCD\xBC.xml", &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->Root().TextUtf8(), "\xE5\x9C\xB0");
    // The DTD was found and read through the Chinese folder: it refuses what breaks it.
    EXPECT_EQ(xml::Document::Load(folderCp936 + "/invalid.xml", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // The UTF-8 form of the name is not a code page 936 name of the file.
    EXPECT_EQ(xml::Document::Load(folderCp936 + "/\xE5\x9C\xB0\xE5\x9B\xBE.xml", &error), nullptr);
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, ValidatesAgainstTheInternalDtd) {
    TempFolder temp;
    // Requires exactly one tessamont in theme and a score on every levelitem.
    const std::string dtd =
        "<!DOCTYPE theme [<!ELEMENT theme (tessamont)><!ELEMENT tessamont (levelitem*)>"
        "<!ELEMENT levelitem (#PCDATA)><!ATTLIST levelitem score CDATA #REQUIRED>]>";
    std::string valid = WriteFile(temp / "valid.xml",
                                  dtd + "<theme><tessamont><levelitem score=\"1\">a</levelitem></tessamont></theme>")
                            .string();
    // Breaks the DTD twice, with a levelitem that lacks its score and an undeclared x, while
    // staying well-formed.
    std::string invalid =
        WriteFile(temp / "invalid.xml", dtd + "<theme><tessamont><levelitem>a</levelitem><x/></tessamont></theme>")
            .string();
    QuietStderr quiet;
    std::string error;
    auto doc = xml::Document::Load(valid, &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->SelectNodes("/theme/tessamont/levelitem").size(), 1u);
    EXPECT_EQ(xml::Document::Load(invalid, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, ValidatesAgainstAnExternalDtdBesideTheDocument) {
    TempFolder temp;
    WriteFile(temp / "theme.dtd",
              "<!ELEMENT theme (levelitem*)><!ELEMENT levelitem (#PCDATA)>"
              "<!ATTLIST levelitem score CDATA #REQUIRED>");
    std::string valid =
        WriteFile(temp / "valid.xml",
                  "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><levelitem score=\"3\">x</levelitem></theme>")
            .string();
    std::string invalid =
        WriteFile(temp / "invalid.xml", "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><levelitem/></theme>").string();
    // An empty theme would satisfy the declarations written above, since levelitem* allows none,
    // so the refusal comes from where the DTD is said to be and not from the content.
    std::string remote =
        WriteFile(temp / "remote.xml", "<!DOCTYPE theme SYSTEM \"http://127.0.0.1:9/theme.dtd\"><theme/>").string();
    QuietStderr quiet;
    std::string error;
    EXPECT_TRUE(xml::Document::Load(valid, &error)) << error;
    EXPECT_EQ(xml::Document::Load(invalid, &error), nullptr);
    // A DTD that may not be fetched cannot vouch for the document.
    EXPECT_EQ(xml::Document::Load(remote, &error), nullptr);
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, ExternalEntitiesAreNotReadWhileValidating) {
    TempFolder temp;
    WriteFile(temp / "secret.txt", "TOP-SECRET");
    // ANY lets the element hold text, so the document is valid whether or not the entity is
    // expanded, and the assertion on its text decides the matter.
    std::string path =
        WriteFile(temp / "doc.xml", "<!DOCTYPE a [<!ELEMENT a ANY><!ENTITY xxe SYSTEM \"secret.txt\">]><a>[&xxe;]</a>")
            .string();
    QuietStderr quiet;
    auto doc = xml::Document::Load(path);
    ASSERT_TRUE(doc);
    auto nodes = doc->SelectNodes("/a");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].TextUtf8(), "[]");
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, FailuresGiveNullAndAReason) {
    TempFolder temp;
    std::string broken = WriteFile(temp / "broken.xml", "<a><b></a>").string();
    QuietStderr quiet;
    // Three different failures: a file that does not exist, one that is not well-formed, and a
    // folder in place of a file.
    struct Case {
        std::string path;
    } cases[] = {{(temp / "missing.xml").string()}, {broken}, {temp.Path().string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(xml::Document::Load(c.path, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, DocumentWithoutDtdLoads) {
    TempFolder temp;
    std::string path =
        WriteFile(temp / "plain.xml", "<theme><tessamont><levelitem score=\"1\"/></tessamont></theme>").string();
    // Without a DOCTYPE there is nothing to validate against, and being well-formed is enough for
    // Load.
    auto doc = xml::Document::Load(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Root().NameUtf8(), "theme");
}

}  // namespace
