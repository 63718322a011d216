// Fixture of the macro-runner tests: a project whose first ticker row (row 3, ticker IBM) has
// its data on the sheet "IBM" (Date, Open, High, Low, Close, Volume from A1), the run's state
// (the ticker cell selected on the settings sheet, the data sheet active), a recording
// "Chartivo.xla" whose formula macros note every call, and a runner set up as the controller
// sets it.
#pragma once

#include <string>
#include <vector>

#include "../../tests/massivo_test_support.h"
#include "massivo/ctavex.h"
#include "platform/automation/safearray.h"
#include "platform/host/formats.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/strings.h"

namespace massivo::testing {

// A value as "type:value": "Range:$E$2:$E$6", "String:14", "Integer:0", "Missing".
inline std::string Describe(const Variant& v) {
  if (v.IsMissing()) return "Missing";
  if (v.IsObject()) {
    if (auto* range = dynamic_cast<ph::Range*>(v.AsObject())) return "Range:" + range->Address();
    return "Object";
  }
  switch (v.Type()) {
    case pa::VarType::String:
      return "String:" + v.AsString();
    case pa::VarType::Integer:
      return "Integer:" + std::to_string(v.AsInteger());
    case pa::VarType::Empty:
      return "Empty";
    case pa::VarType::Null:
      return "Null";
    case pa::VarType::Array:
      return "Array";
    default:
      return "Value:" + pa::CStr(v);
  }
}

struct RecordedCall {
  std::string macro;
  std::vector<std::string> args;  // as given, trailing missing ones dropped by the host
  std::vector<Variant> values;
};

class MacroRunnerTest : public MassivoTest {
 protected:
  void SetUp() override {
    MassivoTest::SetUp();
    settings_ = MakeProject("A3 = IBM\nF3 = IBM\n");
    data_ = book_->Worksheets()->Add();
    data_->SetName("IBM");
    FillData(*data_, 5);
    chartivo_ = app_->AddAddin("Chartivo.xla");
    for (const char* macro : {"MyFormula", "MyFormula4", "UslFormat", "MyOutPut"}) Record(macro);
    EnterRow(3, "IBM");
  }

  // Date, Open, High, Low, Close, Volume from A1, `rows` records from the oldest.
  static void FillData(ph::Worksheet& sheet, int rows,
                       const char* headers = "Date|Open|High|Low|Close|Volume") {
    std::string header_list = headers;
    int column = 1;
    for (std::size_t start = 0;; ++column) {
      const auto bar = header_list.find('|', start);
      sheet.Cells(1, column)->SetValue(
          Variant(header_list.substr(start, bar == std::string::npos ? bar : bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    pa::SafeArray block = pa::SafeArray::Matrix(rows, column);
    for (int r = 1; r <= rows; ++r) {
      block.Set(r, 1, Variant::Date(36526.0 + r));
      for (int c = 2; c <= column; ++c) block.Set(r, c, Variant(100.0 + r + c * 0.25 + (r % 3)));
    }
    sheet.Range(Variant("A2"))->Resize(Variant(rows), Variant(column))->SetValue(Variant(std::move(block)));
  }

  // The state a batch run gives a row's macros.
  void EnterRow(int row, const std::string& sheet) {
    settings_->Activate();
    settings_->Cells(row, 1)->Select();
    book_->Worksheets()->Item(Variant(sheet))->Activate();
  }

  void Record(const std::string& macro) {
    app_->RegisterMacro("Chartivo.xla!" + macro, [this, macro](std::vector<Variant>& args) {
      RecordedCall call{macro, {}, args};
      for (const Variant& a : args) call.args.push_back(Describe(a));
      calls_.push_back(call);
      if (macro == "MyFormula" || macro == "MyFormula4") return formula_result_;
      return Variant();
    });
  }

  std::vector<RecordedCall> CallsOf(const std::string& macro) const {
    std::vector<RecordedCall> found;
    for (const auto& c : calls_)
      if (c.macro == macro) found.push_back(c);
    return found;
  }

  Ref<Ctavex> Runner() {
    auto runner = pa::MakeRef<Ctavex>();
    runner->ExcelApplication(Variant(app_));
    runner->ThisWorkbookApplication(Variant(addin_));
    runner->Owner(Variant(controller_));
    return runner;
  }

  std::string Cell(const char* address) { return pa::CStr(data_->Range(Variant(address))->Value()); }

  Ref<ph::Worksheet> settings_;
  Ref<ph::Worksheet> data_;
  Ref<ph::Workbook> chartivo_;
  std::vector<RecordedCall> calls_;
  Variant formula_result_ = Variant(pa::SafeArray::FromValues({Variant(1.5), Variant(2.5)}, 1));
};

}  // namespace massivo::testing
