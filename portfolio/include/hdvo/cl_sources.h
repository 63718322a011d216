// ClSources: the download library's data sources as the portfolio library needs them (ProgID
// "Hdvo4.ClSources"): the sources that may serve an asset kind, and the history source behind
// a position's price source. It owns a download manager (`cvdl.CManager`, created by ProgID
// with the object and called by name) and reads the add-in's texts through its `Owner`.
//
// `GetMasSourceDate(kind)`: the first of the texts of J2, J3, J4, J5, J6, J7, J8 and N2 equal to
// `kind` decides: J2 the real-time stock sources, J3 and J4 the option sources, N2 the
// historical dividend sources, J5, J6 and J8 none; the names in the manager's order and the X2
// text last, as a 1-based array. J7, or a text that is no kind: Empty.
// `ReturnPriceSourceTypeHistorical(text)`: for a data-source text "KEY" or "KEY(PARAMS)", the
// first historical source of the same data server (its `DATASERVER` parameter), with the
// parameters carried over when the text has one pair of parentheses; "" for an empty text, the
// E88 text, a key no source has (X2 included, reported nowhere) or no such history source.
//
// Failures raise 0x80040064 "ClSources component failure" from "Hdvo4.ClSources.<member>"
// (creation: "Hdvo4.ClSources.Class_Initialize").
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace hdvo {

inline constexpr const char* kClSourcesProgId = "Hdvo4.ClSources";
inline constexpr std::int32_t kClSourcesFailure = static_cast<std::int32_t>(0x80040064u);

class ClSources : public platform::automation::Object {
 public:
  // With a new cvdl.CManager.
  ClSources();
  ~ClSources() override;
  const platform::automation::ClassInfo* GetClassInfo() const override;

  // The portfolio object (anything with `TWP`); 13 for a value holding no object.
  void Owner(const platform::automation::Variant& owner);
  platform::automation::Variant GetMasSourceDate(const std::string& myActive);
  std::string ReturnPriceSourceTypeHistorical(const std::string& myPriceSource);

 private:
  std::string Text(const char* cell);

  platform::automation::Ref<platform::automation::Object> m_Owner;
  platform::automation::Ref<platform::automation::Object> m_Manager;
};

}  // namespace hdvo
