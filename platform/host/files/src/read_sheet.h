// The sheet import: liborcus hands each sheet's cells, formulas, views, row and column
// properties and names to these classes, which fill the object model directly; and what
// liborcus does not pass on of a sheet's cells, read from the part's text afterwards.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "carried.h"
#include "files_internal.h"
#include "platform/automation/variant.h"
#include "platform/host/constants.h"
#include "platform/host/detail/formula.h"
#include "platform/host/detail/internal.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "read_internal.h"
#include "read_limits.h"
#include "read_styles.h"

namespace platform::host::files::reading {

using namespace platform::automation;

class SharedStrings : public iface::import_shared_strings {
 public:
  std::size_t append(std::string_view raw) override {
    std::string s = empties && std::binary_search(empties->begin(), empties->end(), strings.size())
                        ? std::string()
                        : DecodeEscapes(raw);
    if (CutToCharacters(s, kMaxCellText)) cut.insert(strings.size());
    strings.emplace_back(s);
    if (indexed_) index_.emplace(strings.back(), strings.size() - 1);
    return strings.size() - 1;
  }
  std::size_t add(std::string_view s) override {
    if (!indexed_) {
      for (std::size_t i = 0; i < strings.size(); ++i) index_.emplace(strings[i], i);
      indexed_ = true;
    }
    if (auto it = index_.find(std::string(s)); it != index_.end()) return it->second;
    return append(s);
  }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                              ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { segments_ += s; }
  std::size_t commit_segments() override {
    const std::size_t i = append(segments_);
    segments_.clear();
    return i;
  }

  std::vector<std::string> strings;
  std::unordered_set<std::size_t> cut;                // the texts cut to kMaxCellText
  const std::vector<std::size_t>* empties = nullptr;  // the positions of the empty texts, sorted

 private:
  std::string segments_;
  std::unordered_map<std::string, std::size_t> index_;
  bool indexed_ = false;
};

// Defined names, kept until every sheet exists.
struct PendingName {
  std::string name, expression;
  Worksheet* scope = nullptr;
};

class NamedExpressions : public iface::import_named_expression {
 public:
  NamedExpressions(std::vector<PendingName>& out, Worksheet* scope) : out_(out), scope_(scope) {}
  void set_base_position(const ss::src_address_t&) override {}
  void set_named_expression(std::string_view name, std::string_view expression) override {
    name_ = std::string(name);
    expression_ = DecodeEscapes(expression);
  }
  void set_named_range(std::string_view name, std::string_view range) override {
    set_named_expression(name, range);
  }
  void commit() override {
    if (!name_.empty()) out_.push_back({name_, expression_, scope_});
    name_.clear();
    expression_.clear();
  }

 private:
  std::vector<PendingName>& out_;
  Worksheet* scope_;
  std::string name_, expression_;
};

class Factory;

class SheetImport;

class SheetView : public iface::import_sheet_view {
 public:
  SheetView(Factory& f, Worksheet& ws) : factory_(f), ws_(ws) {}
  void set_sheet_active() override;
  void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
  void set_frozen_pane(ss::col_t columns, ss::row_t rows, const ss::address_t&, ss::sheet_pane_t) override {
    if (columns < 0 || rows < 0 || columns >= MaxColumns || rows >= MaxRows) return;
    ws_.splitColumn = columns;
    ws_.splitRow = rows;
    ws_.freezePanes = columns > 0 || rows > 0;
  }
  void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

 private:
  Factory& factory_;
  Worksheet& ws_;
};

class SheetProperties : public iface::import_sheet_properties {
 public:
  explicit SheetProperties(Worksheet& ws) : ws_(ws) {}
  void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override {
    // A hidden column is stored with width 0; it keeps the standard width here.
    if (col < 0 || unit != orcus::length_unit_t::xlsx_column_digit || !(width > 0)) return;
    if (col >= MaxColumns) {
      // A width beyond this host version's grid has no column of the model: carried.
      if (col < LargeGridColumns && files::ModelColumnWidth(width) != StandardColumnWidth) {
        if (!ws_.carried) ws_.carried = std::make_shared<CarriedSheet>();
        ws_.carried->wideColumns[static_cast<std::int32_t>(col) + 1] = files::ModelColumnWidth(width);
      }
      return;
    }
    ws_.SetColumnWidth(col + 1, files::ModelColumnWidth(width));
  }
  void set_column_hidden(ss::col_t col, bool hidden) override {
    if (col >= 0 && col < MaxColumns) ws_.SetColumnHidden(col + 1, hidden);
  }
  void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override {
    if (row < 0 || row >= MaxRows || unit != orcus::length_unit_t::point || !(height >= 0)) return;
    ws_.SetRowHeight(row + 1, std::min(height, 409.0));
  }
  void set_row_hidden(ss::row_t row, bool hidden) override {
    if (row >= 0 && row < MaxRows) ws_.SetRowHidden(row + 1, hidden);
  }
  void set_merge_cell_range(const ss::range_t&) override {}

 private:
  Worksheet& ws_;
};

class FormulaImport : public iface::import_formula {
 public:
  explicit FormulaImport(SheetImport& sheet) : sheet_(sheet) {}
  void set_position(ss::row_t row, ss::col_t col) override {
    row_ = row;
    col_ = col;
  }
  // A formula's text holds the package's escapes (_xHHHH_) as a cell's text does.
  void set_formula(ss::formula_grammar_t, std::string_view formula) override {
    text_ = DecodeEscapes(formula);
  }
  void set_shared_formula_index(std::size_t index) override { shared_ = index; }
  void set_result_string(std::string_view value) override {
    result_ = value == kEmptyResultMark ? std::string() : DecodeEscapes(value);
  }
  void set_result_value(double value) override;
  void set_result_bool(bool value) override { result_ = value; }
  void set_result_empty() override { result_ = Variant(); }
  void commit() override;

 private:
  SheetImport& sheet_;
  ss::row_t row_ = -1;
  ss::col_t col_ = -1;
  std::string text_;
  std::optional<std::size_t> shared_;
  Variant result_;
};

// An array formula: its block, its formula and the saved value of each of its cells. The host
// does not compute array formulas; the sheet keeps the formula for saving and the cells the values.
class ArrayImport : public iface::import_array_formula {
 public:
  explicit ArrayImport(SheetImport& sheet) : sheet_(sheet) {}
  void set_range(const ss::range_t& range) override { range_ = range; }
  // A formula's text holds the package's escapes (_xHHHH_) as a cell's text does.
  void set_formula(ss::formula_grammar_t, std::string_view formula) override {
    text_ = DecodeEscapes(formula);
  }
  void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override {
    Result(row, col) = DecodeEscapes(value);
  }
  void set_result_value(ss::row_t row, ss::col_t col, double value) override;
  void set_result_bool(ss::row_t row, ss::col_t col, bool value) override { Result(row, col) = value; }
  void set_result_empty(ss::row_t row, ss::col_t col) override { Result(row, col) = Variant(); }
  void commit() override;

 private:
  Variant& Result(ss::row_t row, ss::col_t col) { return results_[{row, col}]; }

  SheetImport& sheet_;
  ss::range_t range_{};
  std::string text_;
  std::map<std::pair<ss::row_t, ss::col_t>, Variant> results_;
};

class SheetImport : public iface::import_sheet {
 public:
  SheetImport(Factory& f, const Ref<Worksheet>& ws);
  iface::import_sheet_view* get_sheet_view() override { return &view_; }
  iface::import_sheet_properties* get_sheet_properties() override { return &properties_; }
  iface::import_conditional_format* get_conditional_format() override {
    hasConditions = true;
    return nullptr;
  }
  iface::import_named_expression* get_named_expression() override { return &names_; }
  iface::import_formula* get_formula() override { return &formula_; }
  iface::import_array_formula* get_array_formula() override { return &array_; }

  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    Put(row, col) = DecodeEscapes(s);
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override;
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    Put(row, col) = Number(row, col, value);
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override { Put(row, col) = value; }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                     double second) override;
  void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override;
  void set_format(ss::row_t rs, ss::col_t cs, ss::row_t re, ss::col_t ce, std::size_t xf) override;
  void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
  ss::range_size_t get_sheet_size() const override { return {MaxRows, MaxColumns}; }

  Worksheet& Sheet() { return *ws_; }
  Factory& Owner() { return factory_; }
  // A number read for a cell, as its text says; a value that is no number (NaN, infinity)
  // makes the file damaged.
  double Number(ss::row_t row, ss::col_t col, double value) const {
    if (numbers_ && !numbers_->empty())
      if (const auto it =
              numbers_->find({static_cast<std::int32_t>(row + 1), static_cast<std::int32_t>(col + 1)});
          it != numbers_->end())
        value = it->second;
    if (!std::isfinite(value)) Damaged(Where(row, col) + " holds a value that is no number");
    return value;
  }
  // "the cell A1 of sheet 'Data' (part xl/worksheets/sheet1.xml)" for a 0-based position.
  std::string Where(ss::row_t row, ss::col_t col) const;
  // The cell at a 0-based position, created; beyond the grid the file cannot be held.
  Cell& Touch(ss::row_t row, ss::col_t col) {
    if (row < 0 || col < 0 || row >= MaxRows || col >= MaxColumns)
      Damaged("the sheet '" + ws_->Name() + "' holds cells beyond row " + std::to_string(MaxRows) +
              " or column " + ColumnLetters(MaxColumns) + ", more than a sheet can hold");
    ws_->NoteUsed(row + 1, col + 1);
    return ws_->Store().Touch(row + 1, col + 1);
  }

  bool hasConditions = false;  // read after liborcus, see ReadConditions

  struct Shared {
    Formula formula;
    std::int32_t row, col;
    std::uint64_t bytes = 0;  // what a copy of the formula takes in memory
  };
  std::map<std::size_t, Shared> shared;
  // The most the copies of shared formulas that their followers hold may take, all sheets
  // together: a million followers of a short formula (=Q1+1, about 500 bytes each) take half
  // of it; a file whose followers take more is refused instead of filling memory.
  static constexpr std::uint64_t kMaxFollowerBytes = 1ull << 30;
  // Counts a follower of the shared formula `master`; refuses the file past kMaxFollowerBytes.
  void CountFollower(const Shared& master);

 private:
  Variant& Put(ss::row_t row, ss::col_t col) {
    Cell& c = Touch(row, col);
    c.formula.clear();
    return c.value;
  }

  Factory& factory_;
  Ref<Worksheet> ws_;
  SheetView view_;
  SheetProperties properties_;
  FormulaImport formula_;
  ArrayImport array_;
  NamedExpressions names_;
  const std::map<std::pair<std::int32_t, std::int32_t>, double>* numbers_ = nullptr;  // of the sheet's part
};

class GlobalSettings : public iface::import_global_settings {
 public:
  void set_origin_date(int year, int, int) override { date1904 = year == 1904; }
  void set_default_formula_grammar(ss::formula_grammar_t) override {}
  ss::formula_grammar_t get_default_formula_grammar() const override { return ss::formula_grammar_t::xlsx; }
  void set_character_set(orcus::character_set_t) override {}
  bool date1904 = false;
};

// Cell and range addresses in A1 notation, as liborcus asks for them.
class ReferenceResolver : public iface::import_reference_resolver {
 public:
  ss::src_address_t resolve_address(std::string_view address) override {
    const Rect r = Parse(address);
    return {0, r.top - 1, r.left - 1};
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    const Rect r = Parse(range);
    return {{0, r.top - 1, r.left - 1}, {0, r.bottom - 1, r.right - 1}};
  }

 private:
  // A place beyond this version's grid reads on the largest grid, so that the cell there is
  // told apart from a damaged reference (a format alone is left out).
  static Rect Parse(std::string_view text) {
    Rect r;
    if (!files::PackageRange(text, r))
      Damaged("it holds the reference '" + std::string(text) + "' that cannot be read");
    return r;
  }
};

class Factory : public iface::import_factory {
 public:
  // What followers of shared formulas take, all sheets together (see SheetImport::CountFollower).
  std::uint64_t followerBytes = 0, followers = 0;
  Factory(Ref<Workbook> wb, const Extras& extras)
      : styles(extras), wb_(std::move(wb)), extras_(extras), names_(pending, nullptr) {
    strings.empties = &extras.emptySharedStrings;
  }

  iface::import_global_settings* get_global_settings() override { return &settings_; }
  iface::import_shared_strings* get_shared_strings() override { return &strings; }
  iface::import_named_expression* get_named_expression() override { return &names_; }
  iface::import_styles* get_styles() override { return &styles; }
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &resolver_;
  }

  iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    if (wb_->SheetList().size() >= 4096) Damaged("it has too many sheets");
    Ref<Worksheet> ws = MakeRef<Worksheet>(wb_.get(), std::string(name));
    // Two sheets of one name: said as the file's fault, not as a rename the user tried.
    if (wb_->FindSheet(std::string(name))) Damaged("it lists two sheets named '" + std::string(name) + "'");
    wb_->CheckSheetName(name, nullptr);
    wb_->InsertSheet(ws, wb_->SheetList().size());
    sheets_.push_back(std::make_unique<SheetImport>(*this, ws));
    return sheets_.back().get();
  }
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (wb_->SheetList()[i]->Name() == name) return sheets_[i].get();
    return nullptr;
  }
  iface::import_sheet* get_sheet(ss::sheet_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) return nullptr;
    return sheets_[static_cast<std::size_t>(index)].get();
  }
  void finalize() override {}

  Workbook& Book() { return *wb_; }
  const std::vector<std::unique_ptr<SheetImport>>& Sheets() const { return sheets_; }
  const std::map<std::string, std::string>& Parts() const { return extras_.sheetPart; }
  // What the pre-read found in a sheet's part, or null.
  const SheetFacts* FactsOf(const std::string& sheetName) const {
    const auto part = extras_.sheetPart.find(sheetName);
    if (part == extras_.sheetPart.end()) return nullptr;
    const auto facts = extras_.sheetFacts.find(part->second);
    return facts == extras_.sheetFacts.end() ? nullptr : &facts->second;
  }
  bool date1904() const { return settings_.date1904 || extras_.date1904; }
  Worksheet* active = nullptr;
  bool droppedFormats = false;  // cells beyond the grid with a format alone were left out
  std::string firstCutCell;     // the first cell whose text was cut, and how many were
  std::size_t cutCells = 0;
  SharedStrings strings;
  Styles styles;
  std::vector<PendingName> pending;

 private:
  Ref<Workbook> wb_;
  const Extras& extras_;
  GlobalSettings settings_;
  ReferenceResolver resolver_;
  NamedExpressions names_;
  std::vector<std::unique_ptr<SheetImport>> sheets_;
};

// What the pre-read found in the sheet's part beyond what liborcus passes on (inline texts,
// row formats, typed values, value metadata, conditional formats), put into the sheet; a part
// whose cells liborcus could not take is refused.
void ApplySheetFacts(SheetImport& sheet, const SheetFacts& facts, const Extras& extras);

}  // namespace platform::host::files::reading
