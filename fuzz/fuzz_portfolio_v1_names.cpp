// The names of a portfolio workbook of format 1 as the converter reads them: its balance, its
// commission, its count of journal rows and its journal, each missing, broken (#REF!), empty,
// a number, a text, a huge or fractional number, an error value or several cells. Input: a byte
// choosing each of the four names, then the number of journal rows (all plain purchases). None
// ends in an error report. The conversion either shows one message and leaves no portfolio, or
// makes the portfolio with the balance and commission read (what does not resolve is 0), books
// the purchases the count reaches and ends with its one closing message.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "converter_support.h"
#include "fuzz_support.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
using pa::Variant;

// How a name of the old file is there: its definition (none: missing) and the cell's content.
struct Choice {
  const char* refers;  // nullptr: no such name; "~" stands for the cell's row
  Variant cell;        // what B<n> (and C<n>) holds
};
const Choice kChoices[] = {
    {nullptr, Variant()},        {"=#REF!", Variant()},
    {"=G!$B$~", Variant()},      {"=G!$B$~", Variant(1500.0)},
    {"=G!$B$~", Variant("abc")}, {"=G!$B$~", Variant("250")},
    {"=G!$B$~", Variant(1e12)},  {"=G!$B$~", Variant::ErrorValue(pa::CellError::NA)},
    {"=G!$B$~", Variant(2.5)},   {"=G!$B$~:$C$~", Variant(7.0)},
    {"=G!$B$~", Variant(-5.0)},  {"=G!$B$~", Variant(2147483648.0)},
    {"=G!$B$~", Variant(true)},  {"=G!$B$~", Variant(3.0)},
};
const char* const kKeys[] = {"Balance", "Commission", "KolStrokTr"};

// What reading the name gives: false when the read raises (text, error, array, overflow).
bool Read(ph::Application& app, const std::string& name, bool whole, double& value) {
  Variant v;
  try {
    v = app.Range(name)->Value();
  } catch (const pa::Error&) {
    pa::Err().Clear();
    v = Variant();
  }
  if (v.IsEmpty()) v = Variant(0.0);
  try {
    value = whole ? pa::CLng(v) : pa::CDbl(v);
    return true;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return false;
  }
}

std::uint8_t g_choice[4];
int g_rows = 0;

pa::Ref<ph::Workbook> OpenOld(ph::Application& app, const std::string&) {
  pa::Ref<ph::Workbook> book = app.Workbooks()->Add();
  // A name that refers to "Gone" refers to #REF! once that sheet is deleted, as in a real file.
  ph::FillWorkbook(*book, "[G]\nA1 = x\n[G_Transactions]\nA1 = Date\n[Gone]\nA1 = x\n");
  ph::Worksheet& sheet = *book->Worksheets()->Item(Variant("G"));
  for (int k = 0; k < 3; ++k) {
    const Choice& c = kChoices[g_choice[k] % std::size(kChoices)];
    if (!c.refers) continue;
    std::string refers = std::string(c.refers) == "=#REF!" ? "=Gone!$A$1" : c.refers;
    for (std::size_t at = refers.find('~'); at != std::string::npos; at = refers.find('~'))
      refers.replace(at, 1, std::to_string(k + 1));
    try {
      book->Names()->Add(Variant(std::string("G") + kKeys[k]), Variant(refers));
    } catch (const pa::Error& e) {
      pa::Err().Clear();
      std::fprintf(stderr, "name %s: %s\n", refers.c_str(), e.Description().c_str());
    }
    sheet.Cells(k + 1, 2)->SetValue(c.cell);
    sheet.Cells(k + 1, 3)->SetValue(c.cell);
  }
  static const char* const kJournals[] = {"=G_Transactions!$A$1:$H$1", "=G_Transactions!$A$1:$H$1", nullptr,
                                          "=Gone!$A$1:$H$1", "=G_Transactions!$A$1:$D$1"};
  if (const char* journal = kJournals[g_choice[3] % std::size(kJournals)]) try {
      book->Names()->Add(Variant("G_Transactions"), Variant(std::string(journal)));
    } catch (const pa::Error& e) {
      pa::Err().Clear();
      std::fprintf(stderr, "name %s: %s\n", journal, e.Description().c_str());
    }
  const bool alerts = app.DisplayAlerts;
  app.DisplayAlerts = false;
  book->Worksheets()->Item(Variant("Gone"))->Delete();
  app.DisplayAlerts = alerts;
  ph::Worksheet& rows = *book->Worksheets()->Item(Variant("G_Transactions"));
  for (int r = 0; r < g_rows; ++r) {
    const Variant cells[] = {Variant::Date(38000 + r),
                             Variant(),
                             Variant("A"),
                             Variant("Buy"),
                             Variant(10.0),
                             Variant(5.0),
                             Variant(),
                             Variant(1.0)};
    for (int c = 0; c < 8; ++c) rows.Cells(r + 2, c + 1)->SetValue(cells[c]);
  }
  return book;
}

class Driver : public pu::ModalDriver {
 public:
  std::vector<std::string> boxes;
  bool report = false;
  void RunModal(pu::Form& form) override { fuzz::AnswerConverter(form, "C:\\Old.xls"); }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    boxes.push_back(box.prompt);
    if (box.Style() == pu::vbAbortRetryIgnore) {
      report = true;
      return pu::vbAbort;
    }
    return pu::vbOK;
  }
};

struct Host : fuzz::AddinHost {
  Host() : AddinHost("Holdivo.xla") { ph::Application::SetProcessFileHandlers(OpenOld, {}, {}); }
  // Message `id` as shown, its markers empty.
  std::string Message(int id) {
    std::string text = Param("E" + std::to_string(id));
    for (const std::string marker :
         {"AdditionalInformation1", "AdditionalInformation2", "AdditionalInformation3"})
      for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker))
        text.erase(at, marker.size());
    return text;
  }
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a) + std::fabs(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 5 || size > 8) return 0;
  for (int k = 0; k < 4; ++k) g_choice[k] = data[k];
  g_rows = data[4] % 4;

  // The reference reading, from a copy of the old file in an instance of its own.
  double expected[3] = {0, 0, 0};
  bool readable = true;
  {
    pa::Ref<ph::Application> reader = ph::Application::Create(false);
    OpenOld(*reader, "");
    for (int k = 0; k < 3; ++k)
      readable = Read(*reader, std::string("G") + kKeys[k], k == 2, expected[k]) && readable;
    reader->Quit();
  }

  hdvo::ResetLibraryState();
  Driver driver;
  pu::ScopedModalDriver use(driver);
  pa::Ref<ph::Workbook> target = fuzz::ConvertOld(host);

  const std::string shown = driver.boxes.empty() ? std::string() : driver.boxes.back();
  pa::Ref<ph::Worksheet> sheet = target->FindSheet("G");
  FUZZ_CHECK(!driver.report, "a name edited out of shape is told by a message, not an error report", "last",
             shown);
  if (!sheet || !readable) {
    FUZZ_CHECK(driver.boxes.size() == 1, "a conversion that makes nothing shows one box", "last", shown);
    FUZZ_CHECK(!sheet, "a name that cannot be read leaves no portfolio", "last", shown);
    target->Close(Variant(false));
    return 0;
  }
  FUZZ_CHECK(Near(pa::CDbl(sheet->Range(Variant("GOpeningBalance"))->Value()), expected[0]),
             "the balance is the old file's", "last", shown);
  FUZZ_CHECK(Near(pa::CDbl(sheet->Range(Variant("GCommission"))->Value()), expected[1]),
             "the commission is the old file's", "last", shown);
  const int count = static_cast<int>(expected[2]);
  if (count <= 0) {
    FUZZ_CHECK(driver.boxes.size() == 1 && shown == host.Message(104), "no rows to read end with message 104",
               "last", shown);
  } else {
    FUZZ_CHECK(driver.boxes.size() == 1 && shown == host.Message(102), "a conversion ends with message 102",
               "last", shown);
    ph::Worksheet& journal = *target->Worksheets()->Item(Variant("G_Transactions"));
    int booked = 0;
    while (!journal.Cells(3 + booked, 4)->Value2().IsEmpty()) ++booked;
    FUZZ_CHECK(booked == std::min(count, g_rows), "the purchases the count reaches are booked", "last",
               shown);
  }
  target->Close(Variant(false));
  return 0;
}
