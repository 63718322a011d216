// The one-pass check of a part's XML: what it refuses, what it lets through, and the elements
// and texts it hands on in order.
#include "xml_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::host::files {
namespace {

// Writes down what the scan reports: "<name a=v>", "</name>", "[text]", "{cdata}".
struct Recorder : XmlHandler {
  std::string seen;
  void Start(std::string_view name, const std::vector<XmlAttribute>& attributes) {
    seen += "<" + std::string(name);
    for (const auto& a : attributes) seen += " " + std::string(a.name) + "=" + std::string(a.value);
    seen += ">";
  }
  void End(std::string_view name) { seen += "</" + std::string(name) + ">"; }
  void Text(std::string_view text, bool cdata) {
    seen += (cdata ? "{" : "[") + std::string(text) + (cdata ? "}" : "]");
  }
};

bool Scans(std::string_view text) {
  XmlHandler none;
  return ScanXml(text, none);
}

TEST(XmlScan, PartsLiborcusCanReadPass) {
  const char* good[] = {
      "<a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a b=\"1\" c='2'/>\n",
      "\xEF\xBB\xBF<a></a>",
      "<!-- before --><a><!-- <b> --><?pi x?><![CDATA[<b></c>]]></a><!-- after -->",
      "<!DOCTYPE a [<!ENTITY e \"x>\"> <!ELEMENT a ANY>]><a/>",
      "<x:a xmlns:x=\"u\"><x:b  ></x:b ></x:a>",
      "<a b = \"1\"\n\tc=\"&lt;&amp;\" d=\"<\"/>",
      "<a>text &unknown; &#x41;</a>",
      "<a x:b=\"1\" y:b=\"2\" b=\"3\"/>",  // one local name under three prefixes
  };
  for (const char* text : good) EXPECT_TRUE(Scans(text)) << text;
}

TEST(XmlScan, DamagedPartsAreRefused) {
  const std::string nul("<a>\0</a>", 8);
  const char* bad[] = {
      "",
      "   ",
      "text",
      "<a>",
      "<a><b></a></b>",
      "<a></b>",
      "<a/><b/>",  // two roots
      "<a/>text",  // text beside the root
      "text<a/>",
      "<![CDATA[x]]><a/>",
      "<a/><!DOCTYPE a>",
      "<a b=\"1\" b=\"2\"/>",
      "<a b=\"1\"c=\"2\"/>",
      "<a b=1/>",
      "<a b/>",
      "<a b=\"1/>",
      "<a><!-- open</a>",
      "<a><?pi</a>",
      "<a><?>?></a>",
      "<a><![CDATA[x</a>",
      "< a/>",
      "<1a/>",
      "<a/ >",
      "</a>",
      "<a></a x>",
      "<a><!ENTITY x></a>",
  };
  for (const char* text : bad) EXPECT_FALSE(Scans(text)) << text;
  EXPECT_FALSE(Scans(nul));
  // Many attributes, one of them twice, far apart.
  std::string many = "<a";
  for (int i = 0; i < 40; ++i) many += " n" + std::to_string(i) + "=\"\"";
  EXPECT_TRUE(Scans(many + "/>"));
  EXPECT_FALSE(Scans(many + " n3=\"\"/>"));
}

TEST(XmlScan, ElementsAndTextsComeInOrder) {
  Recorder r;
  ASSERT_TRUE(
      ScanXml(std::string_view(
                  "<?xml version=\"1.0\"?><s:a k=\"v\" m='&amp;'> <b/>x<!--c-->y<c><![CDATA[z]]></c></s:a>"),
              r));
  EXPECT_EQ(r.seen, "<s:a k=v m=&amp;>[ ]<b></b>[x][y]<c>{z}</c></s:a>");
}

}  // namespace
}  // namespace platform::host::files
