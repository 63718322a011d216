// The engine's automation class `NeuralNetwork` and its interface `INeuralNetwork`.
//
// An object holds at most one network: from CreateNetwork or CreateNetworkEx until
// DeleteNetwork or the object's end. Every method returns an HRESULT: S_OK on success; E_FAIL
// (no error information) when a creation finds a network already there; otherwise
// DISP_E_EXCEPTION with the thread's error information set (description, source
// "Ctvnet6.NeuralNetwork.1", null interface identifier, no help). Without a network every
// method but the creations and DeleteNetwork fails with "Network does not exists".
//
// Arrays: vector arguments are one-dimensional arrays of numbers with any lower bound
// (nullptr: missing); vector results are new arrays of Double from index 0. A result pointer
// that is null fails with "Invalid parameter error". The last parameter of a method that
// has a result is that result.
//
// Numbers that are not finite (NaN, ±infinity) are refused with "Bad inputs error" wherever
// they would enter the network: input and target vectors, weights set or imported, the bound
// of InitSynapses, an infinite creation bound, a weight in a creation text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/error_info.h"
#include "platform/automation/object.h"

namespace platform::automation {
class ClassInfo;
class ClassRegistry;
class SafeArray;
}  // namespace platform::automation

namespace ctvnet {

using platform::automation::HRESULT;
using platform::automation::SafeArray;

inline constexpr const char* kNeuralNetworkProgId = "Ctvnet6.NeuralNetwork";
inline constexpr const char* kNeuralNetworkVersionedProgId = "Ctvnet6.NeuralNetwork.1";
inline constexpr const char* CLSID_NeuralNetwork = "{1981245B-7DE1-45D9-94E5-26B4F0A10C06}";
inline constexpr const char* IID_INeuralNetwork = "{7C5986F4-177E-4CCF-BC4E-DF718F6DC7A2}";
inline constexpr const char* LIBID_Ctvnet6Lib = "{23ACBDE3-5BA1-4356-8314-F5FC96303934}";

// The member table numbers method n (1-based slot of the interface) as kFirstDispId + n − 1.
inline constexpr std::int32_t kFirstDispId = 0x60010000;

// The method table, in slot order.
class INeuralNetwork {
 public:
  virtual HRESULT CreateNetwork(const std::string& networkDefinition) = 0;
  virtual HRESULT CreateNetworkEx(std::int32_t numberOfLayers, std::int32_t numberOfInputs,
                                  const SafeArray* numberOfNeuronsInLayers, double initializeSynapsysMaxValue,
                                  std::int32_t NeuronSigmoidFuncsType) = 0;
  virtual HRESULT GetError(std::int32_t* ErrorCode) = 0;
  virtual HRESULT GetNumberOfLayers(std::int32_t* numberOfLayers) = 0;
  virtual HRESULT GetNumberOfOutputs(std::int32_t* numberOfOutputs) = 0;
  virtual HRESULT GetNumberOfInputs(std::int32_t* numberOfInputs) = 0;
  virtual HRESULT SetMju(double newMju) = 0;
  virtual HRESULT SetMjuEx(double newMju, std::int32_t layerIndex) = 0;
  virtual HRESULT SetNju(double newNju) = 0;
  virtual HRESULT SetNjuEx(double newNju, std::int32_t layerIndex) = 0;
  virtual HRESULT GetOutputWidth(std::int32_t* width) = 0;
  virtual HRESULT GetRowWidth(std::int32_t* rowWidth) = 0;
  virtual HRESULT GetRowWidthEx(std::int32_t layerIndex, std::int32_t* rowWidth) = 0;
  virtual HRESULT SetOutputWidth(std::int32_t newWidth, std::int32_t* setWidth) = 0;
  virtual HRESULT SetRowWidth(std::int32_t newWidth, std::int32_t* setWidth) = 0;
  virtual HRESULT SetRowWidthEx(std::int32_t newWidth, std::int32_t layerIndex, std::int32_t* setWidth) = 0;
  virtual HRESULT InitSynapsesConvex() = 0;
  virtual HRESULT InitSynapsesConvexEx(std::int32_t layerIndex) = 0;
  virtual HRESULT InitSynapses(double MaxAbsoluteValue, std::int32_t layerIndex) = 0;
  virtual HRESULT NormalizeSynapses() = 0;
  virtual HRESULT NormalizeSynapsesEx(std::int32_t layerIndex) = 0;
  virtual HRESULT NormalizeInputValues(bool* status) = 0;
  virtual HRESULT NormalizeInputValuesEx(std::int32_t layerIndex, bool* status) = 0;
  virtual HRESULT GetUseVectorScalar(std::int32_t layerIndex, bool* isUsed) = 0;
  virtual HRESULT SetUseVectorScalar(bool useScalar) = 0;
  virtual HRESULT SetUseVectorScalarEx(bool useScalar, std::int32_t layerIndex, bool* prevState) = 0;
  virtual HRESULT GetLearnRate(std::int32_t layerIndex, double* learnRate) = 0;
  virtual HRESULT SetLearnRate(double newLearnRate) = 0;
  virtual HRESULT SetLearnRateEx(double newLearnRate, std::int32_t layerIndex, double* prevLearnRate) = 0;
  virtual HRESULT GetLearnRadius(std::int32_t layerIndex, std::int32_t* radius) = 0;
  virtual HRESULT SetLearnRadius(std::int32_t newLearnRadius) = 0;
  virtual HRESULT SetLearnRadiusEx(std::int32_t newLearnRadius, std::int32_t layerIndex,
                                   std::int32_t* prevRadius) = 0;
  virtual HRESULT GetOutputValues(SafeArray* outputValues) = 0;
  virtual HRESULT ExportSynapses(std::string* networkDefinition) = 0;
  virtual HRESULT SetSynapse(double synapseValue, std::int32_t layerIdx, std::int32_t neuronIdx,
                             std::int32_t synapseIndex, bool* success) = 0;
  virtual HRESULT SetInputValues(const SafeArray* InputValues) = 0;
  virtual HRESULT SetInputValuesConvex(const SafeArray* InputValues, double alfa) = 0;
  virtual HRESULT SetInputValuesConvexEx(const SafeArray* InputValues, double alfa, bool doNormalize) = 0;
  virtual HRESULT ApplyConvexConbinationFactor(double alfa) = 0;
  virtual HRESULT PropagateBP() = 0;
  virtual HRESULT PropagateSOFM() = 0;
  virtual HRESULT GetClosestNeuron(std::int32_t* neuronIndex) = 0;
  virtual HRESULT DeltasMinimumReachedBP(double MaximumLimitValue, bool* isReached) = 0;
  virtual HRESULT LearnBack(const SafeArray* InputValues, const SafeArray* outputValues) = 0;
  virtual HRESULT LearnSOFM() = 0;
  virtual HRESULT SetSigmoidFuncs(std::int32_t NeuronSigmoidFuncsType) = 0;
  virtual HRESULT SetSigmoidFuncsEx(std::int32_t NeuronSigmoidFuncsType, std::int32_t layerIndex) = 0;
  virtual HRESULT ImportSynapses(const std::string& synapsysData, bool* success) = 0;
  virtual HRESULT DeleteNetwork() = 0;
  virtual HRESULT GetInputValues(SafeArray* InputValues) = 0;
  virtual HRESULT GetSynapse(std::int32_t layerIdx, std::int32_t neuronIdx, std::int32_t synapseIndex,
                             double* synapseWeight) = 0;
  virtual HRESULT SetSigmoidAlpha(double newAlphaValue) = 0;
  virtual HRESULT GetMaximumWeightDelta(double* maxWeightDelta) = 0;

 protected:
  ~INeuralNetwork() = default;
};

// Many patterns in one call, for callers that present a whole run of them at once (a training
// epoch, a chart of the network's answers): the patterns lie row after row in one array of
// doubles. Each method does what the per-pattern calls named below do, row by row in order,
// with the same results bit for bit; it is no automation member. A row that fails (a value that
// is not finite) ends the call with the per-pattern call's failure, the rows before it done.
class INeuralNetworkBatch {
 public:
  // LearnBack with each of `rows` patterns: inputs row r at inputs[r × InputCount ...], its
  // targets at targets[r × OutputCount ...]; then *maxWeightDelta = GetMaximumWeightDelta
  // (left as it was when rows is 0). Arrays of another size than rows × the network's counts
  // fail with "Bad inputs error" before any row.
  virtual HRESULT LearnBackBatch(std::int32_t rows, std::span<const double> inputs,
                                 std::span<const double> targets, double* maxWeightDelta) = 0;
  // SetInputValues and PropagateBP with each row of `inputs`; the outputs of row r go to
  // outputs[r × OutputCount ...]. Sizes are checked as by LearnBackBatch.
  virtual HRESULT PropagateBPBatch(std::int32_t rows, std::span<const double> inputs,
                                   std::span<double> outputs) = 0;
  // For each row of `inputs`: SetInputValuesConvexEx with the row, alfas[r] and no normalising
  // (SetInputValues with the row when `alfas` is empty), PropagateSOFM and LearnSOFM. `alfas`
  // holds one value a row, or none.
  virtual HRESULT LearnSOFMBatch(std::int32_t rows, std::span<const double> inputs,
                                 std::span<const double> alfas) = 0;
  // For each row, the same inputs and PropagateSOFM, then winners[r] = GetClosestNeuron; after a
  // failed row, its winner and those after it are left as they were.
  virtual HRESULT ClosestNeuronsBatch(std::int32_t rows, std::span<const double> inputs,
                                      std::span<const double> alfas, std::span<std::int32_t> winners) = 0;

 protected:
  ~INeuralNetworkBatch() = default;
};

class Network;
class RandomSource;

class NeuralNetwork final : public platform::automation::Object,
                            public INeuralNetwork,
                            public INeuralNetworkBatch {
 public:
  NeuralNetwork();
  ~NeuralNetwork() override;

  HRESULT CreateNetwork(const std::string& networkDefinition) override;
  HRESULT CreateNetworkEx(std::int32_t numberOfLayers, std::int32_t numberOfInputs,
                          const SafeArray* numberOfNeuronsInLayers, double initializeSynapsysMaxValue,
                          std::int32_t NeuronSigmoidFuncsType) override;
  HRESULT GetError(std::int32_t* ErrorCode) override;
  HRESULT GetNumberOfLayers(std::int32_t* numberOfLayers) override;
  HRESULT GetNumberOfOutputs(std::int32_t* numberOfOutputs) override;
  HRESULT GetNumberOfInputs(std::int32_t* numberOfInputs) override;
  HRESULT SetMju(double newMju) override;
  HRESULT SetMjuEx(double newMju, std::int32_t layerIndex) override;
  HRESULT SetNju(double newNju) override;
  HRESULT SetNjuEx(double newNju, std::int32_t layerIndex) override;
  HRESULT GetOutputWidth(std::int32_t* width) override;
  HRESULT GetRowWidth(std::int32_t* rowWidth) override;
  HRESULT GetRowWidthEx(std::int32_t layerIndex, std::int32_t* rowWidth) override;
  HRESULT SetOutputWidth(std::int32_t newWidth, std::int32_t* setWidth) override;
  HRESULT SetRowWidth(std::int32_t newWidth, std::int32_t* setWidth) override;
  HRESULT SetRowWidthEx(std::int32_t newWidth, std::int32_t layerIndex, std::int32_t* setWidth) override;
  HRESULT InitSynapsesConvex() override;
  HRESULT InitSynapsesConvexEx(std::int32_t layerIndex) override;
  HRESULT InitSynapses(double MaxAbsoluteValue, std::int32_t layerIndex) override;
  HRESULT NormalizeSynapses() override;
  HRESULT NormalizeSynapsesEx(std::int32_t layerIndex) override;
  HRESULT NormalizeInputValues(bool* status) override;
  HRESULT NormalizeInputValuesEx(std::int32_t layerIndex, bool* status) override;
  HRESULT GetUseVectorScalar(std::int32_t layerIndex, bool* isUsed) override;
  HRESULT SetUseVectorScalar(bool useScalar) override;
  HRESULT SetUseVectorScalarEx(bool useScalar, std::int32_t layerIndex, bool* prevState) override;
  HRESULT GetLearnRate(std::int32_t layerIndex, double* learnRate) override;
  HRESULT SetLearnRate(double newLearnRate) override;
  HRESULT SetLearnRateEx(double newLearnRate, std::int32_t layerIndex, double* prevLearnRate) override;
  HRESULT GetLearnRadius(std::int32_t layerIndex, std::int32_t* radius) override;
  HRESULT SetLearnRadius(std::int32_t newLearnRadius) override;
  HRESULT SetLearnRadiusEx(std::int32_t newLearnRadius, std::int32_t layerIndex,
                           std::int32_t* prevRadius) override;
  HRESULT GetOutputValues(SafeArray* outputValues) override;
  HRESULT ExportSynapses(std::string* networkDefinition) override;
  HRESULT SetSynapse(double synapseValue, std::int32_t layerIdx, std::int32_t neuronIdx,
                     std::int32_t synapseIndex, bool* success) override;
  HRESULT SetInputValues(const SafeArray* InputValues) override;
  HRESULT SetInputValuesConvex(const SafeArray* InputValues, double alfa) override;
  HRESULT SetInputValuesConvexEx(const SafeArray* InputValues, double alfa, bool doNormalize) override;
  HRESULT ApplyConvexConbinationFactor(double alfa) override;
  HRESULT PropagateBP() override;
  HRESULT PropagateSOFM() override;
  HRESULT GetClosestNeuron(std::int32_t* neuronIndex) override;
  HRESULT DeltasMinimumReachedBP(double MaximumLimitValue, bool* isReached) override;
  HRESULT LearnBack(const SafeArray* InputValues, const SafeArray* outputValues) override;
  HRESULT LearnSOFM() override;
  HRESULT SetSigmoidFuncs(std::int32_t NeuronSigmoidFuncsType) override;
  HRESULT SetSigmoidFuncsEx(std::int32_t NeuronSigmoidFuncsType, std::int32_t layerIndex) override;
  HRESULT ImportSynapses(const std::string& synapsysData, bool* success) override;
  HRESULT DeleteNetwork() override;
  HRESULT GetInputValues(SafeArray* InputValues) override;
  HRESULT GetSynapse(std::int32_t layerIdx, std::int32_t neuronIdx, std::int32_t synapseIndex,
                     double* synapseWeight) override;
  HRESULT SetSigmoidAlpha(double newAlphaValue) override;
  HRESULT GetMaximumWeightDelta(double* maxWeightDelta) override;

  HRESULT LearnBackBatch(std::int32_t rows, std::span<const double> inputs, std::span<const double> targets,
                         double* maxWeightDelta) override;
  HRESULT PropagateBPBatch(std::int32_t rows, std::span<const double> inputs,
                           std::span<double> outputs) override;
  HRESULT LearnSOFMBatch(std::int32_t rows, std::span<const double> inputs,
                         std::span<const double> alfas) override;
  HRESULT ClosestNeuronsBatch(std::int32_t rows, std::span<const double> inputs,
                              std::span<const double> alfas, std::span<std::int32_t> winners) override;

  // S_OK for INeuralNetwork's identifier, S_FALSE for any other.
  HRESULT InterfaceSupportsErrorInfo(std::string_view iid) const;

  // The generator for the weights of networks this object creates (the thread's shared one
  // when none is set); tests set their own so that weights repeat.
  void SetRandomSource(RandomSource* random) noexcept { random_ = random; }
  // The network held, for the engine's own tests and benchmarks; nullptr when none.
  const Network* GetNetwork() const noexcept { return network_.get(); }

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  HRESULT ReadVector(const SafeArray* values, std::size_t expected, std::vector<double>& into);
  // Row r of `inputs` into the network as the map batches set it (see LearnSOFMBatch).
  HRESULT SetMapRow(Network& net, std::span<const double> inputs, std::span<const double> alfas,
                    std::size_t r);
  static HRESULT MakeVector(std::span<const double> values, SafeArray* result);

  std::unique_ptr<Network> network_;
  RandomSource* random_ = nullptr;
  std::vector<double> inputScratch_;  // argument vectors, sized with the network
  std::vector<double> outputScratch_;
};

// The member table: the 53 methods in slot order with the interface's parameter names. A
// failed method raises a run-time error numbered with its HRESULT and carrying its error
// information.
const platform::automation::ClassInfo& NeuralNetworkClassInfo();

// Registers NeuralNetwork under "Ctvnet6.NeuralNetwork" with its CLSID, and under its
// versioned ProgID.
void RegisterCtvnet6(platform::automation::ClassRegistry& registry);

// Server functions over the process-wide class registry, for programs that link the engine in;
// the loadable server (server/server.cpp) exports its own over the system registry.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
// S_OK when no object exists and no lock is held, else S_FALSE.
HRESULT DllCanUnloadNow();
// Adds (true) or removes (false) a lock of the module.
HRESULT LockServer(bool lock);
// The factory of NeuralNetwork for its CLSID; CLASS_E_CLASSNOTAVAILABLE for any other.
HRESULT DllGetClassObject(std::string_view clsid,
                          std::function<platform::automation::Ref<platform::automation::Object>()>* factory);

}  // namespace ctvnet
