// Ccvdl: the data-source lists of the batch-quotes add-in (ProgID "Massivo.Ccvdl"), made from
// the sources of a download manager (`cvdl.CManager`, created by ProgID with the object).
//
// `varDataSource`: a 1..3 by 1..n table of the stock and commodity sources but "DDE": row 1 the
// key, row 2 the description, row 3 "NO ADJUST VALUES" / "ADJUST VALUES" for a source whose
// sessions have that parameter (it takes two columns), else ""; Empty when none qualifies.
// `strDataSource`: every data-source text a ticker row may hold for the stock, commodity and
// dividend sources, joined by "|": the key, the key with each value of its list parameters in
// parentheses, and the two adjustment forms.
//
// Failures raise 0x80040064 "Ccvdl component failure" from "Massivo.Ccvdl.<member>" (creation:
// "Massivo.Ccvdl.Class_Initialize"); `strDataSource` without any qualifying source fails too.
#pragma once

#include <cstdint>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace massivo {

inline constexpr const char* kCcvdlProgId = "Massivo.Ccvdl";
inline constexpr const char* kCcvdlClsid = "{8B482742-D62A-4123-B30E-CEDC4A70B3B6}";
inline constexpr const char* kCcvdlIid = "{089B171E-A7E2-46D9-B43A-42DA93512238}";
inline constexpr std::int32_t kCcvdlFailure = static_cast<std::int32_t>(0x80040064u);

class Ccvdl : public platform::automation::Object {
 public:
  // With a new cvdl.CManager.
  Ccvdl();
  // With the given manager (anything with the manager's members).
  explicit Ccvdl(platform::automation::Ref<platform::automation::Object> manager);
  ~Ccvdl() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  platform::automation::Variant varDataSource();
  platform::automation::Variant strDataSource();
  // Whether the manager started: it has its collection of sources (a manager whose settings
  // could not be read reported that itself and has none). Raises nothing.
  bool ManagerStarted() const noexcept;

 private:
  platform::automation::Ref<platform::automation::Object> m_Manager;
};

}  // namespace massivo
