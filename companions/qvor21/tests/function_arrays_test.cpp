// ZapolnMas over function-description files, and PerezapisMas.
#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "qvor_test_support.h"

namespace qvor::testing {
namespace {

// Elements as "type:text", "E" for Empty, by rows of the first index.
std::vector<std::vector<std::string>> Cells(const pa::Variant& v) {
  std::vector<std::vector<std::string>> rows;
  const pa::SafeArray& a = v.Array();
  for (std::int32_t i = a.LBound(1); i <= a.UBound(1); ++i) {
    std::vector<std::string> row;
    for (std::int32_t j = a.LBound(2); j <= a.UBound(2); ++j) {
      const pa::Variant& x = a.Get(i, j);
      switch (x.Type()) {
        case pa::VarType::Empty:
          row.push_back("E");
          break;
        case pa::VarType::Double:
          row.push_back("D:" + pa::CStr(x));
          break;
        case pa::VarType::Integer:
          row.push_back("I:" + pa::CStr(x));
          break;
        case pa::VarType::Long:
          row.push_back("L:" + pa::CStr(x));
          break;
        case pa::VarType::String:
          row.push_back("S:" + x.AsString());
          break;
        default:
          row.push_back("?" + pa::CStr(x));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::vector<std::string>>;

class ZapolnMasTest : public Class2Test {
 protected:
  const std::string file = WriteFile("functions.ini",
                                     "[Function_RowCol]\r\nRow=3\r\nCol=3\r\nColLeng=5\r\n"
                                     "[Function]\r\nF1=1.5;abc;7\r\nF2=2;x\r\nF3=MvAvg;10;a;b\r\n"
                                     "[Function_Param]\r\nP1=Lag;14;2.5;x;9\r\nP2=Single\r\n");
  pa::Variant Zapoln(std::int16_t mode, std::int32_t kol2 = 0, std::int32_t colp2 = 0) {
    return c2.ZapolnMas(file, mode, kol2, colp2);
  }
};

TEST_F(ZapolnMasTest, ModesOneToSix) {
  // The whole table; the third line has more fields than Col, its tail stays text.
  EXPECT_EQ(Cells(Zapoln(1)),
            (Rows{{"D:1.5", "S:abc", "I:7"}, {"D:2", "S:x", "E"}, {"S:MvAvg", "D:10", "S:a;b"}}));
  // One function line without its first field.
  EXPECT_EQ(Cells(Zapoln(2, 1)), (Rows{{"S:abc", "I:7"}}));
  EXPECT_EQ(Cells(Zapoln(2, 0)), (Rows{{"E", "E"}}));
  // One parameter line without its first field, ColLeng wide.
  EXPECT_EQ(Cells(Zapoln(3, 1)), (Rows{{"D:14", "D:2.5", "S:x", "I:9"}}));
  // One inner field of every function line; the last field is never picked.
  EXPECT_EQ(Cells(Zapoln(4, 1)), (Rows{{"D:1.5"}, {"D:2"}, {"S:MvAvg"}}));
  EXPECT_EQ(Cells(Zapoln(4, 2)), (Rows{{"S:abc"}, {"E"}, {"D:10"}}));
  EXPECT_EQ(Cells(Zapoln(4, 3)), (Rows{{"E"}, {"E"}, {"E"}}));
  // Single fields.
  EXPECT_EQ(pa::CStr(Zapoln(5, 3, 2)), "10");
  EXPECT_EQ(Zapoln(5, 3, 2).Type(), pa::VarType::Double);
  EXPECT_TRUE(Zapoln(5, 1, 3).IsEmpty());
  EXPECT_TRUE(Zapoln(5, 0, 1).IsEmpty());
  EXPECT_EQ(pa::CStr(Zapoln(6, 1, 2)), "14");
  // Field numbers of parameter lines are limited by Col, not ColLeng.
  EXPECT_TRUE(Zapoln(6, 1, 3).IsEmpty());
  EXPECT_TRUE(Zapoln(7).IsEmpty());
  EXPECT_TRUE(script.History().empty());
}

TEST_F(ZapolnMasTest, NumbersAreReadInTheUsersFormat) {
  platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
  const std::string de =
      WriteFile("de.ini", "[Function_RowCol]\r\nRow=1\r\nCol=3\r\n[Function]\r\nF1=1,5;x;2,5\r\n");
  // 2,5 as the last field rounds to the even Integer.
  EXPECT_EQ(Cells(c2.ZapolnMas(de, 1)), (Rows{{"D:1,5", "S:x", "I:2"}}));
}

TEST_F(ZapolnMasTest, WhatCannotBeSizedOrConvertedFails) {
  const std::string wide =
      WriteFile("wide.ini", "[Function_RowCol]\r\nRow=1\r\nCol=2\r\n[Function]\r\nF1=a;40000\r\n");
  const std::string missing = home.Path() + "/missing.ini";
  EXPECT_EQ(ErrorOf([&] { c2.ZapolnMas(missing, 1); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { c2.ZapolnMas(missing, 4, 1); }), pa::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { c2.ZapolnMas(wide, 1); }), pa::errnum::Overflow);
  // A parameter line of a single field.
  EXPECT_EQ(ErrorOf([&] { Zapoln(3, 2); }), pa::errnum::SubscriptOutOfRange);
  // Modes 5 and 6 with Col read as 0 give Empty.
  EXPECT_TRUE(c2.ZapolnMas(missing, 5, 1, 1).IsEmpty());
}

pa::Variant Source() {
  // 5 rows by 3 columns, from 1.
  pa::SafeArray a(pa::VarType::Variant, {{1, 5}, {1, 3}});
  for (std::int32_t r = 1; r <= 5; ++r)
    for (std::int32_t c = 1; c <= 3; ++c) a.Set(r, c, pa::Variant(std::to_string(r * 10 + c)));
  return pa::Variant(std::move(a));
}

TEST_F(Class2Test, PerezapisMasCopiesABandTurnedOnItsSideAndTypedByTheMask) {
  const pa::Variant result = Call("PerezapisMas", {Source(), std::int32_t{2}, std::int32_t{2}, "sD"});
  EXPECT_EQ(result.Array().UBound(1), 3);
  EXPECT_EQ(result.Array().UBound(2), 2);
  EXPECT_EQ(Cells(result), (Rows{{"S:21", "D:31"}, {"S:22", "D:32"}, {"S:23", "D:33"}}));
  // Letters L and I; a mask shorter than the band leaves its columns Empty.
  EXPECT_EQ(
      Cells(c2.PerezapisMas(Source(), pa::Variant(std::int32_t{1}), pa::Variant(std::int32_t{3}), "LI")),
      (Rows{{"L:11", "I:21", "E"}, {"L:12", "I:22", "E"}, {"L:13", "I:23", "E"}}));

  pa::SafeArray blanks(pa::VarType::Variant, {{1, 1}, {1, 2}});
  blanks.Set(1, 1, pa::Variant("  "));
  blanks.Set(1, 2, pa::Variant(""));
  EXPECT_EQ(Cells(c2.PerezapisMas(pa::Variant(blanks), pa::Variant(std::int32_t{1}),
                                  pa::Variant(std::int32_t{1}), "L")),
            (Rows{{"I:0"}, {"I:0"}}));
}

TEST_F(Class2Test, PerezapisMasFailures) {
  pa::SafeArray from0(pa::VarType::Variant, {{1, 2}, {0, 1}});
  pa::SafeArray wide(pa::VarType::Variant, {{1, 1}, {1, 40000}});
  const pa::Variant one(std::int32_t{1});
  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t error;
  };
  const Case cases[] = {
      {"columns not from 1", [&] { c2.PerezapisMas(pa::Variant(from0), one, one, "S"); },
       pa::errnum::SubscriptOutOfRange},
      {"text for D",
       [&] {
         pa::SafeArray t(pa::VarType::Variant, {{1, 1}, {1, 1}});
         t.Set(1, 1, pa::Variant("abc"));
         c2.PerezapisMas(pa::Variant(t), one, one, "D");
       },
       pa::errnum::TypeMismatch},
      {"bounds beyond 16 bits", [&] { c2.PerezapisMas(pa::Variant(wide), one, one, "S"); },
       pa::errnum::Overflow},
      {"no rows to copy", [&] { c2.PerezapisMas(Source(), one, pa::Variant(std::int32_t{0}), "S"); },
       pa::errnum::SubscriptOutOfRange},
      {"not an array", [&] { c2.PerezapisMas(pa::Variant("x"), one, one, "S"); }, pa::errnum::TypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }
}

}  // namespace
}  // namespace qvor::testing
