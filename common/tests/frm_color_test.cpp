// The colour picker: which cell it frames for the colour it is given, what a pick and the close
// box answer, and the window size it keeps under its own application.
#include "common/frm_color.h"

#include <array>
#include <string>

#include "common/error_handler.h"
#include "common_test_support.h"
#include "platform/automation/object.h"
#include "platform/system/settings.h"
#include "platform/ui/msgbox.h"

namespace common::testing {
namespace {

namespace pa = platform::automation;
namespace pu = platform::ui;

CErrorHandler& PickerHandler() {
  static CErrorHandler handler(profiles::Portfolio());
  return handler;
}

class ColourPicker : public CommonTest {
 protected:
  void SetUp() override {
    CommonTest::SetUp();
    PickerHandler().ErrorHandlerActions(ehaMessageBox);
    picker_ = pa::MakeRef<frmColor>("Pickivo", "Pkvo", &PickerHandler);
    picker_->EndDesign();
  }
  void TearDown() override {
    if (picker_->IsLoaded()) pu::Unload(*picker_);
    picker_ = nullptr;
    CommonTest::TearDown();
  }
  // The frame's rectangle: left, top, right, bottom, checked to be a closed rectangle.
  std::array<float, 4> Framed() const {
    const frmColor& p = *picker_;
    EXPECT_EQ(p.Line1.X1(), p.Line1.X2());
    EXPECT_EQ(p.Line2.X1(), p.Line2.X2());
    EXPECT_EQ(p.Line3.Y1(), p.Line3.Y2());
    EXPECT_EQ(p.Line4.Y1(), p.Line4.Y2());
    EXPECT_EQ(p.Line3.X1(), p.Line2.X1());
    EXPECT_EQ(p.Line4.X2(), p.Line1.X1());
    return {p.Line1.X1(), p.Line1.Y1(), p.Line2.X1(), p.Line1.Y2()};
  }
  std::array<float, 4> AroundCell(int index) const {
    pu::Label& cell = picker_->L1[index];
    return {cell.Left() - 30, cell.Top() - 30, cell.Left() + cell.Width() + 30,
            cell.Top() + cell.Height() + 30};
  }
  // Shows the picker with `tag` and takes the script's answer.
  std::string Pick(const std::string& tag) {
    picker_->Tag(tag);
    picker_->Show(pu::vbModal);
    return picker_->Tag();
  }

  pa::Ref<frmColor> picker_;
};

TEST_F(ColourPicker, FramesTheCellOfTheColourItIsGiven) {
  // The design frames cell 11 (left 1005, top 90, 405 by 420).
  EXPECT_EQ(Framed(), (std::array<float, 4>{975, 60, 1440, 540}));
  struct Case {
    const char* tag;
    int framed;
  };
  const Case cases[] = {{"12345", 11},   {"16777215", 40}, {"12345", 40}, {"0", 1},
                        {"13408767", 5}, {"abc", 1},       {"", 1},       {"8388736", 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    script_.Press("L1(2)");
    EXPECT_EQ(Pick(c.tag), "128");
    EXPECT_EQ(Framed(), AroundCell(c.framed));
  }
  EXPECT_EQ(picker_->L1[39].ToolTipText(), "Gray-25%");
}

TEST_F(ColourPicker, APickHidesItWithTheColourAndTheCloseBoxAnswersNothing) {
  script_.Press("L1(39)");
  EXPECT_EQ(Pick("0"), "12632256");
  EXPECT_TRUE(picker_->IsLoaded());
  EXPECT_FALSE(picker_->IsShown());
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Width", "(none)"), "(none)");
  script_.CloseByFrame();
  EXPECT_EQ(Pick("255"), "");
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Width", "(none)"), "3765");
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Height", "(none)"), "3060");
}

TEST_F(ColourPicker, ItsSizeIsReadAtEveryActivationAndWrittenAtUnload) {
  platform::system::SaveSetting("Pickivo", "Setting", "frmColor_Width", "5000");
  platform::system::SaveSetting("Pickivo", "Setting", "frmColor_Height", "4000.5");
  script_.Press("L1(1)");
  Pick("");
  EXPECT_EQ(picker_->Width(), 5000);
  EXPECT_EQ(picker_->Height(), 4000.5);
  // A resize is forgotten at the next showing.
  picker_->Width(6000);
  script_.Press("L1(1)");
  Pick("");
  EXPECT_EQ(picker_->Width(), 5000);
  picker_->Width(4500);
  pu::Unload(*picker_);
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Width", ""), "4500");
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Height", ""), "4000.5");
  // A stored size that is no number goes to the handler; the picker still picks.
  platform::system::SaveSetting("Pickivo", "Setting", "frmColor_Width", "wide");
  script_.Answer(pu::vbIgnore).Press("L1(3)");
  EXPECT_EQ(Pick(""), "255");
  int boxes = 0;
  for (const pu::Shown& shown : script_.History()) boxes += shown.kind == pu::Shown::Kind::MessageBox;
  EXPECT_EQ(boxes, 1);
}

TEST_F(ColourPicker, EachLibrarysPickerKeepsItsOwnSizeAndTracesUnderItsOwnName) {
  auto strikivo = pa::MakeRef<frmColor>("Strikivo", "Options", &PickerHandler);
  strikivo->EndDesign();
  script_.Press("L1(1)");
  Pick("");
  picker_->Width(4000);
  pu::Unload(*picker_);
  script_.CloseByFrame();
  strikivo->Show(pu::vbModal);
  EXPECT_EQ(platform::system::GetSetting("Pickivo", "Setting", "frmColor_Width", ""), "4000");
  EXPECT_EQ(platform::system::GetSetting("Strikivo", "Setting", "frmColor_Width", ""), "3765");
  // A size that is no number is reported under the picker's own trace name.
  platform::system::SaveSetting("Strikivo", "Setting", "frmColor_Height", "tall");
  script_.Answer(pu::vbIgnore).Press("L1(40)");
  strikivo->Show(pu::vbModal);
  EXPECT_EQ(strikivo->Tag(), "16777215");
  const pu::Shown& box = script_.History()[script_.History().size() - 2];
  ASSERT_EQ(box.kind, pu::Shown::Kind::MessageBox);
  EXPECT_NE(box.prompt.find("Options.frmColor.LoadParameters"), std::string::npos) << box.prompt;
  pu::Unload(*strikivo);
}

}  // namespace
}  // namespace common::testing
