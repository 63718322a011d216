// The worksheet side of the prediction add-in: the range tools, the alignment of the training
// addresses, the checks of the four addresses and the predictions written into the sheet.
#include <cmath>
#include <string>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "ctvnptr/m_tools.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "predictor_test_support.h"

namespace ctvnptr {
namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Variant;

// Data: inputs A2:C11 (x, 2x, row), targets E2:F11 (x + 100, 200 - x); a few odd cells below.
std::string Workbook() {
  // Other comes first and holds a single 1 in A1, which the prediction test reads again after
  // writing elsewhere while Other is active.
  std::string text = "[Other]\nA1 = 1\n[Data]\n";
  for (int r = 2; r <= 11; ++r) {
    // x runs from 1 to 10. Row 2 holds 1, 2, 2 with targets 101 and 199; row 11 holds 10, 20, 11
    // with targets 110 and 190. The tests below rely on these extremes, so changing the formulas
    // or the row count changes their expected bounds.
    const int x = r - 1;
    text += "A" + std::to_string(r) + " = " + std::to_string(x) + "\n";
    text += "B" + std::to_string(r) + " = " + std::to_string(2 * x) + "\n";
    text += "C" + std::to_string(r) + " = " + std::to_string(r) + "\n";
    text += "E" + std::to_string(r) + " = " + std::to_string(x + 100) + "\n";
    text += "F" + std::to_string(r) + " = " + std::to_string(200 - x) + "\n";
  }
  // In I, J and K a plain 1 stands above the cell that must be refused, so a reader that looks at
  // the first cell alone would pass them. The sheet names cover a space, an apostrophe and a
  // single letter that is also a column.
  text += R"(H2 = 1
H3 = '2.5
H4 = TRUE
I2 = 1
I3 = x
J2 = 1
J3 {m/d/yyyy} = 1/2/2003
K2 = 1
K3 = =1/0
[My data]
A1 = 1
[It's]
B2 = 1
[A]
A2:A11 = 1
B2:B11 = 2
C2:C11 = 3
E2:E11 = 4
F2:F11 = 5
AA2:AC9 = 2
)";
  return text;
}

class WorksheetDataTest : public testing::PredictorTest {
 protected:
  void SetUp() override {
    PredictorTest::SetUp();
    book_ = ph::BuildWorkbook(*app_, Workbook());
    // Unqualified addresses such as "b5" or "A2:C11" are expected to resolve to Data, so it has to
    // be the active sheet whatever the order of the sheets in the text.
    Sheet("Data").Activate();
    p_.ExcelApplication(Variant(pa::Ref<pa::Object>(app_)));
  }
  ph::Worksheet& Sheet(const char* name) { return *book_->Worksheets()->Item(Variant(name)); }
  double Cell(const char* sheet, const char* address) {
    return pa::CDbl(Sheet(sheet).Range(Variant(address))->Value());
  }
  // Sets the addresses only; the tests then call AlignRange or PrepareData to have them examined.
  void Training(const std::string& in, const std::string& out) {
    p_.CellInputs(in);
    p_.CellOutputs(out);
  }
  void Prediction(const std::string& in, const std::string& out) {
    p_.CellPredictInputs(in);
    p_.CellPredictOutputs(out);
  }
  // A network of the training ranges' shape.
  void Network(const std::string& in, const std::string& out) {
    Training(in, out);
    // PrepareData has to succeed first, since the network takes its shape from the ranges it read.
    // A failed ASSERT_EQ leaves this helper only: no network is created, but the calling test goes
    // on.
    ASSERT_EQ(p_.PrepareData(), 0);
    p_.CreateNetwork();
  }

  // Members are destroyed in reverse order, so the predictor goes before the references to the
  // workbook and the application it was given.
  pa::Ref<ph::Application> app_ = ph::Application::Create();
  pa::Ref<ph::Workbook> book_;
  Predictor3 p_;
};

struct Split {
  // The starting values are markers: if "s", "f" and "l" come back, the split refused the
  // reference without writing to its output arguments.
  bool ok = false;
  std::string sheet = "s", first = "f", last = "l";
};

TEST_F(WorksheetDataTest, SplitTakesRowsUpToTheSheetsLastButOne) {
  const auto split = [&](const std::string& reference) {
    Split s;
    s.ok = mTools::SplitRangeReference(*app_, reference, s.sheet, s.first, s.last);
    return s;
  };
  struct Case {
    const char* reference;
    bool ok;
    const char* sheet;
    const char* first;
    const char* last;
  };
  // A single cell gives an empty last address, a missing sheet name is filled from the active
  // sheet, and the letters keep their case. Quotes around a sheet name are removed and a doubled
  // apostrophe becomes one. References refused for their form or row leave the outputs alone,
  // while an unknown sheet clears all three.
  const std::vector<Case> cases = {
      {"Data!A1:B10", true, "Data", "A1", "B10"},
      {"b5", true, "Data", "b5", ""},
      {"'My data'!C3", true, "My data", "C3", ""},
      {"'It''s'!C3", true, "It's", "C3", ""},
      {"A65535", true, "Data", "A65535", ""},
      {"A1:A65535", true, "Data", "A1", "A65535"},
      {"A65536", false, "s", "f", "l"},
      {"A1:A65536", false, "s", "f", "l"},
      {"Data!$B$2:$C$11", false, "s", "f", "l"},
      {"A:A", false, "s", "f", "l"},
      {"A0", false, "s", "f", "l"},
      {"R2C3", false, "s", "f", "l"},
      {"Nowhere!A1", false, "", "", ""},
  };
  for (const Case& c : cases) {
    const Split s = split(c.reference);
    EXPECT_EQ(s.ok, c.ok) << c.reference;
    // Joining the three parts checks them in one comparison, and a failure prints them together.
    EXPECT_EQ(s.sheet + "|" + s.first + "|" + s.last, std::string(c.sheet) + "|" + c.first + "|" + c.last)
        << c.reference;
  }
  // The limit follows the active sheet's grid, here one of 65536 rows whatever it holds.
  Sheet("Data").Range(Variant("A65536"))->SetValue(Variant(1.0));
  EXPECT_TRUE(split("A65535").ok);
  EXPECT_FALSE(split("A65536").ok);
}

TEST_F(WorksheetDataTest, ReadingCellsReportsTheFirstNonNumericCell) {
  const auto read = [&](const char* address) {
    return mTools::Range2ArraySingle(*Sheet("Data").Range(Variant(address)));
  };
  const Variant ok = read("H2:H5");  // a number, numeric text, a Boolean, a blank
  ASSERT_TRUE(ok.IsArray());
  EXPECT_EQ(ok.Array().ElementType(), pa::VarType::Single);
  EXPECT_EQ(ok.Array().UBound(1), 4);
  std::vector<double> got;
  for (int r = 1; r <= 4; ++r) got.push_back(pa::CDbl(ok.Array().Get(r, 1)));
  // TRUE becomes -1, as in Automation conversions, not 1; the text 2.5 is converted and the blank
  // counts as 0.
  EXPECT_EQ(got, (std::vector<double>{1, 2.5, -1, 0}));
  EXPECT_EQ(mTools::LastRangeError(), "");
  // A failed read is told by an Empty result; the reason has to be fetched separately from
  // LastRangeError.
  for (const char* refused : {"I2:I3", "J2:J3", "K2:K3"}) {  // text, a date, an error value
    EXPECT_TRUE(read(refused).IsEmpty()) << refused;
    EXPECT_EQ(mTools::LastRangeError(), "Only numeric cells are allowed") << refused;
  }
  EXPECT_TRUE(read("A2").IsArray());  // one cell is a 1 x 1 block
  // The loop above left an error text behind, so the empty string here shows that a successful
  // read clears it.
  EXPECT_EQ(mTools::LastRangeError(), "");
}

TEST_F(WorksheetDataTest, AlignRangeRewritesTheTrainingAddresses) {
  struct Case {
    const char* in;
    const char* out;
    bool tops_buttoms;
    std::int16_t code;
    const char* in_after;
    const char* out_after;
  };
  // With true, both ranges get the smaller top and the larger bottom: rows 2-11 and 5-14 both
  // become 2-14. With false, the inputs stay and the outputs keep their top but take the inputs'
  // row count: E5:E8 against ten rows becomes E5:E14. An address that is rewritten gains its sheet
  // name, one left alone does not, and a nonzero code changes neither.
  const std::vector<Case> cases = {
      {"Data!B2:C11", "Data!E5:E14", true, 0, "Data!B2:C14", "Data!E2:E14"},
      {"Data!B2:C11", "Data!E5:E14", false, 0, "Data!B2:C11", "Data!E5:E14"},
      {"Data!B2:C11", "Data!E5:E8", false, 0, "Data!B2:C11", "Data!E5:E14"},
      {"B2:C11", "E2:E5", false, 0, "B2:C11", "Data!E2:E11"},
      {"B4:C11", "E2:E5", true, 0, "Data!B2:C11", "Data!E2:E11"},
      {"'My data'!A1:B10", "'My data'!D1:D3", true, 0, "'My data'!A1:B10", "'My data'!D1:D10"},
      {"'It''s'!B2:C11", "'It''s'!E5:E14", true, 0, "'It''s'!B2:C14", "'It''s'!E2:E14"},
      {"Data!B2:C11,Data!G2:G11", "Data!E2:E11", true, 1, "Data!B2:C11,Data!G2:G11", "Data!E2:E11"},
      {"Data!$B$2:$C$11", "Data!E2:E11", true, 2, "Data!$B$2:$C$11", "Data!E2:E11"},
      {"Nowhere!B2:C11", "Data!E2:E11", true, 6, "Nowhere!B2:C11", "Data!E2:E11"},
      {"Data!B2:C11", "", true, 7, "Data!B2:C11", ""},
  };
  for (const Case& c : cases) {
    Training(c.in, c.out);
    EXPECT_EQ(p_.AlignRange(c.tops_buttoms), c.code) << c.in << " " << c.out;
    EXPECT_EQ(p_.CellInputs(), c.in_after) << c.in;
    EXPECT_EQ(p_.CellOutputs(), c.out_after) << c.out;
  }
  // A quoted sheet written back resolves to the same sheet.
  Training("'It''s'!B2:C11", "'It''s'!E5:E14");
  ASSERT_EQ(p_.AlignRange(true), 0);
  EXPECT_EQ(app_->Range(p_.CellInputs())->Worksheet()->Name(), "It's");
  EXPECT_EQ(p_.PrepareData(), 0);  // it parses again, and blank cells read as 0
}

TEST_F(WorksheetDataTest, PrepareDataCodes) {
  struct Case {
    const char* in;
    const char* out;
    std::int16_t code;
  };
  // Where rows or cells are at fault the code tells which side failed: 8 and 9 for a non-numeric
  // input or output, 10 and 11 for an empty address. Code 5 is a row mismatch, such as 10 against
  // 11. The accepted case must stay last, because the checks after the loop read the data it
  // loaded.
  const std::vector<Case> cases = {
      {"", "Data!E2:E11", 10},
      {"Data!A2:C11", "", 11},
      {"Nowhere!A2:C11", "Data!E2:E11", 6},
      {"Data!A2:C11", "not a range", 7},
      {"Data!A2:C11", "Data!E2:E11,Data!F2:F11", 2},
      {"Data!$A$2:$C$11", "Data!E2:E11", 3},
      {"Data!A2:C11", "Other!A2:A11", 1},
      {"Data!A2:C11,Other!A2:C11", "Data!E2:E11", 6},  // the host resolves no such range
      {"Data!H2:I3", "Data!E2:E3", 8},
      {"Data!A2:A3", "Data!I2:I3", 9},
      {"Data!A2:C11", "Data!E2:E12", 5},
      {"Data!A2:A11,Data!B2:B10", "Data!E2:E11", 5},
      {"Data!A2:C11", "Data!E2:F11", 0},
  };
  for (const Case& c : cases) {
    Training(c.in, c.out);
    EXPECT_EQ(p_.PrepareData(), c.code) << c.in << " " << c.out;
  }
  EXPECT_EQ(p_.InputsCount(), 3);
  EXPECT_EQ(p_.PatternsCount(), 10);
  EXPECT_EQ(p_.OutputsCount(), 2);
  // Columns count from 1: input 2 is B, whose largest value is 2 * 10 = 20, and output 2 is F,
  // whose smallest is 200 - 10 = 190.
  EXPECT_DOUBLE_EQ(p_.getMaxInputValue(2), 20);
  EXPECT_DOUBLE_EQ(p_.getMinOutputValue(2), 190);
}

TEST_F(WorksheetDataTest, ChecksAgainstTheNetwork) {
  Training("Data!A2:D11", "Data!E2:F11");
  EXPECT_EQ(p_.PrepareData(), 0);  // no network: any width
  Network("Data!A2:C11", "Data!E2:F11");
  // The same addresses passed a moment ago; now the network expects three inputs, so the fourth
  // column is refused. The next pair fails on the output side, with one column against two.
  Training("Data!A2:D11", "Data!E2:F11");
  EXPECT_EQ(p_.PrepareData(), 3);
  Training("Data!A2:C11", "Data!E2:E11");
  EXPECT_EQ(p_.PrepareData(), 3);

  struct Case {
    const char* in;
    const char* out;
    std::int16_t code;
  };
  // The output cells must be numeric here too, although Predict will overwrite them: I2:J3 has the
  // right shape and still gives 9.
  const std::vector<Case> cases = {
      {"", "Data!E2:F11", 10},         {"Data!A2:C11", "", 11},           {"x y", "Data!E2:F11", 6},
      {"Data!A2:C11", "x y", 7},       {"Data!A2:D11", "Data!E2:F11", 3}, {"Data!A2:C11", "Data!E2:E11", 3},
      {"Data!A2:C3", "Data!I2:J3", 9}, {"Data!A2:C11", "Data!E2:F10", 5}, {"Data!A2:C11", "Data!E2:F11", 0},
      {"A2:C11", "E2:F11", 0},
  };
  for (const Case& c : cases) {
    Prediction(c.in, c.out);
    EXPECT_EQ(p_.CheckPredictData(), c.code) << c.in << " " << c.out;
  }
  // The training data are not touched by the prediction checks.
  EXPECT_EQ(p_.OutputsCount(), 1);
}

TEST_F(WorksheetDataTest, CheckPredictDataWithoutANetworkFailsAtTheColumnTest) {
  Prediction("Data!A2:C11", "Data!E2:F11");
  // Unlike PrepareData, which accepts any width when there is no network, this check raises an
  // error instead of returning a code.
  EXPECT_EQ(testing::ErrorOf([&] { p_.CheckPredictData(); }), pa::errnum::ObjectNotSet);
}

TEST_F(WorksheetDataTest, PredictWritesEachRowInTheTargetsUnits) {
  Network("Data!A2:C11", "Data!E2:F11");
  // Predict must follow the sheet in the address, not the active one; Other!A1 is checked
  // afterwards for a stray write.
  Sheet("Other").Activate();
  Prediction("Data!A2:C11", "Data!M2:N11");
  ASSERT_EQ(p_.CheckPredictData(), 0);
  p_.Predict();
  for (int r = 2; r <= 11; ++r) {
    const std::string row = std::to_string(r);
    const double m = Cell("Data", ("M" + row).c_str()), n = Cell("Data", ("N" + row).c_str());
    // The test asks for no training, so these bounds come from scaling back to the targets' own
    // range, 101 to 110 for E and 190 to 199 for F, and not from a good fit.
    EXPECT_GE(m, 101);
    EXPECT_LE(m, 110);
    EXPECT_GE(n, 190);
    EXPECT_LE(n, 199);
    // The same as the network gives for the row.
    const Variant y = p_.GetOutputValues(testing::Vector({double(r - 1), double(2 * (r - 1)), double(r)}));
    // The network's result is indexed from 0, whereas the block read from a range is indexed from
    // 1.
    EXPECT_NEAR(m, pa::CDbl(y.Array().Get(0)), 1e-9) << row;
    EXPECT_NEAR(n, pa::CDbl(y.Array().Get(1)), 1e-9) << row;
  }
  EXPECT_EQ(p_.PatternsCount(), 10);
  EXPECT_DOUBLE_EQ(Cell("Other", "A1"), 1);

  // Without scaling the raw outputs stay between -0.5 and 0.5. They go to the same cells, which
  // held at least 101, so passing also proves that the second call wrote them.
  p_.AutoScaleValues(false);
  p_.Predict();
  for (int r = 2; r <= 11; ++r) {
    const double m = Cell("Data", ("M" + std::to_string(r)).c_str());
    EXPECT_GT(m, -0.5);
    EXPECT_LT(m, 0.5);
  }
}

TEST_F(WorksheetDataTest, PredictOnASheetWhoseNameIsInTheAddress) {
  // Sheet "A": its name is also a column letter of the addresses, which must keep it.
  Network("A!A2:C11", "A!E2:F11");
  // With another sheet active, an address that lost its "A!" would land on Data instead.
  Sheet("Data").Activate();
  struct Case {
    const char* in;
    const char* out;
    const char* first;
    const char* last;
  };
  for (const Case& c :
       {Case{"A!A2:C11", "A!H2:I11", "H2", "I11"}, Case{"A!AA2:AC9", "A!BA2:BB9", "BA2", "BB9"}}) {
    Prediction(c.in, c.out);
    ASSERT_EQ(p_.CheckPredictData(), 0) << c.in;
    p_.Predict();
    // The target cells start blank and would read as 0; checking both corners shows that the whole
    // block was filled.
    EXPECT_NE(Cell("A", c.first), 0) << c.in;
    EXPECT_NE(Cell("A", c.last), 0) << c.in;
  }
  EXPECT_DOUBLE_EQ(Cell("A", "A2"), 1);  // the inputs are left as they were
  EXPECT_DOUBLE_EQ(Cell("Data", "B2"), 2);
}

}  // namespace
}  // namespace ctvnptr
