/*
 * Turns the font, fill, border and cell format records received from liborcus into the host's
 * interned cell styles. The setters here translate liborcus's enumerations into the model's
 * constants and write them to a pending record, which the commit methods append to a list. Style
 * then joins those lists: a cell format's numbers pick its font, fill and border, and the pre-read
 * facts in extras_ add to or replace what the setters kept. Results are cached by cell format
 * number, so the records a cell format refers to must be committed before Style is first asked for
 * it.
 */
#include "read_styles.h"

#include "files_internal.h"

namespace platform::host::files::reading {

// Numbers not listed, such as 0 or 23 to 36, give General, so the caller gets a usable code for
// any id.
std::string BuiltinNumberFormat(std::size_t id) {
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "$#,##0_);($#,##0)";
    case 6:
      return "$#,##0_);[Red]($#,##0)";
    case 7:
      return "$#,##0.00_);($#,##0.00)";
    case 8:
      return "$#,##0.00_);[Red]($#,##0.00)";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";
    case 14:
      return "m/d/yyyy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yyyy h:mm";
    case 37:
      return "#,##0_);(#,##0)";
    case 38:
      return "#,##0_);[Red](#,##0)";
    case 39:
      return "#,##0.00_);(#,##0.00)";
    case 40:
      return "#,##0.00_);[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mm:ss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return "General";
  }
}

// Accounting underlines fold into the plain ones: double_accounting becomes double, and whatever
// is neither none nor double becomes single.
void Styles::set_font_underline(ss::underline_t e) {
  switch (e) {
    case ss::underline_t::none:
      font_.underline = xl::None;
      break;
    case ss::underline_t::double_line:
    case ss::underline_t::double_accounting:
      font_.underline = xl::UnderlineDouble;
      break;
    default:
      font_.underline = xl::UnderlineSingle;
      break;
  }
}

// Starts from a thin continuous line, and each case changes only what differs: dashed replaces the
// line style and stays thin, medium_dashed takes the same line style with medium weight. Styles
// not listed stay thin and continuous. The colour is not touched, so style and colour may arrive
// in either order.
void Styles::set_border_style(ss::border_direction_t dir, ss::border_style_t style) {
  BorderLine* line = Edge(dir);
  if (!line) return;
  std::int32_t ls = xl::Continuous, w = xl::Thin;
  switch (style) {
    case ss::border_style_t::none:
    case ss::border_style_t::unknown:
      // The weight stays thin here; the line style alone says that there is no line.
      ls = xl::None;
      break;
    case ss::border_style_t::hair:
      w = xl::Hairline;
      break;
    case ss::border_style_t::medium:
      w = xl::Medium;
      break;
    case ss::border_style_t::thick:
      w = xl::Thick;
      break;
    case ss::border_style_t::dashed:
      ls = -4115;
      break;
    case ss::border_style_t::medium_dashed:
      ls = -4115, w = xl::Medium;
      break;
    case ss::border_style_t::dotted:
      ls = -4118;
      break;
    case ss::border_style_t::double_border:
    case ss::border_style_t::double_thin:
      ls = -4119, w = xl::Thick;
      break;
    case ss::border_style_t::dash_dot:
      ls = 4;
      break;
    case ss::border_style_t::medium_dash_dot:
      ls = 4, w = xl::Medium;
      break;
    case ss::border_style_t::dash_dot_dot:
      ls = 5;
      break;
    case ss::border_style_t::medium_dash_dot_dot:
      ls = 5, w = xl::Medium;
      break;
    case ss::border_style_t::slant_dash_dot:
      ls = 13, w = xl::Medium;
      break;
    default:
      break;
  }
  line->lineStyle = ls;
  line->weight = w;
}

// Alignments without a case become general here. For fill and centerContinuous, Style puts the
// right value back from the pre-read text.
void Styles::set_xf_horizontal_alignment(ss::hor_alignment_t align) {
  switch (align) {
    case ss::hor_alignment_t::left:
      xf_.horizontal = xl::HAlignLeft;
      break;
    case ss::hor_alignment_t::center:
      xf_.horizontal = xl::HAlignCenter;
      break;
    case ss::hor_alignment_t::right:
      xf_.horizontal = xl::HAlignRight;
      break;
    case ss::hor_alignment_t::justified:
      xf_.horizontal = -4130;
      break;
    case ss::hor_alignment_t::distributed:
      xf_.horizontal = -4117;
      break;
    default:
      xf_.horizontal = xl::HAlignGeneral;
      break;
  }
}

void Styles::set_xf_vertical_alignment(ss::ver_alignment_t align) {
  switch (align) {
    case ss::ver_alignment_t::top:
      xf_.vertical = xl::VAlignTop;
      break;
    case ss::ver_alignment_t::middle:
      xf_.vertical = xl::VAlignCenter;
      break;
    case ss::ver_alignment_t::justified:
      xf_.vertical = -4130;
      break;
    case ss::ver_alignment_t::distributed:
      xf_.vertical = -4117;
      break;
    default:
      // Bottom is also the default in XfData, so an unlisted value and a missing one give the same
      // result.
      xf_.vertical = xl::VAlignBottom;
      break;
  }
}

StyleId Styles::Style(std::size_t xf) {
  // A number past the committed cell formats gets the default style instead of failing.
  if (xf >= cellXfs_.size()) return DefaultStyle;
  // The cache grows to the number of cell formats committed so far. With five of them, asking for
  // number 3 makes five empty slots and fills slot 3; the next request for 3 returns it without
  // building the format again.
  if (resolved_.size() < cellXfs_.size()) resolved_.resize(cellXfs_.size());
  if (resolved_[xf]) return *resolved_[xf];
  const XfData& x = cellXfs_[xf];
  CellFormat f;
  f.numberFormat = NumberFormat(x.numberFormat);
  // A font, fill or border number outside its list is skipped, which leaves the CellFormat
  // defaults for that part.
  if (x.font < fonts_.size()) {
    const FontData& font = fonts_[x.font];
    f.fontName = font.name;
    f.fontSize = font.size;
    f.bold = font.bold;
    f.italic = font.italic;
    // The pre-read underline wins where there is one for this font number; both lists must
    // therefore count fonts in the same order.
    f.underline = x.font < extras_.underlines.size() ? extras_.underlines[x.font] : font.underline;
    if (x.font < extras_.fontMarks.size()) {
      f.strikethrough = extras_.fontMarks[x.font].strike;
      f.script = extras_.fontMarks[x.font].script;
    }
    if (font.color) {
      f.fontColorAuto = false;
      f.fontColor = *font.color;
    }
  }
  if (x.fill < fills_.size()) {
    const FillData& fill = fills_[x.fill];
    // Only a solid fill with a colour counts as filled. The foreground colour is preferred and the
    // background one used when it is missing; other patterns leave the cell unfilled.
    if (fill.solid && (fill.fg || fill.bg)) {
      f.filled = true;
      f.pattern = xl::Solid;
      f.interiorColor = fill.fg ? *fill.fg : *fill.bg;
    }
  }
  if (x.border < borders_.size()) f.borders = borders_[x.border];
  f.horizontalAlignment = x.horizontal;
  f.verticalAlignment = x.vertical;
  // This list is indexed by the cell format's own number, not by a number stored inside it.
  if (xf < extras_.alignments.size()) {
    const auto& a = extras_.alignments[xf];
    f.wrapText = a.wrap;
    f.textRotation = a.rotation;
    f.locked = !a.unlocked;
    f.formulaHidden = a.hidden;
    f.quotePrefix = a.quotePrefix;
    // Must follow the assignment of x.horizontal above, which would otherwise overwrite these two
    // values with general.
    if (a.horizontal == "fill")
      f.horizontalAlignment = 5;
    else if (a.horizontal == "centerContinuous")
      f.horizontalAlignment = 7;
  }
  const StyleId id = InternFormat(f);
  resolved_[xf] = id;
  return id;
}

// Points into the pending border, so a write through it must come before commit_border. Directions
// other than the four sides, such as diagonals, give null and the callers ignore them.
BorderLine* Styles::Edge(ss::border_direction_t dir) {
  switch (dir) {
    case ss::border_direction_t::left:
      return &border_[kLeft];
    case ss::border_direction_t::top:
      return &border_[kTop];
    case ss::border_direction_t::bottom:
      return &border_[kBottom];
    case ss::border_direction_t::right:
      return &border_[kRight];
    default:
      return nullptr;
  }
}

std::string Styles::NumberFormat(std::size_t id) const {
  // A code from the package wins over the built-in one for the same number; an empty code counts
  // as absent and falls back to the built-in table.
  if (auto it = numberFormats_.find(id); it != numberFormats_.end() && !it->second.empty()) return it->second;
  return BuiltinNumberFormat(id);
}

}  // namespace platform::host::files::reading
