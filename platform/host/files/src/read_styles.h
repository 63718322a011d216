// The styles import: liborcus hands the package's fonts, fills, borders, number formats and
// cell formats to it, and it turns a cell format number into the model's style.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <vector>

#include "files_internal.h"
#include "platform/host/cell_format.h"
#include "platform/host/constants.h"
#include "read_internal.h"

namespace platform::host::files::reading {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

// Number formats the package refers to by number alone.
std::string BuiltinNumberFormat(std::size_t id);

// The initial values are what a font keeps for each property that liborcus does not set, since
// commit_font starts the next font from a fresh FontData.
struct FontData {
  std::string name = "Calibri";
  double size = 11;
  bool bold = false, italic = false;
  std::int32_t underline = xl::None;
  // Empty when the package gave no colour; Style then leaves the model's automatic font colour
  // setting as it is.
  std::optional<std::int32_t> color;
};

// Keeps only whether the pattern is solid, not which other pattern it was. An unset colour stays
// distinct from black, which lets Style choose between the two.
struct FillData {
  bool solid = false;
  std::optional<std::int32_t> fg, bg;
};

// The font, fill and border members are positions in the lists of Styles, while numberFormat is
// the package's own id and is looked up in a map.
struct XfData {
  std::size_t font = 0, fill = 0, border = 0, numberFormat = 0;
  std::int32_t horizontal = xl::HAlignGeneral;
  std::int32_t vertical = xl::VAlignBottom;
};

// Works as a set of pending records: setters fill font_, fill_, border_ or xf_, and the matching
// commit stores the record, resets it and returns its position. Positions follow commit order from
// 0, and cell formats refer to fonts, fills and borders by them, so no commit may be skipped or
// reordered. Setters with empty bodies drop what the model does not take from liborcus; part of it
// comes from the pre-read extras instead.
class Styles : public iface::import_styles {
 public:
  // The extras are held by reference and read later by Style, so they must outlive this object.
  explicit Styles(const Extras& extras) : extras_(extras) {}

  void set_font_count(std::size_t) override {}
  void set_font_bold(bool b) override { font_.bold = b; }
  void set_font_italic(bool b) override { font_.italic = b; }
  void set_font_name(std::string_view s) override { font_.name = std::string(s); }
  void set_font_size(double point) override {
    // Keeps the default of 11 for zero, negative or huge sizes; NaN fails both comparisons and is
    // refused as well.
    if (point > 0 && point < 1000) font_.size = point;
  }
  void set_font_underline(ss::underline_t e) override;
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
  // The first element, alpha, is ignored; the model's colour is built from red, green and blue
  // alone.
  void set_font_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    font_.color = files::FromRgb(r, g, b);
  }
  // Strikethrough is not collected from these calls: Style reads it from extras_.fontMarks by font
  // number.
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  std::size_t commit_font() override {
    fonts_.push_back(font_);
    // Without this reset the next font would inherit bold, colour and the rest from this one.
    font_ = FontData{};
    return fonts_.size() - 1;
  }

  void set_fill_count(std::size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t fp) override {
    fill_.solid = fp == ss::fill_pattern_t::solid;
  }
  void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                         ss::color_elem_t b) override {
    fill_.fg = files::FromRgb(r, g, b);
  }
  void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                         ss::color_elem_t b) override {
    fill_.bg = files::FromRgb(r, g, b);
  }
  std::size_t commit_fill() override {
    fills_.push_back(fill_);
    fill_ = FillData{};
    return fills_.size() - 1;
  }

  void set_border_count(std::size_t) override {}
  void set_border_style(ss::border_direction_t dir, ss::border_style_t style) override;
  void set_border_color(ss::border_direction_t dir, ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                        ss::color_elem_t b) override {
    // A direction that Edge does not know gives null, and its colour is dropped.
    if (BorderLine* line = Edge(dir)) line->color = files::FromRgb(r, g, b);
  }
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  std::size_t commit_border() override {
    borders_.push_back(border_);
    border_ = {};
    return borders_.size() - 1;
  }

  void set_cell_hidden(bool) override {}
  // Protection is not collected here; Style takes the locked and hidden flags from
  // extras_.alignments. The commit below can therefore return 0 each time, and set_xf_protection
  // ignores the number.
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  std::size_t commit_cell_protection() override { return 0; }

  void set_number_format_count(std::size_t) override {}
  void set_number_format_identifier(std::size_t id) override { numberFormatId_ = id; }
  void set_number_format_code(std::string_view s) override { numberFormatCode_ = std::string(s); }
  std::size_t commit_number_format() override {
    // A repeated id replaces the earlier code. Unlike the other commits, this one returns the
    // package's id, not a position: committing id 164 returns 164 even if it is the first.
    numberFormats_[numberFormatId_] = numberFormatCode_;
    numberFormatCode_.clear();
    return numberFormatId_;
  }

  void set_cell_xf_count(std::size_t) override {}
  void set_cell_style_xf_count(std::size_t) override {}
  void set_dxf_count(std::size_t) override {}
  void set_xf_font(std::size_t index) override { xf_.font = index; }
  void set_xf_fill(std::size_t index) override { xf_.fill = index; }
  void set_xf_border(std::size_t index) override { xf_.border = index; }
  void set_xf_protection(std::size_t) override {}
  void set_xf_number_format(std::size_t index) override { xf_.numberFormat = index; }
  void set_xf_style_xf(std::size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t align) override;
  void set_xf_vertical_alignment(ss::ver_alignment_t align) override;
  std::size_t commit_cell_xf() override {
    cellXfs_.push_back(xf_);
    xf_ = XfData{};
    return cellXfs_.size() - 1;
  }
  std::size_t commit_cell_style_xf() override {
    // Style formats share xf_ with cell formats. They are cleared without being stored, so their
    // values do not leak into the next cell format and cellXfs_ keeps the numbering that cells
    // use.
    xf_ = XfData{};
    return 0;
  }
  std::size_t commit_dxf() override {
    dxfs_.push_back(xf_);
    xf_ = XfData{};
    return dxfs_.size() - 1;
  }

  void set_cell_style_count(std::size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(std::size_t) override {}
  void set_cell_style_builtin(std::size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  std::size_t commit_cell_style() override { return 0; }

  // The model's style for a cell format of the package.
  StyleId Style(std::size_t xf);

 private:
  BorderLine* Edge(ss::border_direction_t dir);
  std::string NumberFormat(std::size_t id) const;

  const Extras& extras_;
  FontData font_;
  FillData fill_;
  // Indexed by kLeft, kTop, kBottom and kRight through Edge; a side that is never set keeps the
  // BorderLine defaults.
  std::array<BorderLine, 4> border_{};
  XfData xf_;
  std::size_t numberFormatId_ = 0;
  std::string numberFormatCode_;
  std::vector<FontData> fonts_;
  std::vector<FillData> fills_;
  std::vector<std::array<BorderLine, 4>> borders_;
  // A map, because ids are sparse and need not start at 0.
  std::map<std::size_t, std::string> numberFormats_;
  std::vector<XfData> cellXfs_, dxfs_;
  // Parallel to cellXfs_ and filled on demand by Style; an empty slot means not built yet. Entries
  // are never cleared, so a cell format's style is fixed at its first use.
  std::vector<std::optional<StyleId>> resolved_;
};

}  // namespace platform::host::files::reading
