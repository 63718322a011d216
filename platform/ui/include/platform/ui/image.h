// The image control: shows a picture on the form, or holds one for the form's code to hand to
// other controls (a hidden image).
#pragma once

#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/picture.h"

namespace platform::ui {

class Image : public WithState<Image> {
 public:
  Image(Form& form, std::string name, int index = kNoIndex);

  platform::ui::Picture Picture() const;
  void Picture(platform::ui::Picture picture);

 private:
  friend WithState;
  struct State {
    platform::ui::Picture picture;
  } s_, design_;
};

}  // namespace platform::ui
