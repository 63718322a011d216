/*
 * Tests the controls that hold or arrange others: an elastic container that scales its children or
 * stacks them in rows, and a tab control that swaps pages, with a progress bar at the end. The
 * tests change a size, a row or a tab on a small form, then compare the children's places and the
 * log written by the event handlers. The log pins the order of the events as well as their number.
 * Expected values follow from the sizes set in the form constructors and the tests, so a change
 * there changes them too.
 */
#include "platform/ui/containers.h"

#include <string>

#include "platform/ui/errors.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

using testing::ErrorOf;
using testing::UiTest;

// A resizable message window: everything lies in `elaAll`, which fills the window.
class frmResizable : public Form {
 public:
  frmResizable() : Form("frmResizable") {
    Width(6390);
    Height(3135);
    // The same size as the form, so scaling starts from a factor of 1 in both directions.
    elaAll.Move(0, 0, 6390, 3135);
    elaAll.FillsForm(true);
    // The casts give the list one element type; the three addresses have different types and would
    // not form a list without them.
    for (Control* c : {static_cast<Control*>(&lblMessage), static_cast<Control*>(&cmdOK),
                       static_cast<Control*>(&elaInner)}) {
      c->Container(&elaAll);
    }
    lblMessage.Left(90);
    lblMessage.Top(90);
    lblMessage.Width(6210);
    lblMessage.Height(240);
    cmdOK.Left(1695);
    cmdOK.Top(2670);
    cmdOK.Width(1470);
    cmdOK.Height(375);
    elaInner.Move(0, 390, 6390, 2220);
    // This handler logs the width and the inner one the height, so a log entry shows which
    // dimension a resize left alone.
    elaAll.Resize = [this] {
      log += "elaAll.Resize(" + std::to_string(static_cast<int>(elaAll.Width())) + ");";
    };
    elaInner.Resize = [this] {
      log += "elaInner.Resize(" + std::to_string(static_cast<int>(elaInner.Height())) + ");";
    };
  }
  // Declared before the controls, so it is destroyed after them and their handlers never outlive
  // it.
  std::string log;
  void Form_Resize() override { log += "Form_Resize;"; }

  Elastic elaAll{*this, "elaAll"};
  Label lblMessage{*this, "lblMessage"};
  CommandButton cmdOK{*this, "cmdOK"};
  Elastic elaInner{*this, "elaInner"};
};

using ContainersTest = UiTest;

TEST_F(ContainersTest, AnElasticContainerFollowsItsFormAndTellsOfTheResize) {
  frmResizable form;
  Load(form);
  form.Width(12780);  // twice as wide
  // The inner container reports first, then the outer one, then the form. The inner height stays
  // 2220 because the width alone changed.
  EXPECT_EQ(form.log, "elaInner.Resize(2220);elaAll.Resize(12780);Form_Resize;");
  // 12780 / 6390 doubles horizontal values: 90 becomes 180, 6210 becomes 12420 and 1695 becomes
  // 3390. Tops stay as they were.
  EXPECT_EQ(form.lblMessage.Left(), 180);
  EXPECT_EQ(form.lblMessage.Width(), 12420);
  EXPECT_EQ(form.cmdOK.Left(), 3390);
  EXPECT_EQ(form.cmdOK.Top(), 2670);
  EXPECT_EQ(form.elaInner.Width(), 12780);

  form.log.clear();
  form.Height(6270);  // and twice as high
  // 6270 / 3135 doubles vertical values: 2670 becomes 5340, 375 becomes 750 and the inner 2220
  // becomes 4440.
  EXPECT_EQ(form.cmdOK.Top(), 5340);
  EXPECT_EQ(form.cmdOK.Height(), 750);
  EXPECT_EQ(form.log, "elaInner.Resize(4440);elaAll.Resize(12780);Form_Resize;");

  // The same size again changes nothing and tells nothing.
  form.log.clear();
  form.Height(6270);
  // Repeats the size directly on the container, so both ways of setting a size are shown to stay
  // silent.
  form.elaAll.Move(0, 0, 12780, 6270);
  EXPECT_EQ(form.log, "");
  EXPECT_EQ(ErrorOf([&] { form.elaAll.Move(0, 0, -1, 10); }), errnum::InvalidPropertyValue);
}

// The prediction window's layout: three rows, the last holding the chart, collapsed to 0 while
// the chart is hidden.
class frmRows : public Form {
 public:
  frmRows() : Form("frmRows") {
    // Puts the children in the container without giving them rows; the tests do that, since
    // PlaceInRow refuses a control that is not in the container.
    for (Control* c : {static_cast<Control*>(&fraNN), static_cast<Control*>(&fraPredict),
                       static_cast<Control*>(&picChart)}) {
      c->Container(&elaControls);
    }
  }
  Elastic elaControls{*this, "elaControls"};
  Frame fraNN{*this, "fraNN"};
  Frame fraPredict{*this, "fraPredict"};
  Label picChart{*this, "picChart"};
};

TEST_F(ContainersTest, RowsStackAndARowOfHeightZeroCollapses) {
  frmRows form;
  Load(form);
  Elastic& ela = form.elaControls;
  ela.Rows(3);
  ela.PlaceInRow(form.fraNN, 0);
  ela.PlaceInRow(form.fraPredict, 1);
  ela.PlaceInRow(form.picChart, 2);
  ela.RowHeight(0, 1920);
  ela.RowHeight(1, 1650);
  ela.RowHeight(2, 2250);
  // The container is made exactly as high as its rows: 1920 + 1650 + 2250 = 5820. The second row
  // starts at 1920 and the third at 1920 + 1650 = 3570.
  ela.Move(0, 0, 4650, ela.RowsHeight());
  EXPECT_EQ(form.fraPredict.Top(), 1920);
  EXPECT_EQ(form.picChart.Top(), 3570);
  EXPECT_EQ(form.picChart.Height(), 2250);
  EXPECT_EQ(form.picChart.Width(), 4650);

  // Hiding the chart: its row's height is read, then the row collapses.
  const float chart = ela.RowHeight(2);
  ela.RowHeight(2, 0);
  EXPECT_EQ(chart, 2250);
  EXPECT_EQ(form.picChart.Height(), 0);
  // 1920 + 1650 is left. No Move comes in between, so setting a row's height lays the rows out by
  // itself.
  EXPECT_EQ(ela.RowsHeight(), 3570);
  ela.RowHeight(2, 3000);
  EXPECT_EQ(form.picChart.Height(), 3000);

  // Three rows have the indexes 0 to 2, so 3 is out of range.
  EXPECT_EQ(ErrorOf([&] { ela.RowHeight(3, 10); }), automation::errnum::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { ela.RowHeight(0, -1); }), errnum::InvalidPropertyValue);
  // A control of the same form, but never put into `elaControls`.
  Label stray{form, "stray"};
  EXPECT_EQ(ErrorOf([&] { ela.PlaceInRow(stray, 0); }), errnum::InvalidProcedureCall);
}

TEST_F(ContainersTest, ElasticRowsShareWhatTheFixedRowsLeave) {
  frmRows form;
  Load(form);
  Elastic& ela = form.elaControls;
  ela.Rows(3);
  ela.PlaceInRow(form.fraNN, 0);
  ela.PlaceInRow(form.fraPredict, 1);
  ela.PlaceInRow(form.picChart, 2);
  ela.RowElastic(0, true);
  ela.RowElastic(1, true);
  ela.RowHeight(2, 2250);
  ela.Move(0, 0, 4650, 6250);
  // 6250 less the fixed 2250 leaves 4000, which the two elastic rows halve.
  EXPECT_EQ(form.fraNN.Height(), 2000);
  EXPECT_EQ(form.fraPredict.Top(), 2000);
  EXPECT_EQ(form.picChart.Top(), 4000);
  EXPECT_EQ(ela.RowHeight(1), 2000);  // an elastic row reads its share
  EXPECT_EQ(ela.RowsHeight(), 6250);

  // Giving an elastic row a height fixes it; the other elastic row takes the rest.
  ela.RowHeight(0, 1000);
  EXPECT_FALSE(ela.RowElastic(0));
  EXPECT_EQ(form.fraPredict.Top(), 1000);
  // 6250 - 2250 - 1000 = 3000 goes to the one row that is still elastic.
  EXPECT_EQ(form.fraPredict.Height(), 3000);

  // Fixed rows taller than the container leave the elastic row nothing, not a negative height.
  ela.Move(0, 0, 4650, 2000);
  // The fixed rows need 1000 + 2250 = 3250 of the 2000 there are. The elastic row shrinks to 0 and
  // the chart follows right after the first row, at 1000.
  EXPECT_EQ(form.fraPredict.Height(), 0);
  EXPECT_EQ(form.picChart.Top(), 1000);
  EXPECT_EQ(ErrorOf([&] { ela.RowElastic(3, true); }), automation::errnum::SubscriptOutOfRange);
}

class frmTabs : public Form {
 public:
  frmTabs() : Form("frmTabs") {
    txtCommission.Container(&C1ElasticParameter);
    chkColor.Container(&C1ElasticColor);
    // The bar separates the captions, so this text makes two tabs; the ampersand marks the access
    // key.
    C1Tab1.Captions("Parameter Portfolio|&Color Portfolio");
    // Ties a tab number to the container shown for it. What lies in that container comes and goes
    // with the tab.
    C1Tab1.Page(0, C1ElasticParameter);
    C1Tab1.Page(1, C1ElasticColor);
    C1Tab1.Click = [this] { log += "Click(" + std::to_string(C1Tab1.CurrentTab()) + ");"; };
    // Hiding the form ends its modal show, so a script for this form finishes by pressing this
    // button.
    cmdSave.Click = [this] { Hide(); };
  }
  std::string log;
  TabControl C1Tab1{*this, "C1Tab1"};
  Elastic C1ElasticParameter{*this, "C1ElasticParameter"};
  Elastic C1ElasticColor{*this, "C1ElasticColor"};
  TextBox txtCommission{*this, "txtCommission"};
  CheckBox chkColor{*this, "chkColor"};
  CommandButton cmdSave{*this, "cmdSave"};
};

TEST_F(ContainersTest, ATabShowsItsPageAndHidesTheOthers) {
  frmTabs form;
  EXPECT_EQ(form.C1Tab1.TabCount(), 2);
  EXPECT_EQ(form.C1Tab1.TabCaption(1), "&Color Portfolio");
  EXPECT_EQ(form.C1Tab1.Captions(), "Parameter Portfolio|&Color Portfolio");
  EXPECT_EQ(form.C1Tab1.CurrentTab(), 0);
  // Tab 0 is current from the start, so the second page is hidden before the form is ever shown.
  EXPECT_FALSE(form.C1ElasticColor.Visible());

  // The colour page's box cannot be reached until its tab is clicked (by its caption, without the
  // access-key mark), and then the parameter page's field cannot.
  script.SetText("C1Tab1", "Color Portfolio").Tick("chkColor").Press("cmdSave");
  form.Show(vbModal);
  EXPECT_EQ(form.chkColor.Value(), vbChecked);
  // One click gives one event, and the handler already reads the new tab number.
  EXPECT_EQ(form.log, "Click(1);");
  EXPECT_FALSE(form.C1ElasticParameter.Visible());

  ScriptedDriver other;
  // Puts `other` in place of the fixture's driver for the rest of the test, so the next show plays
  // a script of its own.
  ScopedModalDriver use(other);
  other.SetText("txtCommission", "5");
  // The form was hidden and not unloaded, so the second tab is still current and the field on the
  // first page is out of reach.
  EXPECT_EQ(ErrorOf([&] { form.Show(vbModal); }), errnum::ScriptMismatch);
  form.Hide();
  EXPECT_EQ(ErrorOf([&] { form.C1Tab1.CurrentTab(2); }), errnum::InvalidPropertyValue);
}

TEST_F(ContainersTest, AProgressBarTakesAPercentAndACaption) {
  Form form("frmProgress");
  ProgressBar bar(form, "C1ElaProgressBar");
  bar.Value(45);
  bar.Caption("45%");
  EXPECT_EQ(bar.Value(), 45);
  EXPECT_EQ(bar.DisplayText(), "45%");
  EXPECT_EQ(ErrorOf([&] { bar.Value(101); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { bar.Value(-1); }), errnum::InvalidPropertyValue);
  // The two refused values left the earlier 45 in place.
  EXPECT_EQ(bar.Value(), 45);
}

}  // namespace
}  // namespace platform::ui
