/*
 * Checks the XML document from parsing to disk: trees are parsed from text or built node by node,
 * read through names, attributes, text and XPath, then written out and often loaded again. Many
 * cases compare the second tree or its output with the first, so that a loss on either the reading
 * or the writing side shows. The cases that touch files share a fixture which gives each test a
 * directory of its own, and some of them count its entries to prove that a save left nothing
 * behind.
 */
#include "platform/xml/document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::xml {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as written, so the comparisons see the real line ends. A file that
// cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class XmlFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so two tests of this fixture never work in the
    // same directory.
    dir_ = fs::path(std::getenv("MARKETBOOK_HOME") ? std::getenv("MARKETBOOK_HOME") : "/tmp") /
           ("xml-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Entries left by a run that was cut short would upset the tests that count the files here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(XmlDocument, ParsesStructureAttributesInOrderAndDropsWhitespace) {
  Document doc;
  ASSERT_TRUE(
      doc.LoadText("<?xml version=\"1.0\"?>\n<root b=\"2\" a=\"1 &amp; 2\">\n  <!-- note -->\n"
                   "  <item>x &lt; y</item>\n  <item/>\n</root>\n"));
  Node root = doc.DocumentElement();
  EXPECT_EQ(root.Name(), "root");
  ASSERT_EQ(root.AttributeCount(), 2u);
  // Attributes keep the order of the source, not of the alphabet: b stands before a in the text
  // and comes first here.
  EXPECT_EQ(root.AttributeAt(0).Name(), "b");
  EXPECT_EQ(root.AttributeAt(1).Value(), "1 & 2");
  // With two attributes, index 2 is one past the end; it gives a node that tests false instead of
  // failing. The lookup of "A" below does the same, since names are case-sensitive.
  EXPECT_FALSE(root.AttributeAt(2));
  EXPECT_EQ(root.GetAttribute("a").Value(), "1 & 2");
  EXPECT_FALSE(root.GetAttribute("A"));

  const std::vector<Node> items = root.ChildNodes();  // no whitespace or comment nodes
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].HasChildNodes());
  // An element's text is a child node of its own, named #text; Text() on the element gives the
  // same string.
  EXPECT_EQ(items[0].FirstChild().Name(), "#text");
  EXPECT_EQ(items[0].FirstChild().Value(), "x < y");
  EXPECT_EQ(items[0].Text(), "x < y");
  EXPECT_FALSE(items[1].HasChildNodes());
  EXPECT_EQ(items[1].Text(), "");
}

TEST(XmlDocument, ParseErrorLeavesAnEmptyDocument) {
  Document doc;
  // A good tree is loaded first so that the first bad text has something to clear: a failed load
  // must not leave the earlier tree in place.
  ASSERT_TRUE(doc.LoadText("<a/>"));
  // In order: no input, an element left open, a mismatched end tag, no element at all, a repeated
  // attribute, and two top-level elements.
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
  // Empty text removes the text node rather than leaving an empty one, so the element ends with no
  // children.
  s.SetText("");
  EXPECT_FALSE(s.HasChildNodes());
  // Setting a name that exists replaces its value in place; the count stays at 1.
  root.SetAttribute("name", "M");
  EXPECT_EQ(root.AttributeCount(), 1u);
  EXPECT_EQ(root.GetAttribute("name").Value(), "M");

  Node other = doc.Root().AppendElement("x");  // a second top-level element is not a child
  // RemoveChild answers false for a node whose parent is another one, and leaves both where they
  // are.
  EXPECT_FALSE(root.RemoveChild(other));
  EXPECT_TRUE(root.RemoveChild(s));
  EXPECT_FALSE(root.HasChildNodes());
}

TEST(XmlDocument, XPathSelectsAndRejectsInvalidQueries) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<s><k name='a'>1</k><k name='b'>2</k><k name='a'>3</k></s>"));
  // Two nodes match, with the texts 1 and 3; the single selection gives the first in document
  // order.
  Node first = doc.Root().SelectSingleNode("s/k[@name='a']");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Text(), "1");
  EXPECT_EQ(doc.Root().SelectNodes("s/k[@name='a']").size(), 2u);
  // Paths start from the node they are called on: from Root() the path begins with s, from the
  // document element, which is s, it begins with k.
  EXPECT_EQ(doc.DocumentElement().SelectNodes("k").size(), 3u);
  // A valid query without a match gives a node that tests false; only a query that cannot be
  // parsed throws.
  EXPECT_FALSE(doc.Root().SelectSingleNode("s/k[@name='z']"));
  EXPECT_THROW(doc.Root().SelectSingleNode("s/k[@name='a'b']"), XPathError);
  EXPECT_THROW(doc.Root().SelectNodes("s/["), XPathError);
}

TEST(XmlDocument, TextReadsBackExactlyAndLayoutStaysBetweenElements) {
  Document doc;
  Node root = doc.Root().AppendElement("r");
  // Each of these is easily lost or refused when written raw: blanks pass for layout, a parser
  // turns a carriage return into a line feed, a control character is not allowed in XML 1.0, and
  // "]]>" may not stand in plain text.
  const std::string texts[] = {"  ", "a\r\nb", "a\rb", "\n", "x\x01y>", "]]>"};
  for (const std::string& text : texts) root.AppendElement("k").SetText(text);
  root.AppendElement("e");
  // A parser turns raw tabs and line ends in an attribute value into spaces, so they have to be
  // written as character references to survive.
  root.SetAttribute("v", "t\tc\rl\n\"q\" & <");
  const std::string saved = doc.ToString();
  // A search with rfind from position 0 can match only at the start, so a result of 0 means that
  // the output begins with this text.
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\"?>\n<r v=\"t&#9;c&#13;l&#10;&quot;q&quot; &amp; &lt;\">\n"
                        "\t<k>  </k>\n\t<k>a&#13;\nb</k>\n",
                        0),
            0u)
      << saved;
  EXPECT_NE(saved.find("\n\t<e />\n</r>\n"), std::string::npos) << saved;

  Document again;
  // KeepValues is needed here because two of the texts, the two spaces and the lone line feed, are
  // blank and would otherwise be dropped.
  ASSERT_TRUE(again.LoadText(saved, BlankText::KeepValues));
  const std::vector<Node> keys = again.DocumentElement().ChildNodes();
  // Six texts and the empty element e make seven children; the tabs and line ends between the
  // elements are not counted, even with KeepValues.
  ASSERT_EQ(keys.size(), std::size(texts) + 1);
  for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(keys[i].Text(), texts[i]) << i;
  EXPECT_FALSE(keys.back().HasChildNodes());
  EXPECT_EQ(again.DocumentElement().GetAttribute("v").Value(), "t\tc\rl\n\"q\" & <");
  EXPECT_EQ(again.ToString(), saved);

  // Dropping blank text loses the blank value only.
  ASSERT_TRUE(again.LoadText(saved));
  EXPECT_FALSE(again.DocumentElement().FirstChild().HasChildNodes());
  EXPECT_EQ(again.DocumentElement().ChildNodes()[1].Text(), "a\r\nb");

  // Mixed content is written as it is, on one line.
  ASSERT_TRUE(again.LoadText("<r><m>a <b>c</b> d<e/></m><n><o/></n></r>", BlankText::KeepValues));
  // Line breaks added inside m would become part of its text, so it stays on one line, while n
  // holds only an element and is indented.
  EXPECT_EQ(again.ToString(),
            "<?xml version=\"1.0\"?>\n<r>\n\t<m>a <b>c</b> d<e /></m>\n\t<n>\n\t\t<o />\n\t</n>\n</r>\n");
}

// An empty CDATA section is no node, so the tree read is the tree a save writes back; one with
// text is text.
TEST(XmlDocument, EmptyCDataSectionsAreNoNodes) {
  Document doc;
  ASSERT_TRUE(doc.LoadText("<r><s/><![CDATA[]]><k><![CDATA[]]></k><t><![CDATA[a<b]]></t></r>"));
  const std::vector<Node> children = doc.DocumentElement().ChildNodes();
  // The three are s, k and t; the empty section between s and k adds nothing.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_FALSE(children[1].HasChildNodes());
  EXPECT_EQ(children[2].Text(), "a<b");
  Document again;
  ASSERT_TRUE(again.LoadText(doc.ToString()));
  EXPECT_EQ(again.ToString(), doc.ToString());
  EXPECT_EQ(again.DocumentElement().ChildNodes().size(), 3u);
}

// A CDATA section of blanks is kept through a save: written as plain blanks it would read back
// as layout, and the text would be lost.
TEST(XmlDocument, BlankCDataSectionsReadBackAsTheSameTree) {
  // The blank section stands alone, then between elements, then between two pieces of text.
  for (const char* text :
       {"<r><![CDATA[ ]]></r>", "<r><s/><![CDATA[\n\t ]]><k>v</k></r>", "<r>a<![CDATA[ ]]>b</r>"}) {
    Document doc;
    ASSERT_TRUE(doc.LoadText(text)) << text;
    const std::string saved = doc.ToString();
    Document again;
    // Loaded without KeepValues, so plain blanks would be dropped here and the child counts below
    // would differ.
    ASSERT_TRUE(again.LoadText(saved)) << saved;
    EXPECT_EQ(again.ToString(), saved) << text;
    EXPECT_EQ(again.DocumentElement().ChildNodes().size(), doc.DocumentElement().ChildNodes().size())
        << saved;
    EXPECT_EQ(again.DocumentElement().Text(), doc.DocumentElement().Text()) << saved;
  }
}

// 100,000 nested elements (700 KB) and one element with 100,000 attributes.
TEST(XmlDocument, DeepAndWideDocuments) {
  // At this depth, code that calls itself once for each level can run out of stack, so parsing,
  // searching, writing and removing are all put through it.
  const std::size_t depth = 100000;
  std::string deep = "<r>";
  for (std::size_t i = 0; i < depth; ++i) deep += "<a x='1'>";
  deep += "v";
  for (std::size_t i = 0; i < depth; ++i) deep += "</a>";
  deep += "<t>w</t></r>";
  Document doc;
  ASSERT_TRUE(doc.LoadText(deep));
  Node root = doc.DocumentElement();
  // Text() joins the text of all descendants in document order: v from the innermost a, then w
  // from t.
  EXPECT_EQ(root.Text(), "vw");
  EXPECT_EQ(root.SelectNodes("//a").size(), depth);
  const std::string text = doc.ToString();
  // One more tab for each level, before start and end tags alike, would add about 100,000 x
  // 100,000 = 10 billion characters.
  EXPECT_LT(text.size(), 16 * deep.size());  // indentation stops growing at some depth
  Document copy;
  ASSERT_TRUE(copy.LoadText(text));
  EXPECT_EQ(copy.ToString(), text);
  EXPECT_EQ(copy.DocumentElement().Text(), "vw");
  EXPECT_TRUE(root.RemoveChild(root.FirstChild()));
  EXPECT_EQ(root.Text(), "w");
  copy.DocumentElement().SetText("flat");
  EXPECT_EQ(copy.ToString(), "<?xml version=\"1.0\"?>\n<r>flat</r>\n");
  // Cuts the last four characters, the closing tag of r, so only the outermost element is left
  // open.
  std::string unclosed = deep.substr(0, deep.size() - 4);
  EXPECT_FALSE(copy.LoadText(unclosed));

  std::string wide = "<r";
  for (int i = 0; i < 100000; ++i) wide += " a" + std::to_string(i) + "='1'";
  ASSERT_TRUE(doc.LoadText(wide + "/>"));
  EXPECT_EQ(doc.DocumentElement().AttributeCount(), 100000u);
  // The repeated name is the first of 100,000, met again at the very end, so the check has to
  // remember all of them.
  const ParseResult twice = doc.LoadText(wide + " a0='2'/>");
  EXPECT_FALSE(twice);
  EXPECT_EQ(twice.description, "Duplicate attribute");
  EXPECT_FALSE(doc.LoadText("<r><a/><b x='1' y='2' x='3'/></r>"));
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
  // Counts the directory's entries: a.xml alone may be there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temp left

  Document again;
  ASSERT_TRUE(again.LoadFile(file.string()));
  EXPECT_EQ(again.DocumentElement().FirstChild().Text(), "a&b<c");
}

TEST_F(XmlFiles, SaveRemovesTheTemporariesOfInterruptedSaves) {
  const fs::path file = dir_ / "settings.xml";
  // A temporary is named after the target, with a dot and six letters or digits added.
  const fs::path stale = dir_ / "settings.xml.Ab12Cd";
  const fs::path live = dir_ / "settings.xml.Zz09zz";  // a save under way holds it
  // Each of these misses that pattern in one way: a suffix of three or five characters, another
  // file's name, a leading dot, or no dot before the suffix.
  const fs::path others[] = {dir_ / "settings.xml.bak", dir_ / "settings.xml.Ab12C",
                             dir_ / "other.xml.Ab12Cd", dir_ / ".settings.xml.Ab12Cd",
                             dir_ / "settings.xmlAb12Cd"};
  for (const fs::path& p : others) std::ofstream(p) << "keep";
  std::ofstream(stale) << "<r>";
  std::ofstream(live) << "<r>";
  const int held = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file description, so this one also holds against a descriptor
  // that the save opens itself, though both are in one process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  Document doc;
  doc.Root().AppendElement("r");
  ASSERT_TRUE(doc.Save(file.string()));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  for (const fs::path& p : others) EXPECT_EQ(ReadAll(p), "keep") << p;
  EXPECT_EQ(ReadAll(file), "<?xml version=\"1.0\"?>\n<r />\n");
  ::close(held);
}

// A program's own state saved private is 0600 whatever the umask and the mode of the file it
// replaces; a document saved shared follows them.
TEST_F(XmlFiles, PrivateSavesAreTheUsersAloneSharedOnesFollowTheUmask) {
  Document doc;
  doc.Root().AppendElement("r");
  // Keeps only the permission bits; a failed stat gives 07777, which equals none of the expected
  // modes.
  auto mode = [](const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777u;
  };
  // With no bits masked, 0600 can come only from the private save itself, and a shared one shows
  // its full 0666. The umask belongs to the whole process, so it is put back at the end.
  const mode_t mask = ::umask(0);
  ASSERT_TRUE(doc.Save((dir_ / "state.xml").string(), Document::Access::Private));
  EXPECT_EQ(mode(dir_ / "state.xml"), 0600u);
  // Widens the file about to be replaced, to show that the next private save does not take over
  // its mode.
  ASSERT_EQ(::chmod((dir_ / "state.xml").c_str(), 0644), 0);
  ASSERT_TRUE(doc.Save((dir_ / "state.xml").string(), Document::Access::Private));
  EXPECT_EQ(mode(dir_ / "state.xml"), 0600u);
  ASSERT_TRUE(doc.Save((dir_ / "document.xml").string()));
  EXPECT_EQ(mode(dir_ / "document.xml"), 0666u);
  ::umask(mask);
}

TEST_F(XmlFiles, FailedSaveKeepsTheOldFile) {
  Document doc;
  doc.Root().AppendElement("r");
  EXPECT_FALSE(doc.Save((dir_ / "missing" / "a.xml").string()));
  EXPECT_FALSE(doc.Save(""));
  fs::create_directories(dir_ / "folder");
  EXPECT_FALSE(doc.Save((dir_ / "folder").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  // The one entry is folder: no temporary stayed behind, and the absent directory was not created.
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
