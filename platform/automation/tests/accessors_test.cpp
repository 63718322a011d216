#include "platform/automation/accessors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "test_support.h"

namespace platform::automation {
namespace {

// An object of another class, for assignments a property must refuse.
class Other : public Object {
 public:
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info = ClassInfo::Builder<Other>("Other").Build();
    return &info;
  }
};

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
  // A number read back, checked by the setter itself: only numbers, else 5.
  double Weight() const { return weight_; }
  void Weight(const Variant& value) {
    if (!value.IsNumber() || value.IsString()) RaiseError(errnum::InvalidProcedureCall);
    weight_ = CDbl(value);
  }
  // An object of this class, or none.
  Ref<Settings> Parent() const { return parent_; }
  void Parent(Settings* value) { parent_ = Ref<Settings>(value); }
  // A value or an object, taken by Let and by Set.
  Variant Data() const { return data_; }
  void Data(const Variant& value) { data_ = value; }
  std::int32_t m_Color = 0;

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
      Property(b, MARKETBOOK_ACCESSORS(Settings, Weight), 8);
      ObjectProperty(b, MARKETBOOK_ACCESSORS(Settings, Parent), 9);
      VariantProperty(b, MARKETBOOK_ACCESSORS(Settings, Data), 10);
      Property(b, MARKETBOOK_FIELD(Settings, m_Color), 11);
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
  double weight_ = 0;
  Ref<Settings> parent_;
  Variant data_;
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
      // A setter that takes a Variant while its getter gives a number checks the value itself.
      {"Weight", 0.25, "Double:0.25"},
      {"Weight", "0.5", "#5"},
      // A public variable converts by its own type.
      {"m_Color", "12", "Long:12"},
      {"m_Color", 2.5, "Long:2"},
      {"m_Color", "x", "#13"},
      {"Data", "text", "String:text"},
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

// An object property whose getter gives a Ref<X> hands its setter the object as an X: Nothing
// clears it, an object of another class is a type mismatch and a value no object, and neither
// changes it. A property that holds a value or an object takes Let and Set alike.
TEST(Accessors, ObjectsAsTheirClassAndValuesOrObjects) {
  auto settings = MakeRef<Settings>();
  auto parent = MakeRef<Settings>();
  auto set = [&](const char* member, Variant value) {
    return testing::ErrorOf([&] { CallByName(*settings, member, MemberKind::PropertySet, value); });
  };
  auto object = [&](const char* member) {
    return CallByName(*settings, member, MemberKind::PropertyGet).AsObject();
  };
  EXPECT_EQ(set("Parent", Variant(Ref<Object>(parent))), 0);
  EXPECT_EQ(object("Parent"), parent.get());
  EXPECT_EQ(set("Parent", Variant(Ref<Object>(MakeRef<Other>()))), errnum::TypeMismatch);
  EXPECT_EQ(set("Parent", Variant(3)), errnum::ObjectRequired);  // Set takes objects only
  EXPECT_EQ(object("Parent"), parent.get());
  EXPECT_EQ(set("Parent", Variant::Nothing()), 0);
  EXPECT_EQ(settings->Parent().get(), nullptr);

  EXPECT_EQ(set("Data", Variant(Ref<Object>(parent))), 0);
  EXPECT_EQ(object("Data"), parent.get());
  CallByName(*settings, "Data", MemberKind::PropertyLet, 7);
  EXPECT_EQ(testing::Describe([&] { return CallByName(*settings, "Data", MemberKind::PropertyGet); }),
            "Long:7");
}

}  // namespace
}  // namespace platform::automation
