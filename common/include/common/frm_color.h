// frmColor: the colour picker of the add-ins' settings dialogs, a palette of 40 fixed colours.
//
// A caller sets `Tag` to the colour being changed as decimal text (or leaves it empty), shows
// the picker modally and reads `Tag` back: a pick hides the picker with the chosen colour in
// `Tag`; closing it by its frame unloads it, and the next read of `Tag` finds it empty (no
// colour chosen). On activation the cell of the given colour is framed (a colour the palette
// does not hold leaves the frame where it was; a text that is no number reads as 0, black).
//
// Each library that offers the picker makes its own instance with its own settings
// application: the window's size is read at every activation from `frmColor_Width` and
// `frmColor_Height` (section "Setting", defaults 3765 and 3060 twips) and written there when it
// unloads. Every handler traces "<project>.frmColor.<procedure>" into the library's handler.
#pragma once

#include <cstdint>
#include <string>

#include "common/error_handler.h"
#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace common {

struct PaletteColour {
  const char* name;  // the cell's tooltip
  std::int32_t colour;
};

// The palette by cell index 1 to 40 (element 0 is cell 1); the cells stand in 8 columns of 5,
// index = 5 * (column - 1) + row.
inline constexpr PaletteColour kPickerPalette[40] = {{"Black", 0},
                                                     {"Dark Red", 128},
                                                     {"Red", 255},
                                                     {"Pinc", 16711935},
                                                     {"Rose", 13408767},
                                                     {"Brown", 13209},
                                                     {"Orange", 26367},
                                                     {"Light Orange", 39423},
                                                     {"Gold", 52479},
                                                     {"Tan", 10079487},
                                                     {"Oleve Green", 13107},
                                                     {"Dark Yellow", 32896},
                                                     {"Lime", 52377},
                                                     {"Yellow", 65535},
                                                     {"Light Yellow", 10092543},
                                                     {"Dark Green", 13056},
                                                     {"Green", 32768},
                                                     {"Sea Green", 6723891},
                                                     {"Bright Green", 65280},
                                                     {"Light Green", 13434828},
                                                     {"DarkTeal", 6697728},
                                                     {"Teal", 8421376},
                                                     {"Aqua", 13421619},
                                                     {"Turquoise", 16776960},
                                                     {"Light Turquoise", 16777164},
                                                     {"DarkBlue", 8388608},
                                                     {"Blue", 16711680},
                                                     {"Light Blue", 16737843},
                                                     {"Sky Blue", 16763904},
                                                     {"Pale Blue", 16764057},
                                                     {"Indigo", 10040115},
                                                     {"Blue-Gray", 10053222},
                                                     {"Violet", 8388736},
                                                     {"Plum", 6697881},
                                                     {"Lavender", 16751052},
                                                     {"Gray-80%", 3355443},
                                                     {"Gray-50%", 8421504},
                                                     {"Gray-40%", 9868950},
                                                     {"Gray-25%", 12632256},
                                                     {"White", 16777215}};

class frmColor : public platform::ui::Form {
 public:
  // `application`: the settings application that keeps the window's size ("Holdivo");
  // `project`: the first part of the trace names ("Hdvo4"); `handler`: gives the library's
  // error handler at each use.
  frmColor(std::string application, std::string project, CErrorHandler& (*handler)());
  ~frmColor() override;

  // The form the picker is centred on when it is activated (nullptr: it stays where it is).
  void Owner(platform::ui::Form* owner);
  platform::ui::Form* Owner() const { return owner_.get(); }

  platform::ui::Elastic C1ElasticColor{*this, "C1ElasticColor"};
  platform::ui::ControlArray<platform::ui::Label> L1{*this, "L1"};
  platform::ui::Line Line1{*this, "Line1"};  // left edge of the frame
  platform::ui::Line Line2{*this, "Line2"};  // right edge
  platform::ui::Line Line3{*this, "Line3"};  // top edge
  platform::ui::Line Line4{*this, "Line4"};  // bottom edge

 protected:
  void Form_Activate() override;
  void Form_Unload(int& Cancel) override;

 private:
  void L1_Click(int Index);
  void LoadParameters();
  void SaveParameters();
  // Frames the rectangle 30 twips outside the cell's, in 32-bit arithmetic (6 on overflow).
  void NewPozitions(std::int32_t Height, std::int32_t Left, std::int32_t Top, std::int32_t Width);
  std::string TraceName(const char* procedure) const;

  std::string application_;
  std::string project_;
  CErrorHandler& (*handler_)();
  platform::automation::Ref<platform::ui::Form> owner_;
};

}  // namespace common
