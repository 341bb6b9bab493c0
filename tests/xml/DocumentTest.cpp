#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace {

using testsupport::TempFolder;
using testsupport::WriteFile;

// Everything the parser prints goes into the error text, never to stderr.
class QuietStderr {
public:
    QuietStderr() { testing::internal::CaptureStderr(); }
    std::string Take() { return testing::internal::GetCapturedStderr(); }
};

TEST(XmlParse, TellsWellFormedFromNot) {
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
        std::string error;
        auto doc = xml::Document::Parse(c.text, &error);
        EXPECT_EQ(doc != nullptr, c.wellFormed);
        EXPECT_EQ(error.empty(), c.wellFormed) << error;
    }
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlParse, SelectsInDocumentOrderWithAttributesAndText) {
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
    EXPECT_EQ(nodes[2].GetAttributeUtf8("score"), " -7 ");
    EXPECT_EQ(nodes[2].TextUtf8(), "thirdbold");
    EXPECT_EQ(nodes[1].GetAttributeUtf8("image"), std::nullopt);
    EXPECT_TRUE(nodes[0].IsElement());
    EXPECT_EQ(nodes[0].NameUtf8(), "levelitem");

    // A union lists its nodes in document order, not in the order of its operands.
    auto both = doc->SelectNodes("/theme/tessamont/levelitem[2] | /theme/tessamont/levelitem[1]");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].GetAttributeUtf8("score"), "100");
    EXPECT_EQ(both[1].GetAttributeUtf8("score"), " -7 ");

    EXPECT_EQ(doc->SelectNodes("/theme/tessamont/levelitem").size(), 2u);
    EXPECT_TRUE(doc->SelectNodes("/nothing/here").empty());
    QuietStderr quiet;
    EXPECT_TRUE(doc->SelectNodes("///bad[").empty());
    EXPECT_EQ(quiet.Take(), "");
    auto attributes = doc->SelectNodes("//levelitem/@score");
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_FALSE(attributes[0].IsElement());
    EXPECT_EQ(attributes[0].TextUtf8(), "100");
}

TEST(XmlParse, BillionLaughsFailsQuickly) {
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    bomb += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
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
    for (int i = 0; i < 50000; ++i) text += "&big;";
    text += "</a>";
    QuietStderr quiet;
    // 2.5 GB of text if every reference were expanded: the amplification limit refuses it.
    EXPECT_EQ(xml::Document::Parse(text), nullptr);
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlParse, InternalEntitiesAreExpandedInText) {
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
    std::string secret = WriteFile(temp / "secret.txt", "TOP-SECRET");
    std::string text = "<!DOCTYPE a [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]><a>[&xxe;]</a>";
    QuietStderr quiet;
    auto doc = xml::Document::Parse(text);
    ASSERT_TRUE(doc);
    auto nodes = doc->SelectNodes("/a");
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].TextUtf8(), "[]");
    EXPECT_EQ(quiet.Take(), "");
}

TEST(XmlLoad, ValidatesAgainstTheInternalDtd) {
    TempFolder temp;
    const std::string dtd =
        "<!DOCTYPE theme [<!ELEMENT theme (tessamont)><!ELEMENT tessamont (levelitem*)>"
        "<!ELEMENT levelitem (#PCDATA)><!ATTLIST levelitem score CDATA #REQUIRED>]>";
    std::string valid = WriteFile(temp / "valid.xml",
                                  dtd + "<theme><tessamont><levelitem score=\"1\">a</levelitem></tessamont></theme>");
    std::string invalid =
        WriteFile(temp / "invalid.xml", dtd + "<theme><tessamont><levelitem>a</levelitem><x/></tessamont></theme>");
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
    std::string valid = WriteFile(
        temp / "valid.xml", "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><levelitem score=\"3\">x</levelitem></theme>");
    std::string invalid =
        WriteFile(temp / "invalid.xml", "<!DOCTYPE theme SYSTEM \"theme.dtd\"><theme><levelitem/></theme>");
    std::string remote =
        WriteFile(temp / "remote.xml", "<!DOCTYPE theme SYSTEM \"http://127.0.0.1:9/theme.dtd\"><theme/>");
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
    std::string path =
        WriteFile(temp / "doc.xml", "<!DOCTYPE a [<!ELEMENT a ANY><!ENTITY xxe SYSTEM \"secret.txt\">]><a>[&xxe;]</a>");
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
    std::string broken = WriteFile(temp / "broken.xml", "<a><b></a>");
    QuietStderr quiet;
    struct Case {
        std::string path;
    } cases[] = {{(temp / "missing.xml").string()}, {broken}, {temp.Path()}};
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
    std::string path = WriteFile(temp / "plain.xml", "<theme><tessamont><levelitem score=\"1\"/></tessamont></theme>");
    auto doc = xml::Document::Load(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Root().NameUtf8(), "theme");
}

}  // namespace
