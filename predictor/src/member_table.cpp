// The member table of Predictor3: the members of _Predictor3 in the order of its slots.
#include <string>

#include "ctvnptr/predictor3.h"
#include "platform/automation/accessors.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"

namespace ctvnptr {

namespace pa = platform::automation;
using pa::Variant;

namespace {

// The id of the first member; the others follow by position, so State, the third, has 0x68030002.
constexpr pa::DispId kFirstDispId = 0x68030000;

// A value assigned without Set: an object gives its default value, as the caller's language
// evaluates it (a Range gives its cells' values).
Variant LetValue(const Variant& v) { return v.IsObject() ? pa::DefaultValue(v) : v; }

// Each member takes the next id, so the order of these calls is part of the interface: inserting,
// removing or moving one renumbers all that follow, and callers bound to the old ids would reach
// other members. New members therefore belong at the end.
pa::ClassInfo MakeClassInfo() {
  pa::DispId id = kFirstDispId;
  pa::ClassInfo::Builder<Predictor3> b("Predictor3");
  b.ProgId(kPredictor3ProgId).Clsid(kPredictor3Clsid).Iid(kPredictor3Iid);
  b.PropertyGet("LastWeightsDelta", id++, [](Predictor3& o) { return o.LastWeightsDelta(); });
  b.PropertyGet("LastTrainingEpochsCount", id++, [](Predictor3& o) { return o.LastTrainingEpochsCount(); });
  b.PropertyGet("State", id++, [](Predictor3& o) { return o.State(); });
  b.Method("AbortTraining", id++, [](Predictor3& o) { o.AbortTraining(); });
  // Getter and setter are registered together under a single id, so a read-write property advances
  // the count by one.
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, CellInputs), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, CellOutputs), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, CellPredictInputs), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, CellPredictOutputs), id++);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(Predictor3, ExcelApplication), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, ActivationFunction), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, InitWeight), id++);
  // The getter leaves id alone and the setter advances it, so both halves share 0x6803000B and
  // outputs gets 0x6803000C.
  b.PropertyGet("inputs", id, [](Predictor3& o) { return o.inputs(); });
  // LetValue runs before the setter, so assigning an object such as a Range hands over its default
  // value and not the object itself.
  b.PropertyLet("inputs", id++, [](Predictor3& o, Variant& v) { o.inputs(LetValue(v)); });
  b.PropertyGet("outputs", id, [](Predictor3& o) { return o.outputs(); });
  b.PropertyLet("outputs", id++, [](Predictor3& o, Variant& v) { o.outputs(LetValue(v)); });
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, Momentum), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, LearningRate), id++);
  b.PropertyGet("InputsCount", id++, [](Predictor3& o) { return o.InputsCount(); });
  b.PropertyGet("PatternsCount", id++, [](Predictor3& o) { return o.PatternsCount(); });
  b.PropertyGet("OutputsCount", id++, [](Predictor3& o) { return o.OutputsCount(); });
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, Error), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, AutoScaleValues), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Predictor3, MaxEpochCount), id++);
  // The parameter names must stay in the order in which the lambda reads a[0] to a[4], since that
  // order gives each argument its meaning. ScaleValue is static, so the object it is called on
  // plays no part.
  b.Method("ScaleValue", id++,
           {pa::P("Value").ByVal(), pa::P("minSrcRangeValue").ByVal(), pa::P("maxSrcRangeValue").ByVal(),
            pa::P("minDestRangeValue").ByVal(), pa::P("maxDestRangeValue").ByVal()},
           [](Predictor3&, pa::Args& a) {
             return Predictor3::ScaleValue(pa::CDbl(a[0]), pa::CDbl(a[1]), pa::CDbl(a[2]), pa::CDbl(a[3]),
                                           pa::CDbl(a[4]));
           });
  // The column arrives as a Variant and is converted with CLng, so an argument that is not a
  // number raises an error before the method runs. The three methods below do the same.
  b.Method("getMaxInputValue", id++, {pa::P("column")},
           [](Predictor3& o, pa::Args& a) { return o.getMaxInputValue(pa::CLng(a[0])); });
  b.Method("getMaxOutputValue", id++, {pa::P("column")},
           [](Predictor3& o, pa::Args& a) { return o.getMaxOutputValue(pa::CLng(a[0])); });
  b.Method("getMinInputValue", id++, {pa::P("column")},
           [](Predictor3& o, pa::Args& a) { return o.getMinInputValue(pa::CLng(a[0])); });
  b.Method("getMinOutputValue", id++, {pa::P("column")},
           [](Predictor3& o, pa::Args& a) { return o.getMinOutputValue(pa::CLng(a[0])); });
  b.Method("CreateNetwork", id++, [](Predictor3& o) { o.CreateNetwork(); });
  b.Method("DeleteNetwork", id++, [](Predictor3& o) { o.DeleteNetwork(); });
  b.Method("TrainNetwork", id++, [](Predictor3& o) { o.TrainNetwork(); });
  // The argument is passed on as it came, without LetValue, unlike an assignment to inputs.
  b.Method("GetOutputValues", id++, {pa::P("inputValues")},
           [](Predictor3& o, pa::Args& a) { return o.GetOutputValues(a[0]); });
  b.Method("ShowMainForm", id++, [](Predictor3& o) { return o.ShowMainForm(); });
  b.Method("LoadNetwork", id++, {pa::P("FileName")},
           [](Predictor3& o, pa::Args& a) { o.LoadNetwork(pa::CStr(a[0])); });
  b.Method("SaveNetwork", id++, {pa::P("FileName")},
           [](Predictor3& o, pa::Args& a) { o.SaveNetwork(pa::CStr(a[0])); });
  b.Method("UnloadfrmMain", id++, [](Predictor3& o) { o.UnloadfrmMain(); });
  // The argument may be left out and is then false, the same value the dialog's ALIGN link passes;
  // ALIGNTOPSBUTTOMS passes true.
  b.Method("AlignRange", id++, {pa::P("TopsButtoms").ByVal().Opt(Variant(false))},
           [](Predictor3& o, pa::Args& a) { return o.AlignRange(pa::CBool(a[0])); });
  // Returns the data code to the caller without showing a message; turning codes into text is done
  // by the dialog.
  b.Method("PrepareData", id++, [](Predictor3& o) { return o.PrepareData(); });
  b.Method("CheckPredictData", id++, [](Predictor3& o) { return o.CheckPredictData(); });
  b.Method("Predict", id++, [](Predictor3& o) { o.Predict(); });
  return b.Build();
}

// The table is built on first use and then kept, so the object's GetClassInfo and the registration
// refer to the same instance, and the pointer handed out stays valid while the program runs.
const pa::ClassInfo& Info() {
  static const pa::ClassInfo info = MakeClassInfo();
  return info;
}

}  // namespace

const pa::ClassInfo* Predictor3::GetClassInfo() const { return &Info(); }

// Registers the class with a factory that makes a new Predictor3 on each call, so instances do not
// share their state through it.
void RegisterClasses(pa::ClassRegistry& registry) {
  registry.Register(Info(), [] { return pa::Ref<pa::Object>(pa::MakeRef<Predictor3>()); });
}

}  // namespace ctvnptr
