// Fixture of the request-list and data-source tests: the portfolio P1 with laid rows, and a
// stand-in download manager whose sources carry their data servers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/testing/fake_download.h"
#include "cvdl/interface.h"
#include "sheet_builders.h"

namespace hdvo::testing {

namespace cdt = common::testing;

inline Ref<cdt::FakeSource> Source(const std::string& name, std::int32_t flags, const std::string& server) {
  auto source = pa::MakeRef<cdt::FakeSource>(name, flags, std::vector<cdt::FakeParameterDef>{});
  if (!server.empty()) source->Setting("DATASERVER", server);
  return source;
}

// Two providers with a history source each, one without; a real-time source of stocks and one
// of nothing else, an option source.
inline std::vector<Ref<cdt::FakeSource>> StandardSources() {
  using namespace cvdl;
  return {Source("YAHOOREALTIME", cvdlPriceDataTypeRealtime | cvdlPriceDataTypeStocks, "YAHOO"),
          Source("RTONLY", cvdlPriceDataTypeRealtime, "YAHOO"),
          Source("YAHOOHIST",
                 cvdlPriceDataTypeHistorical | cvdlPriceDataTypeStocks | cvdlPriceDataTypeDividends, "YAHOO"),
          Source("INOOPTIONS", cvdlPriceDataTypeOptions | cvdlPriceDataTypeRealtime, "INO"),
          Source("INOSNAPSHOT", cvdlPriceDataTypeRealtime | cvdlPriceDataTypeFutures, "INO"),
          Source("GOOGLEHIST", cvdlPriceDataTypeHistorical | cvdlPriceDataTypeStocks, "GOOGLE")};
}

class UpdateTest : public SheetRowsTest {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<cdt::FakeManagerRegistration>(StandardSources());
    SheetRowsTest::SetUp();
  }
  void TearDown() override {
    SheetRowsTest::TearDown();
    manager_.reset();
  }
  // A table's rows as "a,b,c|d,e,f" (rows first), dates as serial numbers.
  static std::string Rows(const Variant& table) {
    if (!table.IsArray()) return "(" + pa::CStr(table) + ")";
    const pa::SafeArray& a = table.Array();
    std::string out;
    for (std::int32_t r = a.LBound(1); r <= a.UBound(1); ++r) {
      if (r > a.LBound(1)) out += "|";
      for (std::int32_t c = a.LBound(2); c <= a.UBound(2); ++c) {
        const Variant& v = a.Get(r, c);
        out += (c > a.LBound(2) ? "," : "") +
               (v.Type() == pa::VarType::Date ? pa::CStr(Variant(pa::CDbl(v))) : pa::CStr(v));
      }
    }
    return out;
  }

  std::unique_ptr<cdt::FakeManagerRegistration> manager_;
};

}  // namespace hdvo::testing
