#include "platform/automation/accessors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "test_support.h"

namespace platform::automation {
namespace {

// A class whose table is written with the one-line accessors.
class Settings : public Object {
 public:
  std::string Title() const { return title_; }
  void Title(const std::string& value) { title_ = value; }
  std::int16_t Digits() const { return digits_; }
  void Digits(std::int16_t value) { digits_ = value; }
  std::int32_t Count() const { return count_; }
  void Count(std::int32_t value) { count_ = value; }
  double Rate() const { return rate_; }
  void Rate(double value) { rate_ = value; }
  bool Visible() const { return visible_; }
  void Visible(bool value) { visible_ = value; }
  Variant Tag() const { return tag_; }
  void Tag(const Variant& value) { tag_ = value; }
  Variant Owner() const { return owner_; }
  void Owner(const Variant& value) { owner_ = value; }

  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info = [] {
      ClassInfo::Builder<Settings> b("Settings");
      Property(b, MARKETBOOK_ACCESSORS(Settings, Title), 1);
      Property(b, MARKETBOOK_ACCESSORS(Settings, Digits), 2);
      Property(b, MARKETBOOK_ACCESSORS(Settings, Count), 3);
      Property(b, MARKETBOOK_ACCESSORS(Settings, Rate), 4);
      Property(b, MARKETBOOK_ACCESSORS(Settings, Visible), 5);
      Property(b, MARKETBOOK_ACCESSORS(Settings, Tag), 6);
      ObjectProperty(b, MARKETBOOK_ACCESSORS(Settings, Owner), 7);
      return b.Build();
    }();
    return &info;
  }

 private:
  std::string title_;
  std::int16_t digits_ = 0;
  std::int32_t count_ = 0;
  double rate_ = 0;
  bool visible_ = false;
  Variant tag_;
  Variant owner_;
};

// A Let converts the value by the property's type, with that conversion's errors; a Get gives the
// value back; an object property takes Set, not Let.
TEST(Accessors, OneLinePropertiesConvertByTheirType) {
  auto settings = MakeRef<Settings>();
  struct Case {
    const char* member;
    Variant assigned;
    std::string read;  // as testing::Describe gives it, "#n" for an error of the Let
  };
  const std::vector<Case> cases = {
      {"Title", 12, "String:12"},
      {"Digits", "7", "Integer:7"},
      {"Digits", 40000, "#6"},
      {"Count", 2.5, "Long:2"},
      {"Count", "x", "#13"},
      {"Rate", "0.25", "Double:0.25"},
      {"Visible", "true", "Boolean:True"},
      {"Tag", 3.5, "Double:3.5"},
  };
  for (const Case& k : cases) {
    const std::int32_t error =
        testing::ErrorOf([&] { CallByName(*settings, k.member, MemberKind::PropertyLet, k.assigned); });
    const std::string read =
        error ? "#" + std::to_string(error)
              : testing::Describe([&] { return CallByName(*settings, k.member, MemberKind::PropertyGet); });
    EXPECT_EQ(read, k.read) << k.member << " = " << CStr(k.assigned);
  }
  auto other = MakeRef<Settings>();
  CallByName(*settings, "Owner", MemberKind::PropertySet, Variant(Ref<Object>(other)));
  EXPECT_EQ(CallByName(*settings, "Owner", MemberKind::PropertyGet).AsObject(), other.get());
  EXPECT_EQ(testing::ErrorOf([&] { CallByName(*settings, "Owner", MemberKind::PropertyLet, 1); }),
            errnum::NotSupported);
}

}  // namespace
}  // namespace platform::automation
