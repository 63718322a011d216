// The member table of Predictor3: the members of _Predictor3 in the order of its slots.
#include <string>

#include "ctvnptr/predictor3.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"

namespace ctvnptr {

namespace pa = platform::automation;
using pa::Variant;

namespace {

constexpr pa::DispId kFirstDispId = 0x68030000;

// A value assigned without Set: an object gives its default value, as the caller's language
// evaluates it (a Range gives its cells' values).
Variant LetValue(const Variant& v) { return v.IsObject() ? pa::DefaultValue(v) : v; }

pa::ClassInfo MakeClassInfo() {
  pa::DispId id = kFirstDispId;
  pa::ClassInfo::Builder<Predictor3> b("Predictor3");
  b.ProgId(kPredictor3ProgId).Clsid(kPredictor3Clsid).Iid(kPredictor3Iid);
  b.PropertyGet("LastWeightsDelta", id++, [](Predictor3& o) { return o.LastWeightsDelta(); });
  b.PropertyGet("LastTrainingEpochsCount", id++, [](Predictor3& o) { return o.LastTrainingEpochsCount(); });
  b.PropertyGet("State", id++, [](Predictor3& o) { return o.State(); });
  b.Method("AbortTraining", id++, [](Predictor3& o) { o.AbortTraining(); });
  b.PropertyGet("CellInputs", id, [](Predictor3& o) { return o.CellInputs(); });
  b.PropertyLet("CellInputs", id++, [](Predictor3& o, Variant& v) { o.CellInputs(pa::CStr(v)); });
  b.PropertyGet("CellOutputs", id, [](Predictor3& o) { return o.CellOutputs(); });
  b.PropertyLet("CellOutputs", id++, [](Predictor3& o, Variant& v) { o.CellOutputs(pa::CStr(v)); });
  b.PropertyGet("CellPredictInputs", id, [](Predictor3& o) { return o.CellPredictInputs(); });
  b.PropertyLet("CellPredictInputs", id++,
                [](Predictor3& o, Variant& v) { o.CellPredictInputs(pa::CStr(v)); });
  b.PropertyGet("CellPredictOutputs", id, [](Predictor3& o) { return o.CellPredictOutputs(); });
  b.PropertyLet("CellPredictOutputs", id++,
                [](Predictor3& o, Variant& v) { o.CellPredictOutputs(pa::CStr(v)); });
  b.PropertyGet("ExcelApplication", id, [](Predictor3& o) { return o.ExcelApplication(); });
  b.PropertySet("ExcelApplication", id++, [](Predictor3& o, Variant& v) { o.ExcelApplication(v); });
  b.PropertyGet("ActivationFunction", id, [](Predictor3& o) { return o.ActivationFunction(); });
  b.PropertyLet("ActivationFunction", id++,
                [](Predictor3& o, Variant& v) { o.ActivationFunction(pa::CLng(v)); });
  b.PropertyGet("InitWeight", id, [](Predictor3& o) { return o.InitWeight(); });
  b.PropertyLet("InitWeight", id++, [](Predictor3& o, Variant& v) { o.InitWeight(pa::CDbl(v)); });
  b.PropertyGet("inputs", id, [](Predictor3& o) { return o.inputs(); });
  b.PropertyLet("inputs", id++, [](Predictor3& o, Variant& v) { o.inputs(LetValue(v)); });
  b.PropertyGet("outputs", id, [](Predictor3& o) { return o.outputs(); });
  b.PropertyLet("outputs", id++, [](Predictor3& o, Variant& v) { o.outputs(LetValue(v)); });
  b.PropertyGet("Momentum", id, [](Predictor3& o) { return o.Momentum(); });
  b.PropertyLet("Momentum", id++, [](Predictor3& o, Variant& v) { o.Momentum(pa::CDbl(v)); });
  b.PropertyGet("LearningRate", id, [](Predictor3& o) { return o.LearningRate(); });
  b.PropertyLet("LearningRate", id++, [](Predictor3& o, Variant& v) { o.LearningRate(pa::CDbl(v)); });
  b.PropertyGet("InputsCount", id++, [](Predictor3& o) { return o.InputsCount(); });
  b.PropertyGet("PatternsCount", id++, [](Predictor3& o) { return o.PatternsCount(); });
  b.PropertyGet("OutputsCount", id++, [](Predictor3& o) { return o.OutputsCount(); });
  b.PropertyGet("Error", id, [](Predictor3& o) { return o.Error(); });
  b.PropertyLet("Error", id++, [](Predictor3& o, Variant& v) { o.Error(pa::CDbl(v)); });
  b.PropertyGet("AutoScaleValues", id, [](Predictor3& o) { return o.AutoScaleValues(); });
  b.PropertyLet("AutoScaleValues", id++, [](Predictor3& o, Variant& v) { o.AutoScaleValues(pa::CBool(v)); });
  b.PropertyGet("MaxEpochCount", id, [](Predictor3& o) { return o.MaxEpochCount(); });
  b.PropertyLet("MaxEpochCount", id++, [](Predictor3& o, Variant& v) { o.MaxEpochCount(pa::CLng(v)); });
  b.Method("ScaleValue", id++,
           {pa::P("Value").ByVal(), pa::P("minSrcRangeValue").ByVal(), pa::P("maxSrcRangeValue").ByVal(),
            pa::P("minDestRangeValue").ByVal(), pa::P("maxDestRangeValue").ByVal()},
           [](Predictor3&, pa::Args& a) {
             return Predictor3::ScaleValue(pa::CDbl(a[0]), pa::CDbl(a[1]), pa::CDbl(a[2]), pa::CDbl(a[3]),
                                           pa::CDbl(a[4]));
           });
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
  b.Method("GetOutputValues", id++, {pa::P("inputValues")},
           [](Predictor3& o, pa::Args& a) { return o.GetOutputValues(a[0]); });
  b.Method("ShowMainForm", id++, [](Predictor3& o) { return o.ShowMainForm(); });
  b.Method("LoadNetwork", id++, {pa::P("FileName")},
           [](Predictor3& o, pa::Args& a) { o.LoadNetwork(pa::CStr(a[0])); });
  b.Method("SaveNetwork", id++, {pa::P("FileName")},
           [](Predictor3& o, pa::Args& a) { o.SaveNetwork(pa::CStr(a[0])); });
  b.Method("UnloadfrmMain", id++, [](Predictor3& o) { o.UnloadfrmMain(); });
  b.Method("AlignRange", id++, {pa::P("TopsButtoms").ByVal().Opt(Variant(false))},
           [](Predictor3& o, pa::Args& a) { return o.AlignRange(pa::CBool(a[0])); });
  b.Method("PrepareData", id++, [](Predictor3& o) { return o.PrepareData(); });
  b.Method("CheckPredictData", id++, [](Predictor3& o) { return o.CheckPredictData(); });
  b.Method("Predict", id++, [](Predictor3& o) { o.Predict(); });
  return b.Build();
}

const pa::ClassInfo& Info() {
  static const pa::ClassInfo info = MakeClassInfo();
  return info;
}

}  // namespace

const pa::ClassInfo* Predictor3::GetClassInfo() const { return &Info(); }

void RegisterClasses(pa::ClassRegistry& registry) {
  registry.Register(Info(), [] { return pa::Ref<pa::Object>(pa::MakeRef<Predictor3>()); });
}

}  // namespace ctvnptr
