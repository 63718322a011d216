// The source dialogs' layout.
#include "common/source_dialog.h"

namespace common {

namespace pu = platform::ui;

// Places the dialog's controls at fixed coordinates; callers vary only the grid's height and each
// button's top and caption. The combo box and the grid both end at 3855 (1320 + 2535 and 120 +
// 3735), which leaves a gap before the buttons at 4080.
void LayOutSourceDialog(
    pu::Label& label, pu::ComboBox& sources, pu::PropertyGrid& grid, pu::DTPicker& picker, float grid_height,
    std::initializer_list<std::pair<pu::CommandButton*, std::pair<float, const char*>>> buttons) {
  label.Left(120);
  label.Top(165);
  label.Width(1215);
  label.Height(255);
  sources.Style(pu::vbComboDropdownList);
  sources.Left(1320);
  sources.Top(120);
  sources.Width(2535);
  grid.Left(120);
  grid.Top(600);
  grid.Width(3735);
  grid.Height(grid_height);
  for (const auto& [button, place] : buttons) {
    button->Left(4080);
    button->Top(place.first);
    button->Width(1335);
    button->Height(375);
    button->Caption(place.second);
  }
  // The picker starts hidden and gets a size but no position here.
  picker.Visible(false);
  picker.Width(1695);
  picker.Height(375);
}

}  // namespace common
