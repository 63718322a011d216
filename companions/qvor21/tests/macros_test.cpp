// Function lags, macro definitions and the macro export file.
#include <filesystem>

#include "platform/automation/safearray.h"
#include "platform/ui/msgbox.h"
#include "qvor/macro_file.h"
#include "qvor_test_support.h"

namespace qvor::testing {
namespace {

using pa::Variant;

// A definition of 23 fields; `extra` is put into its first field.
std::string Definition(const std::string& first, int separators = 22) {
  std::string d = first;
  // Each pass adds one "#" and a number, so Definition("a") is a#0#1 and so on up to #21: 22
  // separators, hence 23 fields. Passing 21 or 23 separators gives 22 or 24 fields, one too few or
  // one too many for an import.
  for (int i = 0; i < separators; ++i) d += "#" + std::to_string(i);
  return d;
}

// Turns the result of InitListBoxMacro into pairs, with the name from column 0 and the definition
// from column 1. With no macros stored the result is Empty, not an array, and becomes an empty
// list here.
std::vector<std::pair<std::string, std::string>> Macros(const Variant& list) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!list.IsArray()) return out;
  const pa::SafeArray& a = list.Array();
  for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i)
    out.emplace_back(pa::CStr(a.Get(i, 0)), pa::CStr(a.Get(i, 1)));
  return out;
}

TEST_F(Class2Test, LagsAndMacrosAreStoredReadAndDeleted) {
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncLag", {"MvAvg"})), "");
  EXPECT_TRUE(ps::GetAllSettings(kSettingsApplication, kLagSection).IsEmpty());  // reading wrote nothing
  EXPECT_TRUE(Call("WriteReestrFuncLag", {"MvAvg", "10"}).IsEmpty());
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncLag", {"MvAvg"})), "10");

  // With nothing stored yet the list is Empty rather than an array with no rows, so callers must
  // test for an array before asking for its bounds.
  EXPECT_TRUE(Call("InitListBoxMacro").IsEmpty());
  EXPECT_TRUE(Call("WriteReestrFuncMacro", {"First", Definition("a")}).IsEmpty());
  Call("WriteReestrFuncMacro", {"Second", Definition("b")});
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncMacro", {"Second"})), Definition("b"));
  const Variant list = Call("InitListBoxMacro");
  ASSERT_TRUE(list.IsArray());
  // This array counts from 0 in both dimensions, unlike the one GetSection returns, which counts
  // from 1.
  EXPECT_EQ(list.Array().LBound(1), 0);
  EXPECT_EQ(list.Array().LBound(2), 0);
  EXPECT_EQ(Macros(list), (std::vector<std::pair<std::string, std::string>>{{"First", Definition("a")},
                                                                            {"Second", Definition("b")}}));
  EXPECT_TRUE(Call("DelReestrFuncMacro", {"First"}).IsEmpty());
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncMacro", {"First"})), "");
  // Reading a deleted macro gives an empty text, but deleting it a second time raises an error.
  EXPECT_EQ(ErrorOf([&] { Call("DelReestrFuncMacro", {"First"}); }), pa::errnum::InvalidProcedureCall);
  // An empty name must not take the whole section.
  EXPECT_EQ(ErrorOf([&] { Call("DelReestrFuncMacro", {""}); }), pa::errnum::InvalidProcedureCall);
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncMacro", {"Second"})), Definition("b"));
}

// The names and definitions hold quotes, doubled quotes, commas and outer blanks, the characters
// that a comma-separated file could lose or split on. The round trip must return them unchanged.
TEST_F(Class2Test, ExportThenImportRestoresEveryMacroQuotesIncluded) {
  const std::vector<std::pair<std::string, std::string>> macros = {
      {"Plain", Definition("MvAvg")},
      {"Say \"hi\"", Definition("=IF(A1=\"x\",1,2)")},
      {"Comma, name", Definition(" lead, and \"\" doubled ")}};
  for (const auto& [name, definition] : macros) c2.WriteReestrFuncMacro(name, definition);
  const std::string file = home.Path() + "/macros.txt";
  EXPECT_TRUE(Call("SaveReestrFuncMacro", {file}).AsBoolean());
  const std::string text = ReadFile(file);
  // A file without quotes in its texts is as it always was.
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "\"Plain\",\"" + Definition("MvAvg") + "\"\r\n");
  // Each quote inside a text is doubled and the whole is then enclosed, so Say "hi" ends in three
  // quotes: two for the inner one and one that closes the field.
  EXPECT_NE(text.find("\"Say \"\"hi\"\"\""), std::string::npos);

  // Emptying the section first means that the exported macros found later can have come only from
  // the file.
  ps::DeleteSetting(kSettingsApplication, kMacroSection);
  // A macro stored before the import shows that importing adds to the section and does not replace
  // it. It is listed first because the list follows the order of storing.
  c2.WriteReestrFuncMacro("Kept", Definition("k"));
  EXPECT_TRUE(Call("OpenReestrFuncMacro", {file}).AsBoolean());
  auto expected = macros;
  expected.insert(expected.begin(), {"Kept", Definition("k")});
  EXPECT_EQ(Macros(c2.InitListBoxMacro()), expected);
  EXPECT_TRUE(script.History().empty());
}

TEST_F(Class2Test, ImportStoresOnlyWholeDefinitionsOf23Fields) {
  const std::string file = WriteFile("in.txt", "\"Short\",\"" + Definition("s", 21) +
                                                   "\"\r\n"
                                                   "\"Long\",\"" +
                                                   Definition("l", 23) +
                                                   "\"\r\n"
                                                   "\"Empty\",\"\"\r\n"
                                                   "\r\n"
                                                   "\"Good\",\"" +
                                                   Definition("g") +
                                                   "\"\r\n"
                                                   "  Bare , " +
                                                   Definition("b") + "  \n");
  // The result is True although three pairs are left out: 22 fields, 24 fields and an empty
  // definition are skipped, not treated as failures. The blank line adds no pair, and the unquoted
  // pair is stored without its outer blanks.
  EXPECT_TRUE(c2.OpenReestrFuncMacro(Variant(file)));
  EXPECT_EQ(Macros(c2.InitListBoxMacro()), (std::vector<std::pair<std::string, std::string>>{
                                               {"Good", Definition("g")}, {"Bare", Definition("b")}}));
}

TEST_F(Class2Test, ImportFailuresReturnFalseSilentlyAndKeepWhatCameBefore) {
  EXPECT_FALSE(Call("OpenReestrFuncMacro", {home.Path() + "/missing.txt"}).AsBoolean());
  // A pair that is not read whole is not stored; the pairs before it are.
  const std::string open_quote =
      WriteFile("open.txt", "\"One\",\"" + Definition("1") + "\"\r\n\"Two\",\"" + Definition("2") + "\r\n");
  EXPECT_FALSE(c2.OpenReestrFuncMacro(Variant(open_quote)));
  EXPECT_EQ(Macros(c2.InitListBoxMacro()),
            (std::vector<std::pair<std::string, std::string>>{{"One", Definition("1")}}));
  const std::string no_definition =
      WriteFile("half.txt", "\"Three\",\"" + Definition("3") + "\"\r\n\"Four\"\r\n");
  EXPECT_FALSE(c2.OpenReestrFuncMacro(Variant(no_definition)));
  // "One" is still stored from the import above, so this part looks up single names instead of
  // comparing the whole list.
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncMacro", {"Three"})), Definition("3"));
  EXPECT_EQ(pa::CStr(Call("ReadReestrFuncMacro", {"Four"})), "");
  EXPECT_TRUE(script.History().empty());
}

// The two failures differ: having nothing to export returns False silently and creates no file,
// while a path that cannot be opened returns False and also shows a box.
TEST_F(Class2Test, ExportWithoutMacrosOrIntoAMissingFolder) {
  const std::string file = home.Path() + "/none.txt";
  EXPECT_FALSE(c2.SaveReestrFuncMacro(Variant(file)));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(script.History().empty());

  c2.WriteReestrFuncMacro("M", Definition("m"));
  script.Answer(pu::vbOK);
  EXPECT_FALSE(c2.SaveReestrFuncMacro(Variant(home.Path() + "/no/folder/m.txt")));
  ASSERT_EQ(script.History().size(), 1u);
  EXPECT_EQ(script.History()[0].prompt, "File not found");
  EXPECT_EQ(script.History()[0].buttons, pu::vbOKOnly);
}

TEST(MacroFile, FieldsFollowTheUsualQuotingRules) {
  struct Case {
    const char* text;
    bool whole;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  // Fields are paired in the order they come, and a comma can end a pair just as a line break
  // does: a,b,c,d gives two pairs. Text between a closing quote and the next comma is dropped, and
  // line breaks inside quotes are kept.
  const Case cases[] = {
      {"", true, {}},
      {"\"a\",\"b\"\r\n\"c\",\"d\"", true, {{"a", "b"}, {"c", "d"}}},
      {"\"a,b\",\"c\"\"d\"\n", true, {{"a,b", "c\"d"}}},
      {"\"multi\r\nline\",\"x\"\r\n", true, {{"multi\r\nline", "x"}}},
      {"\"a\" junk,\"b\"\n", true, {{"a", "b"}}},
      {"a,b,c,d", true, {{"a", "b"}, {"c", "d"}}},
      {"\t x ,  y \r\n\r\n\r\n", true, {{"x", "y"}}},
      {"\"a\",", false, {}},
      {"\"a\",\"b", false, {}},
      {"\"a\",\"b\"\n\"c", false, {{"a", "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, std::string>> got;
    EXPECT_EQ(
        ReadMacroFile(c.text, [&](const std::string& n, const std::string& d) { got.emplace_back(n, d); }),
        c.whole);
    EXPECT_EQ(got, c.pairs);
  }
  EXPECT_EQ(MacroFileLine("n\"1", "d"), "\"n\"\"1\",\"d\"\r\n");
}

}  // namespace
}  // namespace qvor::testing
