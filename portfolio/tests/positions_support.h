// Fixture of the position-row and deal tests: a portfolio P1 (opening balance 10000) in the
// test workbook, deals placed through AddLine, and the cells of its rows read back.
#pragma once

#include <string>

#include "platform/host/formats.h"
#include "platform/runtime/dates.h"
#include "portfolio_test_support.h"

namespace hdvo::testing {

struct DealSpec {
  std::string group = "Tech";
  std::string symbol = "ABC";
  std::string side = "T2";  // the Parameters cell of the side word
  std::string kind = "J2";  // the Parameters cell of the asset kind
  double day = 45000;       // a date serial
  Variant number = Variant(100.0);
  Variant price = Variant(12.5);
  Variant commission = Variant(10.0);
  std::string underlying;
  Variant strike = Variant("");
  std::string expiration;
  std::string source = "YAHOO";
};

class PositionsTest : public PortfolioTest {
 protected:
  void SetUp() override {
    PortfolioTest::SetUp();
    Create("P1");
  }
  void TearDown() override {
    // A failing test tells what the error handler reported.
    if (HasFailure())
      for (const pu::Shown& box : Boxes()) ADD_FAILURE() << "message box: " << box.prompt;
    PortfolioTest::TearDown();
  }
  void Deal(const DealSpec& d) {
    pf_->AddLine(book_->Name(), "P1", Param(d.side.c_str()), d.symbol, Variant::Date(d.day), d.number,
                 d.price, d.commission, Variant(""), d.group, Param(d.kind.c_str()), Variant::Date(d.day),
                 d.underlying, d.strike, d.expiration, Param("L2"), d.source);
  }
  // Text of a P1 cell as the value's text, dates as serial numbers.
  std::string T(const std::string& address) {
    return pa::CStr(Sheet("P1").Range(Variant(address))->Value2());
  }
  std::string F(const std::string& address) { return Formula("P1", address.c_str()); }
  double N(const std::string& address) { return pa::CDbl(Sheet("P1").Range(Variant(address))->Value2()); }
  std::int32_t FontColour(const std::string& address) {
    return pa::CLng(Sheet("P1").Range(Variant(address))->Font()->Color());
  }
  std::int32_t FillColour(const std::string& address) {
    return pa::CLng(Sheet("P1").Range(Variant(address))->Interior()->Color());
  }
  std::string NumberFormat(const std::string& address) {
    return pa::CStr(Sheet("P1").Range(Variant(address))->NumberFormat());
  }
  // Column A (and B) of the body rows from row 6 down to the total row, "|"-joined.
  std::string Rows(std::int32_t columns = 2) {
    std::string out;
    for (std::int32_t row = 6;; ++row) {
      const std::string a = T("A" + std::to_string(row));
      std::string line = a;
      for (std::int32_t c = 2; c <= columns; ++c) line += "," + pa::CStr(Sheet("P1").Cells(row, c)->Value2());
      out += (out.empty() ? "" : "|") + line;
      if (a == "Total") break;
      if (row > 200) break;
    }
    return out;
  }
};

}  // namespace hdvo::testing
