#include "platform/xml/document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::xml {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class XmlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(std::getenv("MARKETBOOK_HOME") ? std::getenv("MARKETBOOK_HOME") : "/tmp") /
           ("xml-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(XmlDocument, ParsesStructureAttributesInOrderAndDropsWhitespace) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<?xml version=\"1.0\"?>\n<root b=\"2\" a=\"1 &amp; 2\">\n  <!-- note -->\n"
                           "  <item>x &lt; y</item>\n  <item/>\n</root>\n"));
  Node root = doc.DocumentElement();
  EXPECT_EQ(root.Name(), "root");
  ASSERT_EQ(root.AttributeCount(), 2u);
  EXPECT_EQ(root.AttributeAt(0).Name(), "b");
  EXPECT_EQ(root.AttributeAt(1).Value(), "1 & 2");
  EXPECT_FALSE(root.AttributeAt(2));
  EXPECT_EQ(root.GetAttribute("a").Value(), "1 & 2");
  EXPECT_FALSE(root.GetAttribute("A"));

  const std::vector<Node> items = root.ChildNodes();  // no whitespace or comment nodes
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].HasChildNodes());
  EXPECT_EQ(items[0].FirstChild().Name(), "#text");
  EXPECT_EQ(items[0].FirstChild().Value(), "x < y");
  EXPECT_EQ(items[0].Text(), "x < y");
  EXPECT_FALSE(items[1].HasChildNodes());
  EXPECT_EQ(items[1].Text(), "");
}

TEST(XmlDocument, ParseErrorLeavesAnEmptyDocument) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<a/>"));
  for (const char* bad : {"", "<a>", "<a></b>", "text only", "<a x='1' x='2'/>", "<a/><b/>"}) {
    const ParseResult r = doc.LoadText(bad);
    EXPECT_FALSE(r) << bad;
    EXPECT_FALSE(r.description.empty()) << bad;
    EXPECT_FALSE(doc.DocumentElement()) << bad;
  }
}

TEST(XmlDocument, CreateAppendSetTextRemove) {
  Document doc;
  Node root = doc.Root().AppendElement("sections");
  root.SetAttribute("name", "N");
  Node s = root.AppendElement("section");
  s.SetAttribute("name", "one");
  s.SetText("v1");
  s.SetText("v2");  // replaces, does not add
  ASSERT_EQ(s.ChildNodes().size(), 1u);
  EXPECT_EQ(s.Text(), "v2");
  s.SetText("");
  EXPECT_FALSE(s.HasChildNodes());
  root.SetAttribute("name", "M");
  EXPECT_EQ(root.AttributeCount(), 1u);
  EXPECT_EQ(root.GetAttribute("name").Value(), "M");

  Node other = doc.Root().AppendElement("x");  // a second top-level element is not a child
  EXPECT_FALSE(root.RemoveChild(other));
  EXPECT_TRUE(root.RemoveChild(s));
  EXPECT_FALSE(root.HasChildNodes());
}

TEST(XmlDocument, XPathSelectsAndRejectsInvalidQueries) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<s><k name='a'>1</k><k name='b'>2</k><k name='a'>3</k></s>"));
  Node first = doc.Root().SelectSingleNode("s/k[@name='a']");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Text(), "1");
  EXPECT_EQ(doc.Root().SelectNodes("s/k[@name='a']").size(), 2u);
  EXPECT_EQ(doc.DocumentElement().SelectNodes("k").size(), 3u);
  EXPECT_FALSE(doc.Root().SelectSingleNode("s/k[@name='z']"));
  EXPECT_THROW(doc.Root().SelectSingleNode("s/k[@name='a'b']"), XPathError);
  EXPECT_THROW(doc.Root().SelectNodes("s/["), XPathError);
}

TEST_F(XmlFiles, SaveReplacesTheFileAndLoadsBack) {
  const fs::path file = dir_ / "a.xml";
  { std::ofstream(file) << "old"; }
  Document doc;
  Node root = doc.Root().AppendElement("r");
  root.AppendElement("k").SetText("a&b<c");
  ASSERT_TRUE(doc.Save(file.string()));
  const std::string text = ReadAll(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u);
  EXPECT_NE(text.find("a&amp;b&lt;c"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temp left

  Document again;
  ASSERT_TRUE(again.LoadFile(file.string()));
  EXPECT_EQ(again.DocumentElement().FirstChild().Text(), "a&b<c");
}

TEST_F(XmlFiles, FailedSaveKeepsTheOldFile) {
  Document doc;
  doc.Root().AppendElement("r");
  EXPECT_FALSE(doc.Save((dir_ / "missing" / "a.xml").string()));
  EXPECT_FALSE(doc.Save(""));
  fs::create_directories(dir_ / "folder");
  EXPECT_FALSE(doc.Save((dir_ / "folder").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(XmlFiles, LoadFileReportsMissingAndMalformedFiles) {
  Document doc;
  EXPECT_FALSE(doc.LoadFile((dir_ / "none.xml").string()));
  { std::ofstream(dir_ / "bad.xml") << "<a><b></a>"; }
  EXPECT_FALSE(doc.LoadFile((dir_ / "bad.xml").string()));
  EXPECT_FALSE(doc.DocumentElement());
}

}  // namespace
}  // namespace platform::xml
