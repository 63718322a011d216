// NeuralNetwork: argument checks, conversions and failure reports around the engine.
#include "ctvnet/neural_network.h"

#include <atomic>
#include <new>
#include <span>
#include <string>

#include "ctvnet/network.h"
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

std::atomic<std::int32_t> live_objects{0};
std::atomic<std::int32_t> module_locks{0};

HRESULT Report(std::string text) {
  pa::ErrorInfo info;
  info.description = std::move(text);
  info.source = kNeuralNetworkVersionedProgId;
  pa::SetErrorInfo(std::move(info));
  return DISP_E_EXCEPTION;
}

HRESULT ReportEngineError(std::int32_t code) {
  switch (code) {
    case errcode::MemoryAllocation: return Report("Memory allocation error");
    case errcode::ActivationFunction: return Report("Sigmoid funcs error");
    case errcode::BadInputs: return Report("Bad inputs error");
    case errcode::Overflow: return Report("Overflow error");
    case errcode::InvalidParameter: return Report("Invalid parameter error");
    default: return Report("Unspecified error: " + std::to_string(code));
  }
}

HRESULT NoNetwork() { return Report("Network does not exists"); }

// A creation while a network exists: a plain failure without error information.
HRESULT AlreadyCreated() {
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
  try {
    f();
    return S_OK;
  } catch (...) {
    return ReportEngineError(code == kNetworkCode ? net.Error() : code);
  }
}

// A number element as a double; false for anything else.
bool ElementAsDouble(const pa::Variant& v, double& out) {
  if (v.Type() == pa::VarType::Double) {
    out = v.AsDouble();
    return true;
  }
  if (!v.IsNumber()) return false;
  out = pa::CDbl(v);
  return true;
}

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

bool IsVector(const SafeArray* a) { return a && a->Dimensions() == 1; }

std::int64_t Length(const SafeArray& a) { return std::int64_t{a.UBound()} - a.LBound() + 1; }

}  // namespace

NeuralNetwork::NeuralNetwork() { ++live_objects; }

NeuralNetwork::~NeuralNetwork() { --live_objects; }

HRESULT NeuralNetwork::InterfaceSupportsErrorInfo(std::string_view iid) const {
  const std::string_view ours = IID_INeuralNetwork;
  if (iid.size() != ours.size()) return pa::S_FALSE;
  for (std::size_t i = 0; i < iid.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (fold(iid[i]) != fold(ours[i])) return pa::S_FALSE;
  }
  return S_OK;
}

HRESULT NeuralNetwork::ReadVector(const SafeArray* values, std::size_t expected, std::vector<double>& into) {
  if (!IsVector(values)) return ReportEngineError(errcode::BadInputs);
  if (Length(*values) != static_cast<std::int64_t>(expected)) return ReportEngineError(errcode::BadInputs);
  const auto elements = values->Elements();
  for (std::size_t i = 0; i < expected; ++i)
    if (!ElementAsDouble(elements[i], into[i])) return ReportEngineError(errcode::BadInputs);
  return S_OK;
}

HRESULT NeuralNetwork::MakeVector(std::span<const double> values, SafeArray* result) {
  if (!result) return ReportEngineError(errcode::InvalidParameter);
  try {
    const auto n = static_cast<std::int32_t>(values.size());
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
  if (network_) return AlreadyCreated();
  try {
    auto net = Network::CreateFromDefinition(networkDefinition, random_);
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

HRESULT NeuralNetwork::CreateNetworkEx(std::int32_t numberOfLayers, std::int32_t numberOfInputs,
                                       const SafeArray* numberOfNeuronsInLayers,
                                       double initializeSynapsysMaxValue, std::int32_t NeuronSigmoidFuncsType) {
  if (network_) return AlreadyCreated();
  if (!IsVector(numberOfNeuronsInLayers)) return ReportEngineError(errcode::InvalidParameter);
  // The sizes are read from the array's first elements: it must hold one per layer.
  const std::int32_t layers = numberOfLayers > 0 ? numberOfLayers : 0;
  if (Length(*numberOfNeuronsInLayers) < layers) return ReportEngineError(errcode::InvalidParameter);
  try {
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(layers));
    const auto elements = numberOfNeuronsInLayers->Elements();
    for (std::size_t k = 0; k < sizes.size(); ++k)
      if (!ElementAsLong(elements[k], sizes[k])) return ReportEngineError(errcode::InvalidParameter);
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

HRESULT NeuralNetwork::DeleteNetwork() {
  network_.reset();
  return S_OK;
}

// ---- sizes and codes ----

HRESULT NeuralNetwork::GetError(std::int32_t* ErrorCode) {
  if (!network_) return NoNetwork();
  if (!ErrorCode) return ReportEngineError(errcode::InvalidParameter);
  *ErrorCode = network_->Error();
  return S_OK;
}

HRESULT NeuralNetwork::GetNumberOfLayers(std::int32_t* numberOfLayers) {
  if (!network_) return NoNetwork();
  if (!numberOfLayers) return ReportEngineError(errcode::InvalidParameter);
  *numberOfLayers = network_->LayerCount();
  return S_OK;
}

HRESULT NeuralNetwork::GetNumberOfOutputs(std::int32_t* numberOfOutputs) {
  if (!network_) return NoNetwork();
  if (!numberOfOutputs) return ReportEngineError(errcode::InvalidParameter);
  *numberOfOutputs = network_->OutputCount();
  return S_OK;
}

HRESULT NeuralNetwork::GetNumberOfInputs(std::int32_t* numberOfInputs) {
  if (!network_) return NoNetwork();
  if (!numberOfInputs) return ReportEngineError(errcode::InvalidParameter);
  *numberOfInputs = network_->InputCount();
  return S_OK;
}

// ---- back-propagation settings ----

HRESULT NeuralNetwork::SetMju(double newMju) {
  if (!network_) return NoNetwork();
  network_->SetMju(newMju);
  return S_OK;
}

HRESULT NeuralNetwork::SetMjuEx(double newMju, std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  network_->SetMju(newMju, layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetNju(double newNju) {
  if (!network_) return NoNetwork();
  network_->SetNju(newNju);
  return S_OK;
}

HRESULT NeuralNetwork::SetNjuEx(double newNju, std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  network_->SetNju(newNju, layerIndex);
  return S_OK;
}

// ---- map shape and learning settings ----

HRESULT NeuralNetwork::GetOutputWidth(std::int32_t* width) {
  if (!network_) return NoNetwork();
  if (!width) return ReportEngineError(errcode::InvalidParameter);
  *width = network_->RowWidth();
  return S_OK;
}

HRESULT NeuralNetwork::GetRowWidth(std::int32_t* rowWidth) {
  if (!network_) return NoNetwork();
  if (!rowWidth) return ReportEngineError(errcode::InvalidParameter);
  *rowWidth = network_->RowWidth();
  return S_OK;
}

HRESULT NeuralNetwork::GetRowWidthEx(std::int32_t layerIndex, std::int32_t* rowWidth) {
  if (!network_) return NoNetwork();
  if (!rowWidth) return ReportEngineError(errcode::InvalidParameter);
  *rowWidth = network_->RowWidth(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetOutputWidth(std::int32_t newWidth, std::int32_t* setWidth) {
  if (!network_) return NoNetwork();
  if (!setWidth) return ReportEngineError(errcode::InvalidParameter);
  *setWidth = network_->SetRowWidth(newWidth);
  return S_OK;
}

HRESULT NeuralNetwork::SetRowWidth(std::int32_t newWidth, std::int32_t* setWidth) {
  if (!network_) return NoNetwork();
  if (!setWidth) return ReportEngineError(errcode::InvalidParameter);
  *setWidth = network_->SetRowWidth(newWidth);
  return S_OK;
}

HRESULT NeuralNetwork::SetRowWidthEx(std::int32_t newWidth, std::int32_t layerIndex, std::int32_t* setWidth) {
  if (!network_) return NoNetwork();
  if (!setWidth) return ReportEngineError(errcode::InvalidParameter);
  *setWidth = network_->SetRowWidth(newWidth, layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::GetUseVectorScalar(std::int32_t layerIndex, bool* isUsed) {
  if (!network_) return NoNetwork();
  if (!isUsed) return ReportEngineError(errcode::InvalidParameter);
  *isUsed = network_->UseVectorScalar(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetUseVectorScalar(bool useScalar) {
  if (!network_) return NoNetwork();
  network_->SetUseVectorScalar(useScalar);
  return S_OK;
}

HRESULT NeuralNetwork::SetUseVectorScalarEx(bool useScalar, std::int32_t layerIndex, bool* prevState) {
  if (!network_) return NoNetwork();
  if (!prevState) return ReportEngineError(errcode::InvalidParameter);
  *prevState = network_->SetUseVectorScalar(useScalar, layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::GetLearnRate(std::int32_t layerIndex, double* learnRate) {
  if (!network_) return NoNetwork();
  if (!learnRate) return ReportEngineError(errcode::InvalidParameter);
  *learnRate = network_->LearnRate(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetLearnRate(double newLearnRate) {
  if (!network_) return NoNetwork();
  network_->SetLearnRate(newLearnRate);
  return S_OK;
}

HRESULT NeuralNetwork::SetLearnRateEx(double newLearnRate, std::int32_t layerIndex, double* prevLearnRate) {
  if (!network_) return NoNetwork();
  if (!prevLearnRate) return ReportEngineError(errcode::InvalidParameter);
  *prevLearnRate = network_->SetLearnRate(newLearnRate, layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::GetLearnRadius(std::int32_t layerIndex, std::int32_t* radius) {
  if (!network_) return NoNetwork();
  if (!radius) return ReportEngineError(errcode::InvalidParameter);
  *radius = network_->LearnRadius(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetLearnRadius(std::int32_t newLearnRadius) {
  if (!network_) return NoNetwork();
  network_->SetLearnRadius(newLearnRadius);
  return S_OK;
}

HRESULT NeuralNetwork::SetLearnRadiusEx(std::int32_t newLearnRadius, std::int32_t layerIndex, std::int32_t* prevRadius) {
  if (!network_) return NoNetwork();
  if (!prevRadius) return ReportEngineError(errcode::InvalidParameter);
  *prevRadius = network_->SetLearnRadius(newLearnRadius, layerIndex);
  return S_OK;
}

// ---- weights ----

HRESULT NeuralNetwork::InitSynapsesConvex() {
  if (!network_) return NoNetwork();
  network_->InitSynapsesConvex();
  return S_OK;
}

HRESULT NeuralNetwork::InitSynapsesConvexEx(std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  network_->InitSynapsesConvex(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::InitSynapses(double MaxAbsoluteValue, std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  return Guarded(*network_, errcode::BadInputs, [&] { network_->InitSynapses(MaxAbsoluteValue, layerIndex); });
}

HRESULT NeuralNetwork::NormalizeSynapses() {
  if (!network_) return NoNetwork();
  network_->NormalizeSynapses();
  return S_OK;
}

HRESULT NeuralNetwork::NormalizeSynapsesEx(std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  network_->NormalizeSynapses(layerIndex);
  return S_OK;
}

HRESULT NeuralNetwork::SetSynapse(double synapseValue, std::int32_t layerIdx, std::int32_t neuronIdx,
                                  std::int32_t synapseIndex, bool* success) {
  if (!network_) return NoNetwork();
  if (!success) return ReportEngineError(errcode::InvalidParameter);
  *success = false;
  if (HRESULT hr = Guarded(*network_, errcode::BadInputs,
                           [&] { *success = network_->SetSynapse(synapseValue, layerIdx, neuronIdx, synapseIndex); });
      hr != S_OK)
    return hr;
  return *success ? S_OK : ReportEngineError(errcode::InvalidParameter);
}

HRESULT NeuralNetwork::GetSynapse(std::int32_t layerIdx, std::int32_t neuronIdx, std::int32_t synapseIndex,
                                  double* synapseWeight) {
  if (!network_) return NoNetwork();
  if (!synapseWeight) return ReportEngineError(errcode::InvalidParameter);
  return Guarded(*network_, kNetworkCode,
                 [&] { *synapseWeight = network_->GetSynapse(layerIdx, neuronIdx, synapseIndex); });
}

HRESULT NeuralNetwork::ExportSynapses(std::string* networkDefinition) {
  if (!network_) return NoNetwork();
  if (!networkDefinition) return ReportEngineError(errcode::InvalidParameter);
  try {
    const std::string* text = network_->ExportText();
    *networkDefinition = text ? *text : std::string();
  } catch (...) {
    networkDefinition->clear();
  }
  return S_OK;
}

HRESULT NeuralNetwork::ImportSynapses(const std::string& synapsysData, bool* success) {
  if (!network_) return NoNetwork();
  if (!success) return ReportEngineError(errcode::InvalidParameter);
  *success = false;
  if (HRESULT hr = Guarded(*network_, errcode::BadInputs, [&] { *success = network_->ImportText(synapsysData); });
      hr != S_OK)
    return hr;
  return *success ? S_OK : ReportEngineError(errcode::InvalidParameter);
}

// ---- activation functions ----

HRESULT NeuralNetwork::SetSigmoidFuncs(std::int32_t NeuronSigmoidFuncsType) {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode, [&] { network_->SetSigmoidFuncs(NeuronSigmoidFuncsType); });
}

HRESULT NeuralNetwork::SetSigmoidFuncsEx(std::int32_t NeuronSigmoidFuncsType, std::int32_t layerIndex) {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode,
                 [&] { network_->SetSigmoidFuncsEx(NeuronSigmoidFuncsType, layerIndex); });
}

HRESULT NeuralNetwork::SetSigmoidAlpha(double newAlphaValue) {
  if (!network_) return NoNetwork();
  return Guarded(*network_, errcode::ActivationFunction, [&] { network_->SetSigmoidAlpha(newAlphaValue); });
}

// ---- inputs and outputs ----

HRESULT NeuralNetwork::SetInputValues(const SafeArray* InputValues) {
  if (!network_) return NoNetwork();
  if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
  return Guarded(*network_, errcode::BadInputs, [&] { network_->SetInputs(inputScratch_); });
}

HRESULT NeuralNetwork::SetInputValuesConvex(const SafeArray* InputValues, double alfa) {
  return SetInputValuesConvexEx(InputValues, alfa, false);
}

HRESULT NeuralNetwork::SetInputValuesConvexEx(const SafeArray* InputValues, double alfa, bool doNormalize) {
  if (!network_) return NoNetwork();
  if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
  return Guarded(*network_, errcode::BadInputs,
                 [&] { network_->SetInputsConvex(inputScratch_, alfa, doNormalize); });
}

HRESULT NeuralNetwork::ApplyConvexConbinationFactor(double alfa) {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode, [&] { network_->ApplyConvexFactor(alfa); });
}

HRESULT NeuralNetwork::NormalizeInputValues(bool* status) {
  if (!network_) return NoNetwork();
  if (!status) return ReportEngineError(errcode::InvalidParameter);
  return Guarded(*network_, kNetworkCode, [&] { *status = network_->NormalizeInputs(); });
}

HRESULT NeuralNetwork::NormalizeInputValuesEx(std::int32_t layerIndex, bool* status) {
  if (!network_) return NoNetwork();
  if (!status) return ReportEngineError(errcode::InvalidParameter);
  *status = network_->NormalizeInputsEx(layerIndex);
  return *status ? S_OK : ReportEngineError(network_->Error());
}

HRESULT NeuralNetwork::GetOutputValues(SafeArray* outputValues) {
  if (!network_) return NoNetwork();
  return MakeVector(network_->Outputs(), outputValues);
}

HRESULT NeuralNetwork::GetInputValues(SafeArray* InputValues) {
  if (!network_) return NoNetwork();
  return MakeVector(network_->Inputs(), InputValues);
}

// ---- passes and learning ----

HRESULT NeuralNetwork::PropagateBP() {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode, [&] { network_->PropagateBP(); });
}

HRESULT NeuralNetwork::PropagateSOFM() {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode, [&] { network_->PropagateSOFM(); });
}

HRESULT NeuralNetwork::GetClosestNeuron(std::int32_t* neuronIndex) {
  if (!network_) return NoNetwork();
  if (!neuronIndex) return ReportEngineError(errcode::InvalidParameter);
  return Guarded(*network_, errcode::InvalidParameter, [&] { *neuronIndex = network_->GetClosestNeuron(); });
}

HRESULT NeuralNetwork::DeltasMinimumReachedBP(double MaximumLimitValue, bool* isReached) {
  if (!network_) return NoNetwork();
  if (!isReached) return ReportEngineError(errcode::InvalidParameter);
  return Guarded(*network_, errcode::InvalidParameter,
                 [&] { *isReached = network_->DeltasMinimumReached(MaximumLimitValue); });
}

HRESULT NeuralNetwork::GetMaximumWeightDelta(double* maxWeightDelta) {
  if (!network_) return NoNetwork();
  if (!maxWeightDelta) return ReportEngineError(errcode::InvalidParameter);
  return Guarded(*network_, errcode::Overflow, [&] { *maxWeightDelta = network_->MaximumWeightDelta(); });
}

HRESULT NeuralNetwork::LearnBack(const SafeArray* InputValues, const SafeArray* outputValues) {
  if (!network_) return NoNetwork();
  if (!IsVector(InputValues) || !IsVector(outputValues)) return ReportEngineError(errcode::BadInputs);
  if (HRESULT hr = ReadVector(InputValues, inputScratch_.size(), inputScratch_); hr != S_OK) return hr;
  if (HRESULT hr = ReadVector(outputValues, outputScratch_.size(), outputScratch_); hr != S_OK) return hr;
  return Guarded(*network_, kNetworkCode, [&] { network_->LearnBack(inputScratch_, outputScratch_); });
}

HRESULT NeuralNetwork::LearnSOFM() {
  if (!network_) return NoNetwork();
  return Guarded(*network_, kNetworkCode, [&] { network_->LearnSOFM(); });
}

// ---- server functions ----

HRESULT DllCanUnloadNow() {
  return live_objects.load() == 0 && module_locks.load() == 0 ? S_OK : pa::S_FALSE;
}

HRESULT LockServer(bool lock) {
  if (lock)
    ++module_locks;
  else
    --module_locks;
  return S_OK;
}

}  // namespace ctvnet
