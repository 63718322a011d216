// Predictor3: trains a two-layer back-propagation network of the engine (Ctvnet6.NeuralNetwork,
// created by its class identifier when a network is created or loaded, and called through
// INeuralNetwork; a training epoch and the chart's pass over the patterns are one call each of
// its INeuralNetworkBatch) on the patterns of `inputs` and `outputs`, predicts outputs for new
// inputs, and saves and loads networks in network files.
//
// Values are scaled by per-column value ranges into the target range of the activation type.
// The data ranges (`m_MinInputs` ...) follow `inputs` and `outputs`; the network ranges
// (`m_NetMinInputs` ...) are what a network was built or trained with, or what its file held.
//
// Nothing validates settings, and errors reach the caller as run-time errors of the failing
// call. The object announces every assignment of its `State` by OnStateChanged (the argument is
// the state itself: a handler that changes it changes the state), and each training epoch by
// OnEpochStart and OnEpochEnd. Training lets the thread's messages run once per epoch; a call
// made then (AbortTraining, or one that deletes or replaces the network) takes effect after
// the epoch.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/event_source.h"
#include "platform/automation/object.h"
#include "platform/automation/safearray.h"
#include "platform/automation/variant.h"

namespace common {
class CErrorHandler;
}
namespace ctvnet {
class INeuralNetwork;
class INeuralNetworkBatch;
}  // namespace ctvnet

namespace ctvnptr {

inline constexpr const char* kPredictor3ProgId = "CtvnPtr.Predictor3";
inline constexpr const char* kPredictor3Clsid = "{F3A97E66-A6FE-452F-AB53-CA7A99DD0967}";
inline constexpr const char* kPredictor3Iid = "{38816EF0-B13F-4B32-BB3D-FFAAE49993A2}";
inline constexpr const char* kPredictor3EventsIid = "{E19EC62A-F1C7-4E23-A5AC-2F21087962CA}";
// Where the error dialog's Send goes.
inline constexpr const char* kSupportMail = "support@corvane.example";

enum enuNeuralNetworkState : std::int32_t {
  NO_NETWORK = 0,
  NEW_NETWORK = 1,
  LOADED_NETWORK = 2,
  SAVED_NETWORK = 3,
  TRAINED_NETWORK = 4,
  NETWORK_TRAINING = 5,
};

// The engine's activation types.
enum enuActivationFunction : std::int32_t {
  FUNC_DEFAULT = 0,
  FUNC_ZEROT = 1,
  FUNC_TANH = 2,
  FUNC_EXP05 = 3,
  FUNC_EXP = 4,
  FUNC_EXP11 = 5,
};

// Published for callers; nothing of the class raises it.
enum ERRPredictor : std::int32_t {
  eErr_InvalidArgument = static_cast<std::int32_t>(0x80040000u) + 17801,
};

// DISPIDs of the events of __Predictor3.
inline constexpr std::int32_t kOnEpochStart = 1;
inline constexpr std::int32_t kOnEpochEnd = 2;
inline constexpr std::int32_t kOnStateChanged = 3;

// OnEpochStart(epoch), OnEpochEnd(epoch, Error) by value; OnStateChanged(State) by reference.
const platform::automation::EventInterface& Predictor3Events();

// The library's error handler, set up by each new Predictor3 (replacing the one before) and
// kept while any Predictor3 lives; nullptr when none does.
common::CErrorHandler* ErrHandler();

// The interval scaled values are mapped into, by activation type; (0, 0) for an unknown type.
struct TargetRange {
  double low;
  double high;
};
TargetRange TargetRangeOf(std::int32_t activation_function) noexcept;

class frmMain;

class Predictor3 final : public platform::automation::Object {
 public:
  using Variant = platform::automation::Variant;

  // Per-column values with the bounds of the array they came from. Unallocated until set.
  struct ColumnRange {
    bool allocated = false;
    std::int32_t lower = 0;
    std::vector<double> values;
    // By index within the bounds; 9 outside them or while unallocated.
    double At(std::int32_t index) const;
    // By position from 0; 9 past the end or while unallocated.
    double Nth(std::int32_t position) const;
  };

  Predictor3();
  ~Predictor3() override;
  Predictor3(const Predictor3&) = delete;
  Predictor3& operator=(const Predictor3&) = delete;

  double LastWeightsDelta() const noexcept { return last_weights_delta_; }
  std::int32_t LastTrainingEpochsCount() const noexcept { return last_epochs_count_; }
  std::int32_t State() const noexcept { return state_; }
  // Asks a running training to stop after its current epoch.
  void AbortTraining() noexcept { abort_training_ = true; }

  // The dialog's range texts; errors (no dialog among them) are ignored, a failed get gives "".
  std::string CellInputs() const;
  void CellInputs(const std::string& value);
  std::string CellOutputs() const;
  void CellOutputs(const std::string& value);
  std::string CellPredictInputs() const;
  void CellPredictInputs(const std::string& value);
  std::string CellPredictOutputs() const;
  void CellPredictOutputs(const std::string& value);

  Variant ExcelApplication() const { return excel_application_; }
  void ExcelApplication(Variant application) { excel_application_ = std::move(application); }

  std::int32_t ActivationFunction() const noexcept { return activation_function_; }
  void ActivationFunction(std::int32_t value) noexcept { activation_function_ = value; }
  double InitWeight() const noexcept { return init_weight_; }
  void InitWeight(double value) noexcept { init_weight_ = value; }
  double Momentum() const noexcept { return momentum_; }
  void Momentum(double value) noexcept { momentum_ = value; }
  double LearningRate() const noexcept { return learning_rate_; }
  void LearningRate(double value) noexcept { learning_rate_ = value; }
  double Error() const noexcept { return error_; }
  void Error(double value) noexcept { error_ = value; }
  bool AutoScaleValues() const noexcept { return auto_scale_; }
  void AutoScaleValues(bool value) noexcept { auto_scale_ = value; }
  std::int32_t MaxEpochCount() const noexcept { return max_epoch_count_; }
  void MaxEpochCount(std::int32_t value) noexcept { max_epoch_count_ = value; }

  // Patterns: a two-dimensional array, rows = patterns, columns = inputs (any bounds). A value
  // that is no array changes nothing. An array is stored, then its column ranges computed: a
  // cell that does not convert to a number raises 13, a one-dimensional array 9.
  Variant inputs() const { return inputs_; }
  void inputs(const Variant& value);
  Variant outputs() const { return outputs_; }
  void outputs(const Variant& value);

  // Columns of `inputs` (1 while it is empty), its rows (0 while empty), columns of `outputs`.
  std::int32_t InputsCount() const;
  std::int32_t PatternsCount() const;
  std::int32_t OutputsCount() const;

  // v from a..b into c..d, not clipped; c when c = d or a = b. Overflow raises 6.
  static double ScaleValue(double v, double a, double b, double c, double d);

  // The data ranges by column index within the columns' bounds; 9 outside them.
  double getMaxInputValue(std::int32_t column) const { return max_inputs_.At(column); }
  double getMaxOutputValue(std::int32_t column) const { return max_outputs_.At(column); }
  double getMinInputValue(std::int32_t column) const { return min_inputs_.At(column); }
  double getMinOutputValue(std::int32_t column) const { return min_outputs_.At(column); }

  // Builds a new network from the dialog's settings (InitialWeights, ActivationFunction,
  // ScaleValues, MinimumWeightsDelta, EpochsCount, LearningRate, Momentum, NeuronsCount):
  // InputsCount inputs, a hidden layer of NeuronsCount (0: 2 × inputs + 2) and OutputsCount
  // outputs. The network ranges become the current data ranges.
  void CreateNetwork();
  // Releases the network (State NO_NETWORK); nothing at all without one.
  void DeleteNetwork();
  // Trains pattern by pattern in row order until the weight changes are within `Error`, an
  // abort, or `MaxEpochCount` epochs. A failure inside restores the state held before the call
  // when the network is still the one it began with, and is raised.
  void TrainNetwork();
  // One pattern (a one-dimensional array of InputsCount values, any lower bound) through the
  // network: a 0-based array of OutputsCount Doubles, scaled back when AutoScaleValues.
  Variant GetOutputValues(const Variant& input_values);
  // The first output of every training pattern (the rows of `inputs`), as GetOutputValues gives
  // it for the row: what the dialog's chart draws beside the targets.
  std::vector<double> FirstOutputsOfPatterns();

  // The dialog, modally; its result word.
  std::string ShowMainForm();
  // Writes the network ranges and the network text; nothing without a network.
  void SaveNetwork(const std::string& file_name);
  // Replaces the network by the file's; see the class comment of the network file format.
  void LoadNetwork(const std::string& file_name);
  // Releases the dialog; errors ignored.
  void UnloadfrmMain();

  // The worksheet side (ExcelApplication): checks of the training and prediction addresses
  // (CellInputs ... CellPredictOutputs) as result codes, raising nothing for the problems they
  // report. AlignRange rewrites the training addresses so both cover the same rows: with
  // TopsButtoms the union of their rows, else the outputs take the input rows; 0 done, 1 several
  // areas, 2 an address that does not parse or names no worksheet, 6 / 7 inputs / outputs no
  // range. PrepareData loads the training cells into `inputs` and `outputs`; CheckPredictData
  // checks the prediction addresses against each other and the network: 0 ready, 1 areas on
  // different sheets, 2 several output areas, 3 an area that does not parse or does not fit the
  // network, 5 row counts differ, 6 / 7 no range, 8 / 9 a non-numeric input / output cell,
  // 10 / 11 an empty address. Predict writes the network's outputs for each prediction input row
  // into the prediction output range; it relies on a passing CheckPredictData.
  std::int16_t AlignRange(bool TopsButtoms = false);
  std::int16_t PrepareData();
  std::int16_t CheckPredictData();
  void Predict();
  // "," when the address holds ",", else ";" when it holds ";", else ",".
  static std::string GetAreaSeparator(const std::string& address);
  // Whether the host cannot resolve the text as a range (its error is cleared).
  bool IsInvalidRange(const std::string& address) const;

  // The network ranges, for callers that scale as the network does.
  const ColumnRange& NetMinInputs() const noexcept { return net_min_inputs_; }
  const ColumnRange& NetMaxInputs() const noexcept { return net_max_inputs_; }
  const ColumnRange& NetMinOutputs() const noexcept { return net_min_outputs_; }
  const ColumnRange& NetMaxOutputs() const noexcept { return net_max_outputs_; }
  // The engine object, or nullptr without a network.
  ctvnet::INeuralNetwork* Network() const noexcept { return network_; }
  frmMain* Dialog() const noexcept { return frm_main_.get(); }

  platform::automation::EventSource& Events() noexcept { return events_; }
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  void SetState(std::int32_t state);
  void NewEngine();
  void ReleaseEngine() noexcept;
  frmMain& DialogOrRaise() const;
  // What ended a training: the epoch limit, the weight-change limit, or Cancel.
  enum class Stop { Limit, Reached, Cancelled };
  static void ReportEarlyStop(Stop stop, std::int32_t epochs, std::int32_t limit, double error,
                              double minimum);
  void TrainEpoch(const platform::automation::Object* started, double low, double high, double& last_change);
  ctvnet::INeuralNetwork& EngineOf(const platform::automation::Object* started) const;
  static void ColumnRanges(const Variant& matrix, ColumnRange& max, ColumnRange& min);
  std::string ScalingLines() const;
  std::int16_t CheckRanges(const std::string& input_text, const std::string& output_text, bool load);

  // The training patterns as the network takes them (scaled when AutoScaleValues), kept from
  // the rows training has read so far while `inputs`, `outputs`, the scaling and its target
  // range stay as they are; the chart's pass reads the same rows.
  struct ScaledPatterns {
    std::uint64_t inputs_version = 0, outputs_version = 0;
    bool auto_scale = false;
    double low = 0, high = 0;
    std::int32_t rows = 0;  // rows 0 .. rows - 1 hold their values
    std::vector<double> inputs, targets;
    bool Matches(const Predictor3& p, double low_value, double high_value) const noexcept;
  };
  // The kept patterns for that target range; emptied first when they were read under other
  // data or scaling.
  ScaledPatterns& PatternsFor(double low, double high);
  // Reads and scales rows (of that many inputs and outputs) from kept.rows on until `patterns`
  // are kept; a row that fails ends the reading, and its error is returned instead of raised
  // (nullptr when none failed).
  std::exception_ptr KeepPatterns(ScaledPatterns& kept, std::int32_t patterns, std::int32_t inputs,
                                  std::int32_t outputs, double low, double high);

  ColumnRange net_max_inputs_, net_min_inputs_, net_max_outputs_, net_min_outputs_;
  // Counted by each store into `inputs` and `outputs`.
  std::uint64_t inputs_version_ = 0, outputs_version_ = 0;
  ScaledPatterns scaled_;
  Variant inputs_;
  ColumnRange max_inputs_, min_inputs_;
  Variant outputs_;
  ColumnRange max_outputs_, min_outputs_;
  double momentum_ = 0.6;
  double learning_rate_ = 0.3;
  double init_weight_ = 0;
  std::int32_t activation_function_ = FUNC_DEFAULT;
  double error_ = 0.001;
  bool auto_scale_ = true;
  std::int32_t max_epoch_count_ = 100000;
  platform::automation::Ref<platform::automation::Object> network_object_;
  ctvnet::INeuralNetwork* network_ = nullptr;
  // The same engine object's calls over many patterns at once (training epochs, the chart).
  ctvnet::INeuralNetworkBatch* network_batch_ = nullptr;
  // The chart's scaled inputs where training has not kept them all, and the network's answers.
  std::vector<double> chart_inputs_, chart_outputs_;
  // The engine's outputs for the scaled inputs held in `input_scratch_`, which is kept between
  // calls (a chart asks once a pattern).
  void Propagate(platform::automation::SafeArray& outputs);
  // `input_scratch_` as a 0-based vector of that many inputs.
  platform::automation::SafeArray& InputScratch(std::int32_t inputs);
  platform::automation::SafeArray input_scratch_;
  Variant excel_application_ = Variant::Nothing();
  platform::automation::Ref<frmMain> frm_main_;
  bool abort_training_ = false;
  std::int32_t state_ = NO_NETWORK;
  double last_weights_delta_ = 0;
  std::int32_t last_epochs_count_ = 0;
  platform::automation::EventSource events_;
};

// Registers Predictor3 under its ProgID and class identifier.
void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace ctvnptr
