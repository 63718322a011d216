// NeuralNetwork: argument checks, conversions and failure reports around the engine.
#include "ctvnet/neural_network.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <new>
#include <span>
#include <string>

#include "ctvnet/network.h"
#include "kernels.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"

namespace ctvnet {

namespace pa = platform::automation;
using pa::DISP_E_EXCEPTION;
using pa::E_FAIL;
using pa::S_OK;

namespace {

// Number of NeuralNetwork objects: the constructor raises it and the destructor lowers it.
// DllCanUnloadNow needs it to be zero. It is atomic so that objects made or destroyed on different
// threads do not lose a count.
std::atomic<std::int32_t> live_objects{0};
// Balance of LockServer calls: true adds one, false takes one away. It keeps the module loaded
// even while no object exists.
std::atomic<std::int32_t> module_locks{0};

// Stores the text as the current error information and returns one fixed code. Every failure
// reported this way has the same HRESULT, so a caller can tell the causes apart only by the
// description.
HRESULT Report(std::string text) {
  pa::ErrorInfo info;
  info.description = std::move(text);
  info.source = kNeuralNetworkVersionedProgId;
  pa::SetErrorInfo(std::move(info));
  return DISP_E_EXCEPTION;
}

// Maps an engine code to its message. No code leads to S_OK: a value without a case of its own
// still comes back as a failure, with the number appended to the text.
HRESULT ReportEngineError(std::int32_t code) {
  switch (code) {
    case errcode::MemoryAllocation:
      return Report("Memory allocation error");
    case errcode::ActivationFunction:
      return Report("Sigmoid funcs error");
    case errcode::BadInputs:
      return Report("Bad inputs error");
    case errcode::Overflow:
      return Report("Overflow error");
    case errcode::InvalidParameter:
      return Report("Invalid parameter error");
    default:
      return Report("Unspecified error: " + std::to_string(code));
  }
}

HRESULT NoNetwork() { return Report("Network does not exists"); }

// Every member that needs a network goes through one of these: without a network the call
// reports "Network does not exists"; a null result pointer is an invalid parameter.
template <class F>
HRESULT WithNetwork(Network* net, F&& f) {
  // The callback gets a reference, so it needs no null test of its own. Exceptions are not caught
  // here; callbacks that expect one wrap the engine call in Guarded.
  return net ? f(*net) : NoNetwork();
}

// For calls that hand back one value. The network is tested before the pointer, so with both
// missing the report is about the network. The pointer is tested before `read` runs, so a setter
// passed as `read` changes nothing when the result pointer is null.
template <class T, class F>
HRESULT Read(Network* net, T* out, F&& read) {
  return WithNetwork(net, [&](Network& n) -> HRESULT {
    if (!out) return ReportEngineError(errcode::InvalidParameter);
    *out = read(n);
    return S_OK;
  });
}

// Counterpart of Read for calls without a result. S_OK means that a network existed and the call
// returned; the engine gives no other answer here.
template <class F>
HRESULT Apply(Network* net, F&& write) {
  return WithNetwork(net, [&](Network& n) -> HRESULT {
    write(n);
    return S_OK;
  });
}

// A creation while a network exists: a plain failure without error information.
HRESULT AlreadyCreated() {
  // Drops the description left by an earlier failed call, which a caller could otherwise take for
  // the reason of this one.
  pa::ClearErrorInfo();
  return E_FAIL;
}

// A creation reports every failure as a memory allocation error, except a refused number: a
// bound or weight that is not finite.
std::int32_t CreationCode(const EngineError& e) {
  return e.Code() == errcode::BadInputs ? errcode::BadInputs : errcode::MemoryAllocation;
}

// Reports the network's own code instead of a fixed one.
constexpr std::int32_t kNetworkCode = -1;

// Runs an engine call; a failure is reported with `code`, or the network's code.
template <class F>
HRESULT Guarded(const Network& net, std::int32_t code, F&& f) {
  // Catches everything, so no exception of `f` gets out to the caller of the interface. With a
  // fixed code the kind of exception does not matter: running out of memory inside `f` is reported
  // under that same code.
  try {
    f();
    return S_OK;
  } catch (...) {
    // The network's code is read only now, after `f` has failed, so it is the one the network
    // holds after the failure.
    return ReportEngineError(code == kNetworkCode ? net.Error() : code);
  }
}

// A number element as a double; false for anything else.
bool ElementAsDouble(const pa::Variant& v, double& out) {
  // Arrays of doubles are the usual case and take this path without a conversion.
  if (v.Type() == pa::VarType::Double) {
    out = v.AsDouble();
    return true;
  }
  // The test comes before CDbl so that an element that is no number yields false and leaves `out`
  // as it was.
  if (!v.IsNumber()) return false;
  out = pa::CDbl(v);
  return true;
}

// Works like ElementAsDouble, but the conversion itself can fail: 3e9 is a number, yet it does not
// fit in 32 bits. An error from CLng becomes false, so the caller sees one kind of refusal.
bool ElementAsLong(const pa::Variant& v, std::int32_t& out) {
  if (v.Type() == pa::VarType::Long) {
    out = v.AsLong();
    return true;
  }
  if (!v.IsNumber()) return false;
  try {
    out = pa::CLng(v);
  } catch (const pa::Error&) {
    return false;
  }
  return true;
}

// Also covers the null pointer, so callers may dereference the array once this has returned true.
bool IsVector(const SafeArray* a) { return a && a->Dimensions() == 1; }

// Counts in 64 bits, because the distance between two 32-bit bounds can exceed 32 bits. Bounds 0
// to 4 give 5, and an upper bound one below the lower gives 0.
std::int64_t Length(const SafeArray& a) { return std::int64_t{a.UBound()} - a.LBound() + 1; }

// Whether an array of `size` values holds exactly `rows` rows of `width`.
bool HoldsRows(std::size_t size, std::int32_t rows, std::int32_t width) {
  // The signs are tested before the casts, since a negative count would turn into a huge unsigned
  // one. The match is exact: 3 rows of width 4 need 12 values, not 13, and 0 rows need an empty
  // array.
  return rows >= 0 && width >= 0 && size == static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
}

}  // namespace

NeuralNetwork::NeuralNetwork() { ++live_objects; }

NeuralNetwork::~NeuralNetwork() { --live_objects; }

// Answers whether the given interface is the one that reports error information. Needs no network,
// and a mismatch is S_FALSE, which is a "no" and not a failure.
HRESULT NeuralNetwork::InterfaceSupportsErrorInfo(std::string_view iid) const {
  const std::string_view ours = IID_INeuralNetwork;
  // Equal lengths are established first, so that one index is valid for both strings in the loop.
  if (iid.size() != ours.size()) return pa::S_FALSE;
  for (std::size_t i = 0; i < iid.size(); ++i) {
    // Raises only a to z, so identifiers that differ just in the case of their hex digits are
    // equal; digits and punctuation pass through unchanged and the locale plays no part.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(iid[i]) != fold(ours[i])) return pa::S_FALSE;
  }
  return S_OK;
}

// Converts an automation array into `into`, which must already hold at least `expected` elements,
// as nothing is resized here. Only the length has to match, so the array's lower bound may be
// other than 0. A null pointer, a wrong shape, a wrong length and an element that is no number all
// give the same "Bad inputs error".
HRESULT NeuralNetwork::ReadVector(const SafeArray* values, std::size_t expected, std::vector<double>& into) {
  if (!IsVector(values)) return ReportEngineError(errcode::BadInputs);
  if (Length(*values) != static_cast<std::int64_t>(expected)) return ReportEngineError(errcode::BadInputs);
  const auto elements = values->Elements();
  // Elements are written as they are converted: if the one at index 3 is refused, indexes 0 to 2
  // of `into` are already replaced. Callers therefore pass a scratch buffer and go on to the
  // engine only after S_OK.
  for (std::size_t i = 0; i < expected; ++i)
    if (!ElementAsDouble(elements[i], into[i])) return ReportEngineError(errcode::BadInputs);
  return S_OK;
}

// Hands values out as a zero-based array of doubles. It tests the result pointer itself, so
// GetOutputValues and GetInputValues do not.
HRESULT NeuralNetwork::MakeVector(std::span<const double> values, SafeArray* result) {
  if (!result) return ReportEngineError(errcode::InvalidParameter);
  const auto n = static_cast<std::int32_t>(values.size());
  // An array of this shape already, as a caller asking once a pattern passes back: its elements
  // are overwritten.
  if (result->Dimensions() == 1 && result->ElementType() == pa::VarType::Double && result->LBound() == 0 &&
      result->UBound() == n - 1) {
    for (std::int32_t i = 0; i < n; ++i) result->Set(i, values[static_cast<std::size_t>(i)]);
    return S_OK;
  }
  try {
    // Built in a local array and moved out only when complete, so a failure on the way never
    // leaves the caller a half-filled one. Three values get the bounds 0 to 2.
    SafeArray a = SafeArray::Vector(0, n - 1, pa::VarType::Double);
    for (std::int32_t i = 0; i < n; ++i) a.Set(i, values[static_cast<std::size_t>(i)]);
    *result = std::move(a);
    return S_OK;
  } catch (...) {
    *result = SafeArray(pa::VarType::Double);  // no array
    return ReportEngineError(errcode::MemoryAllocation);
  }
}

// ---- creation and deletion ----

HRESULT NeuralNetwork::CreateNetwork(const std::string& networkDefinition) {
  // A network is never replaced in place: DeleteNetwork has to come first.
  if (network_) return AlreadyCreated();
  try {
    // The new network stays local until both buffers have their size. If anything here throws,
    // `network_` is still empty and a creation can be tried again.
    auto net = Network::CreateFromDefinition(networkDefinition, random_);
    // The sizes of the two buffers serve later as the expected lengths of input and target arrays,
    // so they must be set together with the network they belong to.
    inputScratch_.assign(static_cast<std::size_t>(net->InputCount()), 0.0);
    outputScratch_.assign(static_cast<std::size_t>(net->OutputCount()), 0.0);
    network_ = std::move(net);
    return S_OK;
  } catch (const EngineError& e) {
    return ReportEngineError(CreationCode(e));
  } catch (...) {
    return ReportEngineError(errcode::MemoryAllocation);
  }
}

// Like CreateNetwork, but from explicit sizes. A faulty size array is reported as an invalid
// parameter, while failures inside the engine go through CreationCode.
HRESULT NeuralNetwork::CreateNetworkEx(std::int32_t numberOfLayers, std::int32_t numberOfInputs,
                                       const SafeArray* numberOfNeuronsInLayers,
                                       double initializeSynapsysMaxValue,
                                       std::int32_t NeuronSigmoidFuncsType) {
  if (network_) return AlreadyCreated();
  if (!IsVector(numberOfNeuronsInLayers)) return ReportEngineError(errcode::InvalidParameter);
  // The sizes are read from the array's first elements: it must hold one per layer.
  const std::int32_t layers = numberOfLayers > 0 ? numberOfLayers : 0;
  // A longer array is accepted: with 3 layers and 5 elements the last two are ignored, while 2
  // elements are refused. A layer count of zero or less passes this test with any vector, and
  // CreateFromSizes receives the original number to judge.
  if (Length(*numberOfNeuronsInLayers) < layers) return ReportEngineError(errcode::InvalidParameter);
  try {
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(layers));
    const auto elements = numberOfNeuronsInLayers->Elements();
    for (std::size_t k = 0; k < sizes.size(); ++k)
      if (!ElementAsLong(elements[k], sizes[k])) return ReportEngineError(errcode::InvalidParameter);
    // Same order as in CreateNetwork: `network_` is assigned last, once nothing more can throw.
    auto net = Network::CreateFromSizes(numberOfLayers, numberOfInputs, sizes, initializeSynapsysMaxValue,
                                        NeuronSigmoidFuncsType, random_);
    inputScratch_.assign(static_cast<std::size_t>(net->InputCount()), 0.0);
    outputScratch_.assign(static_cast<std::size_t>(net->OutputCount()), 0.0);
    network_ = std::move(net);
    return S_OK;
  } catch (const EngineError& e) {
    return ReportEngineError(CreationCode(e));
  } catch (...) {
    return ReportEngineError(errcode::MemoryAllocation);
  }
}

// Succeeds without a network too. The scratch buffers keep their old size, which does no harm
// because members use them only while a network exists and each creation sizes them anew.
HRESULT NeuralNetwork::DeleteNetwork() {
  network_.reset();
  return S_OK;
}

// ---- sizes and codes ----

HRESULT NeuralNetwork::GetError(std::int32_t* ErrorCode) {
  // Hands out the code as data: the call succeeds whatever the code says, whereas Guarded with
  // kNetworkCode turns the same code into a failure.
  return Read(network_.get(), ErrorCode, [&](Network& net) { return net.Error(); });
}

HRESULT NeuralNetwork::GetNumberOfLayers(std::int32_t* numberOfLayers) {
  return Read(network_.get(), numberOfLayers, [&](Network& net) { return net.LayerCount(); });
}

HRESULT NeuralNetwork::GetNumberOfOutputs(std::int32_t* numberOfOutputs) {
  return Read(network_.get(), numberOfOutputs, [&](Network& net) { return net.OutputCount(); });
}

HRESULT NeuralNetwork::GetNumberOfInputs(std::int32_t* numberOfInputs) {
  return Read(network_.get(), numberOfInputs, [&](Network& net) { return net.InputCount(); });
}

// ---- back-propagation settings ----

HRESULT NeuralNetwork::SetMju(double newMju) {
  return Apply(network_.get(), [&](Network& net) { net.SetMju(newMju); });
}

HRESULT NeuralNetwork::SetMjuEx(double newMju, std::int32_t layerIndex) {
  return Apply(network_.get(), [&](Network& net) { net.SetMju(newMju, layerIndex); });
}

HRESULT NeuralNetwork::SetNju(double newNju) {
  return Apply(network_.get(), [&](Network& net) { net.SetNju(newNju); });
}

HRESULT NeuralNetwork::SetNjuEx(double newNju, std::int32_t layerIndex) {
  return Apply(network_.get(), [&](Network& net) { net.SetNju(newNju, layerIndex); });
}

// ---- map shape and learning settings ----

HRESULT NeuralNetwork::GetOutputWidth(std::int32_t* width) {
  // The same engine call as in GetRowWidth, so both members give the same answer.
  return Read(network_.get(), width, [&](Network& net) { return net.RowWidth(); });
}

HRESULT NeuralNetwork::GetRowWidth(std::int32_t* rowWidth) {
  return Read(network_.get(), rowWidth, [&](Network& net) { return net.RowWidth(); });
}

HRESULT NeuralNetwork::GetRowWidthEx(std::int32_t layerIndex, std::int32_t* rowWidth) {
  return Read(network_.get(), rowWidth, [&](Network& net) { return net.RowWidth(layerIndex); });
}

HRESULT NeuralNetwork::SetOutputWidth(std::int32_t newWidth, std::int32_t* setWidth) {
  // What is stored is the engine's return value, not `newWidth`, so a caller should read the width
  // back from it. The null test in Read runs first: without a result pointer the width stays as it
  // was.
  return Read(network_.get(), setWidth, [&](Network& net) { return net.SetRowWidth(newWidth); });
}

HRESULT NeuralNetwork::SetRowWidth(std::int32_t newWidth, std::int32_t* setWidth) {
  return Read(network_.get(), setWidth, [&](Network& net) { return net.SetRowWidth(newWidth); });
}

HRESULT NeuralNetwork::SetRowWidthEx(std::int32_t newWidth, std::int32_t layerIndex, std::int32_t* setWidth) {
  return Read(network_.get(), setWidth, [&](Network& net) { return net.SetRowWidth(newWidth, layerIndex); });
}

HRESULT NeuralNetwork::GetUseVectorScalar(std::int32_t layerIndex, bool* isUsed) {
  return Read(network_.get(), isUsed, [&](Network& net) { return net.UseVectorScalar(layerIndex); });
}

HRESULT NeuralNetwork::SetUseVectorScalar(bool useScalar) {
  return Apply(network_.get(), [&](Network& net) { net.SetUseVectorScalar(useScalar); });
}

// The result pointer is required even if the caller has no use for it; with null the flag is not
// changed. SetLearnRateEx and SetLearnRadiusEx behave the same way.
HRESULT NeuralNetwork::SetUseVectorScalarEx(bool useScalar, std::int32_t layerIndex, bool* prevState) {
  return Read(network_.get(), prevState,
              [&](Network& net) { return net.SetUseVectorScalar(useScalar, layerIndex); });
}

HRESULT NeuralNetwork::GetLearnRate(std::int32_t layerIndex, double* learnRate) {
  return Read(network_.get(), learnRate, [&](Network& net) { return net.LearnRate(layerIndex); });
}

HRESULT NeuralNetwork::SetLearnRate(double newLearnRate) {
  return Apply(network_.get(), [&](Network& net) { net.SetLearnRate(newLearnRate); });
}

HRESULT NeuralNetwork::SetLearnRateEx(double newLearnRate, std::int32_t layerIndex, double* prevLearnRate) {
  return Read(network_.get(), prevLearnRate,
              [&](Network& net) { return net.SetLearnRate(newLearnRate, layerIndex); });
}

HRESULT NeuralNetwork::GetLearnRadius(std::int32_t layerIndex, std::int32_t* radius) {
  return Read(network_.get(), radius, [&](Network& net) { return net.LearnRadius(layerIndex); });
}

HRESULT NeuralNetwork::SetLearnRadius(std::int32_t newLearnRadius) {
  return Apply(network_.get(), [&](Network& net) { net.SetLearnRadius(newLearnRadius); });
}

HRESULT NeuralNetwork::SetLearnRadiusEx(std::int32_t newLearnRadius, std::int32_t layerIndex,
                                        std::int32_t* prevRadius) {
  return Read(network_.get(), prevRadius,
              [&](Network& net) { return net.SetLearnRadius(newLearnRadius, layerIndex); });
}

// ---- weights ----

HRESULT NeuralNetwork::InitSynapsesConvex() {
  return Apply(network_.get(), [&](Network& net) { net.InitSynapsesConvex(); });
}

HRESULT NeuralNetwork::InitSynapsesConvexEx(std::int32_t layerIndex) {
  return Apply(network_.get(), [&](Network& net) { net.InitSynapsesConvex(layerIndex); });
}

HRESULT NeuralNetwork::InitSynapses(double MaxAbsoluteValue, std::int32_t layerIndex) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    // Unlike the convex initialization above, this call is guarded, so an exception from the
    // engine is reported as "Bad inputs error".
    return Guarded(net, errcode::BadInputs, [&] { net.InitSynapses(MaxAbsoluteValue, layerIndex); });
  });
}

HRESULT NeuralNetwork::NormalizeSynapses() {
  return Apply(network_.get(), [&](Network& net) { net.NormalizeSynapses(); });
}

HRESULT NeuralNetwork::NormalizeSynapsesEx(std::int32_t layerIndex) {
  return Apply(network_.get(), [&](Network& net) { net.NormalizeSynapses(layerIndex); });
}

// Fails in two ways: an exception from the engine is reported as bad inputs, a plain false as an
// invalid parameter. `success` is false in both cases, because it is cleared before the engine is
// called.
HRESULT NeuralNetwork::SetSynapse(double synapseValue, std::int32_t layerIdx, std::int32_t neuronIdx,
                                  std::int32_t synapseIndex, bool* success) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!success) return ReportEngineError(errcode::InvalidParameter);
    *success = false;
    if (HRESULT hr =
            Guarded(net, errcode::BadInputs,
                    [&] { *success = net.SetSynapse(synapseValue, layerIdx, neuronIdx, synapseIndex); });
        hr != S_OK)
      return hr;
    return *success ? S_OK : ReportEngineError(errcode::InvalidParameter);
  });
}

HRESULT NeuralNetwork::GetSynapse(std::int32_t layerIdx, std::int32_t neuronIdx, std::int32_t synapseIndex,
                                  double* synapseWeight) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!synapseWeight) return ReportEngineError(errcode::InvalidParameter);
    // The result is assigned only when the engine call returns, so after a failure the caller's
    // variable still has its former value.
    return Guarded(net, kNetworkCode,
                   [&] { *synapseWeight = net.GetSynapse(layerIdx, neuronIdx, synapseIndex); });
  });
}

// Always S_OK once there is a network and a result pointer. Both a null text from the engine and
// an exception leave an empty string, so the caller has to look at the text to notice them.
HRESULT NeuralNetwork::ExportSynapses(std::string* networkDefinition) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!networkDefinition) return ReportEngineError(errcode::InvalidParameter);
    try {
      const std::string* text = net.ExportText();
      *networkDefinition = text ? *text : std::string();
    } catch (...) {
      networkDefinition->clear();
    }
    return S_OK;
  });
}

HRESULT NeuralNetwork::ImportSynapses(const std::string& synapsysData, bool* success) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!success) return ReportEngineError(errcode::InvalidParameter);
    *success = false;
    // Same two outcomes as in SetSynapse: an exception means bad inputs, a returned false means an
    // invalid parameter.
    if (HRESULT hr = Guarded(net, errcode::BadInputs, [&] { *success = net.ImportText(synapsysData); });
        hr != S_OK)
      return hr;
    return *success ? S_OK : ReportEngineError(errcode::InvalidParameter);
  });
}

// ---- activation functions ----

HRESULT NeuralNetwork::SetSigmoidFuncs(std::int32_t NeuronSigmoidFuncsType) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.SetSigmoidFuncs(NeuronSigmoidFuncsType); });
  });
}

HRESULT NeuralNetwork::SetSigmoidFuncsEx(std::int32_t NeuronSigmoidFuncsType, std::int32_t layerIndex) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.SetSigmoidFuncsEx(NeuronSigmoidFuncsType, layerIndex); });
  });
}

HRESULT NeuralNetwork::SetSigmoidAlpha(double newAlphaValue) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    // Reports a fixed code, whereas the two members that choose the function type pass on the
    // network's own.
    return Guarded(net, errcode::ActivationFunction, [&] { net.SetSigmoidAlpha(newAlphaValue); });
  });
}

// ---- inputs and outputs ----

HRESULT NeuralNetwork::SetInputValues(const SafeArray* InputValues) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    // The whole array is converted before the engine is touched, so a bad element leaves the
    // network's inputs as they were.
    if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
    return Guarded(net, errcode::BadInputs, [&] { net.SetInputs(inputScratch_); });
  });
}

HRESULT NeuralNetwork::SetInputValuesConvex(const SafeArray* InputValues, double alfa) {
  return SetInputValuesConvexEx(InputValues, alfa, false);
}

HRESULT NeuralNetwork::SetInputValuesConvexEx(const SafeArray* InputValues, double alfa, bool doNormalize) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
    return Guarded(net, errcode::BadInputs, [&] { net.SetInputsConvex(inputScratch_, alfa, doNormalize); });
  });
}

HRESULT NeuralNetwork::ApplyConvexConbinationFactor(double alfa) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.ApplyConvexFactor(alfa); });
  });
}

// A false status is still S_OK here; only an exception makes the call fail. NormalizeInputValuesEx
// differs in this.
HRESULT NeuralNetwork::NormalizeInputValues(bool* status) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!status) return ReportEngineError(errcode::InvalidParameter);
    return Guarded(net, kNetworkCode, [&] { *status = net.NormalizeInputs(); });
  });
}

HRESULT NeuralNetwork::NormalizeInputValuesEx(std::int32_t layerIndex, bool* status) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!status) return ReportEngineError(errcode::InvalidParameter);
    *status = net.NormalizeInputsEx(layerIndex);
    // A false status is itself the failure and is reported with the network's code, so this member
    // returns S_OK only together with true.
    return *status ? S_OK : ReportEngineError(net.Error());
  });
}

HRESULT NeuralNetwork::GetOutputValues(SafeArray* outputValues) {
  return WithNetwork(network_.get(),
                     [&](Network& net) -> HRESULT { return MakeVector(net.Outputs(), outputValues); });
}

HRESULT NeuralNetwork::GetInputValues(SafeArray* InputValues) {
  return WithNetwork(network_.get(),
                     [&](Network& net) -> HRESULT { return MakeVector(net.Inputs(), InputValues); });
}

// ---- passes and learning ----

HRESULT NeuralNetwork::PropagateBP() {
  // Works on the inputs the network already holds, so SetInputValues or one of its variants comes
  // first and GetOutputValues after, the order that PropagateBPBatch follows for a row.
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.PropagateBP(); });
  });
}

HRESULT NeuralNetwork::PropagateSOFM() {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.PropagateSOFM(); });
  });
}

// Reads the winner of an earlier pass and runs none itself: PropagateSOFM has to come first, as in
// ClosestNeuronsBatch.
HRESULT NeuralNetwork::GetClosestNeuron(std::int32_t* neuronIndex) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!neuronIndex) return ReportEngineError(errcode::InvalidParameter);
    return Guarded(net, errcode::InvalidParameter, [&] { *neuronIndex = net.GetClosestNeuron(); });
  });
}

HRESULT NeuralNetwork::DeltasMinimumReachedBP(double MaximumLimitValue, bool* isReached) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!isReached) return ReportEngineError(errcode::InvalidParameter);
    return Guarded(net, errcode::InvalidParameter,
                   [&] { *isReached = net.DeltasMinimumReached(MaximumLimitValue); });
  });
}

HRESULT NeuralNetwork::GetMaximumWeightDelta(double* maxWeightDelta) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!maxWeightDelta) return ReportEngineError(errcode::InvalidParameter);
    return Guarded(net, errcode::Overflow, [&] { *maxWeightDelta = net.MaximumWeightDelta(); });
  });
}

HRESULT NeuralNetwork::LearnBack(const SafeArray* InputValues, const SafeArray* outputValues) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    // Both shapes are tested before either array is copied, so a missing target array is refused
    // while the input buffer is still unchanged. A wrong length or element in the targets shows
    // only after the inputs were copied, but still before the network learns anything.
    if (!IsVector(InputValues) || !IsVector(outputValues)) return ReportEngineError(errcode::BadInputs);
    if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
    if (HRESULT hr = ReadVector(outputValues, outputScratch_.size(), outputScratch_); hr != S_OK) return hr;
    return Guarded(net, kNetworkCode, [&] { net.LearnBack(inputScratch_, outputScratch_); });
  });
}

// Learns rows in order from flat arrays, one row after another. The network changes with each row:
// if row r fails, the rows before it stay learned and `maxWeightDelta` is not written.
HRESULT NeuralNetwork::LearnBackBatch(std::int32_t rows, std::span<const double> inputs,
                                      std::span<const double> targets, double* maxWeightDelta) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!maxWeightDelta) return ReportEngineError(errcode::InvalidParameter);
    // The exact size test is what keeps every subspan below within its array.
    if (!HoldsRows(inputs.size(), rows, net.InputCount()) ||
        !HoldsRows(targets.size(), rows, net.OutputCount()))
      return ReportEngineError(errcode::BadInputs);
    const auto n_in = static_cast<std::size_t>(net.InputCount()),
               n_out = static_cast<std::size_t>(net.OutputCount());
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      if (HRESULT hr = Guarded(
              net, kNetworkCode,
              [&] { net.LearnBack(inputs.subspan(r * n_in, n_in), targets.subspan(r * n_out, n_out)); });
          hr != S_OK)
        return hr;
    }
    // Asked once, after the last row. With 0 rows nothing was learned, and the call returns S_OK
    // with the caller's variable untouched.
    if (rows > 0) *maxWeightDelta = net.MaximumWeightDelta();
    return S_OK;
  });
}

HRESULT NeuralNetwork::PropagateBPBatch(std::int32_t rows, std::span<const double> inputs,
                                        std::span<double> outputs) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!HoldsRows(inputs.size(), rows, net.InputCount()) ||
        !HoldsRows(outputs.size(), rows, net.OutputCount()))
      return ReportEngineError(errcode::BadInputs);
    const auto n_in = static_cast<std::size_t>(net.InputCount()),
               n_out = static_cast<std::size_t>(net.OutputCount());
    // The rows before the first that SetInputs refuses go through in one call; from that row
    // on one at a time, so that it fails as a single call would.
    std::size_t plain = 0;
    // Counts the leading rows made up of finite numbers only. If row 3 of 5 holds a NaN, `plain`
    // is 3: rows 0 to 2 go through together, row 3 is refused by SetInputs below, and row 4 is not
    // reached. The outputs of rows 0 to 2 are filled by then. If all rows are finite, the loop
    // after the joint call does not run.
    while (plain < static_cast<std::size_t>(rows) && detail::AllFinite(inputs.subspan(plain * n_in, n_in)))
      ++plain;
    if (plain > 0)
      if (HRESULT hr =
              Guarded(net, kNetworkCode, [&] { net.PropagateBPRows(plain, inputs.data(), outputs.data()); });
          hr != S_OK)
        return hr;
    for (std::size_t r = plain; r < static_cast<std::size_t>(rows); ++r) {
      if (HRESULT hr =
              Guarded(net, errcode::BadInputs, [&] { net.SetInputs(inputs.subspan(r * n_in, n_in)); });
          hr != S_OK)
        return hr;
      if (HRESULT hr = Guarded(net, kNetworkCode, [&] { net.PropagateBP(); }); hr != S_OK) return hr;
      const std::span<const double> y = net.Outputs();
      // Copied out before the next row's pass gives the network new outputs; row r lands at r
      // times the output width.
      detail::CopyValues(y.data(), static_cast<std::int32_t>(n_out), outputs.data() + r * n_out);
    }
    return S_OK;
  });
}

// Loads row r for the two map batches. Empty `alfas` means plain inputs, otherwise `alfas[r]` is
// the factor of this row, without normalizing, as in SetInputValuesConvex. The callers have
// already checked that both arrays reach as far as row r.
HRESULT NeuralNetwork::SetMapRow(Network& net, std::span<const double> inputs, std::span<const double> alfas,
                                 std::size_t r) {
  const auto n_in = static_cast<std::size_t>(net.InputCount());
  const std::span<const double> x = inputs.subspan(r * n_in, n_in);
  if (alfas.empty()) return Guarded(net, errcode::BadInputs, [&] { net.SetInputs(x); });
  return Guarded(net, errcode::BadInputs, [&] { net.SetInputsConvex(x, alfas[r], false); });
}

HRESULT NeuralNetwork::LearnSOFMBatch(std::int32_t rows, std::span<const double> inputs,
                                      std::span<const double> alfas) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    // The factors are optional: either none at all or exactly one per row.
    if (!HoldsRows(inputs.size(), rows, net.InputCount()) ||
        !(alfas.empty() || HoldsRows(alfas.size(), rows, 1)))
      return ReportEngineError(errcode::BadInputs);
    // A row whose pass the next row's pass replaces leaves no net inputs to be worked out; the
    // last row, and the one before a row that is refused, leave theirs as single calls would.
    const auto n_in = static_cast<std::size_t>(net.InputCount());
    std::size_t refused = static_cast<std::size_t>(rows);
    // Finds the first row with a number that is not finite; if there is none, `refused` stays
    // equal to `rows`. Assigning `r` to it also ends the loop.
    for (std::size_t r = 0; r < refused; ++r)
      if (!std::all_of(inputs.begin() + static_cast<std::ptrdiff_t>(r * n_in),
                       inputs.begin() + static_cast<std::ptrdiff_t>((r + 1) * n_in),
                       [](double v) { return std::isfinite(v); }))
        refused = r;
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      if (HRESULT hr = SetMapRow(net, inputs, alfas, r); hr != S_OK) return hr;
      // True for rows followed by another row that will be accepted. With 5 rows and a NaN in row
      // 3, `refused` is 3: rows 0 and 1 take the combined call, row 2 takes the two separate ones,
      // and row 3 fails in SetMapRow. With all 5 finite, only row 4 goes the long way.
      if (r + 1 < refused) {
        if (HRESULT hr = Guarded(net, kNetworkCode, [&] { net.PropagateAndLearnSOFM(); }); hr != S_OK)
          return hr;
        continue;
      }
      // The pass has to precede the learning step, which builds on it.
      if (HRESULT hr = Guarded(net, kNetworkCode, [&] { net.PropagateSOFM(); }); hr != S_OK) return hr;
      if (HRESULT hr = Guarded(net, kNetworkCode, [&] { net.LearnSOFM(); }); hr != S_OK) return hr;
    }
    return S_OK;
  });
}

// Finds the winner for each row without a learning step. If a row fails, the winners of the rows
// before it are already stored and the remaining elements keep their old values.
HRESULT NeuralNetwork::ClosestNeuronsBatch(std::int32_t rows, std::span<const double> inputs,
                                           std::span<const double> alfas, std::span<std::int32_t> winners) {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    if (!HoldsRows(inputs.size(), rows, net.InputCount()) ||
        !(alfas.empty() || HoldsRows(alfas.size(), rows, 1)) || !HoldsRows(winners.size(), rows, 1))
      return ReportEngineError(errcode::BadInputs);
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
      if (HRESULT hr = SetMapRow(net, inputs, alfas, r); hr != S_OK) return hr;
      if (HRESULT hr = Guarded(net, kNetworkCode, [&] { net.PropagateSOFM(); }); hr != S_OK) return hr;
      // Read inside the loop because the network holds only the winner of its latest pass.
      winners[r] = net.GetClosestNeuron();
    }
    return S_OK;
  });
}

// Does the learning step alone, on the state that PropagateSOFM left; LearnSOFMBatch runs the two
// in that order for its last row.
HRESULT NeuralNetwork::LearnSOFM() {
  return WithNetwork(network_.get(), [&](Network& net) -> HRESULT {
    return Guarded(net, kNetworkCode, [&] { net.LearnSOFM(); });
  });
}

// ---- server functions ----

HRESULT DllCanUnloadNow() {
  // Both counts must be zero: an object still in use or an outstanding lock is enough to answer
  // S_FALSE, which tells the host to keep the module loaded.
  return live_objects.load() == 0 && module_locks.load() == 0 ? S_OK : pa::S_FALSE;
}

// Locks add up, so every call with true needs its own call with false: after two locks, one unlock
// still keeps the module loaded.
HRESULT LockServer(bool lock) {
  if (lock)
    ++module_locks;
  else
    --module_locks;
  return S_OK;
}

}  // namespace ctvnet
