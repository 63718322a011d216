// Pictures, the image control that holds one, and the picture on a property grid's cell button.
#include "platform/ui/image.h"

#include <gtest/gtest.h>

#include "platform/ui/errors.h"
#include "platform/ui/property_grid.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using ImageTest = testing::UiTest;

class frmPictures : public Form {
 public:
  frmPictures() : Form("frmPictures") {
    imgMark.Visible(false);
    imgMark.Picture(Mark());
  }
  // A 2 x 2 diagonal: "#" maps to red and the unmapped "." stays transparent. Each call builds
  // another Picture, so the comparisons in the test are by content.
  static Picture Mark() { return Picture::FromRows({"#.", ".#"}, {{'#', vbRed}}); }
  Image imgMark{*this, "imgMark"};
  PropertyGrid grid{*this, "grid"};
};

TEST(PictureTest, RowsBecomePixelsAndBadShapesAreRefused) {
  // Pixel takes the column first and then the row, both from 0 at the top left: (2,1) is the last
  // character of the second string, a blue "b".
  const Picture p = Picture::FromRows({"ab.", "..b"}, {{'a', vbRed}, {'b', vbBlue}});
  EXPECT_FALSE(p.IsEmpty());
  EXPECT_EQ(p.Width(), 3);
  EXPECT_EQ(p.Height(), 2);
  EXPECT_EQ(p.Pixel(0, 0), vbRed);
  EXPECT_EQ(p.Pixel(1, 0), vbBlue);
  EXPECT_EQ(p.Pixel(2, 0), kTransparentPixel);
  EXPECT_EQ(p.Pixel(2, 1), vbBlue);
  EXPECT_TRUE(Picture().IsEmpty());
  EXPECT_EQ(Picture().Width(), 0);
  // Each shape is refused with the same error. The 257-wide case supplies all 257 pixels, so the
  // width alone is at fault, and Pixel(3, 0) is the first column past a width of 3.
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"ragged rows",
       [] {
         Picture::FromRows({"ab", "a"}, {});
       }},
      {"no rows", [] { Picture::FromRows({}, {}); }},
      {"too few pixels", [] { Picture(2, 2, {vbRed}); }},
      {"no width", [] { Picture(0, 1, {}); }},
      {"too wide", [] { Picture(257, 1, std::vector<OleColor>(257, vbRed)); }},
      {"pixel outside", [&] { p.Pixel(3, 0); }},
      {"pixel above", [&] { p.Pixel(0, -1); }},
  };
  for (const auto& [what, f] : refused) EXPECT_EQ(ErrorOf(f), errnum::InvalidPropertyValue) << what;
}

TEST_F(ImageTest, AnImageKeepsItsDesignPictureAndTheGridItsButtonPicture) {
  auto form = automation::MakeRef<frmPictures>();
  // The picture set in the constructor, before this call, is the one Unload brings back. The
  // cleared image and the button picture set afterwards are both dropped.
  form->EndDesign();
  EXPECT_EQ(form->imgMark.Picture(), frmPictures::Mark());  // loads the form
  EXPECT_TRUE(form->grid.CellButtonPicture().IsEmpty());
  form->grid.CellButtonPicture(form->imgMark.Picture());
  EXPECT_EQ(form->grid.CellButtonPicture(), frmPictures::Mark());
  form->imgMark.Picture(Picture());
  EXPECT_TRUE(form->imgMark.Picture().IsEmpty());
  Unload(*form);
  // Unloaded and used again: the design values are back.
  EXPECT_EQ(form->imgMark.Picture(), frmPictures::Mark());
  EXPECT_TRUE(form->grid.CellButtonPicture().IsEmpty());
}

}  // namespace
}  // namespace platform::ui
