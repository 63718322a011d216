// The member table of Classifier3: the members of _Classifier3 in the order of its slots.
#include <string>

#include "ctvncls/classifier3.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"

namespace ctvncls {

namespace pa = platform::automation;
using pa::Variant;

namespace {

constexpr pa::DispId kFirstDispId = 0x68030000;

pa::ClassInfo MakeClassInfo() {
  pa::DispId id = kFirstDispId;
  pa::ClassInfo::Builder<Classifier3> b("Classifier3");
  b.ProgId(kClassifier3ProgId).Clsid(kClassifier3Clsid).Iid(kClassifier3Iid);
  b.PropertyGet("ExcelApplication", id, [](Classifier3& o) { return o.ExcelApplication(); });
  b.PropertySet("ExcelApplication", id++, [](Classifier3& o, Variant& v) { o.ExcelApplication(v); });
  b.PropertyGet("Inputs", id, [](Classifier3& o) { return o.Inputs(); });
  b.PropertyLet("Inputs", id++, [](Classifier3& o, Variant& v) { o.Inputs(v); });
  b.Method("getMaxValue", id++, {pa::P("column")},
           [](Classifier3& o, pa::Args& a) { return o.getMaxValue(pa::CLng(a[0])); });
  b.Method("getMinValue", id++, {pa::P("column")},
           [](Classifier3& o, pa::Args& a) { return o.getMinValue(pa::CLng(a[0])); });
  b.PropertyGet("Outputs", id++, [](Classifier3& o) { return o.Outputs(); });
  b.PropertyGet("InitialWeights", id, [](Classifier3& o) { return o.InitialWeights(); });
  b.PropertyLet("InitialWeights", id++, [](Classifier3& o, Variant& v) { o.InitialWeights(v); });
  b.PropertyGet("ActivationFunction", id, [](Classifier3& o) { return o.ActivationFunction(); });
  b.PropertyLet("ActivationFunction", id++,
                [](Classifier3& o, Variant& v) { o.ActivationFunction(pa::CLng(v)); });
  b.PropertyGet("Clusters", id, [](Classifier3& o) { return o.Clusters(); });
  b.PropertyLet("Clusters", id++, [](Classifier3& o, Variant& v) { o.Clusters(pa::CLng(v)); });
  b.PropertyGet("LearningRadius", id, [](Classifier3& o) { return o.LearningRadius(); });
  b.PropertyLet("LearningRadius", id++, [](Classifier3& o, Variant& v) { o.LearningRadius(pa::CDbl(v)); });
  b.PropertyGet("LearningRate", id, [](Classifier3& o) { return o.LearningRate(); });
  b.PropertyLet("LearningRate", id++, [](Classifier3& o, Variant& v) { o.LearningRate(v); });
  b.PropertyGet("EpochCount", id, [](Classifier3& o) { return o.EpochCount(); });
  b.PropertyLet("EpochCount", id++, [](Classifier3& o, Variant& v) { o.EpochCount(pa::CLng(v)); });
  b.PropertyGet("UseConvexCombination", id, [](Classifier3& o) { return o.UseConvexCombination(); });
  b.PropertyLet("UseConvexCombination", id++,
                [](Classifier3& o, Variant& v) { o.UseConvexCombination(pa::CBool(v)); });
  b.PropertyGet("AutoScaleInputs", id, [](Classifier3& o) { return o.AutoScaleInputs(); });
  b.PropertyLet("AutoScaleInputs", id++, [](Classifier3& o, Variant& v) { o.AutoScaleInputs(pa::CBool(v)); });
  b.Method("StopLearning", id++, [](Classifier3& o) { o.StopLearning(); });
  b.Method("Run", id++, [](Classifier3& o) { o.Run(); });
  b.Method("GetSamplesCount", id++, [](Classifier3& o) { return o.GetSamplesCount(); });
  b.Method("GetColumnsCount", id++, [](Classifier3& o) { return o.GetColumnsCount(); });
  b.Method("ScaleValue", id++,
           {pa::P("Value"), pa::P("minSrcRangeValue"), pa::P("maxSrcRangeValue"), pa::P("minDestRangeValue"),
            pa::P("maxDestRangeValue")},
           [](Classifier3&, pa::Args& a) {
             return Classifier3::ScaleValue(pa::CDbl(a[0]), pa::CDbl(a[1]), pa::CDbl(a[2]), pa::CDbl(a[3]),
                                            pa::CDbl(a[4]));
           });
  b.Method("ShowMainForm", id++, [](Classifier3& o) { return o.ShowMainForm(); });
  b.PropertyGet("CellInputs", id, [](Classifier3& o) { return o.CellInputs(); });
  b.PropertyLet("CellInputs", id++, [](Classifier3& o, Variant& v) { o.CellInputs(pa::CStr(v)); });
  b.PropertyGet("CellOutputs", id, [](Classifier3& o) { return o.CellOutputs(); });
  b.PropertyLet("CellOutputs", id++, [](Classifier3& o, Variant& v) { o.CellOutputs(pa::CStr(v)); });
  b.Method("UnloadfrmMain", id++, [](Classifier3& o) { o.UnloadfrmMain(); });
  return b.Build();
}

const pa::ClassInfo& Info() {
  static const pa::ClassInfo info = MakeClassInfo();
  return info;
}

}  // namespace

const pa::ClassInfo* Classifier3::GetClassInfo() const { return &Info(); }

void RegisterClasses(pa::ClassRegistry& registry) {
  registry.Register(Info(), [] { return pa::Ref<pa::Object>(pa::MakeRef<Classifier3>()); });
}

}  // namespace ctvncls
