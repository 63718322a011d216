// The data-source lists of the portfolio library over a download manager's sources.
#include "hdvo/cl_sources.h"

#include <gtest/gtest.h>

#include "platform/runtime/strings.h"
#include "update_support.h"

namespace hdvo::testing {
namespace {

// Checks the two lookups of ClSources, the sources for a kind of position and the history source
// of a price source, then its failures and its creation by ProgID. GetMasSourceDate takes its
// texts from the owner and fails without one, so Lists sets the fixture's portfolio before handing
// the object out. The failure test makes its object bare for that reason.
class ClSourcesTest : public UpdateTest {
 protected:
  pa::Ref<ClSources> Lists() {
    auto lists = pa::MakeRef<ClSources>();
    lists->Owner(Variant(pa::Ref<pa::Object>(pf_)));
    return lists;
  }
  static std::string Joined(const Variant& list) {
    // Parentheses mark a result that is no array: an Empty gives "(empty)" and a plain x gives
    // "(x)", so neither passes for a list.
    if (!list.IsArray()) return list.IsEmpty() ? "(empty)" : "(" + pa::CStr(list) + ")";
    std::string out;
    for (const Variant& v : list.Array().Elements()) out += (out.empty() ? "" : ",") + pa::CStr(v);
    return out;
  }
};

TEST_F(ClSourcesTest, SourcesThatMayServeAKind) {
  auto lists = Lists();
  const std::string none = Param("X2");
  const struct {
    std::string kind, expected;
  } cases[] = {
      {Param("J2"), "YAHOOREALTIME," + none},  // real time and stocks, not real time alone
      {Param("J3"), "INOOPTIONS," + none},
      {Param("J4"), "INOOPTIONS," + none},
      {Param("J5"), none},
      {Param("J6"), none},
      {Param("J8"), none},
      {Param("N2"), "YAHOOHIST," + none},
      {Param("J7"), "(empty)"},
      {"no kind", "(empty)"},
      {platform::runtime::LCase(Param("J2")), "(empty)"},  // compared as it stands
  };
  for (const auto& c : cases) EXPECT_EQ(Joined(lists->GetMasSourceDate(c.kind)), c.expected) << c.kind;
  // J5 gives the no-source text alone, still as an array, and its lower bound is 1, not 0.
  const Variant list = lists->GetMasSourceDate(Param("J5"));
  ASSERT_TRUE(list.IsArray());
  EXPECT_EQ(list.Array().LBound(1), 1);
}

// The name matches in any case and its parameter is carried over, so yahoorealtime(X) gives
// YAHOOHIST(X), while the nested (A(B)) is dropped. Without a history source the result is an
// empty string, not an error.
TEST_F(ClSourcesTest, HistorySourceOfAPriceSource) {
  auto lists = Lists();
  const struct {
    std::string price_source, expected;
  } cases[] = {
      {"YAHOOREALTIME", "YAHOOHIST"},
      {"yahoorealtime(X)", "YAHOOHIST(X)"},
      {"YAHOOREALTIME(A(B))", "YAHOOHIST"},
      {"RTONLY(Y)", "YAHOOHIST(Y)"},
      {"INOSNAPSHOT(NYMEX)", ""},  // the provider has no history source
      {"", ""},
      {Param("X2"), ""},  // no source: found nowhere, no report
      {"UNKNOWN(Z)", ""},
      {Param("E88"), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lists->ReturnPriceSourceTypeHistorical(c.price_source), c.expected) << c.price_source;
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClSourcesTest, FailuresAreTheClassesOwn) {
  auto expect_failure = [](const std::function<void()>& call, const std::string& member) {
    try {
      call();
      ADD_FAILURE() << member << " did not fail";
    } catch (const pa::Error& e) {
      // Number and description are the same for each member; only the source tells which one
      // failed.
      EXPECT_EQ(e.Number(), kClSourcesFailure) << member;
      EXPECT_EQ(e.Description(), "ClSources component failure") << member;
      EXPECT_EQ(e.Source(), "Hdvo4.ClSources." + member);
    }
  };
  auto lists = pa::MakeRef<ClSources>();
  expect_failure([&] { lists->GetMasSourceDate("x"); }, "GetMasSourceDate");  // no owner for the texts
  expect_failure([&] { lists->Owner(Variant(3)); }, "Owner");
  // This has to follow the construction of lists, because a ClSources made without the manager
  // already fails in Class_Initialize.
  manager_.reset();
  expect_failure([] { pa::MakeRef<ClSources>(); }, "Class_Initialize");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClSourcesTest, CreatedByItsProgIdThroughTheLibrarysClasses) {
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  Ref<pa::Object> made = registry.CreateObject(kClSourcesProgId);
  ASSERT_TRUE(made);
  pa::CallByName(*made, "Owner", pa::MemberKind::PropertySet, Variant(pa::Ref<pa::Object>(pf_)));
  EXPECT_EQ(pa::CStr(pa::CallByName(*made, "ReturnPriceSourceTypeHistorical", pa::MemberKind::Method,
                                    Variant("YAHOOREALTIME(Q)"))),
            "YAHOOHIST(Q)");
}

}  // namespace
}  // namespace hdvo::testing
