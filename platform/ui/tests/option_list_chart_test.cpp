/*
 * Tests option lists, the elastic container that lays them out, and a chart control that tells
 * handlers and connected sinks when it repaints. The dialog form builds two lists, and its
 * handlers log events, check input and put the key of the closing item in Tag before hiding.
 * Script steps reach items by list name and key. The chart tests change series data with drawing
 * suspended or live, and count the repaints or compare the order in which listeners are called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/ui/chart_control.h"
#include "platform/ui/containers.h"
#include "platform/ui/errors.h"
#include "platform/ui/option_list.h"
#include "ui_test_support.h"

namespace platform::ui {
namespace {

namespace pa = platform::automation;
using testing::ErrorOf;
using OptionListTest = testing::UiTest;
using ChartControlTest = testing::UiTest;

// An options dialog as the clustering add-in builds one: an option list above a button bar in
// an elastic container, the handlers keeping a drop-down's code in step and checking typed numbers.
class frmOptions : public Form {
 public:
  frmOptions() : Form("frmOptions") {
    Width(4545);
    suiOptions.Height(1425);
    suiButtons.Height(450);
    // Add returns the new item by reference, so further settings can be made on the same line.
    suiOptions.Add("DATAGROUP", "Data", OptionKind::Heading);
    suiOptions.Add("INPUTS", "Inputs:", OptionKind::TextBrowse).Indent = 1;
    // Separators may be added with an empty key and get one of their own, "~1" for the first;
    // other kinds are refused without a key.
    suiOptions.Add("", "", OptionKind::Separator);
    suiOptions.Add("CLUSTERS", "Clusters:", OptionKind::Text).Value = "3";
    suiOptions.Add("", "", OptionKind::Separator);
    OptionItem& fn = suiOptions.Add("ACTIVATIONFUNCTION", "Activation function:", OptionKind::DropDown);
    fn.Entries = {{"Threshold function", "ZEROT", "1"},
                  {"Hyperbolic tangent function", "TANH", "2"},
                  {"Zero-based Log-Sigmoid Function", "EXP05", "3"},
                  {"Log-Sigmoid Function", "EXP", "4"}};
    // Code and Value must name the same entry, here the third. A later choice changes the caption,
    // and the AfterDropDown handler brings the code into line.
    fn.Code = "3";
    fn.Value = "Zero-based Log-Sigmoid Function";
    suiOptions.Add("USECONVEX", "Use convex combination", OptionKind::CheckBox).Ticked = true;
    suiOptions.Add("DEFAULTS", "Set default values", OptionKind::CommandLink).Bold = true;
    suiOptions.Add("OUTPUTGROUP", "Output formatting parameters", OptionKind::Heading);
    suiOptions.Add("SPLITMULTIPLE", "to multiple columns", OptionKind::OptionButton);
    suiOptions.Add("SPLITONE", "to one column", OptionKind::OptionButton).Ticked = true;
    suiOptions.Add("DRAWCHARTS", "Draw charts", OptionKind::CheckBox).Ticked = true;
    suiButtons.Add("CLASSIFY", "Clusterize", OptionKind::Button);
    suiButtons.Add("CLOSE", "Close", OptionKind::Button);
    // The list takes the height the button bar leaves.
    suiOptions.Container(&elaAll);
    suiButtons.Container(&elaAll);
    elaAll.Rows(2);
    elaAll.RowElastic(0, true);
    // Row 1 is fixed at the button bar's height, so that height (450) must be set before this
    // line. Row 0 is elastic and takes the rest.
    elaAll.RowHeight(1, suiButtons.Height());
    elaAll.PlaceInRow(suiOptions, 0);
    elaAll.PlaceInRow(suiButtons, 1);

    suiOptions.Click = [this](OptionItem& item) { log += "Click(" + item.Key() + ");"; };
    // Hides instead of unloading, so the values survive and the caller can read Tag, act on it and
    // show the dialog again.
    suiOptions.Browse = [this](OptionItem& item) {
      log += "Browse(" + item.Key() + ");";
      Tag(item.Key());
      Hide();
    };
    suiOptions.AfterEdit = [this](OptionItem& item, bool& cancel) {
      log += "AfterEdit(" + item.Key() + ");";
      if (item.Key() != "CLUSTERS") return;
      const std::string text = pa::CStr(item.Value);
      const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      // The digit check must come first: it keeps empty or non-numeric text away from stol, which
      // throws when there is nothing to convert. "1" is a whole number but not above 1, so it is
      // cancelled; "5" passes.
      cancel = !whole || std::stol(text) <= 1;
      // Replaces the typed text with a number, so later readers get a Long.
      if (!cancel) item.Value = static_cast<std::int32_t>(std::stol(text));
    };
    suiOptions.AfterDropDown = [this](OptionItem& item) {
      log += "AfterDropDown(" + item.Key() + ");";
      for (const OptionEntry& e : item.Entries) {
        // Whole captions are compared, so "Log-Sigmoid Function" does not stop at the zero-based
        // entry that contains it and gets code "4".
        if (e.caption == pa::CStr(item.Value)) {
          item.Code = e.code;
          break;
        }
      }
    };
    suiButtons.Click = [this](OptionItem& item) {
      log += "Button(" + item.Key() + ");";
      Tag(item.Key());
      Hide();
    };
    // Runs after the container has sized its rows, so the list's Width() is already the new one.
    // At 4425 the items become 2940, 3060 and 3825 wide.
    elaAll.Resize = [this] {
      log += "Resized;";
      // Each statement on its own: a width that goes negative fails and the next still runs.
      for (const auto& [key, margin] : {std::pair{"INPUTS", 1485.0f}, std::pair{"CLUSTERS", 1365.0f},
                                        std::pair{"ACTIVATIONFUNCTION", 600.0f}}) {
        try {
          suiOptions.Item(key).Width(suiOptions.Width() - margin);
        } catch (const pa::Error&) {
          log += "Skipped(" + std::string(key) + ");";
        }
      }
    };
  }

  std::string log;
  Elastic elaAll{*this, "elaAll"};
  OptionList suiOptions{*this, "suiOptions"};
  OptionList suiButtons{*this, "suiButtons"};
};

TEST_F(OptionListTest, EveryItemKindWithItsEvents) {
  frmOptions f;
  script.ClickItem("suiOptions", "USECONVEX")
      .ClickItem("suiOptions", "SPLITMULTIPLE")
      .ClickItem("suiOptions", "SPLITMULTIPLE")  // already ticked: stays so
      .ClickItem("suiOptions", "DEFAULTS")
      .EditItem("suiOptions", "CLUSTERS", "1")  // refused: the field keeps "3"
      .EditItem("suiOptions", "CLUSTERS", "5")
      .ChooseEntry("suiOptions", "ACTIVATIONFUNCTION", "Log-Sigmoid Function")
      .ClickItem("suiOptions", "DATAGROUP")  // collapses the Data group
      .ClickItem("suiOptions", "DATAGROUP")
      .ClickItem("suiButtons", "CLASSIFY");
  // Runs the whole script; the final button click hides the form and lets Show return.
  f.Show(vbModal);
  EXPECT_EQ(f.log,
            "Click(USECONVEX);Click(SPLITMULTIPLE);Click(SPLITMULTIPLE);Click(DEFAULTS);AfterEdit(CLUSTERS);"
            "AfterEdit(CLUSTERS);AfterDropDown(ACTIVATIONFUNCTION);Click(DATAGROUP);Click(DATAGROUP);Button("
            "CLASSIFY);");
  EXPECT_EQ(f.Tag(), "CLASSIFY");
  // A check box flips on each click. An option button only goes on, and ticking it clears the
  // other one, which is why two clicks on SPLITMULTIPLE leave it ticked.
  EXPECT_FALSE(f.suiOptions.Item("USECONVEX").Ticked);
  EXPECT_TRUE(f.suiOptions.Item("SPLITMULTIPLE").Ticked);
  EXPECT_FALSE(f.suiOptions.Item("SPLITONE").Ticked);
  EXPECT_TRUE(f.suiOptions.Item("DRAWCHARTS").Ticked);  // check boxes are not in the buttons' group
  const pa::Variant clusters = f.suiOptions.Item("CLUSTERS").Value;
  EXPECT_EQ(clusters.Type(), pa::VarType::Long);  // the handler stored the number
  EXPECT_EQ(pa::CLng(clusters), 5);
  EXPECT_EQ(pa::CStr(f.suiOptions.Item("ACTIVATIONFUNCTION").Value), "Log-Sigmoid Function");
  EXPECT_EQ(pa::CStr(f.suiOptions.Item("ACTIVATIONFUNCTION").Code), "4");
  // The first click on the heading collapsed the group and the second opened it again.
  EXPECT_TRUE(f.suiOptions.Item("DATAGROUP").Expanded);
}

TEST_F(OptionListTest, BrowseHidesTheDialogWithEverythingKept) {
  frmOptions f;
  script.EditItem("suiOptions", "INPUTS", "Sheet1!A1:B10").BrowseItem("suiOptions", "INPUTS");
  f.Show(vbModal);
  EXPECT_EQ(f.Tag(), "INPUTS");
  EXPECT_EQ(pa::CStr(f.suiOptions.Item("INPUTS").Value), "Sheet1!A1:B10");
  // The second Show carries on with the same loaded form, so the range typed before browsing is
  // still there.
  script.ClickItem("suiButtons", "CLOSE");
  f.Show(vbModal);
  EXPECT_EQ(pa::CStr(f.suiOptions.Item("INPUTS").Value), "Sheet1!A1:B10");
  // Closing by the frame unloads: the list is back at its design items and values.
  script.EditItem("suiOptions", "INPUTS", "Sheet2!C1").CloseByFrame();
  f.Show(vbModal);
  EXPECT_TRUE(pa::CStr(f.suiOptions.Item("INPUTS").Value).empty());
  EXPECT_EQ(f.suiOptions.Count(), 12);
}

TEST_F(OptionListTest, InputTheUserCannotGive) {
  frmOptions f;
  f.suiOptions.Item("DRAWCHARTS").Enabled = false;
  f.suiButtons.Item("CLOSE").Visible = false;
  // Every step asks for something a user could not do, so the script must fail and not act on the
  // item. The last one first collapses the group with a valid click; the edit of the item inside
  // it then fails.
  const std::vector<std::function<void()>> steps = {
      [&] { script.EditItem("suiOptions", "USECONVEX", "x"); },  // a check box takes no typing
      [&] { script.BrowseItem("suiOptions", "CLUSTERS"); },      // no browse button
      [&] { script.ChooseEntry("suiOptions", "ACTIVATIONFUNCTION", "Linear"); },  // not in its list
      [&] { script.ClickItem("suiOptions", "DRAWCHARTS"); },                      // disabled
      [&] { script.ClickItem("suiButtons", "CLOSE"); },                           // hidden
      [&] { script.ClickItem("suiOptions", "NOSUCHKEY"); },
      [&] {
        script.ClickItem("suiOptions", "DATAGROUP").EditItem("suiOptions", "INPUTS", "x");
      },  // collapsed
  };
  for (const auto& step : steps) {
    step();
    EXPECT_EQ(ErrorOf([&] { f.Show(vbModal); }), errnum::ScriptMismatch);
    // No handler hid the form when the error left Show, so it is hidden here before the next round
    // shows it again.
    f.Hide();
  }
  // Display text leaves out the hidden Close button.
  EXPECT_EQ(f.suiButtons.DisplayText(), "Clusterize");
  // Keys: in use, missing, and the separators' own.
  EXPECT_EQ(ErrorOf([&] { f.suiOptions.Add("CLUSTERS", "again", OptionKind::Text); }), 457);
  EXPECT_EQ(ErrorOf([&] { f.suiOptions.Add("", "no key", OptionKind::Text); }), errnum::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { f.suiOptions.Item("NONE"); }), errnum::InvalidProcedureCall);
  EXPECT_EQ(ErrorOf([&] { f.suiOptions.Item(99); }), errnum::InvalidProcedureCall);
  // Positions count from 1: the heading is 1, the input range 2 and the first separator 3.
  EXPECT_EQ(f.suiOptions.Item(3).Kind(), OptionKind::Separator);
  EXPECT_EQ(f.suiOptions.Item(3).Height(), 2);
  EXPECT_EQ(f.suiOptions.Item(3).Key(), "~1");
  EXPECT_EQ(ErrorOf([&] { f.suiOptions.Item("INPUTS").Width(-1); }), errnum::InvalidPropertyValue);
}

TEST_F(OptionListTest, TheElasticContainerLaysOutAndNotifies) {
  frmOptions f;
  Load(f);
  // Moving the container does the layout without the form being shown, and raises Resize once.
  f.elaAll.Move(0, 0, 4425, 2055);
  EXPECT_EQ(f.log, "Resized;");
  EXPECT_EQ(f.suiOptions.Width(), 4425);
  EXPECT_EQ(f.suiButtons.Width(), 4425);
  EXPECT_EQ(f.suiButtons.Height(), 450);  // the button bar keeps its height
  EXPECT_EQ(f.suiOptions.Height(), 2055 - 450);
  EXPECT_EQ(f.suiButtons.Top(), 2055 - 450);
  EXPECT_EQ(f.suiOptions.Item("INPUTS").Width(), 4425 - 1485);
  EXPECT_EQ(f.suiOptions.Item("ACTIVATIONFUNCTION").Width(), 4425 - 600);

  // Narrower than two margins: those widths fail and are skipped, the third is still laid out.
  f.log.clear();
  // 1300 - 1485 and 1300 - 1365 are negative, so those two items keep their earlier widths, while
  // 1300 - 600 gives 700. The fixed row's 450 exceeds the height of 300, which leaves nothing for
  // the elastic row.
  f.elaAll.Move(0, 0, 1300, 300);
  EXPECT_EQ(f.log, "Resized;Skipped(INPUTS);Skipped(CLUSTERS);");
  EXPECT_EQ(f.suiOptions.Item("INPUTS").Width(), 4425 - 1485);
  EXPECT_EQ(f.suiOptions.Item("ACTIVATIONFUNCTION").Width(), 700);
  EXPECT_EQ(f.suiOptions.Height(), 0);  // the list gives way before the fixed bar
  EXPECT_EQ(ErrorOf([&] { f.elaAll.Move(0, 0, -1, 10); }), errnum::InvalidPropertyValue);
  // The refused move changed nothing: the width is still the earlier one.
  EXPECT_EQ(f.elaAll.Width(), 1300);
}

TEST_F(ChartControlTest, RepaintsOnceWhileSuspended) {
  struct frmChart : Form {
    frmChart() : Form("frmChart") {
      // Records the header at the moment of painting, so the list shows both how often the chart
      // painted and in what state.
      Chart.Repainted = [this] { painted.push_back(Chart.HeaderText()); };
    }
    ChartControl Chart{*this, "Chart"};
    std::vector<std::string> painted;
  } f;
  Load(f);
  ChartGroup& group = f.Chart.ChartGroups(1);
  // While this is on, changes are stored but not painted. The five changes below lead to one
  // repaint when it goes off.
  f.Chart.IsBatched(true);
  group.SeriesCount(2);
  group.PointsCount(3);
  group.SetY(1, {1.0, 2.0, 3.0});
  // Two values for three points: the third is read back as 0.
  group.SetY(2, {1.5, 2.5});
  f.Chart.HeaderText("Epoch: 1");
  EXPECT_TRUE(f.painted.empty());
  f.Chart.IsBatched(false);
  EXPECT_EQ(f.painted, (std::vector<std::string>{"Epoch: 1"}));
  EXPECT_EQ(group.Y(1, 3), 3.0);
  EXPECT_EQ(group.Y(2, 2), 2.5);
  EXPECT_EQ(group.Y(2, 3), 0.0);
  f.Chart.IsBatched(true);
  f.Chart.IsBatched(false);  // nothing changed: no painting
  EXPECT_EQ(f.Chart.Repaints(), 1);

  // Unsuspended, each change paints.
  group.Y(1, 1, 9.0);
  // Removing the series keeps the point count at 3, but no value can be addressed any more, so
  // reading Y(1, 1) raises.
  group.SeriesCount(0);
  EXPECT_EQ(f.Chart.Repaints(), 3);
  EXPECT_EQ(group.PointsCount(), 3);
  EXPECT_EQ(ErrorOf([&] { group.Y(1, 1); }), 381);
  EXPECT_EQ(ErrorOf([&] { group.PointsCount(-1); }), errnum::InvalidPropertyValue);
  EXPECT_EQ(ErrorOf([&] { f.Chart.ChartGroups(3); }), 381);
  EXPECT_EQ(f.Chart.DisplayText(), "Epoch: 1");
}

// An object that handles the chart's events, as code holding the chart `WithEvents` does: it
// notes the header each painting shows, and can be told to fail.
class ChartWatcher : public pa::Object {
 public:
  // Keeps plain references, so the chart and the log must outlive the watcher.
  ChartWatcher(const ChartControl& chart, std::string& log) : chart_(chart), log_(log) {}
  bool fail = false;

  const pa::ClassInfo* GetClassInfo() const override {
    // Built once and shared by all watchers. The method carries the event's own name, "Repainted",
    // and takes the watcher as self.
    static const pa::ClassInfo info = pa::ClassInfo::Builder<ChartWatcher>("ChartWatcher")
                                          .Method("Repainted", 1,
                                                  [](ChartWatcher& self) {
                                                    // Logs before failing, so a test can see that the
                                                    // sink was reached even when it raises.
                                                    self.log_ += "sink(" + self.chart_.DisplayText() + ");";
                                                    if (self.fail) pa::RaiseError(5);
                                                  })
                                          .Build();
    return &info;
  }

 private:
  const ChartControl& chart_;
  std::string& log_;
};

TEST_F(ChartControlTest, ConnectedSinksHandleTheRepaintNotice) {
  struct frmChart : Form {
    frmChart() : Form("frmChart") {
      Chart.Repainted = [this] { log += "handler;"; };
    }
    ChartControl Chart{*this, "Chart"};
    std::string log;
  } f;
  Load(f);
  const pa::Ref<ChartWatcher> watcher = pa::MakeRef<ChartWatcher>(f.Chart, f.log);
  // The cookie identifies this connection and is needed to disconnect it later. The callback's
  // cookie is not kept, so that sink stays connected to the end.
  const pa::EventSource::Cookie object = f.Chart.Events().Advise(watcher);
  f.Chart.Events().Advise([&](const pa::EventInfo& event, std::vector<pa::Variant>&) {
    f.log += "callback(" + event.name + ");";
  });

  // A suspended drawing reaches every sink once, when it resumes, and in the order they connected.
  f.Chart.IsBatched(true);
  f.Chart.ChartGroups(1).SeriesCount(2);
  f.Chart.ChartGroups(1).PointsCount(5);
  f.Chart.HeaderText("Network created");
  EXPECT_EQ(f.log, "");
  f.Chart.IsBatched(false);
  EXPECT_EQ(f.log, "handler;sink(Network created);callback(Repainted);");

  // A failing sink: the error reaches the code that changed the chart, the change itself stands
  // and the sinks after it are not called.
  f.log.clear();
  watcher->fail = true;
  EXPECT_EQ(ErrorOf([&] { f.Chart.HeaderText("Epoch: 1"); }), 5);
  EXPECT_EQ(f.log, "handler;sink(Epoch: 1);");
  EXPECT_EQ(f.Chart.HeaderText(), "Epoch: 1");
  // The failed notice still counts as a repaint: one from the resumed batch and one from this
  // header change.
  EXPECT_EQ(f.Chart.Repaints(), 2);

  // Disconnected, the object hears nothing more.
  f.log.clear();
  EXPECT_TRUE(f.Chart.Events().Unadvise(object));
  // The watcher is still set to fail, so this change would raise if it were still connected; the
  // callback, connected after it, is reached again.
  f.Chart.ChartGroups(1).SeriesCount(0);
  EXPECT_EQ(f.log, "handler;callback(Repainted);");
}

}  // namespace
}  // namespace platform::ui
