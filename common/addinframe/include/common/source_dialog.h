// The layout the add-ins' source dialogs share (the record editors, the portfolio's source
// chooser): the source label and combo box over the property grid, the buttons in a column at
// its right, the date picker hidden until a date cell is edited.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"

namespace common {

// `buttons`: each button with its top and caption.
void LayOutSourceDialog(
    platform::ui::Label& label, platform::ui::ComboBox& sources, platform::ui::PropertyGrid& grid,
    platform::ui::DTPicker& picker, float grid_height,
    std::initializer_list<std::pair<platform::ui::CommandButton*, std::pair<float, const char*>>> buttons);

}  // namespace common
