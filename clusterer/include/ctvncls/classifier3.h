// Classifier3: clusters the rows of a matrix with a one-layer self-organising map of the
// engine (Ctvnet6.NeuralNetwork, created by its class identifier and called through
// INeuralNetwork; each epoch and the final pass over the samples are one call of its
// INeuralNetworkBatch). A run builds the map with one neuron per cluster, trains it for
// `EpochCount` epochs while the learning rate and the neighbourhood radius shrink linearly, and
// gives every sample the number of its winning neuron, counted from 1.
//
// `ShowMainForm` shows the options dialog (frm_main.h) and returns its answer; the dialog is made
// with the object and holds the range references (`CellInputs`, `CellOutputs`).
//
// `Run` and its steps are traced procedures of the library's error handler: a failure shows
// the error dialog, and its answer abort ends the run at that step (the remaining steps are
// skipped and `Outputs` stays as it was), retry runs the failing statement again, ignore goes
// on with the next one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error_handler.h"
#include "ctvncls/frm_main.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/event_source.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace ctvnet {
class INeuralNetwork;
class INeuralNetworkBatch;
}  // namespace ctvnet

namespace ctvncls {

inline constexpr const char* kClassifier3ProgId = "CtvnClass3.Classifier3";
inline constexpr const char* kClassifier3Clsid = "{B4FB371B-7FDB-485F-8DA1-EE10796AC2EE}";
inline constexpr const char* kClassifier3Iid = "{FB74062B-30F4-49F4-93E3-F6FDE8A071AF}";
inline constexpr const char* kClassifier3EventsIid = "{B394FB57-D919-4EFF-B606-8B2BDA0FE922}";
inline constexpr const char* kCtvnClass3LibId = "{F908A790-9758-40C7-85D5-DB401F108A90}";
// Where the error dialog's Send goes.
inline constexpr const char* kSupportMail = "support@corvane.example";

// The error numbers Classifier3 raises (the object-error base plus the offset).
enum ERRClassifier : std::int32_t {
  eErr_InvalidArgument = static_cast<std::int32_t>(0x80040000u) + 17801,
  eErr_InvalidReference = static_cast<std::int32_t>(0x80040000u) + 17803,
  eErr_CompareNameSheet = static_cast<std::int32_t>(0x80040000u) + 17804,
  eErr_ClearRange = static_cast<std::int32_t>(0x80040000u) + 17805,
  eErr_NotDigit = static_cast<std::int32_t>(0x80040000u) + 17806,
  eErr_RangeIntersect = static_cast<std::int32_t>(0x80040000u) + 17807,
  eErr_RepeatedInputs = static_cast<std::int32_t>(0x80040000u) + 17808,
  eErr_ErrLearningRate = static_cast<std::int32_t>(0x80040000u) + 17809,
  eErr_ErrInitialWeights = static_cast<std::int32_t>(0x80040000u) + 17810,
  eErr_NoDigit = static_cast<std::int32_t>(0x80040000u) + 17811,
  eErr_CategoriesCount = static_cast<std::int32_t>(0x80040000u) + 17812,
  eErr_Table = static_cast<std::int32_t>(0x80040000u) + 17813,
  eErr_InputAndOutputAreNotSame = static_cast<std::int32_t>(0x80040000u) + 17814,
};

// The engine's activation types; handed to the engine unchecked.
enum enuActivationFunction : std::int32_t {
  ACTIVATE_FUNC_DEFAULT = 0,
  ACTIVATE_FUNC_ZEROT = 1,
  ACTIVATE_FUNC_TANH = 2,
  ACTIVATE_FUNC_EXP05 = 3,
  ACTIVATE_FUNC_EXP = 4,
};

// The library's one error handler (profile Clustering), set up by the first Classifier3.
common::CErrorHandler& ErrHandler();

// The event interface __Classifier3: NextEpoch(epoch, CurrentLearningRate, CurrentRadius),
// dispatch id 1, all by reference.
const platform::automation::EventInterface& Classifier3Events();

class Classifier3 final : public platform::automation::Object {
 public:
  using Variant = platform::automation::Variant;

  Classifier3();
  ~Classifier3() override;

  Variant ExcelApplication() const { return excel_application_; }
  void ExcelApplication(Variant application) { excel_application_ = std::move(application); }

  // A two-dimensional array: samples in dimension 1, input columns in dimension 2. Anything
  // else raises eErr_InvalidArgument and keeps the stored value. A matrix handed over (a range's
  // values just read) is kept without a copy.
  Variant Inputs() const { return inputs_; }
  void Inputs(Variant value);
  // The column's smallest and largest value (column 0 is the first); eErr_InvalidArgument
  // outside the columns.
  double getMaxValue(std::int32_t column) const;
  double getMinValue(std::int32_t column) const;
  // Cluster numbers with the bounds of the samples; all 0 from `Inputs` until a run stores
  // its results.
  Variant Outputs() const;

  // 0 <= v < 1, else eErr_InvalidArgument and the old value stays.
  double InitialWeights() const noexcept { return initial_weights_; }
  void InitialWeights(const Variant& value);
  double LearningRate() const noexcept { return learning_rate_; }
  void LearningRate(const Variant& value);

  std::int32_t ActivationFunction() const noexcept { return activation_function_; }
  void ActivationFunction(std::int32_t value) noexcept { activation_function_ = value; }
  std::int32_t Clusters() const noexcept { return clusters_; }
  void Clusters(std::int32_t value) noexcept { clusters_ = value; }
  double LearningRadius() const noexcept { return learning_radius_; }
  void LearningRadius(double value) noexcept { learning_radius_ = value; }
  std::int32_t EpochCount() const noexcept { return epoch_count_; }
  void EpochCount(std::int32_t value) noexcept { epoch_count_ = value; }
  bool UseConvexCombination() const noexcept { return use_convex_; }
  void UseConvexCombination(bool value) noexcept { use_convex_ = value; }
  bool AutoScaleInputs() const noexcept { return auto_scale_; }
  void AutoScaleInputs(bool value) noexcept { auto_scale_ = value; }

  void StopLearning() noexcept { stop_requested_ = true; }
  void Run();

  // Samples and columns of `Inputs`; type mismatch (13) while it holds no array.
  std::int32_t GetSamplesCount() const;
  std::int32_t GetColumnsCount() const;

  // Value scaled from a..b into c..d; a value outside a..b comes back unchanged, an empty
  // range gives c.
  static double ScaleValue(double value, double a, double b, double c, double d);

  // The rate and the radius of an epoch.
  double GetEpochLearningRate(std::int32_t epoch) const;
  std::int32_t GetEpochRadius(std::int32_t epoch) const;

  // Whether the last run ended at an aborted step.
  bool RunFailed() const noexcept { return run_failed_; }

  platform::automation::EventSource& Events() noexcept { return events_; }

  // Shows the options dialog modally and returns the word it answered with: "CLOSE",
  // "INPUTS" or "OUTPUTS" as they are; after "Clusterize" the input range of the active
  // workbook is read and checked, clustered and reported (classify.cpp): "CLOSE" when that
  // succeeded, "INVALIDDATA" when the data were refused (a message box said why) or the run was
  // abandoned after an error (nothing is written then). Any failure is raised as "Classifier3
  // component failure" (the object-error base plus 100).
  std::string ShowMainForm();
  // The dialog's range references (error 91 once the dialog is released).
  std::string CellInputs() const;
  void CellInputs(const std::string& reference);
  std::string CellOutputs() const;
  void CellOutputs(const std::string& reference);

  // Releases the engine object and the options dialog; the object can no longer run.
  void UnloadfrmMain();

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  bool CreateNetwork();
  void InitializeWeights();
  bool TrainNetwork();
  void TrainEpoch(std::int32_t epoch);
  bool StoreResults();
  void FindMinMaxValues();
  // Every sample's values as the map takes them (scaled when AutoScaleInputs), row by row: read
  // and scaled once, kept while `Inputs` and the scaling stay as they are.
  const std::vector<double>& ScaledInputs();
  ctvnet::INeuralNetwork& Engine() const;
  // The engine object's calls over all samples at once (an epoch, the final pass).
  ctvnet::INeuralNetworkBatch& BatchEngine() const;
  frmMain& MainForm() const;
  // The worksheet side (classify.cpp).
  bool Classify();
  void PrepareInputs();
  void StoreResultsToExcel();
  void SelectOutputRange();
  void ReleaseMainForm() noexcept;

  Variant excel_application_ = Variant::Nothing();
  Variant inputs_;
  std::vector<double> min_values_, max_values_;
  // What ScaledInputs read: the `Inputs` it comes from (counted by each store) and the scaling.
  std::uint64_t inputs_version_ = 0;
  std::uint64_t scaled_version_ = 0;
  bool scaled_auto_scale_ = false;
  bool scaled_valid_ = false;
  std::vector<double> scaled_inputs_;
  // Each sample's alfa of an epoch, and the winners of the final pass (kNoWinnerYet where the
  // pass did not come).
  std::vector<double> alfas_;
  std::vector<std::int32_t> winners_;
  static constexpr std::int32_t kNoWinnerYet = INT32_MIN;
  Variant outputs_;
  std::int32_t clusters_ = 3;
  double initial_weights_ = 0.3;
  double learning_radius_ = 3.0;
  double learning_rate_ = 0.5;
  std::int32_t epoch_count_ = 100;
  bool use_convex_ = true;
  bool auto_scale_ = true;
  std::int32_t activation_function_ = ACTIVATE_FUNC_EXP05;
  bool stop_requested_ = false;
  bool run_failed_ = false;
  platform::automation::Ref<frmMain> main_form_;
  platform::automation::Ref<platform::automation::Object> engine_object_;
  ctvnet::INeuralNetwork* engine_ = nullptr;
  ctvnet::INeuralNetworkBatch* engine_batch_ = nullptr;
  platform::automation::EventSource events_;
};

// Registers Classifier3 under its ProgID and class identifier.
void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace ctvncls
