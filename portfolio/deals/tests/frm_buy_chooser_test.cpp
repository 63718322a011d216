// The deal dialog's data-source button: the chooser opens on the shown source and kind, the
// dialog keeps everything typed, an empty answer shows no source, and a chosen DDE source is
// recorded with the new position.
#include <gtest/gtest.h>

#include <memory>

#include "frm_buy_support.h"
#include "select_ds_support.h"

namespace hdvo::testing {
namespace {

// Runs one purchase through the deal dialog and the data-source chooser opened from it, as a
// single script. The steps are queued first and play while Buy() runs, so the lambdas fill their
// local variables during that call and the expectations read them afterwards. The fixture
// registers a fake manager with the chooser's sources before the base set-up and drops it only
// after the base tear-down, so it outlasts everything the base fixture builds.
class BuyChooserTest : public BuyDialogTest {
 protected:
  void SetUp() override {
    manager_ = std::make_unique<cdt::FakeManagerRegistration>(ChooserSources());
    BuyDialogTest::SetUp();
  }
  void TearDown() override {
    BuyDialogTest::TearDown();
    manager_.reset();
  }
  std::unique_ptr<cdt::FakeManagerRegistration> manager_;
};

TEST_F(BuyChooserTest, TheChooserKeepsWhatWasTypedAndItsAnswerIsShownAndBooked) {
  std::vector<std::string> seen;
  // Joins the typed fields and the shown source into one line; date and time appear as serial
  // numbers, so 6/1/2023 at noon reads "45078 0.5".
  auto look = [&](pu::Form& form) {
    auto& d = static_cast<frmBuy&>(form);
    seen.push_back(pa::CStr(Variant(pa::CDate(d.DTPDate.Value()))) + " " +
                   pa::CStr(Variant(pa::CDate(d.DTPTime.Value()))) + " " + d.cmbGroupName.Text() + " " +
                   d.cmbTikker.Text() + " " + d.txtNumber.Text() + " " + d.txtPrice.Text() + " " +
                   d.txtPriceSource.Caption());
  };
  std::string active, incoming;
  script_.SetText("DTPDate", "6/1/2023")
      .SetText("DTPTime", "12:00:00 PM")
      .SetText("cmbGroupName", "Tech")
      .SetText("cmbTikker", "NEW")
      .SetText("txtNumber", "3")
      .SetText("txtPrice", "4")
      .Do("no source", [](pu::Form& form) { static_cast<frmBuy&>(form).txtPriceSource.Caption(""); })
      .Press("cmdSelect")
      .Do("chooser",
          [&](pu::Form& form) {
            // Read while the chooser is open, because it is unloaded by the time Buy() returns.
            active = static_cast<frmSelectDS_EX&>(form).Active();
            incoming = static_cast<frmSelectDS_EX&>(form).DataSourse();
          })
      .Press("cmdExit")  // hands the incoming empty text back
      .Do("look", look)
      .Press("cmdSelect")
      .Choose("ComDataSource", "DDE")
      .EditCell("VSFlexGrid1", kServiceRow, 3, "QSERVER")
      .EditCell("VSFlexGrid1", kTopicRow, 3, "QUOTES")
      .EditCell("VSFlexGrid1", kItemRow, 3, "NEW")
      .Press("cmdOK")
      .Do("look", look)
      .Press("cmdBuy");
  pf_->Buy();
  EXPECT_EQ(active, Param("J2"));
  EXPECT_EQ(incoming, "");
  const std::string typed = "45078 0.5 Tech NEW 3 4 ";
  ASSERT_EQ(seen.size(), 2u);
  // Both snapshots share the typed prefix, so a field lost on either trip to the chooser fails
  // here; only the source may differ.
  EXPECT_EQ(seen[0], typed + Param("X2"));
  EXPECT_EQ(seen[1], typed + "DDE(QSERVER;QUOTES;NEW;0;HOTADVISE)");
  EXPECT_EQ(pf_->Return_PriceSource(book_->Name(), "P1", "Tech", Param("J2"), "NEW"),
            "DDE(QSERVER;QUOTES;NEW;0;HOTADVISE)");
  EXPECT_EQ(TheSelectDSDialog().Owner(), nullptr);
  EXPECT_FALSE(TheSelectDSDialog().IsLoaded());
  EXPECT_EQ(script_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
