// The deal dialog's layout over deal kind, asset kind and derivative action, on a "Parameters"
// sheet whose caption cells hold their own address: rows shown and their tops, the buttons, the
// message line, the height, the captions, and what a second layout leaves.
#include <gtest/gtest.h>

#include "frm_buy_support.h"

namespace hdvo::testing {
namespace {

class BuyLayoutTest : public BuyDialogTest {
 protected:
  void SetUp() override {
    BuyDialogTest::SetUp();
    AddressedParameters(*addin_);
  }
  // Both captions a deal kind gets from the deal entry.
  struct Captions {
    std::string dialog, button;
  };
  Captions For(std::int16_t kind, const char* operation) {
    if (kind == 1) return {Param("L6"), "OK"};
    if (kind == 2) return {Param("N3"), "OK"};
    return {Param(operation), Param(operation)};
  }
  frmBuy& LaidOut(std::int16_t kind, const char* operation, const std::string& active,
                  const std::string& choice) {
    const Captions c = For(kind, operation);
    frmBuy& d = Loaded(kind, c.dialog, c.button, {active});
    d.cmbExerciseCloseDerivate.ListIndex(-1);
    if (!choice.empty()) d.cmbExerciseCloseDerivate.Text(choice);
    FrmBuyAccess::Layout(d, active);
    return d;
  }
};

TEST_F(BuyLayoutTest, RowsButtonsAndHeightByDealKindAssetKindAndAction) {
  struct Case {
    std::int16_t kind;
    const char *operation, *active, *choice;
    const char* layout;
  } cases[] = {
      {0, "L2", "Kind J2", "",
       "3@720 5@1080 6@1440 7@1800 12@2160 13@2520 14@2880 15@3240 m@3600 b1080 c2520 h3210 H4560"},
      // Cash as a current holding: the side, the kind, the amount and the total.
      {1, "", "Kind J7", "", "2@720 3@1080 13@1440 15@2280 m@2640 b1440 c1840 h2240 H3600"},
      {1, "", "Kind J2", "",
       "2@720 3@1080 5@1440 6@1800 7@2160 12@2520 13@2880 15@3240 m@3600 b1440 c2520 h3210 H4560"},
      // Buying cash is no current holding: it lays out as any plain kind.
      {0, "L2", "Kind J7", "",
       "3@720 5@1080 6@1440 7@1800 12@2160 13@2520 14@2880 15@3240 m@3600 b1080 c2520 h3210 H4560"},
      {3, "L3", "Kind J3", "",
       "3@720 5L@1080 6L@1440 8@1800 9@2160 10@2520 11@2880 12@3240 x@3280 13@3600 14@3960 15@4320 m@4680 "
       "b1080 "
       "c3600 h4290 H5640"},
      {0, "L4", "Kind J5", "",
       "3@720 5@1080 6@1440 7@1800 8@2160 9@2520 10@2880 12@3240 13@3600 14@3960 15@4320 m@4680 b1080 c3600 "
       "h4290 "
       "H5640"},
      {2, "", "Kind J3", "V2",
       "2@720 3@1080 4@1440 5L@1800 6L@2160 8@2520d 9@2880d 10@3240d 11@3600 12@3960 x@4000 14@4320 15@4680 "
       "m@5040 "
       "b1800 c3960 h4650 H6000"},
      {2, "", "Kind J4", "V3",
       "2@720 3@1080 4@1440 5L@1800 6L@2160 8@2520 9@2880 10@3240 11@3600 12@3960 x@4000 13@4320 14@4680 "
       "15@5040 "
       "m@5400 b1800 c4320 h5010 H6360"},
      {2, "", "Kind J5", "V4",
       "2@720 3@1080 4@1440 5L@1800 6L@2160 8@2520 9@2880 10@3240 11@3600 12@3960 14@4320 15@4680 m@5040 "
       "b1800 c3960 "
       "h4650 H6000"},
      {2, "", "Kind J3", "",
       "2@720 3@1080 4@1440 5L@1800 6L@2160 8@2520 9@2880 10@3240 11@3600 12@3960 x@4000 14@4320 15@4680 "
       "m@5040 b1800 "
       "c3960 h4650 H6000"},
      // Other letter case: still a derivative, but no contract note and the first caption column.
      {0, "L2", "kind j3", "",
       "3@720 5@1080 6@1440 7@1800 8@2160 9@2520 10@2880 12@3240 13@3600 14@3960 15@4320 m@4680 b1080 c3600 "
       "h4290 "
       "H5640"},
      {3, "L5", "Kind Z", "",
       "3@720 5L@1080 6L@1440 11@1800 12@2160 13@2520 14@2880 15@3240 m@3600 b1080 c2520 h3210 H4560"},
  };
  for (const Case& c : cases) {
    frmBuy& d = LaidOut(c.kind, c.operation, c.active, c.choice);
    EXPECT_EQ(Summary(d), c.layout) << c.kind << " " << c.active << " " << c.choice;
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BuyLayoutTest, CaptionsComeFromTheKindsColumnAndHiddenLabelsKeepTheirs) {
  frmBuy& sale = LaidOut(3, "L3", "Kind J3", "");
  EXPECT_EQ(sale.lblPrice.Caption(), "AL13");
  EXPECT_EQ(sale.lblAvailable.Caption(), "AL11");
  EXPECT_EQ(sale.lblGroupName.Caption(), "AL5");
  frmBuy& settle = LaidOut(2, "", "Kind J3", "V3");
  EXPECT_EQ(settle.lblPrice.Caption(), "AU13");
  EXPECT_EQ(settle.lblLongShort.Caption(), "AU2");
  frmBuy& odd = LaidOut(0, "L2", "kind j3", "");
  EXPECT_EQ(odd.lblStrike.Caption(), "AK9");
  // The quantity held is hidden in a buy: its label keeps the exercise's caption.
  EXPECT_FALSE(odd.lblAvailable.Visible());
  EXPECT_EQ(odd.lblAvailable.Caption(), "AU11");
  frmBuy& unknown = LaidOut(2, "", "Kind Z", "V3");
  EXPECT_EQ(unknown.lblPrice.Caption(), "AT13");
}

TEST_F(BuyLayoutTest, ClosingTakesThePriceToNothingAndASecondLayoutChangesNothing) {
  frmBuy& d = LaidOut(2, "", "Kind J3", "");
  d.txtPrice.Text("12");
  FrmBuyAccess::Layout(d, "Kind J3");
  EXPECT_EQ(d.txtPrice.Text(), "12");
  d.cmbExerciseCloseDerivate.Text(Param("V2"));
  FrmBuyAccess::Layout(d, "Kind J3");
  EXPECT_EQ(d.txtPrice.Text(), "0");

  const char* actives[] = {"Kind J2", "Kind J3", "Kind J5", "Kind J7", "kind j4", "Kind Z"};
  const char* choices[] = {"V2", "V3", "V4", ""};
  for (std::int16_t kind = 0; kind <= 3; ++kind) {
    for (const char* active : actives) {
      for (const char* choice : choices) {
        frmBuy& again = LaidOut(kind, kind == 3 ? "L3" : "L2", active, choice);
        const std::string first = Summary(again);
        again.lblErrorMessage.Caption("typed");
        FrmBuyAccess::Layout(again, active);
        EXPECT_EQ(Summary(again), first) << kind << " " << active << " " << choice;
        EXPECT_TRUE(again.lblErrorMessage.Visible());
        EXPECT_EQ(again.lblErrorMessage.Caption(), "");
      }
    }
  }
  // A transfer, or any other deal kind, is no layout of this dialog.
  for (std::int16_t kind : {4, 7}) {
    frmBuy& first = LaidOut(3, "L3", "Kind J3", "");
    const std::string before = Summary(first);
    pf_->PrimaryPut(kind);
    first.lblErrorMessage.Caption("kept");
    FrmBuyAccess::Layout(first, "Kind J2");
    EXPECT_EQ(Summary(first), before);
    EXPECT_EQ(first.lblErrorMessage.Caption(), "kept");
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace hdvo::testing
