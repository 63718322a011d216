// Layout containers and indicators: the elastic container, the tab control and the progress
// bar.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

// A container that lays out the controls it holds (those whose `Container` is it) when its size
// changes, and tells its code so through Resize. Without rows it keeps its controls in
// proportion: each control's place and size scale with the container's size against the places
// and size they had at its first layout once the form is loaded (their design places). With rows
// (`Rows`), the rows stack from the top and the controls placed in a row fill it. A row is
// either of fixed height (`RowHeight`) or elastic (`RowElastic`): the elastic rows share equally
// what the fixed rows leave of the container's height, never below 0 (an option list above a
// button bar of fixed height). A row of height 0 is collapsed and its controls get no height.
// An elastic container inside another is laid out in turn.
//
// The size changes through `Move` or, for a container that fills its form (`FillsForm`), with
// the form's size. Setting Width or Height directly moves nothing.
class Elastic : public WithState<Elastic, Frame> {
 public:
  Elastic(Form& form, std::string name, int index = kNoIndex);

  // Places and sizes the container, lays it out and raises Resize when the size changed. A
  // negative width or height raises 380.
  void Move(float left, float top, float width, float height);
  // Whether the container follows its form's size (0, 0, the form's width and height).
  bool FillsForm() const;
  void FillsForm(bool fills);

  // Row layout: the number of rows (0: proportional layout; new rows are fixed, of height 0),
  // each row's height in twips (negative heights and rows outside 0 to Rows - 1 raise 380 and 9).
  // An elastic row's height is its share at the last layout; giving it a height fixes it, and
  // making it elastic shares the height again. Each change lays the rows out again.
  int Rows() const;
  void Rows(int count);
  float RowHeight(int row) const;
  void RowHeight(int row, float twips);
  bool RowElastic(int row) const;
  void RowElastic(int row, bool elastic);
  // Puts a control held by this container into a row (9 outside the rows, 5 for a control
  // that the container does not hold).
  void PlaceInRow(Control& control, int row);
  // The sum of the row heights.
  float RowsHeight() const;

  // Lays the controls out again at the current size, without Resize.
  void Layout();

  Event<> Resize;

 protected:
  void CopyFrom(const Control& other) override;

 private:
  struct Placed {
    Control* control;
    float left, top, width, height;
  };
  void Place(Control& control, float left, float top, float width, float height);
  std::size_t CheckRow(int row) const;
  struct Row {
    float height = 0;
    bool elastic = false;
  };
  friend WithState;
  struct State {
    bool fills_form = false;
    std::vector<Row> rows;
    std::vector<std::pair<Control*, int>> in_row;
    bool measured = false;
    float base_width = 0;
    float base_height = 0;
    std::vector<Placed> base;  // the controls' places at the first layout
  } s_, design_;
};

// Tabs across a set of pages. Each page shows the containers given to it with `Page`; the
// others are hidden. A change of the current tab, by code or by the user, raises Click.
class TabControl : public WithState<TabControl> {
 public:
  TabControl(Form& form, std::string name, int index = kNoIndex);

  // The tab captions separated by "|" ("Parameter Portfolio|&Color Portfolio"); "&" marks an
  // access key. Setting them goes back to the first tab.
  std::string Captions() const;
  void Captions(const std::string& captions);
  int TabCount() const;
  std::string TabCaption(int tab) const;  // 9 outside the tabs
  // The current tab, from 0 (380 outside the tabs; -1 without tabs).
  int CurrentTab() const;
  void CurrentTab(int tab);
  // The container a page shows (a container given to two pages stays with the later one); 9
  // outside the tabs, 5 for a container of another form.
  void Page(int tab, Frame& container);

  Event<> Click;

  bool CanFocus() const override { return true; }
  std::string DisplayText() const override;
  // A click on a tab by its number, or by its caption (access-key marks ignored).
  void UserSetValue(int value) override;
  void UserSetText(const std::string& text) override;

 protected:
  void CopyFrom(const Control& other) override;

 private:
  void ShowPages();
  friend WithState;
  struct State {
    std::vector<std::string> captions;
    int current = -1;
    std::vector<std::pair<Frame*, int>> pages;
  } s_, design_;
};

// A bar that fills by a percentage and shows a caption (typically that percentage and "%").
class ProgressBar : public WithState<ProgressBar> {
 public:
  ProgressBar(Form& form, std::string name, int index = kNoIndex);
  // 0 to 100; others raise 380.
  int Value() const;
  void Value(int percent);
  std::string Caption() const;
  void Caption(std::string caption);

  std::string DisplayText() const override { return s_.caption; }

 private:
  friend WithState;
  struct State {
    int value = 0;
    std::string caption;
  } s_, design_;
};

}  // namespace platform::ui
