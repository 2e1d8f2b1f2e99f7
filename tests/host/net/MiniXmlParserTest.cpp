/*
 * Checks the XML writer and reader against each other and against a fixed text. SampleSettings
 * builds a tree, kSampleBytes holds the exact bytes expected for it, and ExpectSame compares a
 * tree that was read back with the one that was written. The two byte-exact tests share that pair,
 * so a change to the tree needs the matching change in the bytes. The other tests feed in
 * hand-written documents, broken or very deep ones, trees with invalid names and a failing file
 * write, and use the captured log to see that refusals are reported.
 */
#include "host/net/MiniXmlParser.h"

#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "engine/files/AtomicFile.h"

using namespace VeltoEngine;

namespace {

// The children cover the cases where formatting could lose data: markup characters and a CR LF in
// text, a newline, a tab and both kinds of quote in an attribute, no text, and text of spaces
// alone. A reference from AddChild is used up before the next AddChild, so nothing here depends on
// earlier children staying in place.
XmlElement SampleSettings() {
    XmlElement config("SystemConfig");
    auto& sound = config.AddChild(XmlElement("SoundOpen", "True"));
    sound.SetAttribute("type", "bool");
    auto& volume = config.AddChild(XmlElement("MusicVolume", "0.75"));
    volume.SetAttribute("type", "string");
    auto& name = config.AddChild(XmlElement("PlayerName", "<A & \"B\">\r\n\xE4\xBD\xA0 "));
    name.SetAttribute("type", "string");
    name.SetAttribute("note", "line1\nline2\t'q' \"x\" <&>");
    config.AddChild(XmlElement("Empty"));
    config.AddChild(XmlElement("Spaces", "   "));
    return config;
}

// Text and attributes are escaped differently. Double quotes stay as they are in text but become
// &quot; in an attribute, where newline and tab are also written as &#10; and &#9; because an XML
// reader would turn them into spaces. The carriage return in the text becomes &#13;, since a
// reader folds a plain CR LF into LF.
const char kSampleBytes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<root>\r\n"
    "  <SystemConfig>\r\n"
    "    <SoundOpen type=\"bool\">True</SoundOpen>\r\n"
    "    <MusicVolume type=\"string\">0.75</MusicVolume>\r\n"
    "    <PlayerName type=\"string\" note=\"line1&#10;line2&#9;'q' &quot;x&quot; &lt;&amp;&gt;\">"
    "&lt;A &amp; \"B\"&gt;&#13;\n\xE4\xBD\xA0 </PlayerName>\r\n"
    "    <Empty />\r\n"
    "    <Spaces>   </Spaces>\r\n"
    "  </SystemConfig>\r\n"
    "</root>\r\n";

void ExpectSame(const XmlElement& a, const XmlElement& b) {
    EXPECT_EQ(a.Tag, b.Tag);
    EXPECT_EQ(a.Text, b.Text);
    EXPECT_EQ(a.Attributes, b.Attributes);
    // The size check must be an ASSERT: it leaves this call before the loop can index past the end
    // of b.Children. The tag in the message tells which element of the recursion differs.
    ASSERT_EQ(a.Children.size(), b.Children.size()) << a.Tag;
    for (size_t i = 0; i < a.Children.size(); ++i) ExpectSame(a.Children[i], b.Children[i]);
}

}  // namespace

TEST(MiniXmlParserTest, WritesExactBytesAndReadsThemBack) {
    auto& xml = MiniXmlParser::Instance();
    const XmlElement settings = SampleSettings();
    const std::string bytes = xml.WriteToXml(settings);
    EXPECT_EQ(bytes, kSampleBytes);

    auto root = xml.ParseXml(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Tag, "root");
    // The writer puts the given element inside a root element, so the settings come back as the
    // root's first child. The null check guards the dereferences below.
    ASSERT_NE(root->FirstChild(), nullptr);
    ExpectSame(*root->FirstChild(), settings);
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(xml.WriteToXml(*root->FirstChild()), bytes);
}

TEST(MiniXmlParserTest, WritesFileAndReadsBytes) {
    velto_test::TempDir dir;
    auto& xml = MiniXmlParser::Instance();
    // The test does not create the sub directory itself, so the path also exercises a write into a
    // nested directory.
    auto file = dir / "sub/Config.xml";
    ASSERT_TRUE(xml.WriteToXml(SampleSettings(), file));
    std::string bytes = velto_test::TempDir::Read(file);
    EXPECT_EQ(bytes, kSampleBytes);
    // The span is a view into bytes, which has to stay alive and unchanged during the call.
    auto root = xml.ParseXml(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->FirstChild()->Child("MusicVolume")->Text, "0.75");
}

TEST(MiniXmlParserTest, ReadsElementModel) {
    // The input starts with a UTF-8 byte order mark and has comments both before the root and
    // between children; none of them may show up in the tree.
    auto root = MiniXmlParser::Instance().ParseXml(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><cfg a=\"1\" b=''>\n  <x>t<![CDATA[<c>]]></x>\n"
        "  <!-- skipped --><y k=\"v\"/>\n</cfg>\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Tag, "cfg");
    EXPECT_EQ(root->AttributeOr("a"), "1");
    // An attribute with an empty value is found and points to an empty string, while a missing one
    // gives nullptr.
    ASSERT_NE(root->Attribute("b"), nullptr);
    EXPECT_EQ(*root->Attribute("b"), "");
    EXPECT_EQ(root->Attribute("missing"), nullptr);
    // The line breaks and indentation between the children of cfg do not count as its text.
    EXPECT_EQ(root->Text, "");
    ASSERT_EQ(root->Children.size(), 2u);
    // Plain text and a CDATA section are joined: "t" followed by the literal "<c>" gives "t<c>".
    EXPECT_EQ(root->Children[0].Text, "t<c>");
    EXPECT_EQ(root->Child("y")->AttributeOr("k"), "v");
    EXPECT_EQ(root->Child("z"), nullptr);
}

TEST(MiniXmlParserTest, MalformedDocumentsFailWithLoggedError) {
    const char* cases[] = {
        "",
        "   ",
        "not xml at all",
        "<a><b></a>",
        "<a>",
        "<a/><b/>",
        "<?xml version=\"1.0\"?>",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>Login</body></html>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // A fresh capture for each case keeps an error logged by an earlier document from
        // satisfying the check for this one.
        engine::ScopedLogCapture log;
        std::string error;
        EXPECT_FALSE(MiniXmlParser::Instance().ParseXml(text, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "MiniXmlParser"));
    }
}

TEST(MiniXmlParserTest, DeepNestingIsRefused) {
    // The tags are balanced, so depth is the one thing wrong with this document, and the log text
    // confirms that this was the reason for the refusal.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    engine::ScopedLogCapture log;
    EXPECT_FALSE(MiniXmlParser::Instance().ParseXml(deep));
    EXPECT_TRUE(log.Contains("nested deeper"));
}

TEST(MiniXmlParserTest, InvalidNamesAreLeftOutOfTheOutput) {
    XmlElement e("SystemConfig");
    e.AddChild(XmlElement("good", "1"));
    e.AddChild(XmlElement("has space", "2"));
    e.AddChild(XmlElement("9lives", "3"));
    e.AddChild(XmlElement("", "4"));
    auto& k = e.AddChild(XmlElement("kept"));
    // The list is assigned directly, which lets the test hold a repeated name. The first "ok" is
    // the one kept, with the value 1.
    k.Attributes = {{"ok", "1"}, {"bad\"name", "2"}, {"ok", "3"}};
    engine::ScopedLogCapture log;
    auto bytes = MiniXmlParser::Instance().WriteToXml(e);
    auto root = MiniXmlParser::Instance().ParseXml(bytes);
    ASSERT_TRUE(root);
    const auto& out = *root->FirstChild();
    ASSERT_EQ(out.Children.size(), 2u);
    EXPECT_EQ(out.Children[0].Tag, "good");
    EXPECT_EQ(out.Children[1].Attributes, (std::vector<std::pair<std::string, std::string>>{{"ok", "1"}}));
    // One line is logged for each thing left out: the elements "has space", "9lives" and the
    // unnamed one, then the attribute with a quote in its name and the second "ok", so 3 + 2 = 5.
    EXPECT_EQ(log.Lines().size(), 5u);
    EXPECT_TRUE(MiniXmlParser::IsValidName("_a-1.b:c"));
    EXPECT_TRUE(MiniXmlParser::IsValidName("\xE5\xA3\xB0\xE9\x9F\xB3"));
    EXPECT_FALSE(MiniXmlParser::IsValidName("-a"));
    EXPECT_FALSE(MiniXmlParser::IsValidName("a/b"));
}

TEST(MiniXmlParserTest, MixedContentRoundTrips) {
    XmlElement e("p", "lead");
    e.AddChild(XmlElement("b", "bold"));
    e.AddChild(XmlElement("i"));
    auto bytes = MiniXmlParser::Instance().WriteToXml(e);
    // An element that has both text and children is written on one line, because line breaks or
    // indentation added inside it could be read back as part of its text.
    EXPECT_NE(bytes.find("  <p>lead<b>bold</b><i /></p>\r\n"), std::string::npos);
    auto root = MiniXmlParser::Instance().ParseXml(bytes);
    ASSERT_TRUE(root);
    ExpectSame(*root->FirstChild(), e);
}

TEST(MiniXmlParserTest, FailedFileWriteKeepsOldFile) {
    velto_test::TempDir dir;
    auto file = dir / "Config.xml";
    velto_test::TempDir::Write(file, "old");
    // The hook answers true for whatever path it is given, which makes the write below fail.
    engine::SetWriteFaultHook([](const std::filesystem::path&) { return true; });
    engine::ScopedLogCapture log;
    EXPECT_FALSE(MiniXmlParser::Instance().WriteToXml(XmlElement("a"), file));
    // The hook has to be cleared before the test ends, or later file writes in the same process
    // would fail too. The check above is an EXPECT, so a failure there still reaches this line.
    engine::SetWriteFaultHook(nullptr);
    EXPECT_EQ(velto_test::TempDir::Read(file), "old");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot write"));
}
