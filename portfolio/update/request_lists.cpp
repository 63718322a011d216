// The market-data request lists of a portfolio sheet: the request tables the host hands to the
// batch-quotes and option-chain add-ins, the option tranches whose quotes the update fetches,
// and the share tranches whose dividends it books.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "deal_values.h"
#include "hdvo/cl_sources.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "parameters.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/address.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "sheet_names.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Records (each a list of fields) as a 1..rows by 1..fields table.
Variant Table(const std::vector<std::vector<Variant>>& records) {
  const auto rows = static_cast<std::int32_t>(records.size());
  // Needs at least one record, as `front` on an empty list is undefined; callers test for that
  // first. The first record sets the width, so no later one may be shorter.
  const auto fields = static_cast<std::int32_t>(records.front().size());
  pa::SafeArray table(pa::VarType::Variant, {pa::ArrayBound{1, rows}, pa::ArrayBound{1, fields}});
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t f = 1; f <= fields; ++f)
      table.Set(r, f, records[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(f - 1)]);
  return Variant(std::move(table));
}

// The values of the body rows as the host gives them (dates as dates), 1-based; each column is
// read when it is first asked for.
class BodyValues {
 public:
  // Keeps a reference to the rows, which must outlive this object. Each column has one slot, empty
  // until it is read.
  explicit BodyValues(const BodyRows& rows) : rows_(rows), read_(BodyRows::kColumns) {}
  Variant At(std::int32_t row, std::int32_t column) const {
    // The whole column is fetched in one read and kept, so later changes to the sheet are not seen
    // through this object.
    auto& values = read_[static_cast<std::size_t>(column - 1)];
    if (!values) {
      ph::Worksheet& ws = rows_.Sheet();
      values = ws.Range(Variant(ws.Cells(rows_.Top(), column)),
                        Variant(ws.Cells(rows_.Top() + rows_.Count() - 1, column)))
                   ->Value();
    }
    // A range of one cell gives a plain value instead of an array, which happens when the body has
    // a single row.
    return values->IsArray() ? values->Array().Get(row, 1) : *values;
  }

 private:
  const BodyRows& rows_;
  mutable std::vector<std::optional<Variant>> read_;
};

}  // namespace

// The results go out through the parameters: options in varStrikivo2, shares in varMassivon2. The
// returned Variant is always empty, and a parameter with no rows to report keeps what the caller
// had in it.
Variant CPortfolio::HistoricalData(Variant& varStrikivo2, Variant& varMassivon2) {
  TracedProcedure frame(ErrHandler(), Trace("HistoricalData"));
  pa::Ref<ClSources> sources;
  Ref<ph::Workbook> wb;
  std::string sheet, book;
  bool portfolio = false;
  frame.Step([&] {
    sources = pa::MakeRef<ClSources>();
    sources->Owner(Variant(pa::Ref<pa::Object>(this)));
  });
  frame.Step([&] {
    wb = App().ActiveWorkbook();
    if (!wb) pa::RaiseError(pa::errnum::ObjectNotSet);
    sheet = wb->ActiveSheet()->Name();
    book = wb->Name();
  });
  frame.Step([&] { portfolio = thatSheetPortfolio(book, sheet); });
  if (frame.Aborted()) return Variant();
  if (!portfolio) {
    frame.Step([&] { myBreak(28); });
    return frame.Result(Variant());
  }
  // Declared outside the step so that it lasts until the method returns, while an error in making
  // it is still caught by the step.
  std::optional<common::ScreenUpdatingKept> screen;
  frame.Step([&] { screen.emplace(App()); });
  bool inside = false;
  frame.Step([&] {
    // The position rows without the spacer row; none in a portfolio without positions.
    Ref<ph::Worksheet> ws = wb->Worksheets()->Item(Variant(sheet));
    Ref<ph::Range> title = ws->Range(Variant(sheet + "LineTitle"));
    Ref<ph::Range> total = ws->Range(Variant(sheet + "Total"));
    const std::int32_t top = title->Row() + 1;
    // With the title in row 5 and the total in row 12, the positions are rows 6 to 10 and row 11
    // is the spacer. With the total in row 7, bottom is 5, below top, and there are none.
    const std::int32_t bottom = total->Row() - 2;
    Ref<ph::Range> selection = App().Selection();
    if (bottom < top || !selection) return;
    const std::string check =
        ws->Cells(top, title->Column())->Address(false, false) + ":" +
        ws->Cells(bottom, total->Column() + total->Columns()->Count() - 1)->Address(false, false);
    // The selection only has to touch the table. It does not narrow the request: every body row is
    // read below.
    inside = RangeIntersect(check, selection->Address(false, false));
  });
  if (!inside) {
    frame.Step([&] { myBreak(46); });
  } else {
    frame.Step([&] {
      if (!sources) pa::RaiseError(pa::errnum::ObjectNotSet);
      const BodyRows rows(*this, book, sheet);
      const BodyValues values(rows);
      const std::string shares = Lower(TWP(kStocks));
      const std::string calls = Lower(TWP(kCall));
      const std::string puts = Lower(TWP(kPut));
      std::vector<std::vector<Variant>> quotes, options;
      const Variant none("");
      for (std::int32_t r = 1; r <= rows.Count(); ++r) {
        // A "1" in the date column marks the head row of a position. Only head rows are asked for
        // here; the tranches under them are passed over.
        if (rows.Empty(r, kDateColumn) || rows.Text(r, kDateColumn) != "1") continue;
        const std::string kind = Lower(rows.Text(r, kKindColumn));
        if (kind == shares) {
          const Variant source(sources->ReturnPriceSourceTypeHistorical(rows.Text(r, kPriceSourceColumn)));
          // Nine fields, with the symbol first and the source type eighth; the rest are filled
          // with the blank value so that the columns keep their places.
          quotes.push_back({values.At(r, kSymbolColumn), none, none, none, none, none, none, source, none});
        } else if (kind == calls || kind == puts) {
          options.push_back({values.At(r, kUnderlyingOrStrikeColumn), values.At(r, kSymbolColumn), none, none,
                             values.At(r, kPriceSourceColumn)});
        }
      }
      // The tests on empty lists protect Table, which reads the first record.
      if (!options.empty()) varStrikivo2 = Table(options);
      if (!quotes.empty()) varMassivon2 = Table(quotes);
    });
  }
  // Reached on both branches, so the sheet is selected again even after the message that the
  // selection lies outside.
  frame.Step([&] { wb->Worksheets()->Item(Variant(sheet))->Select(); });
  return frame.Result(Variant());
}

// Lists the option tranches that have a data source, each with the underlying of its position. The
// result stays an empty Variant when a name is missing or no row qualifies.
Variant CPortfolio::Add_masOptions(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("Add_masOptions"));
  Variant result;
  if (mySheet.empty() || myWorkbookName.empty()) return frame.Result(result);
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const BodyValues values(rows);
    // Kinds compared as they stand, letter case included.
    const std::string calls = TWP(kCall);
    const std::string puts = TWP(kPut);
    const std::string no_source = TWP(kNoDataSource);
    std::vector<std::vector<Variant>> entries;
    Variant underlying("");
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      if (rows.Empty(r, kSymbolColumn) || rows.Empty(r, kDateColumn)) continue;
      if (rows.Text(r, kDateColumn) == "1") {
        // Carried down to the tranches that follow: a head row with underlying X and two calls
        // below it give two entries with X. Row order therefore matters, and a tranche above the
        // first head row gets a blank underlying.
        underlying = Variant(rows.Text(r, kUnderlyingOrStrikeColumn));
        continue;
      }
      const std::string kind = rows.Text(r, kKindColumn);
      const std::string source = rows.Text(r, kPriceSourceColumn);
      // A tranche is left out when its source cell is empty or holds the text for no data source.
      if ((kind == calls || kind == puts) && !rows.Empty(r, kPriceSourceColumn) && source != no_source)
        entries.push_back({values.At(r, kPriceSourceColumn), underlying, values.At(r, kSymbolColumn),
                           values.At(r, kKindColumn)});
    }
    if (entries.empty()) return;
    // Field first: 1..4 by 1..k.
    const auto k = static_cast<std::int32_t>(entries.size());
    pa::SafeArray list(pa::VarType::Variant, {pa::ArrayBound{1, 4}, pa::ArrayBound{1, k}});
    for (std::int32_t e = 1; e <= k; ++e)
      for (std::int32_t f = 1; f <= 4; ++f)
        list.Set(f, e, entries[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(f - 1)]);
    result = Variant(std::move(list));
  });
  return frame.Result(result);
}

Variant CPortfolio::CreateMasDividends(const std::string& myWorkbookName, const std::string& mySheet) {
  TracedProcedure frame(ErrHandler(), Trace("CreateMasDividends"));
  // A number 0, not an empty Variant, says there are no deals, so a caller has to test for an
  // array before indexing.
  Variant result(std::int32_t{0});
  if (mySheet.empty() || myWorkbookName.empty()) return frame.Result(result);
  frame.Step([&] {
    const BodyRows rows(*this, myWorkbookName, mySheet);
    const BodyValues values(rows);
    const std::string shares = Lower(TWP(kStocks));
    // One source for every deal, taken from the portfolio state and not from the row's own source
    // column.
    const Variant source(State().DividendSource);
    std::vector<std::vector<Variant>> deals;
    for (std::int32_t r = 1; r <= rows.Count(); ++r) {
      // The opposite choice to HistoricalData: head rows are skipped and only share tranches are
      // kept.
      if (rows.Empty(r, kDateColumn) || rows.Text(r, kDateColumn) == "1" ||
          Lower(rows.Text(r, kKindColumn)) != shares)
        continue;
      // The fifth field is the address of the dividend cell, beside its value in the third, so a
      // reader of the table can find the cell again.
      deals.push_back({values.At(r, kGroupColumn), values.At(r, kSymbolColumn),
                       values.At(r, kDividendOrExpiryColumn), values.At(r, kQuantityColumn),
                       Variant(rows.Address(r, kDividendOrExpiryColumn)), values.At(r, kKindColumn), source});
    }
    if (!deals.empty()) result = Table(deals);
  });
  return frame.Result(result);
}

}  // namespace hdvo
