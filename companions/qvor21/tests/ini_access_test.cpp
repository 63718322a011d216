// The INI methods: results, the section array, and the error trap's message boxes.
#include <filesystem>

#include "platform/automation/safearray.h"
#include "platform/ui/msgbox.h"
#include "qvor_test_support.h"

namespace qvor::testing {
namespace {

// The section array as rows of texts, "<E>" for an Empty element: rows[entry][field].
std::vector<std::vector<std::string>> Entries(const pa::Variant& v) {
  std::vector<std::vector<std::string>> rows;
  const pa::SafeArray& a = v.Array();
  // The array's first dimension is the field and the second is the entry, so Get takes (f, e). The
  // outer loop walks dimension 2 to produce one row per entry, and both upper bounds are
  // inclusive.
  for (std::int32_t e = a.LBound(2); e <= a.UBound(2); ++e) {
    std::vector<std::string> row;
    for (std::int32_t f = a.LBound(1); f <= a.UBound(1); ++f) {
      const pa::Variant& x = a.Get(f, e);
      // The marker keeps a field the entry did not have distinct from one that is present with an
      // empty text.
      row.push_back(x.IsEmpty() ? "<E>" : pa::CStr(x));
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(Class2Test, GetSectionSplitsEachEntryIntoTheFieldsOfTheFirst) {
  const std::string file = WriteFile("sections.ini",
                                     "[Two]\r\na=1;2;3\r\nb=x;y\r\n"
                                     "[Long]\r\nk=1;2\r\nm=a;b;c;d\r\n"
                                     "[Plain]\r\nname= spaced value \r\n");
  const pa::Variant two = c2.GetSection("Two", file);
  ASSERT_TRUE(two.IsArray());
  // Both dimensions count from 1. The first entry, a=1;2;3, gives its key plus three parts, so
  // every row has 4 fields; the shorter b=x;y fills three of them and leaves the fourth Empty.
  EXPECT_EQ(two.Array().LBound(1), 1);
  EXPECT_EQ(two.Array().UBound(1), 4);
  EXPECT_EQ(two.Array().LBound(2), 1);
  EXPECT_EQ(two.Array().UBound(2), 2);
  EXPECT_EQ(Entries(two),
            (std::vector<std::vector<std::string>>{{"a", "1", "2", "3"}, {"b", "x", "y", "<E>"}}));
  // An entry with more fields than the first keeps its tail in the last field, nothing beyond.
  EXPECT_EQ(Entries(c2.GetSection("Long", file)),
            (std::vector<std::vector<std::string>>{{"k", "1", "2"}, {"m", "a", "b;c;d"}}));
  // The section is found although the case differs from "[Plain]", and the blanks around the value
  // are dropped. A value without a semicolon gives two fields, the key and the value.
  EXPECT_EQ(Entries(c2.GetSection("plain", file)),
            (std::vector<std::vector<std::string>>{{"name", "spaced value"}}));
  EXPECT_TRUE(script.History().empty());
}

TEST_F(Class2Test, GetSectionReportsError5ForWhatHasNoEntries) {
  const std::string file = WriteFile("bad.ini", "[Empty]\r\n[NoEquals]\r\na=1\r\njust text\r\n");
  const std::string missing = home.Path() + "/missing.ini";
  struct Case {
    const char* section;
    std::string file;
  };
  // "NoEquals" has a good entry before the line without an equals sign, yet the whole result is
  // Empty: one unreadable line discards the section rather than giving a partial array.
  const Case cases[] = {{"Empty", file}, {"Absent", file}, {"NoEquals", file}, {"Any", missing}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // The answer has to be queued before the call, because the box is modal and the scripted
    // driver closes it while GetSection is still running.
    script.Answer(pu::vbOK);
    EXPECT_TRUE(c2.GetSection(c.section, c.file).IsEmpty());
    // This must be an ASSERT, since back() on an empty history is undefined.
    ASSERT_FALSE(script.History().empty());
    const pu::Shown& box = script.History().back();
    EXPECT_EQ(box.caption, "GetSection");
    EXPECT_EQ(box.prompt, "Error: <5> - Invalid procedure call or argument   File=" + c.file);
    EXPECT_EQ(box.buttons, pu::vbExclamation | pu::vbOKOnly);
  }
  // Four answers were queued, one per case, and none is left over, so each case really used its
  // own.
  EXPECT_EQ(script.Pending(), 0u);
}

// The 200 entries have 10 to 12 characters each, about 2,300 in total, which is more than
// GetSection can take in. The expected result is Empty with error 5, so a caller cannot mistake
// the first part of a section for all of it.
TEST_F(Class2Test, ASectionCutByItsBufferIsAnErrorNotAShortList) {
  std::string text = "[Big]\r\n";
  for (int i = 0; i < 200; ++i) text += "key" + std::to_string(i) + "=value\r\n";
  const std::string file = WriteFile("big.ini", text);
  script.Answer(pu::vbOK);
  EXPECT_TRUE(c2.GetSection("Big", file).IsEmpty());
  EXPECT_EQ(script.History().at(0).prompt, "Error: <5> - Invalid procedure call or argument   File=" + file);
}

TEST_F(Class2Test, ValuesAreReadAndWrittenWithoutMessagesForWhatIsMissing) {
  const std::string file = home.Path() + "/Settivo.ini";
  // The reads come before any write, so that the check on the file's existence proves that reading
  // does not create it.
  EXPECT_EQ(c2.GetValueString("AutoUpdate", "ProductName", file), "");
  EXPECT_EQ(c2.GetValueInteger("AutoUpdate", "Count", file), 0);
  EXPECT_FALSE(std::filesystem::exists(file));

  EXPECT_EQ(c2.SetValue("AutoUpdate", "ProductName", "Chartivo", file), -1);  // creates the file
  EXPECT_EQ(c2.SetValue("AutoUpdate", "ProductHome", "127.0.0.1:8080", file), -1);
  // The second key joins the existing section instead of starting another, and each line ends in
  // CR LF.
  EXPECT_EQ(ReadFile(file), "[AutoUpdate]\r\nProductName=Chartivo\r\nProductHome=127.0.0.1:8080\r\n");
  EXPECT_EQ(c2.GetValueString("AutoUpdate", "ProductName", file), "Chartivo");
  EXPECT_EQ(c2.GetValueString("AutoUpdate", "Missing", file), "");

  // A value longer than the buffer comes back cut to 1,023 characters.
  EXPECT_EQ(c2.SetValue("Long", "Text", std::string(1500, 'x'), file), -1);
  EXPECT_EQ(c2.GetValueString("Long", "Text", file), std::string(1023, 'x'));
  // A folder that does not exist cannot take the file: 0, without a message.
  EXPECT_EQ(c2.SetValue("S", "K", "V", home.Path() + "/no/such/folder/x.ini"), 0);
  EXPECT_TRUE(script.History().empty());
}

// The limits are those of a signed 16-bit number: -32768 and 32767 pass, -32769 and 40000 do not.
// An overflow gives 0 with a message, not a wrapped value (70000 would wrap to 4464), while text
// and an absent key give 0 silently.
TEST_F(Class2Test, GetValueIntegerGivesA16BitIntegerAndReportsOverflow) {
  const std::string file =
      WriteFile("numbers.ini",
                "[N]\r\nsmall=123\r\nneg=-32768\r\ntop=32767\r\nbig=40000\r\nhuge=70000\r\n"
                "low=-32769\r\ntext=abc\r\n");
  struct Case {
    const char* key;
    std::int16_t result;
    bool overflow;
  };
  const Case cases[] = {{"small", 123, false}, {"neg", -32768, false}, {"top", 32767, false},
                        {"big", 0, true},      {"huge", 0, true},      {"low", 0, true},
                        {"text", 0, false},    {"absent", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.overflow) script.Answer(pu::vbOK);
    // The history grows over the cases, so each case compares with the count just before its own
    // call.
    const std::size_t before = script.History().size();
    // Calling by name returns the Variant itself, which lets the test check the type Integer as
    // well as the number.
    const pa::Variant result = Call("GetValueInteger", {"N", c.key, file});
    EXPECT_EQ(result.Type(), pa::VarType::Integer);
    EXPECT_EQ(result.AsInteger(), c.result);
    ASSERT_EQ(script.History().size(), before + (c.overflow ? 1 : 0));
    if (c.overflow) {
      EXPECT_EQ(script.History().back().caption, "GetValueInteger");
      EXPECT_EQ(script.History().back().prompt, "Error: <6> - Overflow   File=" + file);
    }
  }
}

TEST_F(Class2Test, SetValueRefusesAValueWithALineBreak) {
  const std::string file = home.Path() + "/x.ini";
  // A line break would add a line of its own: the platform refuses it.
  EXPECT_EQ(c2.SetValue("S", "K", "one\r\ntwo=2", file), 0);
  // The refusal shows only in the result 0; there is no box, and no file is left behind.
  EXPECT_TRUE(script.History().empty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qvor::testing
