// A position's price source mapped to the history source of its data server: any text gives,
// without a fault or a report, the empty text, the history source's name, or that name with
// the text's one parameter in parentheses (the part after the first "(", its ")" dropped).
#include <cstdint>
#include <string>
#include <vector>

#include "common/testing/fake_download.h"
#include "fuzz_support.h"
#include "hdvo/cl_sources.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace {

namespace pa = platform::automation;
namespace cdt = common::testing;

// The portfolio object as the lists use it: its texts.
class Owner : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<Owner>("CPortfolio")
            .Method("TWP", 1, {pa::P("Id")},
                    [](Owner&, pa::Args& a) {
                      return pa::Variant(pa::CStr(a[0]) == "E88" ? "Choose Data Source" : "YAHOO");
                    })
            .Build();
    return &info;
  }
};

hdvo::ClSources& Lists() {
  static cdt::FakeManagerRegistration registration([] {
    auto source = [](const char* name, std::int32_t flags, const char* server) {
      auto s = pa::MakeRef<cdt::FakeSource>(name, flags, std::vector<cdt::FakeParameterDef>{});
      s->Setting("DATASERVER", server);
      return s;
    };
    return std::vector<pa::Ref<cdt::FakeSource>>{source("YAHOOREALTIME", 512 | 1, "YAHOO"),
                                                 source("YAHOOHIST", 256 | 1, "YAHOO"),
                                                 source("INOSNAPSHOT", 512 | 2, "INO")};
  }());
  static pa::Ref<hdvo::ClSources> lists = [] {
    auto made = pa::MakeRef<hdvo::ClSources>();
    made->Owner(pa::Variant(pa::Ref<pa::Object>(pa::MakeRef<Owner>())));
    return made;
  }();
  return *lists;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string result;
  try {
    result = Lists().ReturnPriceSourceTypeHistorical(input);
  } catch (const platform::automation::Error& e) {
    FUZZ_CHECK(false, "no text fails", "input", input, "error", e.Description());
  }
  if (result.empty()) return 0;
  std::string kept;
  for (char c : input)
    if (c != ')') kept += c;
  const std::size_t open = kept.find('(');
  const bool one_parameter = open != std::string::npos && kept.find('(', open + 1) == std::string::npos;
  const std::string expected = one_parameter ? "YAHOOHIST(" + kept.substr(open + 1) + ")" : "YAHOOHIST";
  FUZZ_CHECK(result == expected, "the history source with the parameter carried over", "input", input,
             "result", result);
  return 0;
}
