// The data-source lists of a download manager: the table for pick lists and the text that the
// table check looks values up in.
#include "massivo/ccvdl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "massivo_test_support.h"
#include "platform/automation/collection.h"
#include "platform/automation/safearray.h"

namespace massivo::testing {
namespace {

// A manager without any data source.
class EmptyManager : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<EmptyManager>("CManager")
            .PropertyGet("DataSources", 0x68030000, [](EmptyManager& o) { return Variant(o.sources); })
            .Build();
    return &info;
  }
  // A real collection with no items, so the lists find a manager that answers but has nothing to
  // offer, not one whose property fails.
  Ref<pa::Collection> sources = pa::MakeRef<pa::Collection>();
};

class CcvdlTest : public MassivoTest {
 protected:
  // The servers are registered first, so their classes can be created by whatever the base set-up
  // and the tests run afterwards.
  void SetUp() override {
    UseServers();
    MassivoTest::SetUp();
  }
};

// Unlike the table check's own splitting, an empty text gives one empty part here. Empty parts are
// kept so that the tests can detect them.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t bar; (bar = text.find('|', from)) != std::string::npos; from = bar + 1)
    parts.push_back(text.substr(from, bar - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The table has three rows and one column for each choice, both counted from 1: the source's name,
// a text that must not be empty, and the adjustment, filled for YAHOOHIST alone.
TEST_F(CcvdlTest, PickListTableOfTheStockAndCommoditySources) {
  auto lists = pa::MakeRef<Ccvdl>();
  const Variant table = lists->varDataSource();
  ASSERT_TRUE(table.IsArray());
  const pa::SafeArray& a = table.Array();
  ASSERT_EQ(a.Dimensions(), 2);
  EXPECT_EQ(a.LBound(1), 1);
  EXPECT_EQ(a.UBound(1), 3);
  EXPECT_EQ(a.LBound(2), 1);
  std::vector<std::int32_t> yahoo;
  for (std::int32_t c = 1; c <= a.UBound(2); ++c) {
    const std::string name = pa::CStr(a.Get(1, c));
    EXPECT_NE(name, "DDE");
    EXPECT_NE(name, "YAHOODIVIDENDS");  // dividends only
    EXPECT_FALSE(pa::CStr(a.Get(2, c)).empty()) << name;
    if (name == "YAHOOHIST")
      yahoo.push_back(c);
    else
      EXPECT_EQ(pa::CStr(a.Get(3, c)), "") << name;
  }
  // Fatal on failure, because the lines below index both elements. It also catches an empty table,
  // for which the loop would have checked nothing.
  ASSERT_EQ(yahoo.size(), 2u);
  // The two YAHOOHIST columns must be neighbours, the unadjusted one first.
  EXPECT_EQ(yahoo[1], yahoo[0] + 1);
  EXPECT_EQ(pa::CStr(a.Get(3, yahoo[0])), "NO ADJUST VALUES");
  EXPECT_EQ(pa::CStr(a.Get(3, yahoo[1])), "ADJUST VALUES");
}

TEST_F(CcvdlTest, ValidationTextOfTheStockCommodityAndDividendSources) {
  auto lists = pa::MakeRef<Ccvdl>();
  const std::string text = pa::CStr(lists->strDataSource());
  // Fatal on failure, since back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  // A bar at the end would make an empty entry, and the table check would then let an empty source
  // pass.
  EXPECT_NE(text.back(), '|');
  // The plain name comes first, followed by its variants in brackets, in this order and with
  // nothing between them.
  EXPECT_NE(text.find("YAHOOHIST|YAHOOHIST(DAILY)|YAHOOHIST(WEEKLY)|YAHOOHIST(MONTHLY)|"
                      "YAHOOHIST(NO ADJUST VALUES)|YAHOOHIST(ADJUST VALUES)"),
            std::string::npos)
      << text;
  const std::vector<std::string> entries = Split(text);
  // Dividends are valid in the table although the pick list leaves them out, so the text holds
  // more than the table.
  EXPECT_NE(std::find(entries.begin(), entries.end(), "YAHOODIVIDENDS"), entries.end()) << text;
  for (const std::string& entry : entries) EXPECT_FALSE(entry.empty()) << text;
  // The pick-list table's sources are all there.
  const Variant table = lists->varDataSource();
  for (std::int32_t c = 1; c <= table.Array().UBound(2); ++c)
    EXPECT_NE(std::find(entries.begin(), entries.end(), pa::CStr(table.Array().Get(1, c))), entries.end());
}

// The two lists answer a lack of sources differently: the table is simply Empty, while the text
// raises an error. ConsistFrom relies on the raise to tell a missing list from an unknown source.
TEST_F(CcvdlTest, WithoutAQualifyingSource) {
  auto lists = pa::MakeRef<Ccvdl>(Ref<pa::Object>(pa::MakeRef<EmptyManager>()));
  EXPECT_TRUE(lists->varDataSource().IsEmpty());
  try {
    lists->strDataSource();
    // Reached only if nothing was raised; without it the test would pass silently in that case.
    ADD_FAILURE() << "no error";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Number(), kCcvdlFailure);
    EXPECT_EQ(e.Description(), "Ccvdl component failure");
    EXPECT_EQ(e.Source(), "Massivo.Ccvdl.strDataSource");
  }
}

TEST_F(CcvdlTest, ByNameAndDispatchIdentifier) {
  auto lists = pa::MakeRef<Ccvdl>();
  std::vector<Variant> none;
  // Callers bound by number rather than by name depend on this identifier, so it is pinned along
  // with the class identifier below.
  EXPECT_TRUE(pa::Invoke(*lists, 0x60030002, pa::MemberKind::Method, none).IsArray());
  EXPECT_TRUE(pa::CallByName(*lists, "strDataSource", pa::MemberKind::Method).IsString());
  EXPECT_EQ(lists->GetClassInfo()->Clsid(), "{8B482742-D62A-4123-B30E-CEDC4A70B3B6}");
}

}  // namespace
}  // namespace massivo::testing
