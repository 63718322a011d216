// The keyed request collections and the split of a data-source text.
#include "update/request_collections.h"

#include <gtest/gtest.h>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "update/update_window.h"

namespace hdvo::testing {
namespace {

namespace pa = platform::automation;

// Exercises the nested collections that group price requests, and the split of a data-source text
// into key and parameters. Item is find-or-create: each level returns a reference to the entry
// under its key, so one chained call builds source, underlying and contract together. Keys ignore
// case and new entries are named in capitals. Add, by contrast, refuses a key that is already
// there.
TEST(RequestCollections, ItemFindsAnyCaseAndMakesWhatIsMissingInCapitals) {
  CNames names;
  CName& made = names.Item(Variant("ibm"));
  EXPECT_EQ(made.Name, "IBM");
  EXPECT_EQ(names.Count(), 1);
  // Equal addresses show that the second spelling found the first entry and did not make another.
  EXPECT_EQ(&names.Item(Variant("IBM")), &made);
  // A number is a key made of its digits, not a position.
  names.Item(Variant(1.0)).Activate = "one";
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Item(Variant("1")).Activate, "one");

  CSourceNames sources;
  // Three levels come from this one call: the source, then CL under it, then the contract CLZ8C.
  CName& contract = sources.Item(Variant("inoOptions(cbot)")).Item(Variant("cl")).Item(Variant("clz8c"));
  EXPECT_EQ(sources.Entries().front().second->SourceName, "INOOPTIONS(CBOT)");
  EXPECT_EQ(sources.Item(Variant("INOOPTIONS(CBOT)")).Item(Variant("CL")).OptionName, "CL");
  EXPECT_EQ(contract.Name, "CLZ8C");
  CTickers tickers;
  EXPECT_EQ(tickers.Item(Variant("YahooRealTime(nyse)")).OptionName, "YAHOOREALTIME(NYSE)");
}

// CNames and COptionNames report a duplicate under their own number, description and source, while
// CTickers and CSourceNames let the runtime's DuplicateKey through. The null texts of those two
// cases skip the wording checks.
TEST(RequestCollections, AddOfAKeyThereFailsAsTheClassSays) {
  struct Case {
    const char* name;
    std::function<void()> add_twice;
    std::int32_t number;
    const char* description;
    const char* source;
  } cases[] = {
      {"CNames",
       [] {
         CNames c;
         c.Add(std::make_shared<CName>(), Variant("a"));
         c.Add(std::make_shared<CName>(), Variant("A"));
       },
       kRequestCollectionFailure, "CNames component failure", "Hdvo4.CNames.Add"},
      {"COptionNames",
       [] {
         COptionNames c;
         c.Add(std::make_shared<CNames>(), Variant("a"));
         c.Add(std::make_shared<CNames>(), Variant("a"));
       },
       kRequestCollectionFailure, "COptionNames component failure", "Hdvo4.COptionNames.Add"},
      {"CTickers",
       [] {
         CTickers c;
         c.Add(std::make_shared<CNames>(), Variant("a"));
         c.Add(std::make_shared<CNames>(), Variant("a"));
       },
       pa::errnum::DuplicateKey, nullptr, nullptr},
      {"CSourceNames",
       [] {
         CSourceNames c;
         c.Add(std::make_shared<COptionNames>(), Variant("a"));
         c.Add(std::make_shared<COptionNames>(), Variant("a"));
       },
       pa::errnum::DuplicateKey, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.add_twice();
      ADD_FAILURE() << "no error";
    } catch (const pa::Error& e) {
      EXPECT_EQ(e.Number(), c.number);
      if (c.description) {
        EXPECT_EQ(e.Description(), c.description);
        EXPECT_EQ(e.Source(), c.source);
      }
    }
  }
}

TEST(RequestCollections, ClearAndRemoveKeepWhatWasHandedOut) {
  CNames names;
  CName& a = names.Item(Variant("a"));
  names.Item(Variant("b"));
  names.Item(Variant("c"));
  // Sharing ownership keeps the entry alive past Remove and Clear; the reference a stays valid
  // only because of it.
  std::shared_ptr<CName> held = names.Entries().front().second;
  names.Remove(Variant("B"));
  // In Remove an integer is a position counted from 1, unlike the number given to Item. With b
  // gone the order is a, c, so this takes a and leaves c.
  names.Remove(Variant(1));
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Item(Variant("c")).Name, "C");
  names.Clear();
  EXPECT_EQ(names.Count(), 0);
  EXPECT_EQ(held->Name, "A");
  EXPECT_EQ(&a, held.get());
  EXPECT_THROW(names.Remove(Variant("x")), pa::Error);
}

// The key ends at the first "(" and the parameters at the next one, so A(b)(c) gives A and b. A
// ")" ends nothing and is left out: ABC(x)y) gives ABC and xy. The key keeps its letter case.
TEST(SplitDataSources, KeyAndParameterText) {
  // An empty text gives Empty, not an array of two empty strings, so a caller has to test for an
  // array before indexing.
  EXPECT_TRUE(ProgressBarWindow::SplitDataSources(Variant("")).IsEmpty());
  const struct {
    const char* text;
    const char* key;
    const char* parameters;
  } cases[] = {{"YAHOOREALTIME", "YAHOOREALTIME", ""},
               {"DDE(service;topic;item)", "DDE", "service;topic;item"},
               {"A(b)(c)", "A", "b"},
               {"ABC(x)y)", "ABC", "xy"},
               {"A)B", "AB", ""},
               {"YahooRealTime(nyse)", "YahooRealTime", "nyse"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Variant split = ProgressBarWindow::SplitDataSources(Variant(c.text));
    ASSERT_TRUE(split.IsArray());
    EXPECT_EQ(split.Array().LBound(1), 1);
    EXPECT_EQ(split.Array().UBound(1), 2);
    EXPECT_EQ(pa::CStr(split.Array().Get(1)), c.key);
    EXPECT_EQ(pa::CStr(split.Array().Get(2)), c.parameters);
  }
}

}  // namespace
}  // namespace hdvo::testing
