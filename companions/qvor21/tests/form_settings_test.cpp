// The registry settings of forms through the class's members by name, as the add-in calls them.
#include "platform/automation/safearray.h"
#include "qvor_test_support.h"

namespace qvor::testing {
namespace {

using pa::Variant;

std::vector<Variant> Empties(std::size_t n) { return std::vector<Variant>(n); }

std::vector<std::string> Texts(const std::vector<Variant>& args, std::size_t from, std::size_t n) {
  std::vector<std::string> out;
  // Flags become T or F, so a real Boolean can be told from a text such as "-1", which is kept as
  // it is.
  for (std::size_t i = from; i < from + n; ++i)
    out.push_back(args[i].Type() == pa::VarType::Boolean ? (args[i].AsBoolean() ? "T" : "F")
                                                         : pa::CStr(args[i]));
  return out;
}

// Nothing is stored for the form yet, so the Empty arguments must come back as the defaults, and
// the same values must appear in the settings, with flags written as -1 and 0.
TEST_F(Class2Test, FirstReadParForm9StoresItsSixteenDefaults) {
  std::vector<Variant> args = Empties(16);
  args.push_back(Variant("frmMvAvg"));
  Call("ReadParForm9", args);
  EXPECT_EQ(Texts(args, 0, 16), (std::vector<std::string>{"MSFT", "360", "710000", "T", "T", "T", "T", "T",
                                                          "T", "T", "T", "F", "F", "T", "A1", "T"}));
  const char* stored[16] = {"MSFT", "360", "710000", "-1", "-1", "-1", "-1", "-1",
                            "-1",   "-1",  "-1",     "0",  "0",  "-1", "A1", "-1"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Setting("frmMvAvg", "Key" + std::to_string(i + 1)), stored[i]) << i;
  // The object remembers the section of the form it last read.
  EXPECT_EQ(c2.CurrentSection(), "frmMvAvg");
}

// written[0] is Key1, so the checks on Key5, Key8 and Key16 look at the Integer -1, the text "-1"
// and the Long 1. Keys 1, 2, 3 and 15 are texts in form 9; the others are flags.
TEST_F(Class2Test, FormWritesReadBackAndFlagsAreTrueOnlyForMinusOne) {
  std::vector<Variant> written = {Variant("IBM"),
                                  Variant(std::int32_t{90}),
                                  Variant("5"),
                                  Variant(false),
                                  Variant(std::int16_t{-1}),
                                  Variant(true),
                                  Variant(0.0),
                                  Variant("-1"),
                                  Variant(false),
                                  Variant(true),
                                  Variant(false),
                                  Variant(true),
                                  Variant(true),
                                  Variant(false),
                                  Variant("B7"),
                                  Variant(std::int32_t{1})};
  std::vector<Variant> args = written;
  args.push_back(Variant("frmA"));
  Call("WriteParForm9", args);
  EXPECT_EQ(Setting("frmA", "Key2"), "90");
  EXPECT_EQ(Setting("frmA", "Key5"), "-1");  // the number -1 is true
  EXPECT_EQ(Setting("frmA", "Key8"), "0");   // a text is not
  EXPECT_EQ(Setting("frmA", "Key16"), "0");  // nor is 1
  std::vector<Variant> read = Empties(16);
  read.push_back(Variant("frmA"));
  Call("ReadParForm9", read);
  EXPECT_EQ(Texts(read, 0, 16), (std::vector<std::string>{"IBM", "90", "5", "F", "T", "T", "F", "F", "F", "T",
                                                          "F", "T", "T", "F", "B7", "F"}));
  // Written by hand as "True": false.
  ps::SaveSetting(kSettingsApplication, "frmA", "Key4", "True");
  // read still holds the values of the first reading, so the call also shows that arguments are
  // replaced whatever they held.
  Call("ReadParForm9", read);
  EXPECT_EQ(read[3].AsBoolean(), false);

  // Form 3: Key1, Key2 texts, the rest flags.
  std::vector<Variant> form3 = written;
  // Key3 is a text in form 9 but a flag in form 3, so "5" gives way to a Boolean. Key15 keeps
  // "B7", which as a flag is stored as false and reads back as F.
  form3[2] = Variant(true);
  form3.push_back(Variant("frmB"));
  Call("WriteParForm3", form3);
  // The section already holds Key2, so the reading must give "90" and not this colour.
  std::vector<Variant> back3 = {Variant("&H00FF00&")};
  for (int i = 0; i < 16; ++i) back3.push_back(Variant());
  back3.push_back(Variant("frmB"));
  Call("ReadParForm3", back3);
  EXPECT_EQ(Texts(back3, 1, 16), (std::vector<std::string>{"IBM", "90", "T", "F", "T", "T", "F", "F", "F",
                                                           "T", "F", "T", "T", "F", "F", "F"}));
}

TEST_F(Class2Test, ReadParForm3TakesTheColourOnFirstUseOnly) {
  // The colour is args[0], so Key1 is args[1] and Key2, which takes the colour as its default, is
  // args[2].
  std::vector<Variant> args = {Variant("&H0000FF&")};
  for (int i = 0; i < 16; ++i) args.push_back(Variant());
  args.push_back(Variant("frmColor"));
  Call("ReadParForm3", args);
  EXPECT_EQ(Texts(args, 1, 16), (std::vector<std::string>{"2", "&H0000FF&", "T", "T", "T", "F", "T", "T", "T",
                                                          "F", "F", "F", "T", "T", "T", "T"}));
  EXPECT_EQ(Setting("frmColor", "Key2"), "&H0000FF&");
  // Key2 was stored by the first call, so a new colour must change nothing.
  args[0] = Variant("&HFFFFFF&");
  Call("ReadParForm3", args);
  EXPECT_EQ(pa::CStr(args[2]), "&H0000FF&");
}

TEST_F(Class2Test, DeleteParForm3StopsAtTheFirstAbsentKey) {
  // Key6 is left out to make the deletion fail in the middle.
  for (int i = 1; i <= 16; ++i)
    if (i != 6) ps::SaveSetting(kSettingsApplication, "frmC", "Key" + std::to_string(i), "x");
  EXPECT_EQ(ErrorOf([&] { Call("DeleteParForm3", {"frmC"}); }), pa::errnum::InvalidProcedureCall);
  // Keys 1 to 5 were deleted before the error and are not restored, Key6 was never there, and keys
  // 7 to 16 were not reached.
  for (int i = 1; i <= 16; ++i)
    EXPECT_EQ(Setting("frmC", "Key" + std::to_string(i)), i <= 6 ? "<absent>" : "x") << i;
  // Adding 1 to 6 again makes all sixteen present, so this time the deletion runs to its end and
  // leaves no section.
  for (int i = 1; i <= 6; ++i) ps::SaveSetting(kSettingsApplication, "frmC", "Key" + std::to_string(i), "x");
  Call("DeleteParForm3", {"frmC"});
  EXPECT_TRUE(ps::GetAllSettings(kSettingsApplication, "frmC").IsEmpty());
}

TEST_F(Class2Test, IntradaySectionsReadTheirDefaultsAndReadBackWhatWasWritten) {
  // The intraday members take no form name: the first pair works on the section "Dayvio", the
  // second on "Dayvio2".
  std::vector<Variant> day = Empties(8);
  Call("ReadParIntrad2", day);
  EXPECT_EQ(Texts(day, 0, 8), (std::vector<std::string>{"2", "30", "300", "T", "T", "F", "F", "F"}));
  EXPECT_EQ(Setting("Dayvio", "Key6"), "0");
  std::vector<Variant> day_w = {Variant("5"),  Variant("15"), Variant("60"),  Variant(false),
                                Variant(true), Variant(true), Variant(false), Variant(true)};
  Call("WriteParIntrad2", day_w);
  Call("ReadParIntrad2", day);
  EXPECT_EQ(Texts(day, 0, 8), (std::vector<std::string>{"5", "15", "60", "F", "T", "T", "F", "T"}));

  std::vector<Variant> day2 = Empties(15);
  Call("ReadParIntrad3", day2);
  EXPECT_EQ(Texts(day2, 0, 15), (std::vector<std::string>{"30", "300", "T", "T", "T", "T", "T", "T", "T", "T",
                                                          "T", "T", "T", "T", "T"}));
  // Che13 is the last of the fifteen, at index 14, and its true is stored as -1.
  EXPECT_EQ(Setting("Dayvio2", "Che13"), "-1");
  std::vector<Variant> day2_w = Empties(15);
  day2_w[0] = Variant("10");
  day2_w[1] = Variant("20");
  // Index 2 is Che1 and true, index 3 is Che2 and false, and so on; with alternating flags, a
  // shift by one key would show.
  for (int i = 2; i < 15; ++i) day2_w[i] = Variant(i % 2 == 0);
  Call("WriteParIntrad3", day2_w);
  Call("ReadParIntrad3", day2);
  EXPECT_EQ(Texts(day2, 0, 15), (std::vector<std::string>{"10", "20", "T", "F", "T", "F", "T", "F", "T", "F",
                                                          "T", "F", "T", "F", "T"}));
}

TEST_F(Class2Test, NamedValuesReadWithDefaultsTrimmedAndWrittenBack) {
  // Function name and type: the default on first use, stored; afterwards the stored text.
  std::vector<Variant> name = {Variant("frmF"), Variant(), Variant("MvAvg")};
  Call("MyReadReestrNameFunc", name);
  EXPECT_EQ(pa::CStr(name[1]), "MvAvg");
  EXPECT_EQ(Setting("frmF", "NameFunction"), "MvAvg");
  // The blanks around the name must be gone when it is read back.
  Call("MyWriteReestrNameFunc", {"frmF", "  ExpMvAvg "});
  // A different default shows that the stored text wins once the key exists.
  name[2] = Variant("Other");
  Call("MyReadReestrNameFunc", name);
  EXPECT_EQ(pa::CStr(name[1]), "ExpMvAvg");

  std::vector<Variant> type = {Variant("frmF"), Variant(), Variant(std::int32_t{3})};
  Call("MyReadReestrTypeFunc", type);
  EXPECT_EQ(pa::CStr(type[1]), "3");
  Call("MyWriteReestrTypeFunc", {"frmF", std::int32_t{7}});
  Call("MyReadReestrTypeFunc", type);
  EXPECT_EQ(pa::CStr(type[1]), "7");
  // The settings hold text, so the Long 7 that was written comes back as the string "7".
  EXPECT_EQ(type[1].Type(), pa::VarType::String);

  // A parameter: absent keeps the value it came with and stores it; " 5 " reads as "5".
  std::vector<Variant> param = {Variant("frmF"), Variant("Lag"), Variant(std::int32_t{14})};
  Call("MyReadReestrParam", param);
  // With the key absent the argument is left alone, a Long still, while its text form "14" goes
  // into the settings. The later reading finds the key and replaces the Long with text.
  EXPECT_EQ(param[2].Type(), pa::VarType::Long);
  EXPECT_EQ(Setting("frmF", "Lag"), "14");
  Call("MyWriteReestrParam", {"frmF", "Lag", " 5 "});
  Call("MyReadReestrParam", param);
  EXPECT_EQ(pa::CStr(param[2]), "5");
  // The key of a parameter is the text form of its name.
  Call("MyWriteReestrParam", {"frmF", std::int32_t{12}, 1.5});
  EXPECT_EQ(Setting("frmF", "12"), "1.5");
}

TEST_F(Class2Test, MyDeleleReestrParamRemovesAKeyOrTheWholeSection) {
  Call("MyWriteReestrParam", {"frmD", "A", "1"});
  Call("MyWriteReestrParam", {"frmD", "B", "2"});
  EXPECT_TRUE(Call("MyDeleleReestrParam", {"frmD", "A"}).IsEmpty());
  EXPECT_EQ(Setting("frmD", "A"), "<absent>");
  EXPECT_EQ(Setting("frmD", "B"), "2");
  // Deleting the same key twice is an error the second time, not a silent success.
  EXPECT_EQ(ErrorOf([&] { Call("MyDeleleReestrParam", {"frmD", "A"}); }), pa::errnum::InvalidProcedureCall);
  // An empty name is no key: the section stays.
  EXPECT_EQ(ErrorOf([&] { Call("MyDeleleReestrParam", {"frmD", ""}); }), pa::errnum::InvalidProcedureCall);
  EXPECT_EQ(Setting("frmD", "B"), "2");
  // With the name left out, the whole section goes, the remaining key B included; repeating the
  // call then fails because there is no section to delete.
  Call("MyDeleleReestrParam", {"frmD"});
  EXPECT_TRUE(ps::GetAllSettings(kSettingsApplication, "frmD").IsEmpty());
  EXPECT_EQ(ErrorOf([&] { Call("MyDeleleReestrParam", {"frmD"}); }), pa::errnum::InvalidProcedureCall);
}

}  // namespace
}  // namespace qvor::testing
