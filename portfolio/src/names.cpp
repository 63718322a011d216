// The defined names of a portfolio: its sheet's rows and cells, its journal's title row and,
// once a workbook, the Total sheet's title rows and summary row; and the check that a name can
// be a portfolio at all.
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/error.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// The R1C1 references of the names on the portfolio sheet, in the order of `kSheetNameKeys`.
constexpr const char* kSheetNameReferences[] = {
    "R5C1:R5C17", "R7C1:R7C17", "R3C3",  "R3C2",  "R3C4",  "R3C6",  "R3C7",       "R3C8",      "R3C9",
    "R3C10",      "R3C11",      "R3C12", "R3C13", "R3C14", "R3C15", "R1C6:R2C15", "R1C2:R2C4", "R7C13"};
static_assert(std::size(kSheetNameReferences) == std::size(kSheetNameKeys));

// The order in which a portfolio's names are deleted: its title row, its total, its journal,
// its currency and commission, then the sheet's other names in the order they are defined.
std::vector<std::string> DeleteOrder() {
  std::vector<std::string> keys = {kSheetNameKeys[0], kSheetNameKeys[1], kJournalKey, kSheetNameKeys[3],
                                   kSheetNameKeys[2]};
  static_assert(std::string_view(kSheetNameKeys[2]) == "Commission" &&
                std::string_view(kSheetNameKeys[3]) == "Currency" &&
                std::string_view(kSheetNameKeys[4]) == "OpeningBalance");
  keys.insert(keys.end(), std::begin(kSheetNameKeys) + 4, std::end(kSheetNameKeys));
  return keys;
}

bool Refused(void (*check)(std::string_view), const std::string& text) {
  try {
    check(text);
    return false;
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return true;
  }
}

}  // namespace

bool DopuskNameList(const std::string& name) {
  static constexpr std::string_view kRefused = " @&!#$*()/\\;:|\"'?<>=+.-";
  return name.find_first_of(kRefused) == std::string::npos;
}

bool PortfolioNameUsable(ph::Workbook& workbook, const std::string& name) {
  if (Refused(ph::CheckSheetNameRules, name) || Refused(ph::CheckSheetNameRules, name + kJournalKey))
    return false;
  if (SameText(name, "Total")) return false;
  std::vector<std::string> made;
  for (const char* key : kSheetNameKeys) made.push_back(name + key);
  made.push_back(name + kJournalKey);
  for (const std::string& text : made) {
    if (Refused(ph::CheckDefinedNameRules, text)) return false;
    if (SameText(text, "LineTitleTotal") || SameText(text, "TotalTotal")) return false;
    if (workbook.FindName(text, nullptr)) return false;
  }
  return true;
}

void CPortfolio::InsertNameDefine(ph::Workbook& workbook, const std::string& sheet) {
  TracedProcedure frame(ErrHandler(), Trace("InsertNameDefine"));
  Ref<ph::Names> names;
  frame.Step([&] { names = workbook.Names(); });
  for (std::size_t i = 0; i < std::size(kSheetNameKeys); ++i)
    if (!frame.Step([&] {
          names->AddR1C1(Variant(sheet + kSheetNameKeys[i]),
                         Variant("=" + sheet + "!" + kSheetNameReferences[i]));
        }))
      return;
  const std::string first = FirstPortfolio();
  if (first.empty() || first == "0") {
    frame.Step([&] { names->AddR1C1(Variant("LineTitleTotal"), Variant("=Total!R1C1:R2C13")); });
    frame.Step([&] { names->AddR1C1(Variant("TotalTotal"), Variant("=Total!R3C1:R3C13")); });
  }
  frame.Step([&] {
    names->AddR1C1(Variant(sheet + kJournalKey), Variant("=" + sheet + kJournalKey + "!R1C1:R1C9"));
  });
  frame.Exit();
}

void CPortfolio::DeleteNameDefine(const std::string& workbook, const std::string& sheet) {
  TracedProcedure frame(ErrHandler(), Trace("DeleteNameDefine"));
  Ref<ph::Names> names;
  frame.Step([&] { names = WorkbookNamed(workbook).Names(); });
  for (const std::string& key : DeleteOrder())
    if (!frame.Step([&] { names->Item(Variant(sheet + key))->Delete(); })) return;
  frame.Exit();
}

}  // namespace hdvo
