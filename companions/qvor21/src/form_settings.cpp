// The registry settings of the add-in's forms, function lags and macro definitions.
#include <string>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"
#include "platform/system/settings.h"
#include "qvor/class2.h"

namespace qvor {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace rt = platform::runtime;

namespace {

constexpr const char* kIntradaySection = "Dayvio";
// Both intraday sections are fixed, so their methods neither take a section name nor change
// section_.
constexpr const char* kIntradaySection2 = "Dayvio2";

// A key and its default: a text, or a flag (the Integer -1 or 0).
struct KeyDefault {
  const char* key;
  bool flag;
  // Null for a flag, and also for a text whose default the caller supplies at run time.
  const char* text;  // the text default
  std::int16_t flagDefault;
};

constexpr KeyDefault Text(const char* key, const char* text) { return {key, false, text, 0}; }
constexpr KeyDefault Flag(const char* key, std::int16_t value) { return {key, true, nullptr, value}; }

// The position in a table is the position in the caller's argument array: row 0 goes with keys[0].
// Moving a row would therefore pair a stored key with another argument.
constexpr KeyDefault kForm9[16] = {
    Text("Key1", "MSFT"), Text("Key2", "360"), Text("Key3", "710000"), Flag("Key4", -1),
    Flag("Key5", -1),     Flag("Key6", -1),    Flag("Key7", -1),       Flag("Key8", -1),
    Flag("Key9", -1),     Flag("Key10", -1),   Flag("Key11", -1),      Flag("Key12", 0),
    Flag("Key13", 0),     Flag("Key14", -1),   Text("Key15", "A1"),    Flag("Key16", -1)};

// Key2's default is the caller's colour text.
constexpr KeyDefault kForm3[16] = {
    Text("Key1", "2"), Text("Key2", nullptr), Flag("Key3", -1),  Flag("Key4", -1),
    Flag("Key5", -1),  Flag("Key6", 0),       Flag("Key7", -1),  Flag("Key8", -1),
    Flag("Key9", -1),  Flag("Key10", 0),      Flag("Key11", 0),  Flag("Key12", 0),
    Flag("Key13", -1), Flag("Key14", -1),     Flag("Key15", -1), Flag("Key16", -1)};

constexpr KeyDefault kIntraday2[8] = {Text("Key1", "2"), Text("Key2", "30"), Text("Key3", "300"),
                                      Flag("Key4", -1),  Flag("Key5", -1),   Flag("Key6", 0),
                                      Flag("Key7", 0),   Flag("Key8", 0)};

// This table does not start at Key1: args[0] is Key2, args[2] is Che1 and args[14] is Che13.
constexpr KeyDefault kIntraday3[15] = {
    Text("Key2", "30"), Text("Key3", "300"), Flag("Che1", -1),  Flag("Che2", -1),  Flag("Che3", -1),
    Flag("Che4", -1),   Flag("Che5", -1),    Flag("Che6", -1),  Flag("Che7", -1),  Flag("Che8", -1),
    Flag("Che9", -1),   Flag("Che10", -1),   Flag("Che11", -1), Flag("Che12", -1), Flag("Che13", -1)};

// A flag argument is true when it is the Boolean True or the number -1.
bool IsTrue(const Variant& v) {
  if (v.Type() == pa::VarType::Boolean) return v.AsBoolean();
  // Empty counts as false. Of the numbers only -1 is true, so an argument of 1 is stored as "0".
  if (v.IsEmpty() || !v.IsNumber()) return false;
  return pa::CDbl(v) == -1.0;
}

// A read value as the key's argument receives it: the text, or True exactly for "-1".
Variant ArgumentValue(const KeyDefault& k, const Variant& read) {
  if (!k.flag) return read;
  // A stored value arrives as a String and must match exactly: "-1" gives True, while "1" or
  // "True" gives False.
  if (read.IsString()) return Variant(read.AsString() == "-1");
  // A flag that was absent arrives as its Integer default instead of a String, and is compared as
  // a number.
  return Variant(pa::CLng(read) == -1);
}

// N comes from the table, and `args` must point to at least that many Variants. Keys are saved one
// at a time, so an error in converting a later text leaves the earlier keys written.
template <std::size_t N>
void WriteKeys(const std::string& section, const KeyDefault (&keys)[N], const Variant* args) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::string value = keys[i].flag ? (IsTrue(args[i]) ? "-1" : "0") : pa::CStr(args[i]);
    ps::SaveSetting(kSettingsApplication, section, keys[i].key, value);
  }
}

}  // namespace

// An absent key and a stored empty text look the same here, since both read as "". Either way the
// default is saved and returned in its own type: a missing flag gives the Integer -1 now and the
// String "-1" on the next read.
Variant Class2::ReadWithDefault(const std::string& section, const char* key, const Variant& defaultValue) {
  const std::string stored = ps::GetSetting(kSettingsApplication, section, key, "");
  if (!stored.empty()) return Variant(stored);
  ps::SaveSetting(kSettingsApplication, section, key, pa::CStr(defaultValue));
  return defaultValue;
}

namespace {

// Fills args[0] to args[N-1] in table order. The reading itself is passed in as `read`, because
// ReadWithDefault is a private member that this free function cannot call.
template <std::size_t N, class Read>
void ReadKeys(const KeyDefault (&keys)[N], Variant* args, const std::string* colour, Read read) {
  for (std::size_t i = 0; i < N; ++i) {
    const KeyDefault& k = keys[i];
    // `colour` is dereferenced only for a text row with a null default. Such a table needs a
    // non-null `colour`; the others may pass nullptr.
    const Variant def = k.flag ? Variant(k.flagDefault) : Variant(std::string(k.text ? k.text : *colour));
    args[i] = ArgumentValue(k, read(k.key, def));
  }
}

}  // namespace

void Class2::ReadParForm9(Variant* keys, const std::string& Kuda) {
  // The section is set first, because the lambda below reads section_ and not Kuda.
  section_ = Kuda;
  ReadKeys(kForm9, keys, nullptr,
           [&](const char* key, const Variant& def) { return ReadWithDefault(section_, key, def); });
}

// MyColor matters only while Key2 is absent or empty. The first read then stores it, so a later
// call with another colour still returns the stored one.
void Class2::ReadParForm3(const std::string& MyColor, Variant* keys, const std::string& Kuda) {
  section_ = Kuda;
  ReadKeys(kForm3, keys, &MyColor,
           [&](const char* key, const Variant& def) { return ReadWithDefault(section_, key, def); });
}

void Class2::WriteParForm9(const Variant* keys, const std::string& Kuda) {
  section_ = Kuda;
  WriteKeys(section_, kForm9, keys);
}

void Class2::WriteParForm3(const Variant* keys, const std::string& Kuda) {
  section_ = Kuda;
  WriteKeys(section_, kForm3, keys);
}

void Class2::DeleteParForm3(const std::string& Kuda) {
  section_ = Kuda;
  // Removes only Key1 to Key16 one by one, so other values of the section, such as NameFunction or
  // TypeFunction, stay.
  for (int i = 1; i <= 16; ++i) ps::DeleteSetting(kSettingsApplication, section_, "Key" + std::to_string(i));
}

// Leaves section_ alone, so CurrentSection still reports the last form section after this call.
void Class2::ReadParIntrad2(Variant* keys) {
  ReadKeys(kIntraday2, keys, nullptr,
           [&](const char* key, const Variant& def) { return ReadWithDefault(kIntradaySection, key, def); });
}

void Class2::WriteParIntrad2(const Variant* keys) { WriteKeys(kIntradaySection, kIntraday2, keys); }

void Class2::ReadParIntrad3(Variant* keys) {
  ReadKeys(kIntraday3, keys, nullptr,
           [&](const char* key, const Variant& def) { return ReadWithDefault(kIntradaySection2, key, def); });
}

void Class2::WriteParIntrad3(const Variant* keys) { WriteKeys(kIntradaySection2, kIntraday3, keys); }

namespace {

// A named value: the stored text without surrounding blanks, or else the default, written.
void ReadNamed(const std::string& section, const std::string& key, Variant& out,
               const Variant& defaultValue) {
  const std::string stored = ps::GetSetting(kSettingsApplication, section, key, "");
  // The test comes before the trimming, so a stored text of blanks only gives "" and not the
  // default.
  if (!stored.empty()) {
    out = Variant(rt::Trim(stored));
    return;
  }
  Variant def = defaultValue;  // `out` and the default may be one Variant
  ps::SaveSetting(kSettingsApplication, section, key, pa::CStr(def));
  // `out` changes only after the default has been converted and saved, so an error in either step
  // leaves the caller's value as it was.
  out = std::move(def);
}

}  // namespace

void Class2::MyReadReestrNameFunc(const std::string& Kuda, Variant& GlobalNameFunction,
                                  const Variant& MyNameFunction) {
  section_ = Kuda;
  ReadNamed(section_, "NameFunction", GlobalNameFunction, MyNameFunction);
}

void Class2::MyWriteReestrNameFunc(const std::string& Kuda, const Variant& GlobalNameFunction) {
  section_ = Kuda;
  ps::SaveSetting(kSettingsApplication, section_, "NameFunction", pa::CStr(GlobalNameFunction));
}

void Class2::MyWriteReestrTypeFunc(const std::string& Kuda, const Variant& GlobalTypeFunction) {
  section_ = Kuda;
  ps::SaveSetting(kSettingsApplication, section_, "TypeFunction", pa::CStr(GlobalTypeFunction));
}

void Class2::MyReadReestrTypeFunc(const std::string& Kuda, Variant& GlobalTypeFunction,
                                  const Variant& MyTypeFunction) {
  section_ = Kuda;
  ReadNamed(section_, "TypeFunction", GlobalTypeFunction, MyTypeFunction);
}

// The key name is free, so a NamePar of "NameFunction" reaches the same value as
// MyWriteReestrNameFunc does for that section.
void Class2::MyWriteReestrParam(const std::string& Kuda, const Variant& NamePar, const Variant& Parametr) {
  section_ = Kuda;
  ps::SaveSetting(kSettingsApplication, section_, pa::CStr(NamePar), pa::CStr(Parametr));
}

void Class2::MyReadReestrParam(const std::string& Kuda, const Variant& NamePar, Variant& Parametr) {
  section_ = Kuda;
  // Parametr is both the default and the result: its incoming value is saved and kept when nothing
  // is stored, and is otherwise replaced by the stored text.
  ReadNamed(section_, pa::CStr(NamePar), Parametr, Parametr);
}

void Class2::MyDeleleReestrParam(const std::string& Kuda, const Variant& NamePar) {
  section_ = Kuda;
  // Only an omitted argument selects the whole section. The check precedes CStr so that Missing is
  // never treated as a key name.
  if (NamePar.IsMissing()) {
    ps::DeleteSetting(kSettingsApplication, section_);
    return;
  }
  // An empty name is no key; it must not take the whole section with it.
  const std::string key = pa::CStr(NamePar);
  if (key.empty()) pa::RaiseError(pa::errnum::InvalidProcedureCall);
  ps::DeleteSetting(kSettingsApplication, section_, key);
}

}  // namespace qvor
