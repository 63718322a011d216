// The member table of Classifier3: the members of _Classifier3 in the order of its slots.
#include <string>

#include "ctvncls/classifier3.h"
#include "platform/automation/accessors.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"

namespace ctvncls {

namespace pa = platform::automation;
using pa::Variant;

namespace {

constexpr pa::DispId kFirstDispId = 0x68030000;

pa::ClassInfo MakeClassInfo() {
  // Ids are handed out by position: ExcelApplication gets 0x68030000, Inputs 0x68030001 and
  // getMaxValue 0x68030002. Inserting, removing or moving a member renumbers those after it and
  // breaks callers that bound to the old ids.
  pa::DispId id = kFirstDispId;
  pa::ClassInfo::Builder<Classifier3> b("Classifier3");
  b.ProgId(kClassifier3ProgId).Clsid(kClassifier3Clsid).Iid(kClassifier3Iid);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(Classifier3, ExcelApplication), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, Inputs), id++);
  // The argument arrives as a Variant, and CLng raises if it cannot become a whole number, before
  // the method is entered.
  b.Method("getMaxValue", id++, {pa::P("column")},
           [](Classifier3& o, pa::Args& a) { return o.getMaxValue(pa::CLng(a[0])); });
  b.Method("getMinValue", id++, {pa::P("column")},
           [](Classifier3& o, pa::Args& a) { return o.getMinValue(pa::CLng(a[0])); });
  // Registered with a getter alone, so a caller cannot assign to it through this table.
  b.PropertyGet("Outputs", id++, [](Classifier3& o) { return o.Outputs(); });
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, InitialWeights), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, ActivationFunction), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, Clusters), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, LearningRadius), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, LearningRate), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, EpochCount), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, UseConvexCombination), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, AutoScaleInputs), id++);
  b.Method("StopLearning", id++, [](Classifier3& o) { o.StopLearning(); });
  b.Method("Run", id++, [](Classifier3& o) { o.Run(); });
  b.Method("GetSamplesCount", id++, [](Classifier3& o) { return o.GetSamplesCount(); });
  b.Method("GetColumnsCount", id++, [](Classifier3& o) { return o.GetColumnsCount(); });
  // The object goes unused because ScaleValue is static. The arguments are read by position, so
  // the names here must keep the order value, source minimum and maximum, destination minimum and
  // maximum.
  b.Method("ScaleValue", id++,
           {pa::P("Value"), pa::P("minSrcRangeValue"), pa::P("maxSrcRangeValue"), pa::P("minDestRangeValue"),
            pa::P("maxDestRangeValue")},
           [](Classifier3&, pa::Args& a) {
             return Classifier3::ScaleValue(pa::CDbl(a[0]), pa::CDbl(a[1]), pa::CDbl(a[2]), pa::CDbl(a[3]),
                                            pa::CDbl(a[4]));
           });
  b.Method("ShowMainForm", id++, [](Classifier3& o) { return o.ShowMainForm(); });
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, CellInputs), id++);
  pa::Property(b, MARKETBOOK_ACCESSORS(Classifier3, CellOutputs), id++);
  // Takes the last id, 0x68030015; a new member added after it leaves the existing ids alone.
  b.Method("UnloadfrmMain", id++, [](Classifier3& o) { o.UnloadfrmMain(); });
  return b.Build();
}

const pa::ClassInfo& Info() {
  // Built on the first call and kept until the program ends, so the pointer that GetClassInfo
  // hands out stays valid and is the same for each object.
  static const pa::ClassInfo info = MakeClassInfo();
  return info;
}

}  // namespace

const pa::ClassInfo* Classifier3::GetClassInfo() const { return &Info(); }

void RegisterClasses(pa::ClassRegistry& registry) {
  // The factory makes a new Classifier3 at each call; no instance is shared.
  registry.Register(Info(), [] { return pa::Ref<pa::Object>(pa::MakeRef<Classifier3>()); });
}

}  // namespace ctvncls
