// NeuralNetwork's member table, its registration and the module's class factory.
#include <string>

#include "ctvnet/neural_network.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"

namespace ctvnet {

namespace pa = platform::automation;
using pa::Args;
using pa::P;
using pa::Variant;

namespace {

// Member numbers count from 1, so Slot(1) is kFirstDispId itself and Slot(53) is kFirstDispId +
// 52. Automation clients may bind to a member by this number instead of by its name, so a new
// member belongs after the last slot; inserting one in the middle would shift the ids behind it.
constexpr pa::DispId Slot(int n) { return kFirstDispId + n - 1; }

// The NeuralNetwork methods called from the table report through an HRESULT, and the wrappers
// below pass it through here before they hand anything back.
void Check(HRESULT hr) { pa::RaiseIfFailed(hr); }

// Gives a borrowed pointer, not a copy, so it is good only while the argument it came from lives.
// Anything that is not an array becomes null, which goes on to the NeuralNetwork method; how to
// answer a missing array is decided there, not in the table.
const SafeArray* ArrayArg(const Variant& v) { return v.IsArray() ? &v.Array() : nullptr; }

// Int and Dbl convert inside the member's lambda, before the NeuralNetwork method is entered. C++
// leaves the order in which call arguments are evaluated open, so when two arguments of one call
// cannot be converted, either may be the one that is reported.
std::int32_t Int(const Variant& v) { return pa::CLng(v); }
double Dbl(const Variant& v) { return pa::CDbl(v); }

using NN = NeuralNetwork;

// Methods with one result: call `f(o, args, &result)` and return the result.
template <class R, class F>
auto Result(F f) {
  // R has to be named by the caller, as in Result<I32>(...), because it appears only in the
  // returned lambda and cannot be deduced from f. The lambda keeps its own copy of f, so the table
  // entry does not depend on the temporary it was built from.
  return [f](NN& o, Args& a) {
    // Value-initialised, so the method receives a 0, false or empty result to write to, not an
    // indeterminate one.
    R r{};
    Check(f(o, a, &r));
    return r;
  };
}

// Methods without a result.
template <class F>
auto NoResult(F f) {
  // The braces make this lambda return void, which is what sets it apart from one made by Result:
  // the status is consumed by Check and no value is left to pass on.
  return [f](NN& o, Args& a) { Check(f(o, a)); };
}

// Builds the whole member table in one chain. The position of a P(...) in the braces is the index
// its lambda reads: for SetMjuEx, a[0] is newMju and a[1] is layerIndex, so reordering the
// parameters means changing the lambda as well. The parameters without ByVal are those read
// through ArrayArg; the scalar and string ones carry it.
pa::ClassInfo BuildInfo() {
  using I32 = std::int32_t;
  return pa::ClassInfo::Builder<NN>("NeuralNetwork")
      .ProgId(kNeuralNetworkProgId)
      .Clsid(CLSID_NeuralNetwork)
      .Iid(IID_INeuralNetwork)
      .Method("CreateNetwork", Slot(1), {P("networkDefinition").ByVal()},
              NoResult([](NN& o, Args& a) { return o.CreateNetwork(pa::CStr(a[0])); }))
      .Method("CreateNetworkEx", Slot(2),
              {P("numberOfLayers").ByVal(), P("numberOfInputs").ByVal(), P("numberOfNeuronsInLayers"),
               P("initializeSynapsysMaxValue").ByVal(), P("NeuronSigmoidFuncsType").ByVal()},
              NoResult([](NN& o, Args& a) {
                // The layer sizes go on as an array pointer, null if a[2] holds no array; whether
                // its length fits numberOfLayers is not compared here.
                return o.CreateNetworkEx(Int(a[0]), Int(a[1]), ArrayArg(a[2]), Dbl(a[3]), Int(a[4]));
              }))
      .Method("GetError", Slot(3), Result<I32>([](NN& o, Args&, I32* r) { return o.GetError(r); }))
      .Method("GetNumberOfLayers", Slot(4),
              Result<I32>([](NN& o, Args&, I32* r) { return o.GetNumberOfLayers(r); }))
      .Method("GetNumberOfOutputs", Slot(5),
              Result<I32>([](NN& o, Args&, I32* r) { return o.GetNumberOfOutputs(r); }))
      .Method("GetNumberOfInputs", Slot(6),
              Result<I32>([](NN& o, Args&, I32* r) { return o.GetNumberOfInputs(r); }))
      .Method("SetMju", Slot(7), {P("newMju").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetMju(Dbl(a[0])); }))
      .Method("SetMjuEx", Slot(8), {P("newMju").ByVal(), P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetMjuEx(Dbl(a[0]), Int(a[1])); }))
      .Method("SetNju", Slot(9), {P("newNju").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetNju(Dbl(a[0])); }))
      .Method("SetNjuEx", Slot(10), {P("newNju").ByVal(), P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetNjuEx(Dbl(a[0]), Int(a[1])); }))
      .Method("GetOutputWidth", Slot(11),
              Result<I32>([](NN& o, Args&, I32* r) { return o.GetOutputWidth(r); }))
      .Method("GetRowWidth", Slot(12), Result<I32>([](NN& o, Args&, I32* r) { return o.GetRowWidth(r); }))
      .Method("GetRowWidthEx", Slot(13), {P("layerIndex").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.GetRowWidthEx(Int(a[0]), r); }))
      .Method("SetOutputWidth", Slot(14), {P("newWidth").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.SetOutputWidth(Int(a[0]), r); }))
      .Method("SetRowWidth", Slot(15), {P("newWidth").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.SetRowWidth(Int(a[0]), r); }))
      .Method("SetRowWidthEx", Slot(16), {P("newWidth").ByVal(), P("layerIndex").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.SetRowWidthEx(Int(a[0]), Int(a[1]), r); }))
      .Method("InitSynapsesConvex", Slot(17), NoResult([](NN& o, Args&) { return o.InitSynapsesConvex(); }))
      .Method("InitSynapsesConvexEx", Slot(18), {P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.InitSynapsesConvexEx(Int(a[0])); }))
      .Method("InitSynapses", Slot(19), {P("MaxAbsoluteValue").ByVal(), P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.InitSynapses(Dbl(a[0]), Int(a[1])); }))
      .Method("NormalizeSynapses", Slot(20), NoResult([](NN& o, Args&) { return o.NormalizeSynapses(); }))
      .Method("NormalizeSynapsesEx", Slot(21), {P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.NormalizeSynapsesEx(Int(a[0])); }))
      .Method("NormalizeInputValues", Slot(22),
              Result<bool>([](NN& o, Args&, bool* r) { return o.NormalizeInputValues(r); }))
      .Method("NormalizeInputValuesEx", Slot(23), {P("layerIndex").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) { return o.NormalizeInputValuesEx(Int(a[0]), r); }))
      .Method("GetUseVectorScalar", Slot(24), {P("layerIndex").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) { return o.GetUseVectorScalar(Int(a[0]), r); }))
      .Method("SetUseVectorScalar", Slot(25), {P("useScalar").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetUseVectorScalar(pa::CBool(a[0])); }))
      .Method("SetUseVectorScalarEx", Slot(26), {P("useScalar").ByVal(), P("layerIndex").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) {
                // The setters that address one layer take the new value first and the layer index
                // last. Swapping the two would still compile here, since a bool converts to an
                // integer and back without complaint.
                return o.SetUseVectorScalarEx(pa::CBool(a[0]), Int(a[1]), r);
              }))
      .Method("GetLearnRate", Slot(27), {P("layerIndex").ByVal()},
              Result<double>([](NN& o, Args& a, double* r) { return o.GetLearnRate(Int(a[0]), r); }))
      .Method("SetLearnRate", Slot(28), {P("newLearnRate").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetLearnRate(Dbl(a[0])); }))
      .Method(
          "SetLearnRateEx", Slot(29), {P("newLearnRate").ByVal(), P("layerIndex").ByVal()},
          Result<double>([](NN& o, Args& a, double* r) { return o.SetLearnRateEx(Dbl(a[0]), Int(a[1]), r); }))
      .Method("GetLearnRadius", Slot(30), {P("layerIndex").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.GetLearnRadius(Int(a[0]), r); }))
      .Method("SetLearnRadius", Slot(31), {P("newLearnRadius").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetLearnRadius(Int(a[0])); }))
      .Method("SetLearnRadiusEx", Slot(32), {P("newLearnRadius").ByVal(), P("layerIndex").ByVal()},
              Result<I32>([](NN& o, Args& a, I32* r) { return o.SetLearnRadiusEx(Int(a[0]), Int(a[1]), r); }))
      .Method("GetOutputValues", Slot(33),
              [](NN& o) {
                // Written out instead of using Result because the array must be created with its
                // element type, Double, before the method fills it; a value-initialised R would
                // not say which type to use. The member takes no arguments, so the lambda has no
                // Args parameter.
                SafeArray r(pa::VarType::Double);
                Check(o.GetOutputValues(&r));
                // Reached after Check has passed the status. The array is moved into the Variant,
                // so its elements need not be copied and r must not be used afterwards.
                return Variant(std::move(r));
              })
      .Method("ExportSynapses", Slot(34),
              Result<std::string>([](NN& o, Args&, std::string* r) { return o.ExportSynapses(r); }))
      .Method("SetSynapse", Slot(35),
              {P("synapseValue").ByVal(), P("layerIdx").ByVal(), P("neuronIdx").ByVal(),
               P("synapseIndex").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) {
                // The value comes first, which puts the layer, neuron and synapse indices at a[1]
                // to a[3]. GetSynapse has no value to take and reads the same three from a[0] to
                // a[2].
                return o.SetSynapse(Dbl(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), r);
              }))
      .Method("SetInputValues", Slot(36), {P("InputValues")},
              NoResult([](NN& o, Args& a) { return o.SetInputValues(ArrayArg(a[0])); }))
      .Method("SetInputValuesConvex", Slot(37), {P("InputValues"), P("alfa").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetInputValuesConvex(ArrayArg(a[0]), Dbl(a[1])); }))
      .Method("SetInputValuesConvexEx", Slot(38),
              {P("InputValues"), P("alfa").ByVal(), P("doNormalize").ByVal()}, NoResult([](NN& o, Args& a) {
                return o.SetInputValuesConvexEx(ArrayArg(a[0]), Dbl(a[1]), pa::CBool(a[2]));
              }))
      .Method("ApplyConvexConbinationFactor", Slot(39), {P("alfa").ByVal()},
              NoResult([](NN& o, Args& a) { return o.ApplyConvexConbinationFactor(Dbl(a[0])); }))
      .Method("PropagateBP", Slot(40), NoResult([](NN& o, Args&) { return o.PropagateBP(); }))
      .Method("PropagateSOFM", Slot(41), NoResult([](NN& o, Args&) { return o.PropagateSOFM(); }))
      .Method("GetClosestNeuron", Slot(42),
              Result<I32>([](NN& o, Args&, I32* r) { return o.GetClosestNeuron(r); }))
      .Method("DeltasMinimumReachedBP", Slot(43), {P("MaximumLimitValue").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) { return o.DeltasMinimumReachedBP(Dbl(a[0]), r); }))
      .Method("LearnBack", Slot(44), {P("InputValues"), P("outputValues")},
              NoResult([](NN& o, Args& a) { return o.LearnBack(ArrayArg(a[0]), ArrayArg(a[1])); }))
      .Method("LearnSOFM", Slot(45), NoResult([](NN& o, Args&) { return o.LearnSOFM(); }))
      .Method("SetSigmoidFuncs", Slot(46), {P("NeuronSigmoidFuncsType").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetSigmoidFuncs(Int(a[0])); }))
      .Method("SetSigmoidFuncsEx", Slot(47), {P("NeuronSigmoidFuncsType").ByVal(), P("layerIndex").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetSigmoidFuncsEx(Int(a[0]), Int(a[1])); }))
      .Method("ImportSynapses", Slot(48), {P("synapsysData").ByVal()},
              Result<bool>([](NN& o, Args& a, bool* r) { return o.ImportSynapses(pa::CStr(a[0]), r); }))
      .Method("DeleteNetwork", Slot(49), NoResult([](NN& o, Args&) { return o.DeleteNetwork(); }))
      .Method("GetInputValues", Slot(50),
              [](NN& o) {
                // Same pattern as GetOutputValues: a Double array is made first, filled by the
                // method and then moved out.
                SafeArray r(pa::VarType::Double);
                Check(o.GetInputValues(&r));
                return Variant(std::move(r));
              })
      .Method("GetSynapse", Slot(51),
              {P("layerIdx").ByVal(), P("neuronIdx").ByVal(), P("synapseIndex").ByVal()},
              Result<double>(
                  [](NN& o, Args& a, double* r) { return o.GetSynapse(Int(a[0]), Int(a[1]), Int(a[2]), r); }))
      .Method("SetSigmoidAlpha", Slot(52), {P("newAlphaValue").ByVal()},
              NoResult([](NN& o, Args& a) { return o.SetSigmoidAlpha(Dbl(a[0])); }))
      .Method("GetMaximumWeightDelta", Slot(53),
              Result<double>([](NN& o, Args&, double* r) { return o.GetMaximumWeightDelta(r); }))
      .Build();
}

// Makes a new network on each call and returns it as a plain Object reference. Both registrations
// and DllGetClassObject use this one function, so every route to the class creates the same type.
pa::Ref<pa::Object> MakeNeuralNetwork() { return pa::MakeRef<NeuralNetwork>(); }

}  // namespace

// The table is built on the first call and then shared. Initialisation of a local static is
// thread-safe, and building it on demand lets code that runs during static initialisation in
// another source use it without depending on the order of initialisation.
const pa::ClassInfo& NeuralNetworkClassInfo() {
  static const pa::ClassInfo info = BuildInfo();
  return info;
}

// All instances point at the one shared table. The caller does not own it and must not delete it.
const pa::ClassInfo* NeuralNetwork::GetClassInfo() const { return &NeuralNetworkClassInfo(); }

// The class goes in twice with the same factory: once under its full class info and once under the
// versioned ProgID alone. An entry added here needs its counterpart in DllUnregisterServer.
void RegisterCtvnet6(pa::ClassRegistry& registry) {
  registry.Register(NeuralNetworkClassInfo(), MakeNeuralNetwork);
  registry.Register(kNeuralNetworkVersionedProgId, "", MakeNeuralNetwork);
}

// Fills the registry that Instance() returns; RegisterCtvnet6 itself takes any registry, so
// another one can be filled without touching that one.
HRESULT DllRegisterServer() {
  RegisterCtvnet6(pa::ClassRegistry::Instance());
  return pa::S_OK;
}

// Undoes the two registrations under two different keys: the versioned entry by its ProgID, the
// main one by its CLSID.
HRESULT DllUnregisterServer() {
  auto& registry = pa::ClassRegistry::Instance();
  registry.Unregister(kNeuralNetworkVersionedProgId);
  registry.Unregister(CLSID_NeuralNetwork);
  return pa::S_OK;
}

// Answers with the factory for a class id, compared without regard to letter case. The pointer is
// checked first, so a null factory gives E_POINTER even for an unknown id, and *factory is written
// only when the id matches.
HRESULT DllGetClassObject(std::string_view clsid, std::function<pa::Ref<pa::Object>()>* factory) {
  if (!factory) return pa::E_POINTER;
  std::string folded(clsid);
  // Folds ASCII letters alone and ignores the locale: 'b' is 98, and 98 - 97 + 65 = 66 is 'B'.
  // Digits and punctuation stay as they are. The comparison below therefore needs
  // CLSID_NeuralNetwork to be spelled in capitals, and the id must match it character for
  // character, punctuation included.
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The caller's factory keeps its old content on this path.
  if (folded != CLSID_NeuralNetwork) return pa::CLASS_E_CLASSNOTAVAILABLE;
  *factory = MakeNeuralNetwork;
  return pa::S_OK;
}

}  // namespace ctvnet
