// Fixture of the data-macro tests: the macro-runner project (ticker IBM in row 3, its prices
// on the sheet "IBM" from A1) with the defaults row's DataBeginning at A1, helpers to add
// ticker rows with a sheet of their own, and the component failure as these macros raise it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "../../macros/tests/macro_test_support.h"
#include "../data_macros.h"
#include "../sheet_helpers.h"

namespace massivo::testing {

class DataMacrosTest : public MacroRunnerTest {
 protected:
  void SetUp() override {
    MacroRunnerTest::SetUp();
    settings_->Range(Variant("G2"))->SetValue(Variant("A1"));
    settings_->Range(Variant("E2"))->SetValue(Variant("FTB"));
  }

  // A ticker row whose sheet holds "Date" and "Close" from `at` (dates as given, the values
  // 10, 20, ...).
  Ref<ph::Worksheet> AddTicker(int row, const std::string& ticker, const std::vector<double>& dates,
                               const char* at = "A1") {
    settings_->Cells(row, 1)->SetValue(Variant(ticker));
    settings_->Cells(row, 6)->SetValue(Variant(ticker));
    Ref<ph::Worksheet> sheet = book_->FindSheet(ticker);
    if (!sheet) {
      sheet = book_->Worksheets()->Add();
      sheet->SetName(ticker);
    }
    Ref<ph::Range> top = sheet->Range(Variant(at));
    top->SetValue(Variant("Date"));
    top->Offset(0, 1)->SetValue(Variant("Close"));
    for (std::size_t k = 0; k < dates.size(); ++k) {
      top->Offset(static_cast<std::int32_t>(k) + 1, 0)->SetValue(Variant::Date(dates[k]));
      top->Offset(static_cast<std::int32_t>(k) + 1, 1)->SetValue(Variant(10.0 * static_cast<double>(k + 1)));
    }
    return sheet;
  }

  // Runs a list for a row as a batch run does; the verdict.
  std::string RunFor(int row, const std::string& sheet, std::string list) {
    EnterRow(row, sheet);
    return Runner()->RunMyMacro(list);
  }

  std::string At(const std::string& sheet, const char* address) {
    Ref<ph::Worksheet> found = book_->FindSheet(sheet);
    if (!found) return "<no sheet " + sheet + ">";
    return pa::CStr(found->Range(Variant(address))->Value());
  }
  std::string Active() { return app_->ActiveSheet()->Name(); }
  int Sheets() { return book_->Worksheets()->Count(); }

  // The failure a call raises: "number|description|source", or "no error".
  static std::string Failure(const std::function<void()>& call) {
    try {
      call();
    } catch (const pa::Error& e) {
      return std::to_string(e.Number()) + "|" + e.Description() + "|" + e.Source();
    }
    return "no error";
  }
  static std::string Raised(const char* procedure) {
    return std::to_string(kCtavexFailure) + "|Ctavex component failure|Massivo.Ctavex." + procedure;
  }
};

}  // namespace massivo::testing
