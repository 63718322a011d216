/*
 * Walks the download manager's sources through late-bound calls and gathers their display texts in
 * a vector, which is copied into a 1-based array once the count is known. The manager made in the
 * constructor is reused by each call, while the sessions are opened per source and dropped again.
 */
#include "ccvdl.h"

#include <string>
#include <vector>

#include "common/late_bound.h"
#include "cvdl/interface.h"
#include "failure.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace options {

namespace pa = platform::automation;
using common::ForEach;
using common::Get;
using common::ObjectIn;
using pa::Variant;

Ccvdl::Ccvdl() {
  detail::Guarded("Ccvdl", "Class_Initialize", [&] { m_Manager = pa::CreateObject(cvdl::kCManagerProgId); });
}

Ccvdl::~Ccvdl() {
  // Releasing the manager may raise an error, and an exception leaving a destructor would end the
  // program.
  try {
    m_Manager = nullptr;
  } catch (...) {
  }
}

Variant Ccvdl::varDataSource_Exchange() {
  return detail::Guarded("Ccvdl", "varDataSource_Exchange", [&] {
    std::vector<std::string> texts;
    const Variant sources = Get(*m_Manager, "DataSources");
    ForEach(ObjectIn(sources), [&](const Variant& item) {
      pa::Object& source = ObjectIn(item);
      // Returning from the callback skips this source only; the walk goes on.
      if ((pa::CLng(Get(source, "PriceDataType")) & cvdl::cvdlPriceDataTypeOptions) == 0) return;
      const std::string name = pa::CStr(Get(source, "Name"));
      Variant session = pa::CallByName(source, "CreateSession", pa::MemberKind::Method);
      const Variant parameters = Get(ObjectIn(session), "Parameters");
      Variant exchange;
      ForEach(ObjectIn(parameters), [&](const Variant& parameter) {
        // The first match is kept, because the walk cannot stop early and visits the remaining
        // parameters too.
        if (exchange.IsEmpty() && pa::CStr(Get(ObjectIn(parameter), "Name")) == "EXCHANGE")
          exchange = parameter;
      });
      if (exchange.IsEmpty()) {
        texts.push_back(name);
      } else {
        // An EXCHANGE parameter whose values are no array adds no text, not even the bare name.
        const Variant values = Get(ObjectIn(exchange), "AvailableValues");
        if (values.IsArray())
          for (const Variant& value : values.Array().Elements())
            texts.push_back(name + "(" + pa::CStr(value) + ")");
      }
      session = Variant();
    });
    // An empty list has to leave here, since the array below would otherwise run from 1 to 0.
    if (texts.empty()) return Variant();
    pa::SafeArray list = pa::SafeArray::Vector(1, static_cast<std::int32_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i)
      list.Set(static_cast<std::int32_t>(i + 1), Variant(texts[i]));
    return Variant(std::move(list));
  });
}

}  // namespace options
