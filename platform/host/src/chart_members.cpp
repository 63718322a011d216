// The chart parts' properties and defaults, and the member tables through which charts,
// shapes and their collections are called by name.
#include <array>
#include <string>
#include <vector>

#include "chart_internal.h"
#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/host/application.h"
#include "platform/host/range.h"

namespace platform::host {

using namespace platform::automation;
using Kind = ChartPart::Kind;

namespace chartdetail {

// Returns the property defaults, child parts and class name for one kind. The table is built by
// the lambda on the first call and then kept for the life of the program, so the returned
// reference stays valid. The lookup is an unchecked array index: kind must be one of the 15
// enumerators filled in below. AddProperties turns the rows into callable members, and their order
// decides the dispatch ids, so inserting a row shifts the ids after it.
const PartMembers& MembersOf(Kind kind) {
  static const std::array<PartMembers, 15> tables = [] {
    // Two integer defaults that many rows share. The trailing underscore on the first is needed
    // because auto is a keyword.
    const Variant auto_(std::int32_t{-4105}), none(std::int32_t{-4142});
    // These helpers pin the type each default is stored with: L(5) holds a 32-bit integer, D(0) a
    // double. Writing bare literals would leave that choice to overload resolution.
    auto L = [](std::int32_t v) { return Variant(v); };
    auto D = [](double v) { return Variant(v); };
    auto B = [](bool v) { return Variant(v); };
    // The text is turned into a std::string first because C++ overload rules prefer converting a
    // bare const char* to bool over converting it to a class type.
    auto S = [](const char* v) { return Variant(std::string(v)); };
    const std::vector<PropertyDef> box = {{"Left", D(0)}, {"Top", D(0)}, {"Width", D(0)}, {"Height", D(0)}};
    // Takes the first list by value and appends the second, so the shared lists box and marker
    // stay unchanged. A part's own rows come first. Legend has four of its own, which puts Left at
    // 0x104, while PlotArea uses box alone and has Left at 0x100. The same name can therefore
    // carry different ids in different classes.
    auto with = [](std::vector<PropertyDef> a, const std::vector<PropertyDef>& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    const std::vector<ChildDef> fbi = {
        {"Font", Kind::Font}, {"Border", Kind::Border}, {"Interior", Kind::Interior}};
    // Shared by Series and Point. It follows eight rows in Series and two in Point, so MarkerStyle
    // gets id 0x108 in the first and 0x102 in the second.
    const std::vector<PropertyDef> marker = {{"MarkerStyle", auto_},
                                             {"MarkerSize", L(5)},
                                             {"MarkerBackgroundColorIndex", auto_},
                                             {"MarkerForegroundColorIndex", auto_},
                                             {"Shadow", B(false)},
                                             {"InvertIfNegative", B(false)}};
    // Slots are addressed by enumerator, so the order of the assignments below does not matter. A
    // new kind needs a larger array here, an entry of its own and a higher loop limit in
    // ChartPart::GetClassInfo.
    std::array<PartMembers, 15> s;
    // The child list is empty because BuildChart adds the title, legend and areas through Chart's
    // own getters instead of Child lookups.
    s[static_cast<int>(Kind::Chart)] = {"Chart",
                                        {{"ChartType", L(51)},
                                         {"HasTitle", B(false)},
                                         {"HasLegend", B(true)},
                                         {"Name", S("")},
                                         {"PlotBy", L(2)},
                                         {"DisplayBlanksAs", L(1)},
                                         {"HasDataTable", B(false)},
                                         {"AutoScaling", B(true)}},
                                        {}};
    // Name, Values, XValues, Formula and PlotOrder start as empty Variants, so a series has no
    // typed default for them. DataLabels is listed as a child, but AddProperties lets it be read
    // only while HasDataLabels is true.
    s[static_cast<int>(Kind::Series)] = {
        "Series",
        with({{"Name", Variant()},
              {"Values", Variant()},
              {"XValues", Variant()},
              {"AxisGroup", L(1)},
              {"Formula", Variant()},
              {"PlotOrder", Variant()},
              {"Smooth", B(false)},
              {"HasDataLabels", B(false)}},
             marker),
        {{"Border", Kind::Border}, {"Interior", Kind::Interior}, {"DataLabels", Kind::DataLabels}}};
    // Both gridline children have the kind Gridlines, so their names are what tells them apart in
    // Child lookups. Their flags start false, and AddProperties checks those flags by name;
    // renaming a row or child here means changing the strings there too.
    s[static_cast<int>(Kind::Axis)] = {"Axis",
                                       {{"MinimumScale", D(0)},
                                        {"MaximumScale", D(0)},
                                        {"MinimumScaleIsAuto", B(true)},
                                        {"MaximumScaleIsAuto", B(true)},
                                        {"MajorUnit", D(0)},
                                        {"MinorUnit", D(0)},
                                        {"MajorUnitIsAuto", B(true)},
                                        {"MinorUnitIsAuto", B(true)},
                                        {"Crosses", auto_},
                                        {"CrossesAt", D(0)},
                                        {"ReversePlotOrder", B(false)},
                                        {"ScaleType", L(-4132)},
                                        {"DisplayUnit", none},
                                        {"HasMajorGridlines", B(false)},
                                        {"HasMinorGridlines", B(false)},
                                        {"HasTitle", B(false)},
                                        {"TickLabelSpacing", L(1)},
                                        {"TickMarkSpacing", L(1)},
                                        {"BaseUnitIsAuto", B(true)},
                                        {"AxisBetweenCategories", B(true)},
                                        {"MajorTickMark", L(3)},
                                        {"MinorTickMark", none},
                                        {"TickLabelPosition", L(4)},
                                        {"Type", Variant()},
                                        {"AxisGroup", Variant()}},
                                       {{"TickLabels", Kind::TickLabels},
                                        {"MajorGridlines", Kind::Gridlines},
                                        {"MinorGridlines", Kind::Gridlines},
                                        {"Border", Kind::Border}}};
    s[static_cast<int>(Kind::Legend)] = {"Legend",
                                         with({{"Position", L(-4152)},
                                               {"Shadow", B(false)},
                                               {"AutoScaleFont", B(true)},
                                               {"IncludeInLayout", B(true)}},
                                              box),
                                         fbi};
    s[static_cast<int>(Kind::PlotArea)] = {
        "PlotArea", box, {{"Border", Kind::Border}, {"Interior", Kind::Interior}}};
    s[static_cast<int>(Kind::ChartArea)] = {
        "ChartArea", with({{"Shadow", B(false)}, {"AutoScaleFont", B(true)}}, box), fbi};
    s[static_cast<int>(Kind::ChartTitle)] = {"ChartTitle",
                                             with({{"Text", S("")},
                                                   {"Caption", S("")},
                                                   {"AutoScaleFont", B(true)},
                                                   {"Shadow", B(false)},
                                                   {"Orientation", L(-4128)}},
                                                  box),
                                             fbi};
    s[static_cast<int>(Kind::ChartGroup)] = {"ChartGroup",
                                             {{"HasDropLines", B(false)},
                                              {"HasHiLoLines", B(false)},
                                              {"HasUpDownBars", B(false)},
                                              {"GapWidth", L(150)},
                                              {"Overlap", L(0)},
                                              {"VaryByCategories", B(false)},
                                              {"HasSeriesLines", B(false)}},
                                             {}};
    s[static_cast<int>(Kind::Font)] = {"Font",
                                       {{"Name", S("Arial")},
                                        {"FontStyle", S("Regular")},
                                        {"Size", D(10)},
                                        {"Bold", B(false)},
                                        {"Italic", B(false)},
                                        {"Strikethrough", B(false)},
                                        {"Superscript", B(false)},
                                        {"Subscript", B(false)},
                                        {"OutlineFont", B(false)},
                                        {"Shadow", B(false)},
                                        {"Underline", none},
                                        {"ColorIndex", auto_},
                                        {"Color", L(0)},
                                        {"Background", auto_}},
                                       {}};
    s[static_cast<int>(Kind::Border)] = {
        "Border", {{"ColorIndex", auto_}, {"Weight", L(2)}, {"LineStyle", L(1)}, {"Color", L(0)}}, {}};
    s[static_cast<int>(Kind::Interior)] = {"Interior",
                                           {{"ColorIndex", auto_},
                                            {"PatternColorIndex", auto_},
                                            {"Pattern", L(1)},
                                            {"Color", L(16777215)},
                                            {"InvertIfNegative", B(false)}},
                                           {}};
    s[static_cast<int>(Kind::TickLabels)] = {"TickLabels",
                                             {{"Orientation", auto_},
                                              {"NumberFormat", S("General")},
                                              {"Offset", L(100)},
                                              {"AutoScaleFont", B(true)}},
                                             {{"Font", Kind::Font}}};
    // Gridlines have no properties of their own. Their one member is the Border child, which
    // therefore takes the first id, 0x100.
    s[static_cast<int>(Kind::Gridlines)] = {"Gridlines", {}, {{"Border", Kind::Border}}};
    s[static_cast<int>(Kind::Point)] = {"Point",
                                        with({{"HasDataLabel", B(false)}, {"Explosion", L(0)}}, marker),
                                        {{"Border", Kind::Border}, {"Interior", Kind::Interior}}};
    // The Type default of 2 equals the fallback that ApplyDataLabels passes for an omitted type in
    // BuildPart. Change the two together.
    s[static_cast<int>(Kind::DataLabels)] = {
        "DataLabels", {{"Type", L(2)}, {"ShowValue", B(true)}, {"AutoScaleFont", B(true)}}, fbi};
    return s;
  }();
  return tables[static_cast<std::size_t>(kind)];
}

}  // namespace chartdetail

namespace {

// The series, points and chart groups of a chart as collections.
class SeriesCollection : public Object {
 public:
  explicit SeriesCollection(Ref<Chart> chart) : chart_(std::move(chart)) {}
  // One static table serves all instances; the lambdas receive the instance as their first
  // argument. Item is registered under DispIdValue, which makes it the default member, so a caller
  // may index the collection directly. The index goes on as a raw Variant, leaving its
  // interpretation to SeriesItem.
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info =
        ClassInfo::Builder<SeriesCollection>("SeriesCollection")
            .Method("Item", DispIdValue, {P("Index")},
                    [](SeriesCollection& c, Args& x) { return c.chart_->SeriesItem(x[0]); })
            .PropertyGet("Count", 0x100,
                         [](SeriesCollection& c) {
                           // A caller can hold this collection after its chart has been removed,
                           // so attachment is checked before the series list is read directly.
                           c.chart_->CheckAttached();
                           // size() is an unsigned size_t; the cast gives the signed 32-bit
                           // integer that the tables use for whole numbers.
                           return static_cast<std::int32_t>(c.chart_->SeriesList().size());
                         })
            .Method("NewSeries", 0x101, [](SeriesCollection& c) { return c.chart_->NewSeries(); })
            .Build();
    return &info;
  }

 private:
  // Holding a Ref keeps the chart object alive as long as the collection is. Being alive does not
  // mean still being attached, hence the check in Count.
  Ref<Chart> chart_;
};

// What Points() without an index hands out; callers see it under the class name Points. It stores
// no points itself: Item and Count ask the series at each call, so the view follows later changes.
// Unlike SeriesCollection, it converts the index with CLng before passing it on.
class PointsView : public Object {
 public:
  explicit PointsView(Ref<Series> series) : series_(std::move(series)) {}
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info =
        ClassInfo::Builder<PointsView>("Points")
            .Method("Item", DispIdValue, {P("Index")},
                    [](PointsView& p, Args& x) { return p.series_->Points(CLng(x[0])); })
            .PropertyGet("Count", 0x100,
                         [](PointsView& p) {
                           p.series_->CheckAttached();
                           return p.series_->PointCount();
                         })
            .Build();
    return &info;
  }

 private:
  Ref<Series> series_;
};

// The matching view for ChartGroups() without an index. It too keeps just a reference to its
// source and asks the chart anew for each Item and Count.
class ChartGroupsView : public Object {
 public:
  explicit ChartGroupsView(Ref<Chart> chart) : chart_(std::move(chart)) {}
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info =
        ClassInfo::Builder<ChartGroupsView>("ChartGroups")
            .Method("Item", DispIdValue, {P("Index")},
                    [](ChartGroupsView& g, Args& x) { return g.chart_->ChartGroups(CLng(x[0])); })
            .PropertyGet("Count", 0x100,
                         [](ChartGroupsView& g) {
                           g.chart_->CheckAttached();
                           return g.chart_->ChartGroupCount();
                         })
            .Build();
    return &info;
  }

 private:
  Ref<Chart> chart_;
};

// The stored properties and the parts below, for any part class.
template <class T>
void AddProperties(ClassInfo::Builder<T>& b, Kind kind, DispId& id) {
  // Registers one getter and one setter per property row, then one reader per child. T is
  // ChartPart for the general tables and Chart for the chart's own. The id is taken by reference
  // and advanced past each member, so the caller goes on numbering where this stops: the eight
  // Chart rows use 0x100 to 0x107, and BuildChart's ChartTitle gets 0x108.
  const chartdetail::PartMembers& members = chartdetail::MembersOf(kind);
  for (const auto& p : members.properties) {
    // The lambdas are kept in the class table long after this loop has ended, so each one captures
    // its own copy of the name.
    const std::string n = p.name;
    // Reading and assigning share one id, because they are two ways of invoking the same member.
    // The id moves on only after the optional object assignment below has been registered as well.
    b.PropertyGet(n, id, [n](T& part) { return part.Get(n); });
    b.PropertyLet(n, id, [n](T& part, Variant& v) { part.Set(n, v); });
    // These two also accept assignment of an object, which is a separate kind of call from a plain
    // value assignment. Both end in the same Set.
    if (n == "Values" || n == "XValues") b.PropertySet(n, id, [n](T& part, Variant& v) { part.Set(n, v); });
    ++id;
  }
  for (const auto& c : members.children) {
    const std::string n = c.name;
    // An axis gives out a gridlines object only while the matching flag is true. With the table
    // default of false, reading MajorGridlines fails with "Unable to get the MajorGridlines
    // property of the Axis class" until HasMajorGridlines is set. The check runs at each read, so
    // switching the flag off blocks access again.
    if (kind == Kind::Axis && (n == "MajorGridlines" || n == "MinorGridlines")) {
      const std::string flag = n == "MajorGridlines" ? "HasMajorGridlines" : "HasMinorGridlines";
      b.PropertyGet(n, id++, [n, flag](T& part) {
        if (!CBool(part.Get(flag))) detail::Fail("Unable to get the " + n + " property of the Axis class");
        return part.Child(n);
      });
      continue;
    }
    // Same rule as for gridlines, with HasDataLabels as the flag. It is registered as a method
    // because it takes an optional argument, which the plain child getter below does not provide
    // for.
    if (kind == Kind::Series && n == "DataLabels") {
      b.Method(n, id++, {P("Index").Opt()}, [n](T& part, Args&) {
        if (!CBool(part.Get("HasDataLabels")))
          detail::Fail("Unable to get the DataLabels property of the Series class");
        return part.Child(n);
      });
      continue;
    }
    b.PropertyGet(n, id++, [n](T& part) { return part.Child(n); });
  }
}

// Builds the class table for one kind: first the rows from MembersOf, then the methods that need
// code. The class name also comes from MembersOf. None of these tables registers a default member.
ClassInfo BuildPart(Kind kind) {
  ClassInfo::Builder<ChartPart> b(chartdetail::MembersOf(kind).className);
  DispId id = 0x100;
  AddProperties(b, kind, id);
  switch (kind) {
    case Kind::Series:
      b.Method("Points", id++, {P("Index").Opt()}, [](ChartPart& p, Args& x) -> Variant {
        // The cast is unchecked. It relies on this table being reached only through a part whose
        // kind is Series and which really is a Series object; ChartPart::GetClassInfo selects the
        // table by kind alone.
        auto& s = static_cast<Series&>(p);
        // Without an index the caller gets the collection, with one the single point. The lambda's
        // return type is spelled out as Variant because the two branches return different types.
        if (x.IsMissing(0)) return MakeRef<PointsView>(Ref<Series>(&s));
        return s.Points(CLng(x[0]));
      });
      b.Method("Delete", id++, [](ChartPart& p) { static_cast<Series&>(p).Delete(); });
      b.Method("ApplyDataLabels", id++, {P("Type").Opt(), P("LegendKey").Opt(), P("AutoText").Opt()},
               [](ChartPart& p, Args& x) {
                 // The value the tables call none switches the labels off. Any other type first
                 // sets HasDataLabels and then stores the type on the child. Passing 5, for
                 // example, leaves HasDataLabels true and Type 5; passing -4142 leaves the child's
                 // Type untouched.
                 const std::int32_t t = detail::LongOr(x[0], 2);
                 p.Set("HasDataLabels", t != -4142);
                 if (t != -4142) p.Child("DataLabels")->Set("Type", t);
               });
      break;
    case Kind::Legend:
      // Deleting a legend means clearing the owner chart's flag; the part object is not destroyed
      // here. ChartTitle below works the same way through SetHasTitle.
      b.Method("Delete", id++, [](ChartPart& p) { p.Owner()->SetHasLegend(false); });
      b.Method("Select", id++, [](ChartPart& p) { p.CheckAttached(); });
      break;
    case Kind::ChartTitle:
      b.Method("Delete", id++, [](ChartPart& p) { p.Owner()->SetHasTitle(false); });
      b.Method("Select", id++, [](ChartPart& p) { p.CheckAttached(); });
      break;
    case Kind::PlotArea:
    case Kind::ChartArea:
      b.Method("Select", id++, [](ChartPart& p) { p.CheckAttached(); });
      break;
    // The remaining kinds, such as Axis, Font and Border, have nothing beyond their table rows.
    default:
      break;
  }
  return b.Build();
}

// Chart gets its own builder because its lambdas call methods of Chart. It reuses AddProperties
// for the stored values and continues with the same id counter, so the order of the chained calls
// below fixes their ids.
ClassInfo BuildChart() {
  ClassInfo::Builder<Chart> b("Chart");
  DispId id = 0x100;
  AddProperties(b, Kind::Chart, id);
  b.PropertyGet("ChartTitle", id++, [](Chart& c) { return c.ChartTitle(); })
      .PropertyGet("Legend", id++, [](Chart& c) { return c.Legend(); })
      .PropertyGet("ChartArea", id++, [](Chart& c) { return c.ChartArea(); })
      .PropertyGet("PlotArea", id++, [](Chart& c) { return c.PlotArea(); })
      .Method("SeriesCollection", id++, {P("Index").Opt()},
              [](Chart& c, Args& x) -> Variant {
                // Checked before the branch, so a detached chart fails at once here instead of
                // handing out a collection that fails on first use. ChartGroups below does the
                // same.
                c.CheckAttached();
                if (x.IsMissing(0)) return MakeRef<SeriesCollection>(Ref<Chart>(&c));
                return c.SeriesItem(x[0]);
              })
      .Method("Axes", id++, {P("Type"), P("AxisGroup").Opt()},
              [](Chart& c, Args& x) { return c.Axes(CLng(x[0]), detail::LongOr(x[1], 1)); })
      .Method("ChartGroups", id++, {P("Index").Opt()},
              [](Chart& c, Args& x) -> Variant {
                c.CheckAttached();
                if (x.IsMissing(0)) return MakeRef<ChartGroupsView>(Ref<Chart>(&c));
                return c.ChartGroups(CLng(x[0]));
              })
      .Method("SetSourceData", id++, {P("Source"), P("PlotBy").Opt()},
              [](Chart& c, Args& x) {
                // IsObject is tested first so that AsObject is called on object values only. A
                // plain value such as the text "A1:B5", or an object that is not a Range, leaves r
                // null and raises a type mismatch. RaiseError has to leave the lambda, since r is
                // dereferenced next.
                auto* r = x[0].IsObject() ? dynamic_cast<Range*>(x[0].AsObject()) : nullptr;
                if (!r) RaiseError(errnum::TypeMismatch);
                // PlotBy is passed on unconverted, so an omitted argument reaches SetSourceData as
                // it is and is dealt with there.
                c.SetSourceData(*r, x[1]);
              })
      .Method("Location", id++, {P("Where"), P("Name").Opt()},
              [](Chart& c, Args& x) { return c.Location(CLng(x[0]), x[1]); })
      .Method("ApplyDataLabels", id++,
              {P("Type").Opt(), P("LegendKey").Opt(), P("AutoText").Opt(), P("HasLeaderLines").Opt()},
              [](Chart& c, Args& x) { c.ApplyDataLabels(x[0]); })
      .Method("Refresh", id++, [](Chart& c) { c.CheckAttached(); })
      .Method("Deselect", id++,
              [](Chart& c) {
                c.CheckAttached();
                host::Workbook* book = c.Book();
                // The active chart is cleared only for a chart that has a holder shape and whose
                // workbook belongs to an application. In other cases the call succeeds without
                // doing anything.
                if (book && book->App() && c.HolderShape()) book->App()->ClearActiveChart();
              })
      .Method("Select", id++, {P("Replace").Opt()}, [](Chart& c, Args&) { c.Activate(); })
      .Method("Activate", id++, [](Chart& c) { c.Activate(); })
      .Method("Delete", id++, [](Chart& c) { c.Delete(); })
      .PropertyGet("Parent", id++, [](Chart& c) { return c.Parent(); });
  return b.Build();
}

}  // namespace

// Builds the tables for all 15 kinds on the first call and returns the one for this part. They are
// pushed in enumerator order, so the position equals the kind. The vector is const once built,
// which keeps the returned pointers valid.
const ClassInfo* ChartPart::GetClassInfo() const {
  static const std::vector<ClassInfo> tables = [] {
    std::vector<ClassInfo> t;
    for (int k = 0; k < 15; ++k) t.push_back(BuildPart(static_cast<Kind>(k)));
    return t;
  }();
  return &tables[static_cast<std::size_t>(kind_)];
}

const ClassInfo* Chart::GetClassInfo() const {
  static const ClassInfo info = BuildChart();
  return &info;
}

// Name sits under DispIdValue, which makes it the default member of a shape. The name and type
// lambdas use the comma operator: Parent() runs first and its result is dropped, so an error it
// raises stops the call before the shape is read or changed. The setters convert their value with
// CDbl or CStr before passing it to the Shape method.
const ClassInfo* Shape::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Shape>("Shape")
          .PropertyGet("Name", DispIdValue, [](Shape& s) { return s.Parent(), s.Name(); })
          .PropertyLet("Name", DispIdValue, [](Shape& s, Variant& v) { s.Parent(), s.SetName(CStr(v)); })
          .PropertyGet("Type", 0x100, [](Shape& s) { return s.Parent(), s.Type(); })
          .PropertyGet("Left", 0x101, [](Shape& s) { return s.left; })
          .PropertyLet("Left", 0x101, [](Shape& s, Variant& v) { s.SetLeft(CDbl(v)); })
          .PropertyGet("Top", 0x102, [](Shape& s) { return s.top; })
          .PropertyLet("Top", 0x102, [](Shape& s, Variant& v) { s.SetTop(CDbl(v)); })
          .PropertyGet("Width", 0x103, [](Shape& s) { return s.width; })
          .PropertyLet("Width", 0x103, [](Shape& s, Variant& v) { s.SetWidth(CDbl(v)); })
          .PropertyGet("Height", 0x104, [](Shape& s) { return s.height; })
          .PropertyLet("Height", 0x104, [](Shape& s, Variant& v) { s.SetHeight(CDbl(v)); })
          .Method("Delete", 0x105, [](Shape& s) { s.Delete(); })
          .PropertyGet("OLEFormat", 0x106,
                       [](Shape& s) {
                         // Called for its possible error, not its result: if it raises, no
                         // OLEFormat is created. HasChart below uses it in the same way.
                         s.Parent();
                         return MakeRef<OLEFormat>(Ref<Shape>(&s));
                       })
          .PropertyGet("DrawingObject", 0x107, [](Shape& s) { return s.DrawingObject(); })
          .PropertyGet("Chart", 0x108, [](Shape& s) { return s.Chart(); })
          .PropertyGet("HasChart", 0x109,
                       [](Shape& s) {
                         s.Parent();
                         return s.HasChart();
                       })
          .PropertyGet("Parent", 0x10A, [](Shape& s) { return s.Parent(); })
          .Method("Select", 0x10B, {P("Replace").Opt()}, [](Shape& s, Args&) { s.Parent(); })
          .Build();
  return &info;
}

namespace {

// Registers the members that both ChartObject tables have in common, forwarding each to the
// wrapped shape. The ids are separate from those of Shape: Select is 0x106 here and 0x10B there.
// Ids up to 0x107 are taken, so additions by a caller must start at 0x108. Returning the builder
// lets the caller chain further members.
template <class B>
B& DrawingMembers(B& b) {
  b.PropertyGet("Name", DispIdValue,
                [](ChartObject& o) { return o.GetShape()->Parent(), o.GetShape()->Name(); })
      .PropertyLet("Name", DispIdValue,
                   [](ChartObject& o, Variant& v) { o.GetShape()->Parent(), o.GetShape()->SetName(CStr(v)); })
      .PropertyGet("Left", 0x101, [](ChartObject& o) { return o.GetShape()->Parent(), o.GetShape()->left; })
      .PropertyLet("Left", 0x101, [](ChartObject& o, Variant& v) { o.GetShape()->SetLeft(CDbl(v)); })
      .PropertyGet("Top", 0x102, [](ChartObject& o) { return o.GetShape()->Parent(), o.GetShape()->top; })
      .PropertyLet("Top", 0x102, [](ChartObject& o, Variant& v) { o.GetShape()->SetTop(CDbl(v)); })
      .PropertyGet("Width", 0x103, [](ChartObject& o) { return o.GetShape()->Parent(), o.GetShape()->width; })
      .PropertyLet("Width", 0x103, [](ChartObject& o, Variant& v) { o.GetShape()->SetWidth(CDbl(v)); })
      .PropertyGet("Height", 0x104,
                   [](ChartObject& o) { return o.GetShape()->Parent(), o.GetShape()->height; })
      .PropertyLet("Height", 0x104, [](ChartObject& o, Variant& v) { o.GetShape()->SetHeight(CDbl(v)); })
      .Method("Delete", 0x105, [](ChartObject& o) { o.GetShape()->Delete(); })
      .Method("Select", 0x106, {P("Replace").Opt()}, [](ChartObject& o, Args&) { o.GetShape()->Parent(); })
      .PropertyGet("Parent", 0x107, [](ChartObject& o) { return o.GetShape()->Parent(); });
  return b;
}

}  // namespace

// One C++ class appears to callers as two classes. Both tables are built on the first call, and
// the choice is made anew each time by asking the shape whether it holds a chart.
const ClassInfo* ChartObject::GetClassInfo() const {
  static const ClassInfo chart = [] {
    ClassInfo::Builder<ChartObject> b("ChartObject");
    DrawingMembers(b)
        .PropertyGet("Chart", 0x108, [](ChartObject& o) { return o.GetShape()->Chart(); })
        .Method("Activate", 0x109, [](ChartObject& o) { o.GetShape()->Chart()->Activate(); })
        .PropertyGet("Index", 0x10A, [](ChartObject& o) { return o.GetShape()->Index(); });
    return b.Build();
  }();
  // A drawing that is no chart has no `Chart` member at all.
  static const ClassInfo drawing = [] {
    // Drawings without a chart report this class name, whatever type they were created with. They
    // get the shared members alone, so Activate and Index are absent as well as Chart.
    ClassInfo::Builder<ChartObject> b("Rectangle");
    DrawingMembers(b);
    return b.Build();
  }();
  return shape_->HasChart() ? &chart : &drawing;
}

const ClassInfo* OLEFormat::GetClassInfo() const {
  static const ClassInfo info = ClassInfo::Builder<OLEFormat>("OLEFormat")
                                    .PropertyGet("Object", 0x100, [](OLEFormat& f) { return f.Object(); })
                                    .Build();
  return &info;
}

// The same collection class serves as Shapes and as ChartObjects, with chartsOnly_ choosing the
// table. An id has meaning only within its own table: 0x101 is AddShape in one and Add in the
// other. Neither table filters anything itself; Item and Count go to the same methods in both.
const ClassInfo* Shapes::GetClassInfo() const {
  static const ClassInfo shapes =
      ClassInfo::Builder<Shapes>("Shapes")
          .Method("Item", DispIdValue, {P("Index")}, [](Shapes& s, Args& x) { return s.Item(x[0]); })
          .PropertyGet("Count", 0x100, [](Shapes& s) { return s.Count(); })
          .Method("AddShape", 0x101, {P("Type"), P("Left"), P("Top"), P("Width"), P("Height")},
                  [](Shapes& s, Args& x) {
                    // The five arguments are converted before AddShape is entered, so a value that
                    // fails to convert adds no shape.
                    return s.AddShape(CLng(x[0]), CDbl(x[1]), CDbl(x[2]), CDbl(x[3]), CDbl(x[4]));
                  })
          .Build();
  // Item and Add wrap the shape in a new ChartObject at each call. Fetching the same chart twice
  // therefore gives two wrappers around one shape, and state that must last belongs in the shape.
  static const ClassInfo charts =
      ClassInfo::Builder<Shapes>("ChartObjects")
          .Method("Item", DispIdValue, {P("Index")},
                  [](Shapes& s, Args& x) { return MakeRef<ChartObject>(s.Item(x[0])); })
          .PropertyGet("Count", 0x100, [](Shapes& s) { return s.Count(); })
          .Method("Add", 0x101, {P("Left"), P("Top"), P("Width"), P("Height")},
                  [](Shapes& s, Args& x) {
                    return MakeRef<ChartObject>(s.AddChart(CDbl(x[0]), CDbl(x[1]), CDbl(x[2]), CDbl(x[3])));
                  })
          .Method("Delete", 0x102,
                  [](Shapes& s) {
                    for (auto& shape : s.List()) shape->Delete();
                  })
          .Build();
  return chartsOnly_ ? &charts : &shapes;
}

// Item is the default member here too, and its index is passed on unconverted for Charts::Item to
// interpret.
const ClassInfo* Charts::GetClassInfo() const {
  static const ClassInfo info =
      ClassInfo::Builder<Charts>("Charts")
          .Method("Item", DispIdValue, {P("Index")}, [](Charts& c, Args& x) { return c.Item(x[0]); })
          .PropertyGet("Count", 0x100, [](Charts& c) { return c.Count(); })
          .Method("Add", 0x101, {P("Before").Opt(), P("After").Opt(), P("Count").Opt()},
                  [](Charts& c, Args&) { return c.Add(); })
          .Build();
  return &info;
}

}  // namespace platform::host
