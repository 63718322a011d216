// The workbook state: custom document properties of text type, names compared ignoring case,
// and the portfolio registry built on them.
#include <algorithm>
#include <string>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "layout/walk.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/chart.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/system/event_log.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

constexpr std::int32_t kTextProperty = 4;  // the host's text type
// The longest text a workbook file keeps in a document property.
constexpr std::size_t kPropertyTextLimit = 255;

// The value as it is stored: a text the file could not keep (a long group name or price source
// remembered as the last one used) is cut to the limit, short of a split character, and the cut
// is logged once. The sheets keep the whole text.
std::string StoredText(const std::string& name, const std::string& value) {
  if (value.size() <= kPropertyTextLimit) return value;
  std::size_t end = kPropertyTextLimit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  platform::system::ReportEvent(platform::system::EventType::Warning, ErrHandler().Profile().ApplicationTitle,
                                "The value of the workbook property " + name + " was cut from " +
                                    std::to_string(value.size()) + " to " + std::to_string(end) +
                                    " characters, the most a workbook file keeps.");
  return value.substr(0, end);
}

// Runs a state operation under its silent trap: any run-time error is cleared and the
// operation answers what its result held.
template <class F>
void Silently(F&& body) {
  try {
    body();
  } catch (const pa::Error&) {
    pa::Err().Clear();
  } catch (const std::exception&) {
    pa::Err().Clear();
  }
}

}  // namespace

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

bool IsPortfolioEntry(const std::string& property_name) {
  return Lower(property_name.substr(0, 13)) == "nameportfolio";
}

std::vector<std::string> AllSheetNames(ph::Workbook& workbook) {
  std::vector<std::string> names;
  for (const auto& sheet : workbook.SheetList()) names.push_back(sheet->Name());
  for (const auto& slot : workbook.ChartSheetList()) names.push_back(slot.chart->Name());
  return names;
}

std::string SheetNamed(ph::Workbook& workbook, const std::string& name) {
  for (const std::string& sheet : AllSheetNames(workbook))
    if (SameText(sheet, name)) return sheet;
  return {};
}

std::vector<std::string> PortfolioSheets(ph::Workbook& workbook) {
  std::vector<std::string> sheets;
  Ref<ph::DocumentProperties> store = workbook.CustomDocumentProperties();
  for (std::int32_t i = 1; i <= store->Count(); ++i) {
    Ref<ph::DocumentProperty> property = store->Item(Variant(i));
    if (IsPortfolioEntry(property->Name())) sheets.push_back(pa::CStr(property->Value()));
  }
  return sheets;
}

std::vector<std::string> PresentPortfolioSheets(CPortfolio& portfolio, ph::Workbook& workbook) {
  std::vector<std::string> present;
  for (const std::string& sheet : PortfolioSheets(workbook)) {
    if (sheet.empty()) continue;  // names nothing, so nothing to tell
    // The Total sheet is no portfolio's, whatever an entry says; its journal would not be there.
    if (!SameText(sheet, "Total") && HasWorksheet(workbook, sheet) &&
        HasWorksheet(workbook, sheet + kJournalKey))
      present.push_back(sheet);
    else
      TellMissingSheet(portfolio, sheet);
  }
  return present;
}

std::string CPortfolio::GetProperty(const std::string& myWorkbookName, const std::string& myName) {
  std::string result;
  Silently([&] {
    const std::string wanted = Lower(myName);
    Ref<ph::DocumentProperties> store = WorkbookNamed(myWorkbookName).CustomDocumentProperties();
    for (std::int32_t i = 1; i <= store->Count(); ++i) {
      Ref<ph::DocumentProperty> property = store->Item(Variant(i));
      if (Lower(property->Name()) == wanted) {
        result = pa::CStr(property->Value());
        return;
      }
    }
  });
  return result;
}

bool CPortfolio::DeleteProperty(const std::string& workbook, const std::string& name) {
  bool result = false;
  Silently([&] {
    if (workbook.empty() || name.empty()) return;
    if (GetProperty(workbook, name).empty()) return;
    WorkbookNamed(workbook).CustomDocumentProperties()->Item(Variant(name))->Delete();
    result = true;
  });
  return result;
}

bool CPortfolio::SetProperty(const std::string& workbook, const std::string& name, const std::string& value) {
  bool result = false;
  Silently([&] {
    if (workbook.empty() || name.empty() || value.empty()) return;
    const std::string key = Lower(name);
    WorkbookNamed(workbook);  // a workbook not open fails here, before anything is logged
    const std::string stored = StoredText(key, value);
    if (GetProperty(workbook, key).empty()) {
      result = AddProperty(workbook, key, stored);
      return;
    }
    Ref<ph::DocumentProperties> store = WorkbookNamed(workbook).CustomDocumentProperties();
    for (std::int32_t i = 1; i <= store->Count(); ++i) {
      Ref<ph::DocumentProperty> property = store->Item(Variant(i));
      if (Lower(property->Name()) == key) {
        property->SetValue(Variant(stored));
        result = true;
        return;
      }
    }
  });
  return result;
}

bool CPortfolio::AddProperty(const std::string& workbook, const std::string& name, const std::string& value) {
  bool result = false;
  Silently([&] {
    if (workbook.empty() || name.empty()) return;
    Ref<ph::DocumentProperties> store = WorkbookNamed(workbook).CustomDocumentProperties();
    store->Add(Variant(name), Variant(false), Variant(kTextProperty), Variant(StoredText(name, value)));
    result = true;
  });
  return result;
}

Variant CPortfolio::ReturnMasNamePortfolio(const std::string& separator) {
  TracedProcedure frame(ErrHandler(), Trace("ReturnMasNamePortfolio"));
  std::vector<std::string> entries;
  frame.Step([&] {
    Ref<ph::Workbooks> books = App().Workbooks();
    for (std::int32_t i = 1; i <= books->Count(); ++i) {
      Ref<ph::Workbook> book = books->Item(Variant(i));
      for (const std::string& sheet : PortfolioSheets(*book)) {
        std::string entry = book->Name();
        entry.append(separator).append(sheet);
        entries.push_back(std::move(entry));
      }
    }
  });
  Variant result;
  if (!entries.empty()) {
    pa::SafeArray array = pa::SafeArray::Vector(1, static_cast<std::int32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
      array.At(static_cast<std::int32_t>(i + 1)) = Variant(entries[i]);
    result = Variant(std::move(array));
  }
  return frame.Result(result);
}

bool CPortfolio::FindSheet(const std::string& PortfolioName) {
  TracedProcedure frame(ErrHandler(), Trace("FindSheet"));
  bool result = false;
  frame.Step([&] {
    Ref<ph::Workbook> book = App().ActiveWorkbook();
    if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
    for (const std::string& sheet : AllSheetNames(*book))
      if (SameText(sheet, PortfolioName) || SameText(sheet, PortfolioName + "_Transactions")) {
        result = true;
        break;
      }
  });
  return frame.Result(result);
}

}  // namespace hdvo
