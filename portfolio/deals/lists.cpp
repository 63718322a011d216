// The group and symbol lists of the deal, transfer and split dialogs, read from the position
// rows top to bottom, each entry once whatever its letter case.
#include <string>
#include <unordered_set>
#include <vector>

#include "deal_values.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/safearray.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// A list of values, each text once ignoring case, in the order first met.
class OnceList {
 public:
  // Adds the value unless the list holds its text already.
  void Add(const Variant& value) {
    if (seen_.insert(Lower(pa::CStr(value))).second) entries_.push_back(value);
  }
  // Adds the cell's shown value: a text cell's value is its text, known without asking the
  // cell again, so a text the list holds costs no read.
  void AddCell(const BodyRows& rows, std::int32_t i, std::int32_t column) {
    const Variant& value = rows.At(i, column);
    if (value.IsString() && seen_.count(Lower(value.AsString())) != 0) return;
    Add(Shown(rows, i, column));
  }
  const std::vector<Variant>& Entries() const { return entries_; }

 private:
  // The value a cell shows to a list (a date as a date).
  static Variant Shown(const BodyRows& rows, std::int32_t i, std::int32_t column) {
    return rows.Sheet().Cells(rows.Top() + i - 1, column)->Value();
  }

  std::vector<Variant> entries_;
  std::unordered_set<std::string> seen_;
};

Variant ListOf(const std::vector<Variant>& entries) {
  if (entries.empty()) return Variant();
  pa::SafeArray array = pa::SafeArray::Vector(1, static_cast<std::int32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) array.At(static_cast<std::int32_t>(i + 1)) = entries[i];
  return Variant(std::move(array));
}

}  // namespace

Variant CPortfolio::Add_cmbGroupName(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("Add_cmbGroupName"));
  Variant result;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    if (rows.Count() <= 1) {
      result = Variant("Common");
      return;
    }
    // The first row's value leads the list, even an empty one.
    OnceList groups;
    groups.AddCell(rows, 1, kGroupColumn);
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      if (rows.Empty(i, kGroupColumn) || rows.Text(i, kGroupColumn).empty()) continue;
      groups.AddCell(rows, i, kGroupColumn);
    }
    result = ListOf(groups.Entries());
  });
  return frame.Result(result);
}

Variant CPortfolio::Add_cmbTikker(const std::string& myWorkbookName, const std::string& mySheet,
                                  const std::string& myLongShort, const std::string& myActive,
                                  const std::string& myGroup) {
  TracedProcedure frame(ErrHandler(), Trace("Add_cmbTikker"));
  Variant result;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    std::string twin = myLongShort;
    if (myLongShort == TWP(kLong))
      twin = TWP(kHeldLong);
    else if (myLongShort == TWP(kShort))
      twin = TWP(kHeldShort);
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    OnceList symbols;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      if (rows.Empty(i, kGroupColumn) || rows.Empty(i, kSymbolColumn) || rows.Empty(i, kKindColumn) ||
          rows.Empty(i, kSideColumn))
        continue;
      if (!rows.Same(i, kGroupColumn, myGroup) || !rows.Same(i, kKindColumn, myActive)) continue;
      if (!rows.Same(i, kSideColumn, myLongShort) && !rows.Same(i, kSideColumn, twin)) continue;
      symbols.AddCell(rows, i, kSymbolColumn);
    }
    result = ListOf(symbols.Entries());
  });
  return frame.Result(result);
}

Variant CPortfolio::Add_cmbTikkerLongShort(const std::string& myWorkbookName, const std::string& mySheet,
                                           const std::string& myActive) {
  TracedProcedure frame(ErrHandler(), Trace("Add_cmbTikkerLongShort"));
  Variant result;
  frame.Step([&] {
    if (myWorkbookName.empty() || mySheet.empty()) return;
    const BodyRows rows(*this, myWorkbookName, mySheet, kKindColumn);
    OnceList symbols;
    for (std::int32_t i = 1; i <= rows.Count(); ++i) {
      if (rows.Empty(i, kGroupColumn) || rows.Empty(i, kSymbolColumn) || rows.Empty(i, kKindColumn) ||
          !rows.Same(i, kKindColumn, myActive))
        continue;
      symbols.AddCell(rows, i, kSymbolColumn);
    }
    result = ListOf(symbols.Entries());
  });
  return frame.Result(result);
}

}  // namespace hdvo
