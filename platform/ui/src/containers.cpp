/*
 * Implements three controls: a container that lays out the controls inside it, a tab strip that
 * shows and hides frames, and a percentage bar. Elastic::Move sets the container's own place and
 * then calls Layout, which stacks the children in rows if there are any and otherwise scales them
 * from places measured earlier. Place hands a nested Elastic back to Move, so a layout runs down
 * through the nesting. On the tab strip, a change of captions, code and user input all go through
 * CurrentTab, which switches the pages and raises Click.
 */
#include "platform/ui/containers.h"

#include <algorithm>
#include <utility>

#include "platform/automation/error.h"
#include "platform/ui/errors.h"
#include "platform/ui/form.h"
#include "ui_state.h"

namespace platform::ui {

namespace pa = platform::automation;

namespace {

[[noreturn]] void BadValue() { RaiseUi(errnum::InvalidPropertyValue, "Invalid property value"); }
[[noreturn]] void OutOfRange() { RaiseUi(pa::errnum::SubscriptOutOfRange, "Subscript out of range"); }
[[noreturn]] void BadCall() { RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument"); }

// A caption without its "&" access-key marks ("&&" stands for "&").
std::string WithoutAccessKeys(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // A single "&" is dropped, also at the end, and of a pair one is kept: "&Save && Exit" gives
    // "Save & Exit".
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace

// Elastic

Elastic::Elastic(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {
  // Replaces the caption that the Frame constructor takes from the control's name.
  Caption("");
}

void Elastic::Move(float left, float top, float width, float height) {
  if (width < 0 || height < 0) BadValue();
  Touch();
  if (!s_.measured && Parent().IsLoaded()) {
    // The places the controls have at the first layout of a loaded form (their design places)
    // are the proportions to keep.
    s_.measured = true;
    // Must be read before the new size is set below, or the scale factors would start from the
    // wrong size. Only direct children are recorded; deeper ones follow through their own
    // container.
    s_.base_width = Width();
    s_.base_height = Height();
    s_.base.clear();
    for (Control* c : Parent().Controls()) {
      if (c->Container() == this) s_.base.push_back({c, c->Left(), c->Top(), c->Width(), c->Height()});
    }
  }
  // Compared before the setters overwrite the old size. A pure move still runs Layout but raises
  // no Resize, and handlers of Resize find the children already placed.
  const bool resized = width != Width() || height != Height();
  Left(left);
  Top(top);
  Width(width);
  Height(height);
  Layout();
  if (resized) Resize.Raise(Index());
}

void Elastic::Layout() {
  Touch();
  if (!s_.rows.empty()) {
    float fixed = 0;
    int elastic = 0;
    for (const Row& r : s_.rows) {
      if (r.elastic)
        ++elastic;
      else
        fixed += r.height;
    }
    // Elastic rows share what the fixed rows leave: with a height of 1000, fixed rows of 400 and
    // two elastic rows, each gets 300. If the fixed rows need more than the height, the share is 0
    // and not negative, which the height setters would refuse.
    const float share = elastic == 0 ? 0 : std::max(0.0f, (Height() - fixed) / static_cast<float>(elastic));
    float top = 0;
    for (std::size_t row = 0; row < s_.rows.size(); ++row) {
      Row& r = s_.rows[row];
      // Stored in the row, so RowHeight and RowsHeight report the height last laid out.
      if (r.elastic) r.height = share;
      for (const auto& [control, in] : s_.in_row) {
        // A control that has since moved to another container keeps its entry but is left alone.
        // Controls in the same row each get the full width and height of that row.
        if (in == static_cast<int>(row) && control->Container() == this)
          Place(*control, 0, top, Width(), r.height);
      }
      top += r.height;
    }
    return;
  }
  if (!s_.measured) return;
  // The factors are always taken from the measured size, so rounding does not build up over many
  // moves. Measured at 1000 wide and now 1500, the factor is 1.5, and a control at 200 with width
  // 400 goes to 300 with width 600. A measured size of 0 gives factor 1.
  const float sx = s_.base_width > 0 ? Width() / s_.base_width : 1;
  const float sy = s_.base_height > 0 ? Height() / s_.base_height : 1;
  for (const Placed& p : s_.base) {
    if (p.control->Container() != this) continue;
    Place(*p.control, p.left * sx, p.top * sy, p.width * sx, p.height * sy);
  }
}

// A nested Elastic needs Move, since setting its four properties would neither lay out its
// children nor raise its Resize.
void Elastic::Place(Control& control, float left, float top, float width, float height) {
  if (auto* inner = dynamic_cast<Elastic*>(&control)) {
    inner->Move(left, top, width, height);
    return;
  }
  control.Left(left);
  control.Top(top);
  control.Width(width);
  control.Height(height);
}

bool Elastic::FillsForm() const {
  Touch();
  return s_.fills_form;
}
void Elastic::FillsForm(bool fills) {
  Touch();
  s_.fills_form = fills;
}

int Elastic::Rows() const {
  Touch();
  return static_cast<int>(s_.rows.size());
}
void Elastic::Rows(int count) {
  if (count < 0) BadValue();
  Touch();
  s_.rows.resize(static_cast<std::size_t>(count));
  // Placements in removed rows go too, or they would come back to life when rows are added later.
  // With a count of 0, Layout returns to scaling.
  std::erase_if(s_.in_row, [&](const auto& placed) { return placed.second >= count; });
  Layout();
}
// Rows count from 0. Both bounds are tested before the cast to an unsigned index.
std::size_t Elastic::CheckRow(int row) const {
  if (row < 0 || row >= static_cast<int>(s_.rows.size())) OutOfRange();
  return static_cast<std::size_t>(row);
}
float Elastic::RowHeight(int row) const {
  Touch();
  return s_.rows[CheckRow(row)].height;
}
void Elastic::RowHeight(int row, float twips) {
  if (twips < 0) BadValue();
  Touch();
  // Giving a height also makes the row fixed; RowElastic can turn that back.
  s_.rows[CheckRow(row)] = Row{twips, false};
  Layout();
}
bool Elastic::RowElastic(int row) const {
  Touch();
  return s_.rows[CheckRow(row)].elastic;
}
void Elastic::RowElastic(int row, bool elastic) {
  Touch();
  // A row made fixed this way keeps the share it had at the last layout as its height.
  s_.rows[CheckRow(row)].elastic = elastic;
  Layout();
}
void Elastic::PlaceInRow(Control& control, int row) {
  Touch();
  CheckRow(row);
  if (control.Container() != this) BadCall();
  // Removes an earlier placement first, so a control is in one row at most. The control must
  // already have this Elastic as its direct container.
  std::erase_if(s_.in_row, [&](const auto& placed) { return placed.first == &control; });
  s_.in_row.emplace_back(&control, row);
  Layout();
}
float Elastic::RowsHeight() const {
  Touch();
  float sum = 0;
  for (const Row& r : s_.rows) sum += r.height;
  return sum;
}

void Elastic::CopyFrom(const Control& other) {
  WithState::CopyFrom(other);
  // These entries point at controls placed in the source, which this copy must not move. With
  // measured cleared, the next Move on a loaded form records the places anew.
  s_.in_row.clear();
  s_.base.clear();
  s_.measured = false;
}

// TabControl

TabControl::TabControl(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {}

std::string TabControl::Captions() const {
  Touch();
  std::string out;
  for (std::size_t i = 0; i < s_.captions.size(); ++i) {
    if (i > 0) out += '|';
    out += s_.captions[i];
  }
  return out;
}
void TabControl::Captions(const std::string& captions) {
  Touch();
  s_.captions.clear();
  if (!captions.empty()) {
    std::size_t start = 0;
    while (true) {
      const std::size_t bar = captions.find('|', start);
      // Empty pieces count as tabs: "A||B" gives three, the middle one without a caption. An empty
      // string gives none, as the test above skips the loop.
      s_.captions.push_back(
          captions.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  // Without this reset, CurrentTab(0) would return early when tab 0 was already current, and
  // neither update the pages nor raise Click.
  s_.current = -1;
  if (!s_.captions.empty()) CurrentTab(0);
}
int TabControl::TabCount() const {
  Touch();
  return static_cast<int>(s_.captions.size());
}
std::string TabControl::TabCaption(int tab) const {
  Touch();
  if (tab < 0 || tab >= static_cast<int>(s_.captions.size())) OutOfRange();
  return s_.captions[static_cast<std::size_t>(tab)];
}
int TabControl::CurrentTab() const {
  Touch();
  return s_.current;
}
void TabControl::CurrentTab(int tab) {
  Touch();
  if (tab < 0 || tab >= static_cast<int>(s_.captions.size())) BadValue();
  if (tab == s_.current) return;
  s_.current = tab;
  // Pages are switched before Click, so a handler sees the new page visible.
  ShowPages();
  Click.Raise(Index());
}
void TabControl::Page(int tab, Frame& container) {
  Touch();
  if (tab < 0 || tab >= static_cast<int>(s_.captions.size())) OutOfRange();
  if (&container.Parent() != &Parent()) BadCall();
  // A container belongs to one tab at a time, while a tab may have several containers. Adding one
  // to a tab that is not current hides it at once.
  std::erase_if(s_.pages, [&](const auto& page) { return page.first == &container; });
  s_.pages.emplace_back(&container, tab);
  ShowPages();
}
void TabControl::ShowPages() {
  for (const auto& [container, tab] : s_.pages) container->Visible(tab == s_.current);
}

std::string TabControl::DisplayText() const {
  // With no tabs current is -1, which must not be used as an index.
  if (s_.current < 0) return {};
  return s_.captions[static_cast<std::size_t>(s_.current)];
}
void TabControl::UserSetValue(int value) {
  if (value < 0 || value >= static_cast<int>(s_.captions.size())) {
    RefuseUserInput("click on tab " + std::to_string(value) + " (it has " +
                    std::to_string(s_.captions.size()) + ")");
  }
  CurrentTab(value);
}
void TabControl::UserSetText(const std::string& text) {
  for (std::size_t i = 0; i < s_.captions.size(); ++i) {
    // The text may be given as seen or as stored: both "File" and "&File" find the caption
    // "&File". The first match wins.
    if (WithoutAccessKeys(s_.captions[i]) == text || s_.captions[i] == text) {
      CurrentTab(static_cast<int>(i));
      return;
    }
  }
  RefuseUserInput("click on a tab \"" + text + "\", which it has not");
}
void TabControl::CopyFrom(const Control& other) {
  WithState::CopyFrom(other);
  // The pages are frames of the source; keeping them would let the copy show and hide those.
  s_.pages.clear();
}

// ProgressBar

ProgressBar::ProgressBar(Form& form, std::string name, int index) : WithState(form, std::move(name), index) {}

int ProgressBar::Value() const {
  Touch();
  return s_.value;
}
void ProgressBar::Value(int percent) {
  // Both ends, 0 and 100, are accepted; a refused value leaves the old one.
  if (percent < 0 || percent > 100) BadValue();
  Touch();
  s_.value = percent;
}
std::string ProgressBar::Caption() const {
  Touch();
  return s_.caption;
}
void ProgressBar::Caption(std::string caption) {
  Touch();
  s_.caption = std::move(caption);
}

}  // namespace platform::ui
