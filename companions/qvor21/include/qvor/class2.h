// Class2: the settings store of the main workbook add-in (ProgID "Qvor21.Class2").
//
// INI files: `GetSection`, `GetValueString`, `SetValue` and `GetValueInteger` over the
// private-profile functions. Each traps its run-time errors: a message box (exclamation icon,
// OK, the method's name as title) shows "Error: <number> - description" (and, but for SetValue,
// "   File=" and the file), then the method returns its empty result (Empty, "", 0, 0).
// `GetValueInteger` gives a 16-bit Integer: a stored number outside -32768..32767 is an
// overflow (6), reported that way, and never wraps.
//
// Function-description arrays: `ZapolnMas` reads parts of a function-description INI file as
// worksheet-ready arrays (modes 1 to 6), `PerezapisMas` copies a band of rows out of an array,
// turned on its side and typed by a mask of letters. Neither traps errors.
//
// Registry settings of the add-in's forms (application "Wemmivo"): the form reads fill their
// Variant arguments from a section and write each absent key with its default on the way; the
// form writes store texts and flags ("-1" / "0"). Function lags (section "Chartivo") and macro
// definitions (section "Scriptivo"); the macro list exported to a text file and imported from
// one (see macro_file.h). These trap nothing, except the export (message box with the error's
// text, result False) and the import (result False, silently).
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace qvor {

using platform::automation::Variant;

inline constexpr const char* kClass2ProgId = "Qvor21.Class2";
inline constexpr const char* kClass2Clsid = "{0BA74E56-0E16-42DB-B18E-FA3823B8B0C4}";
inline constexpr const char* kClass2Iid = "{C5D237D7-B27A-4E70-B7E1-32829AC943E7}";

// The application of the add-in's settings in the per-application settings area.
inline constexpr const char* kSettingsApplication = "Wemmivo";
inline constexpr const char* kLagSection = "Chartivo";
inline constexpr const char* kMacroSection = "Scriptivo";

class Class2 : public platform::automation::Object {
 public:
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // INI files.
  Variant GetSection(const std::string& strSection, const std::string& strFile);
  std::string GetValueString(const std::string& strSection, const std::string& strKey,
                             const std::string& strFile);
  std::int16_t SetValue(const std::string& strSection, const std::string& strKey, const std::string& StrValue,
                        const std::string& strFile);
  std::int16_t GetValueInteger(const std::string& strSection, const std::string& strKey,
                               const std::string& strFile);

  // Function-description arrays.
  Variant ZapolnMas(const std::string& strFile, std::int16_t Prizn, std::int32_t Kol2 = 0,
                    std::int32_t ColP2 = 0);
  Variant PerezapisMas(const Variant& MyMas, const Variant& MyN, const Variant& MyLen,
                       const std::string& Maska);

  // Form settings. `keys` are the Key1 ... Key16 arguments.
  void ReadParForm9(Variant* keys, const std::string& Kuda);
  void ReadParForm3(const std::string& MyColor, Variant* keys, const std::string& Kuda);
  void WriteParForm9(const Variant* keys, const std::string& Kuda);
  void WriteParForm3(const Variant* keys, const std::string& Kuda);
  void DeleteParForm3(const std::string& Kuda);
  // Key1 ... Key8 of "Dayvio".
  void ReadParIntrad2(Variant* keys);
  void WriteParIntrad2(const Variant* keys);
  // Key2, Key3, Che1 ... Che13 of "Dayvio2".
  void ReadParIntrad3(Variant* keys);
  void WriteParIntrad3(const Variant* keys);
  void MyReadReestrNameFunc(const std::string& Kuda, Variant& GlobalNameFunction,
                            const Variant& MyNameFunction);
  void MyWriteReestrNameFunc(const std::string& Kuda, const Variant& GlobalNameFunction);
  void MyWriteReestrTypeFunc(const std::string& Kuda, const Variant& GlobalTypeFunction);
  void MyReadReestrTypeFunc(const std::string& Kuda, Variant& GlobalTypeFunction,
                            const Variant& MyTypeFunction);
  void MyWriteReestrParam(const std::string& Kuda, const Variant& NamePar, const Variant& Parametr);
  void MyReadReestrParam(const std::string& Kuda, const Variant& NamePar, Variant& Parametr);
  // Without `NamePar` (Missing) the whole section goes.
  void MyDeleleReestrParam(const std::string& Kuda, const Variant& NamePar);

  // Function lags and macros.
  std::string ReadReestrFuncLag(const std::string& NameFunc);
  void WriteReestrFuncLag(const std::string& NameFunc, const std::string& myText);
  std::string ReadReestrFuncMacro(const std::string& NameFunc);
  void WriteReestrFuncMacro(const std::string& NameFunc, const std::string& myText);
  void DelReestrFuncMacro(const std::string& NameFunc);
  Variant InitListBoxMacro();
  bool SaveReestrFuncMacro(const Variant& NameFile);
  bool OpenReestrFuncMacro(const Variant& NameFile);

  // The current form section: the last `Kuda` given.
  const std::string& CurrentSection() const noexcept { return section_; }

 private:
  // Reads a key of `section`; an empty value is replaced by the default, which is written.
  Variant ReadWithDefault(const std::string& section, const char* key, const Variant& defaultValue);

  std::string section_;
};

void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace qvor
