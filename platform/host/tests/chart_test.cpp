/*
 * Drives charts through late-bound calls by member name and checks what they then report: series
 * formulas and values, scales, layout and error numbers. Most tests start from a book with a price
 * sheet, add a chart, move it into a sheet and go on with the object ActiveChart returns after the
 * move. Small helpers unwrap a Variant to its object and pass the call on, so a refused value or
 * an absent member surfaces as an error number the test can compare. Cells are edited through the
 * book's typed ranges instead, which shows that a chart follows changes made outside it.
 */
#include "platform/host/chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_test_support.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"

namespace platform::host {
namespace {

using namespace platform::automation;
using testing::Book;
using testing::ErrorOf;

// Late-bound calls, as the add-ins' code makes them.
Object& O(const Variant& v) {
  // A Variant can be of object kind and still hold Nothing, so both tests come before the
  // dereference. In a nested chain the error then arises at the first link that has no object.
  if (!v.IsObject() || v.IsNothing()) RaiseError(errnum::ObjectNotSet);
  return *v.AsObject();
}
template <class... A>
Variant Call(const Variant& o, std::string_view member, A&&... a) {
  // Members that take an index, such as Axes(2, 1) or Points(3), go through here as methods too.
  return CallByName(O(o), member, MemberKind::Method, std::forward<A>(a)...);
}
template <class... A>
Variant Get(const Variant& o, std::string_view member, A&&... a) {
  return CallByName(O(o), member, MemberKind::PropertyGet, std::forward<A>(a)...);
}
void Let(const Variant& o, std::string_view member, const Variant& value) {
  // An object is assigned as by Set, anything else as by Let: a Range given for Values goes in as
  // PropertySet, a reference string or an array as PropertyLet.
  CallByName(O(o), member, value.IsObject() ? MemberKind::PropertySet : MemberKind::PropertyLet, value);
}
std::vector<double> Numbers(const Variant& v) {
  std::vector<double> out;
  // A series without values gives an empty list here, so a comparison fails with a readable
  // difference instead of an error from Array().
  if (!v.IsArray()) return out;
  const SafeArray& a = v.Array();
  // Starts from the array's own lower bound, which need not be 0: with bound 1 and count 5 the
  // indices are 1 to 5.
  for (std::int32_t i = a.LBound(); i < a.LBound() + static_cast<std::int32_t>(a.Count()); ++i)
    out.push_back(CDbl(a.Get(i)));
  return out;
}

// A price sheet: dates in A, close in B, volume in C, rows 2 to 6.
constexpr const char* kPrices =
    "[Prices]\n"
    "A1 = Date\nB1 = Close\nC1 = Volume\n"
    "A2 = 1\nB2 = 10\nC2 = 2500000\n"
    "A3 = 2\nB3 = 12\nC3 = 2600000\n"
    "A4 = 3\nB4 = 11\nC4 = 2700000\n"
    "A5 = 4\nB5 = 15\nC5 = 2800000\n"
    "A6 = 5\nB6 = 14\nC6 = 2900000\n"
    "[Other]\n";

// Prices is made the active sheet because a new chart sheet is placed before the active one, and
// the tests count on that place.
struct ChartBook : Book {
  ChartBook() : Book(kPrices) { Sheet("Prices")->Activate(); }
  Variant App() const { return Variant(app); }
  // Charts.Add, a line chart, moved into the sheet: the first steps of the chart macros.
  Variant NewEmbeddedLineChart(const char* sheet = "Prices") const {
    // The result of Add is dropped and the chart fetched through ActiveChart. It is fetched again
    // after Location, so callers get the chart as it stands once embedded (2 embeds it in the
    // named sheet, 1 makes it a sheet of its own).
    Call(Get(App(), "Charts"), "Add");
    Variant chart = Get(App(), "ActiveChart");
    Let(chart, "ChartType", 4);
    Call(chart, "Location", 2, sheet);
    return Get(App(), "ActiveChart");
  }
};

// The first half reads the properties back one by one. The second half compares the whole log, so
// a step that is missing, doubled or out of order fails even where the final state looks right.
TEST(Charts, AScriptOfChartCallsGivesTheModel) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  ASSERT_TRUE(chart.IsObject() && !chart.IsNothing());
  EXPECT_EQ(CLng(Get(Get(chart, "SeriesCollection"), "Count")), 0);
  Variant s = Call(Get(chart, "SeriesCollection"), "NewSeries");
  // References go in as R1C1 with a quoted sheet name and come out of Formula as absolute A1
  // without the quotes: R2C1:R6C1 turns into $A$2:$A$6.
  Let(s, "XValues", "='Prices'!R2C1:R6C1");
  Let(s, "Values", "='Prices'!R2C2:R6C2");
  Let(s, "Name", "Close");
  Let(Get(s, "Border"), "ColorIndex", 1);
  Let(Get(s, "Border"), "Weight", 2);
  Let(chart, "HasTitle", true);
  Let(Get(chart, "ChartTitle"), "Text", "IBM");
  // The first argument picks the kind of axis (1 category, 2 value), the second the axis group (1
  // primary, 2 secondary).
  Variant axis = Call(chart, "Axes", 2, 1);
  Let(axis, "MinimumScale", 9.0);
  Let(axis, "MaximumScale", 15.3);
  Let(Get(Get(axis, "TickLabels"), "Font"), "Size", 10);
  Let(Get(Get(axis, "MajorGridlines"), "Border"), "LineStyle", 1);
  Let(Get(Get(chart, "ChartArea"), "Interior"), "ColorIndex", 17);

  EXPECT_EQ(CLng(Get(chart, "ChartType")), 4);
  EXPECT_EQ(CStr(Get(Get(chart, "ChartTitle"), "Text")), "IBM");
  EXPECT_EQ(CStr(Get(s, "Name")), "Close");
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{10, 12, 11, 15, 14}));
  EXPECT_EQ(Numbers(Get(s, "XValues")), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CStr(Get(s, "Formula")), "=SERIES(\"Close\",Prices!$A$2:$A$6,Prices!$B$2:$B$6,1)");
  EXPECT_EQ(CDbl(Get(axis, "MinimumScale")), 9.0);
  EXPECT_EQ(CDbl(Get(axis, "MaximumScale")), 15.3);
  // The script never touches this flag: setting MinimumScale switches it off, and the log below
  // shows that as an entry of its own.
  EXPECT_FALSE(CBool(Get(axis, "MinimumScaleIsAuto")));
  EXPECT_EQ(CLng(Get(Get(Get(chart, "ChartArea"), "Interior"), "ColorIndex")), 17);
  // The series' border was given colour 1 above, yet the point does not report it.
  EXPECT_EQ(CLng(Get(Get(Call(s, "Points", 3), "Border"), "ColorIndex")), -4105);  // never set: the default
  EXPECT_EQ(CLng(Get(Call(s, "Points"), "Count")), 5);

  // Every assignment, in order, as the chart recorded it.
  const auto& log = dynamic_cast<Chart&>(O(chart)).Log();
  // Fifteen calls give seventeen entries, as each of the two scale bounds adds one for its
  // automatic flag. Neither Charts.Add nor the reads above leave an entry. The == after XValues
  // and Values is the log's own sign followed by the one that opens the reference.
  const std::vector<std::string> expected = {"ChartType=4",
                                             "Location(2,Prices)",
                                             "SeriesCollection.NewSeries",
                                             "SeriesCollection(1).XValues=='Prices'!R2C1:R6C1",
                                             "SeriesCollection(1).Values=='Prices'!R2C2:R6C2",
                                             "SeriesCollection(1).Name=Close",
                                             "SeriesCollection(1).Border.ColorIndex=1",
                                             "SeriesCollection(1).Border.Weight=2",
                                             "HasTitle=True",
                                             "ChartTitle.Text=IBM",
                                             "Axes(2,1).MinimumScale=9",
                                             "Axes(2,1).MinimumScaleIsAuto=False",
                                             "Axes(2,1).MaximumScale=15.3",
                                             "Axes(2,1).MaximumScaleIsAuto=False",
                                             "Axes(2,1).TickLabels.Font.Size=10",
                                             "Axes(2,1).MajorGridlines.Border.LineStyle=1",
                                             "ChartArea.Interior.ColorIndex=17"};
  EXPECT_EQ(log, expected);
}

// Refusals are paired with reads of the old state, since a refused assignment must not leave half
// a change behind. The number tells the kind of refusal: 1004 for a value or part the host will
// not accept, 438 for a member the object does not have, 0 when the call goes through.
TEST(Charts, TheHostsRefusals) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  Variant s1 = Call(Get(chart, "SeriesCollection"), "NewSeries");
  Let(s1, "Values", "='Prices'!R2C2:R6C2");
  Variant s2 = Call(Get(chart, "SeriesCollection"), "NewSeries");

  // No secondary axis before a series stands on group 2.
  EXPECT_EQ(ErrorOf([&] { Call(chart, "Axes", 2, 2); }), 1004);
  EXPECT_EQ(ErrorOf([&] { Call(Get(chart, "ChartGroups"), "Item", 2); }), 1004);
  // Moving the second series is what brings the secondary axis into being: the same Axes(2, 2)
  // call goes from 1004 to 0, and the chart now counts two groups.
  Let(s2, "AxisGroup", 2);
  EXPECT_EQ(ErrorOf([&] { Call(chart, "Axes", 2, 2); }), 0);
  EXPECT_EQ(CLng(Get(Get(chart, "ChartGroups"), "Count")), 2);
  EXPECT_EQ(ErrorOf([&] { Let(s2, "AxisGroup", 3); }), 1004);

  // The minimum stays below a fixed maximum and the reverse; automatic bounds give way.
  Variant axis = Call(chart, "Axes", 2, 1);
  // The values only run from 10 to 15, and the maximum is still automatic, so it has to move above
  // 100 by itself.
  Let(axis, "MinimumScale", 100.0);
  EXPECT_GT(CDbl(Get(axis, "MaximumScale")), 100.0);
  // From here both bounds are fixed. Equality is refused as well: a minimum of 120 fails against
  // the maximum of 120 just as 130 does, and a maximum of 90 fails against the minimum of 100.
  Let(axis, "MaximumScale", 120.0);
  for (double bad : {120.0, 130.0}) EXPECT_EQ(ErrorOf([&] { Let(axis, "MinimumScale", bad); }), 1004) << bad;
  EXPECT_EQ(ErrorOf([&] { Let(axis, "MaximumScale", 90.0); }), 1004);
  EXPECT_EQ(CDbl(Get(axis, "MinimumScale")), 100.0);
  EXPECT_EQ(CDbl(Get(axis, "MaximumScale")), 120.0);
  EXPECT_EQ(ErrorOf([&] { Let(axis, "MajorUnit", 0); }), 1004);

  // References off the grid (column 0, row 0) or to no sheet leave the series as it was.
  for (const char* bad :
       {"='Prices'!R2C0:R6C0", "='Prices'!R0C1:R6C1", "='Nowhere'!R2C1:R6C1", "=not a reference", "=C0"}) {
    // Both properties are tried with each reference; the read after the loop shows that Values
    // still points at column B.
    EXPECT_EQ(ErrorOf([&] { Let(s1, "XValues", bad); }), 1004) << bad;
    EXPECT_EQ(ErrorOf([&] { Let(s1, "Values", bad); }), 1004) << bad;
  }
  EXPECT_EQ(Numbers(Get(s1, "Values")), (std::vector<double>{10, 12, 11, 15, 14}));

  // Chart types and their groups.
  EXPECT_EQ(ErrorOf([&] { Let(chart, "ChartType", 12345); }), 1004);
  EXPECT_EQ(ErrorOf([&] { Let(chart, "ChartType", 88); }), 1004);  // one primary series: no stock chart
  // A column chart (51) has no high-low lines. Switching them on is refused, but switching off
  // what is already off passes, so a macro may clear the setting without looking at the type
  // first.
  Let(chart, "ChartType", 51);
  EXPECT_EQ(ErrorOf([&] { Let(Call(chart, "ChartGroups", 1), "HasHiLoLines", true); }), 1004);
  EXPECT_EQ(ErrorOf([&] { Let(Call(chart, "ChartGroups", 1), "HasHiLoLines", false); }), 0);
  EXPECT_EQ(ErrorOf([&] { Let(Call(chart, "ChartGroups", 1), "GapWidth", 501); }), 1004);
  EXPECT_EQ(CLng(Get(chart, "ChartType")), 51);

  // Parts that are switched off cannot be reached.
  EXPECT_EQ(ErrorOf([&] { Get(chart, "ChartTitle"); }), 1004);
  // The title was never switched on, so it is out of reach from the start. The legend is there by
  // default and must be switched off before it is refused.
  Let(chart, "HasLegend", false);
  EXPECT_EQ(ErrorOf([&] { Get(chart, "Legend"); }), 1004);
  EXPECT_EQ(ErrorOf([&] { Get(Call(chart, "Axes", 1, 1), "MajorGridlines"); }),
            1004);  // category axis: none by default
  // The series covers rows 2 to 6, which is five points; 6 is the first index past the end.
  EXPECT_EQ(ErrorOf([&] { Call(s1, "Points", 6); }), 1004);
  EXPECT_EQ(ErrorOf([&] { Let(Get(s1, "Border"), "NoSuchThing", 1); }), 438);
  EXPECT_EQ(ErrorOf([&] { Call(chart, "Location", 2, "Nowhere"); }), 1004);
}

// Counterpart of the refusal above: a stock type needs enough primary series, and four are enough
// for type 89. All four read the close column, so equal prices are no obstacle.
TEST(Charts, StockChartWithItsPriceSeries) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  for (const char* col : {"2", "2", "2", "2"}) {
    Variant s = Call(Get(chart, "SeriesCollection"), "NewSeries");
    Let(s, "Values", std::string("='Prices'!R2C") + col + ":R6C" + col);
  }
  Let(chart, "ChartType", 89);
  Variant group = Call(chart, "ChartGroups", 1);
  Let(group, "HasUpDownBars", true);
  Let(group, "GapWidth", 400);
  EXPECT_EQ(CLng(Get(chart, "ChartType")), 89);
  EXPECT_TRUE(CBool(Get(group, "HasUpDownBars")));
  EXPECT_EQ(CLng(Get(group, "GapWidth")), 400);
}

// Shapes holds whatever is drawn on the sheet, ChartObjects only the charts. One rectangle and
// three charts give 4 and 3, and chart i is shape i + 1 as long as the rectangle comes first.
TEST(Charts, ShapesAndChartObjectsListEmbeddedChartsWithTheirTitles) {
  ChartBook b;
  Variant sheet = Get(b.App(), "ActiveSheet");
  Variant rect = Call(Get(sheet, "Shapes"), "AddShape", 1, 10.0, 10.0, 50.0, 20.0);
  for (const char* title : {"IBM", "MSFT"}) {
    Variant chart = b.NewEmbeddedLineChart();
    Let(chart, "HasTitle", true);
    Let(Get(chart, "ChartTitle"), "Text", title);
  }
  b.NewEmbeddedLineChart();  // untitled

  Variant shapes = Get(sheet, "Shapes");
  ASSERT_EQ(CLng(Get(shapes, "Count")), 4);
  Variant objects = Call(sheet, "ChartObjects");
  ASSERT_EQ(CLng(Get(objects, "Count")), 3);
  std::vector<std::string> titles;
  for (std::int32_t i = 1; i <= 3; ++i) {
    Variant c = Get(Call(objects, "Item", i), "Chart");
    titles.push_back(CBool(Get(c, "HasTitle")) ? CStr(Get(Get(c, "ChartTitle"), "Text")) : "-");
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"IBM", "MSFT", "-"}));
  // The rectangle was made first, so the first chart carries the number 2.
  EXPECT_EQ(CStr(Get(Call(objects, "Item", 1), "Name")), "Chart 2");
  EXPECT_EQ(CLng(Get(Call(shapes, "Item", 1), "Type")), 1);
  EXPECT_EQ(CLng(Get(Call(shapes, "Item", 2), "Type")), 3);

  // Both ways from a shape to its chart; a shape that is no chart has none.
  Variant chart_shape = Call(shapes, "Item", 2);
  EXPECT_EQ(CStr(Get(Get(Get(Get(Get(chart_shape, "OLEFormat"), "Object"), "Chart"), "ChartTitle"), "Text")),
            "IBM");
  EXPECT_EQ(CStr(Get(Get(Get(Get(chart_shape, "DrawingObject"), "Chart"), "ChartTitle"), "Text")), "IBM");
  // The two errors differ on purpose: the object behind a rectangle has no Chart member at all
  // (438), while the shape itself has one and refuses it (1004).
  EXPECT_EQ(ErrorOf([&] { Get(Get(Get(rect, "OLEFormat"), "Object"), "Chart"); }), 438);
  EXPECT_EQ(ErrorOf([&] { Get(Get(rect, "DrawingObject"), "Chart"); }), 438);
  EXPECT_EQ(ErrorOf([&] { Get(rect, "Chart"); }), 1004);

  // Removing the charts of one title, as the chart macros do before drawing again.
  for (std::int32_t i = CLng(Get(shapes, "Count")); i >= 1; --i) {
    // The loop runs downwards because a deletion moves the later shapes one place down. Counting
    // up would skip the shape after a deleted one and then ask for an index past the end.
    Variant shape = Call(shapes, "Item", i);
    try {
      Variant c = Get(Get(Get(shape, "OLEFormat"), "Object"), "Chart");
      // HasTitle is tested first, since reading ChartTitle of the untitled chart would raise 1004.
      // The rectangle fails one line earlier, and the empty catch lets the loop go on to the next
      // shape.
      if (CBool(Get(c, "HasTitle")) && CStr(Get(Get(c, "ChartTitle"), "Text")) == "IBM")
        Call(shape, "Delete");
    } catch (const platform::automation::Error&) {
    }
  }
  // Only the IBM chart goes: 4 - 1 shapes and 3 - 1 charts. Both collections were fetched before
  // the deletion and still give the present count.
  EXPECT_EQ(CLng(Get(shapes, "Count")), 3);
  EXPECT_EQ(CLng(Get(objects, "Count")), 2);
  // The variable still holds the deleted shape, so the call reaches it and is answered with 424.
  EXPECT_EQ(ErrorOf([&] { Get(chart_shape, "Name"); }), 424);
}

// A series keeps its reference and not the numbers, so each read of Values or Name sees the cells
// as they are at that moment.
TEST(Charts, SeriesValuesFollowTheirCells) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  Variant s = Call(Get(chart, "SeriesCollection"), "NewSeries");
  Let(s, "Values", "=Prices!$B$2:$B$4");  // A1 works as well as R1C1
  Let(s, "Name", "=Prices!R1C2");         // named after a cell
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{10, 12, 11}));
  b.R("B3")->SetValue(Variant(20.5));
  b.R("B1")->SetValue(Variant("Last"));
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{10, 20.5, 11}));
  EXPECT_EQ(CStr(Get(s, "Name")), "Last");
  // The automatic scale follows too.
  b.R("B4")->SetValue(Variant(95.0));
  // The values are now 10, 20.5 and 95: the automatic maximum is rounded up to 100 and the minimum
  // goes down to zero.
  EXPECT_EQ(CDbl(Get(Call(chart, "Axes", 2, 1), "MaximumScale")), 100.0);
  EXPECT_EQ(CDbl(Get(Call(chart, "Axes", 2, 1), "MinimumScale")), 0.0);
  // A range object and constants.
  Let(s, "Values", Variant(b.R("C2:C3")));
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{2500000, 2600000}));
  Let(s, "Values", Variant(SafeArray::FromValues({Variant(1.5), Variant(2.5)}, 0)));
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{1.5, 2.5}));
  // Constants appear in braces and no longer depend on cells, while the name stays tied to B1. The
  // empty place between the commas is XValues, which was never set.
  EXPECT_EQ(CStr(Get(s, "Formula")), "=SERIES(Prices!$B$1,,{1.5,2.5},1)");
  // Deleting the sheet takes its charts: their parts are gone.
  b.Sheet("Prices")->Delete();
  // Variants kept from before hold parts of a chart that is gone. Series and chart both answer
  // 424, where a Variant without an object would have failed in O.
  EXPECT_EQ(ErrorOf([&] { Get(s, "Values"); }), 424);
  EXPECT_EQ(ErrorOf([&] { Get(chart, "ChartType"); }), 424);
}

TEST(Charts, SeriesFollowInsertedAndDeletedCells) {
  ChartBook b;
  // The chart stands on another sheet than its data, so edits on Prices must reach references held
  // elsewhere.
  Variant chart = b.NewEmbeddedLineChart("Other");
  Variant s = Call(Get(chart, "SeriesCollection"), "NewSeries");
  Let(s, "XValues", "='Prices'!R2C1:R6C1");
  Let(s, "Values", "='Prices'!R2C3:R6C3");
  Let(s, "Name", "=Prices!R1C3");
  // The heading moves from row 1 to 2 and the data from rows 2-6 to 3-7. The column deletion then
  // turns $C$3:$C$7 into $B$3:$B$7, while the categories in column A keep their column.
  b.R("A1")->EntireRow()->Insert();     // everything one row down
  b.R("B1")->EntireColumn()->Delete();  // the volume column moves into B
  EXPECT_EQ(CStr(Get(s, "Formula")), "=SERIES(Prices!$B$2,Prices!$A$3:$A$7,Prices!$B$3:$B$7,1)");
  EXPECT_EQ(Numbers(Get(s, "Values")), (std::vector<double>{2500000, 2600000, 2700000, 2800000, 2900000}));
  b.R("B1")->EntireColumn()->Delete();  // its cells are gone: the series has no values
  // Name and values both lay in the deleted column. They become empty rather than an error, and
  // Formula leaves their places blank while the categories remain.
  EXPECT_TRUE(Get(s, "Values").IsEmpty());
  EXPECT_EQ(CStr(Get(s, "Formula")), "=SERIES(,Prices!$A$3:$A$7,,1)");
}

// Sheets counts worksheets and chart sheets together, Worksheets and Charts only their own kind: 2
// + 1 = 3.
TEST(Charts, ChartSheetsStandInSheets) {
  ChartBook b;
  Variant sheets = Get(b.App(), "Sheets");
  Call(Get(b.App(), "Charts"), "Add");
  Variant chart = Get(b.App(), "ActiveChart");
  EXPECT_EQ(CLng(Get(sheets, "Count")), 3);
  EXPECT_EQ(CLng(Get(Get(b.App(), "Worksheets"), "Count")), 2);
  EXPECT_EQ(CStr(Get(chart, "Name")), "Chart1");
  // Before the active sheet (Prices, the first).
  EXPECT_EQ(CStr(Get(Call(sheets, "Item", 1), "Name")), "Chart1");
  EXPECT_EQ(CStr(Get(Call(sheets, "Item", "chart1"), "Name")), "Chart1");
  EXPECT_EQ(CStr(Get(Call(sheets, "Item", 2), "Name")), "Prices");
  EXPECT_EQ(CLng(Get(Get(b.App(), "Charts"), "Count")), 1);
  // The typed call cannot hand back the chart sheet that now stands first and gives a type
  // mismatch, where the late-bound Item above returns it.
  EXPECT_EQ(ErrorOf([&] { b.wb->Sheets()->Item(Variant(std::int32_t{1})); }), 13);
  // The size follows the place: a chart sheet has its own width, and the same chart takes the
  // default embedded width once it is moved into a sheet. Its parent is the workbook only while it
  // is a sheet.
  EXPECT_EQ(CDbl(Get(Get(chart, "ChartArea"), "Width")), ChartSheetWidth);
  EXPECT_TRUE(Get(chart, "Parent").AsObject() == b.wb.get());

  // Moved into a sheet, it leaves the tabs; back as a sheet of its own, it returns.
  Call(chart, "Location", 2, "Other");
  EXPECT_EQ(CLng(Get(sheets, "Count")), 2);
  EXPECT_EQ(CLng(Get(Call(Variant(b.Sheet("Other")), "ChartObjects"), "Count")), 1);
  EXPECT_EQ(CDbl(Get(Get(chart, "ChartArea"), "Width")), DefaultChartWidth);
  Call(chart, "Location", 1, "Graph");
  EXPECT_EQ(CLng(Get(sheets, "Count")), 3);
  EXPECT_EQ(CLng(Get(Call(Variant(b.Sheet("Other")), "ChartObjects"), "Count")), 0);
  // Chart sheets and worksheets share one set of names, compared without regard to case, so graph
  // clashes with Graph.
  EXPECT_EQ(ErrorOf([&] { Call(chart, "Location", 1, "Prices"); }), 1004);  // a sheet has that name
  EXPECT_EQ(ErrorOf([&] { b.Sheet("Other")->SetName("graph"); }), 1004);    // and the other way
  Call(chart, "Delete");
  EXPECT_EQ(CLng(Get(sheets, "Count")), 2);
  // With the chart deleted, ActiveChart gives Nothing and raises no error, which lets macros test
  // for it.
  EXPECT_TRUE(Get(b.App(), "ActiveChart").IsNothing());
}

TEST(Charts, LegendAndPlotAreaStayInsideTheChartArea) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  // Three series without data are enough to give the legend entries, and so a width and height
  // above zero.
  for (int i = 0; i < 3; ++i) Call(Get(chart, "SeriesCollection"), "NewSeries");
  Variant legend = Get(chart, "Legend");
  Variant area = Get(chart, "ChartArea");
  Variant plot = Get(chart, "PlotArea");
  Let(legend, "Position", -4160);  // top: centred along the top edge
  const double lw = CDbl(Get(legend, "Width")), lh = CDbl(Get(legend, "Height"));
  EXPECT_GT(lw, 0);
  EXPECT_GT(lh, 0);
  // Centred means equal space on both sides, half of what the legend leaves free; the tolerance
  // covers rounding in the division.
  EXPECT_NEAR(CDbl(Get(legend, "Left")), (DefaultChartWidth - lw) / 2, 1e-9);
  EXPECT_GE(CDbl(Get(plot, "Top")), CDbl(Get(legend, "Top")) + lh);

  // The cluster report's layout: wider than the chart is cut to the chart.
  Let(legend, "Width", 250);
  Let(legend, "Left", CDbl(Get(area, "Width")) - CDbl(Get(legend, "Width")));
  Let(legend, "Height", CDbl(Get(legend, "Height")) + 8);
  const double h = CDbl(Get(legend, "Height"));
  // Changing the width left the height alone, so it is still lh when 8 is added.
  EXPECT_EQ(h, lh + 8);
  Let(plot, "Left", 0);
  Let(plot, "Width", 600);
  Let(plot, "Top", h);
  Let(plot, "Height", CDbl(Get(area, "Height")) - h);
  // The 600 asked for is cut, not refused, so the macro runs on. The height fits exactly, because
  // it was worked out as the chart's height less the legend's.
  EXPECT_EQ(CDbl(Get(plot, "Width")), DefaultChartWidth);
  EXPECT_EQ(CDbl(Get(plot, "Height")), DefaultChartHeight - h);
  EXPECT_EQ(CDbl(Get(legend, "Left")) + CDbl(Get(legend, "Width")), DefaultChartWidth);
  Let(legend, "Left", 1000);
  // A position too far right is pulled back until the right edges meet: chart width less the
  // legend's 250.
  EXPECT_EQ(CDbl(Get(legend, "Left")), DefaultChartWidth - 250);

  // A smaller chart object takes its parts in.
  Variant object = Get(chart, "Parent");
  // The parent of an embedded chart is its chart object, and resizing that resizes the chart area.
  // The legend was 250 wide, more than the new 200, so its right edge has to come in.
  Let(object, "Width", 200);
  Let(object, "Height", 100);
  EXPECT_EQ(CDbl(Get(area, "Width")), 200);
  EXPECT_LE(CDbl(Get(legend, "Left")) + CDbl(Get(legend, "Width")), 200);
  EXPECT_LE(CDbl(Get(plot, "Top")) + CDbl(Get(plot, "Height")), 100);
}

// Charts.Add without arguments makes a chart without series whatever the selection, in both
// versions; the line chart macro's clearing step (its step 5) then has nothing to remove.
class ChartVersions : public ::testing::TestWithParam<const char*> {};

// At 11.0 the clearing step is skipped and at 12.0 it runs; either way the chart must stand at
// zero series before NewSeries, or the new one would not be Series1.
TEST_P(ChartVersions, LineChartMacroClearsTheSeriesTheHostAdded) {
  ChartBook b;
  b.app->SetVersion(GetParam());
  b.R("A1:C6")->Select();  // a selection the host could build series from
  Variant chart = b.NewEmbeddedLineChart();
  // Version is text and is compared as a number, since as text 9.0 would sort after 12.0.
  if (CDbl(Get(b.App(), "Version")) >= 12 && !Get(b.App(), "ActiveChart").IsNothing()) {
    Variant series = Get(chart, "SeriesCollection");
    for (std::int32_t i = CLng(Get(series, "Count")); i >= 1; --i)
      Call(Call(chart, "SeriesCollection", i), "Delete");
  }
  EXPECT_EQ(CLng(Get(Get(chart, "SeriesCollection"), "Count")), 0);
  Variant s = Call(Get(chart, "SeriesCollection"), "NewSeries");
  Let(s, "Values", "='Prices'!R2C2:R6C2");
  EXPECT_EQ(CLng(Get(Get(chart, "SeriesCollection"), "Count")), 1);
  EXPECT_EQ(CStr(Get(s, "Name")), "Series1");
}

// The cluster report: a chart sheet moved onto the report's sheet, its series prepared (on
// 12.0 and later: emptied and one empty series per cluster), then its source set by rows.
TEST_P(ChartVersions, ClusterReportSeriesPreparation) {
  // The charts use the headings in row 1 and the two cluster rows 10 and 11; rows 2 and 3 are
  // plotted by neither.
  Book b(
      "[Report]\n"
      "B1 = Height\nC1 = Weight\nD1 = Age\n"
      "B2 = 1.5\nC2 = 60\nD2 = 30\n"
      "B3 = 1.8\nC3 = 80\nD3 = 40\n"
      "B10 = 1.6\nC10 = 65\nD10 = 33\n"
      "B11 = 1.7\nC11 = 75\nD11 = 38\n");
  b.app->SetVersion(GetParam());
  const std::int32_t clusters = 2;
  Variant app(b.app);
  Call(Get(app, "Charts"), "Add");
  Variant chart = Get(app, "ActiveChart");
  Let(chart, "HasTitle", true);
  Let(Get(chart, "ChartTitle"), "Text", "Clusters profiles");
  Let(chart, "ChartType", 65);
  Call(chart, "Location", 2, "Report");
  chart = Get(app, "ActiveChart");
  // PrepareChartSeries
  if (CDbl(Get(app, "Version")) >= 12 && !Get(app, "ActiveChart").IsNothing()) {
    Variant active = Get(app, "ActiveChart");
    for (std::int32_t i = CLng(Get(Get(active, "SeriesCollection"), "Count")); i >= 1; --i)
      Call(Call(active, "SeriesCollection", i), "Delete");
    for (std::int32_t i = 0; i < clusters; ++i) Call(Get(active, "SeriesCollection"), "NewSeries");
    EXPECT_EQ(CLng(Get(Get(active, "SeriesCollection"), "Count")), clusters);
  }
  // The 1 makes each row a series: rows 10 and 11 give two series of three values. At 12.0 two
  // empty series are already there, at 11.0 none, and both must end with two, so the source takes
  // over existing series and does not add to them.
  Call(chart, "SetSourceData", Variant(b.R("B10:D11")), 1);
  ASSERT_EQ(CLng(Get(Get(chart, "SeriesCollection"), "Count")), clusters);
  for (std::int32_t i = 1; i <= clusters; ++i) {
    Variant s = Call(chart, "SeriesCollection", i);
    ASSERT_GT(CStr(Get(s, "Formula")).size(), 0u);
    Let(s, "Name", "Cluster " + std::to_string(i));
    Let(s, "XValues", Variant(b.R("B1:D1")));
  }
  Variant s1 = Call(chart, "SeriesCollection", 1);
  EXPECT_EQ(Numbers(Get(s1, "Values")), (std::vector<double>{1.6, 65, 33}));
  EXPECT_EQ(CStr(Get(s1, "Formula")), "=SERIES(\"Cluster 1\",Report!$B$1:$D$1,Report!$B$10:$D$10,1)");
  // Title and type were set before the move and the new source, and must come through both.
  EXPECT_EQ(CStr(Get(Get(chart, "ChartTitle"), "Text")), "Clusters profiles");
  EXPECT_EQ(CLng(Get(chart, "ChartType")), 65);

  // The weights chart: one series by columns, values as data labels, no legend.
  Call(Get(app, "Charts"), "Add");
  Variant weights = Get(app, "ActiveChart");
  Let(weights, "ChartType", 51);
  Call(weights, "Location", 2, "Report");
  weights = Get(app, "ActiveChart");
  // The 2 makes each column a series, so C10:C11 is one series of two points; by rows it would be
  // two series of one.
  Call(weights, "SetSourceData", Variant(b.R("C10:C11")), 2);
  Call(weights, "ApplyDataLabels", 2);
  Let(weights, "HasLegend", false);
  Variant w1 = Call(weights, "SeriesCollection", 1);
  EXPECT_EQ(CLng(Get(Get(weights, "SeriesCollection"), "Count")), 1);
  EXPECT_EQ(CLng(Get(Call(w1, "DataLabels"), "Type")), 2);
  EXPECT_EQ(CLng(Get(Call(w1, "Points"), "Count")), 2);
  EXPECT_EQ(CLng(Get(Call(Variant(b.Sheet("Report")), "ChartObjects"), "Count")), 2);
}

// One version on each side of the macros' test for 12, so both branches run.
INSTANTIATE_TEST_SUITE_P(HostVersions, ChartVersions, ::testing::Values("11.0", "12.0"));

TEST(Charts, SourceDataWithHeadersNamesTheSeries) {
  ChartBook b;
  Variant chart = b.NewEmbeddedLineChart();
  b.R("A1")->SetValue(Variant());  // an empty corner: first row names, first column categories
  // No direction is given, so the host chooses: the 6 by 3 block is read by columns, giving two
  // series of five values.
  Call(chart, "SetSourceData", Variant(b.R("A1:C6")));
  ASSERT_EQ(CLng(Get(Get(chart, "SeriesCollection"), "Count")), 2);
  Variant s2 = Call(chart, "SeriesCollection", 2);
  EXPECT_EQ(CStr(Get(s2, "Name")), "Volume");
  EXPECT_EQ(Numbers(Get(s2, "XValues")), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(CStr(Get(s2, "Formula")), "=SERIES(Prices!$C$1,Prices!$A$2:$A$6,Prices!$C$2:$C$6,2)");
  // Series can be looked up by name, and case does not matter.
  EXPECT_EQ(CStr(Get(Call(chart, "SeriesCollection", "close"), "Name")), "Close");
}

}  // namespace
}  // namespace platform::host
