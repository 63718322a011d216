// Fixture of the project add-ins' record-editor tests, over the add-in's own fixture: the grid's
// rows read as text, a row found by its caption, the record behind a row, and what the user does
// in the shown (modal) editor, queued on the script: typing into a value cell, or a look at the
// form while it is up.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/property_grid_editor.h"
#include "platform/automation/convert.h"
#include "platform/ui/form.h"
#include "platform/ui/property_grid.h"

namespace common::testing {

// `Fixture` is the add-in's test fixture (it has `script_`), `TheEditor` its library's editor.
template <class Fixture, class Form, Form& (*TheEditor)()>
class RecordEditorTest : public Fixture {
 protected:
  Form& Editor() { return TheEditor(); }
  platform::ui::PropertyGrid& Grid() { return Editor().VSFlexGrid1; }

  // The grid row whose caption (column 2) is `caption`, -1 for none.
  int RowOf(const std::string& caption) {
    for (int r = 1; r < Grid().Rows(); ++r)
      if (!Grid().IsSubtotal(r) && Grid().TextMatrix(r, 2) == caption) return r;
    return -1;
  }
  // The grid's captions and values of the property rows, and the headings as "[category]".
  std::vector<std::string> GridLines() {
    std::vector<std::string> lines;
    for (int r = 1; r < Grid().Rows(); ++r)
      lines.push_back(Grid().IsSubtotal(r) ? "[" + Grid().TextMatrix(r, 1) + "]"
                                           : Grid().TextMatrix(r, 2) + "=" + Grid().TextMatrix(r, 3));
    return lines;
  }
  // The record behind a grid row.
  const PropertyRecord& RecordAt(int row) {
    return Editor().Props()[static_cast<std::size_t>(platform::automation::CLng(Grid().RowData(row)) - 1)];
  }
  // Types into the value cell of the row with this caption, as the user does.
  void Type(const std::string& caption, const std::string& text) {
    this->script_.Do("type into " + caption, [this, caption, text](platform::ui::Form&) {
      const int row = RowOf(caption);
      ASSERT_GT(row, 0) << caption;
      Grid().SetFocus();
      Grid().UserClickCell(row, 3);
      Grid().UserTypeText(text);
    });
  }
  void Inspect(std::function<void()> check) {
    this->script_.Do("inspect", [check = std::move(check)](platform::ui::Form&) { check(); });
  }
};

}  // namespace common::testing
