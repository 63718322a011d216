/*
 * Groups the rows of a numeric matrix with a self-organizing map held by an external engine, and
 * gives each row the number of its winning neuron. The Inputs setter checks and keeps the matrix,
 * finds the column extremes and sizes the result, so it has to come before Run. Run then creates
 * the network, trains it epoch by epoch and stores the winners, ending at the first stage that
 * fails. Training and storing read the same scaled copy of the matrix, which is rebuilt when the
 * matrix or the scaling flag changes. A modal dialog can drive the same path: its answer decides
 * whether a classification is run.
 */
#include "ctvncls/classifier3.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "common/traced_procedure.h"
#include "ctvnet/neural_network.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"

namespace ctvncls {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

namespace {

constexpr const char* kSource = "CtvnClass3.Classifier3";

[[noreturn]] void RaiseInvalidArgument() {
  pa::RaiseError(eErr_InvalidArgument, "Invalid argument", kSource);
}

// An engine call's failure becomes a run-time error of the calling procedure.
void Check(pa::HRESULT hr) { pa::RaiseIfFailed(hr); }

// Inputs that hold no array end here in a type mismatch, before any bound is read. The reference
// points into the variant, so it is good only while that variant keeps its array.
const SafeArray& MatrixOf(const Variant& inputs) {
  if (!inputs.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  return inputs.Array();
}

// An element as a double: a Double as it is, anything else converted.
double AsNumber(const Variant& v) { return v.Type() == pa::VarType::Double ? v.AsDouble() : pa::CDbl(v); }

// Column c (from 0) of a two-dimensional array: its elements lie column after column, the
// rows of a column in order.
const Variant* ColumnOf(const SafeArray& m, std::int32_t c) {
  // The subtraction is done in 64 bits because extreme bounds would overflow 32. With 4 rows,
  // column 2 starts at element 8. The column number is not checked here; callers stay below
  // GetColumnsCount.
  const auto rows = static_cast<std::size_t>(std::int64_t{m.UBound(1)} - m.LBound(1) + 1);
  return m.Elements().data() + static_cast<std::size_t>(c) * rows;
}

// A value for InitialWeights or LearningRate: a number with 0 <= v < 1.
double UnitInterval(const Variant& value) {
  // Text is let through only when it reads as a number, so other kinds of value are refused before
  // any conversion.
  if (!value.IsNumber() && !(value.IsString() && pa::IsNumeric(value))) RaiseInvalidArgument();
  double v = 0;
  try {
    v = pa::CDbl(value);
  } catch (const pa::Error&) {
    // A conversion that still fails is reported as the same invalid argument, so the caller has
    // one error to handle.
    RaiseInvalidArgument();
  }
  // The test is written as a negated range so that NaN, which fails both comparisons, is refused
  // too. 0 passes and 1 does not.
  if (!(v >= 0 && v < 1)) RaiseInvalidArgument();
  return v;
}

}  // namespace

// Built on the first call and shared from then on by the traced procedures of the classifier and
// of its dialog.
common::CErrorHandler& ErrHandler() {
  static common::CErrorHandler handler([] {
    auto profile = common::profiles::Clustering();
    profile.SupportMail = kSupportMail;
    return profile;
  }());
  return handler;
}

// TrainNetwork raises this event by its number, 1, and fills the arguments in this order, so a
// change here must be made there as well.
const pa::EventInterface& Classifier3Events() {
  static const pa::EventInterface events(
      "__Classifier3",
      {{"NextEpoch", 1, {pa::P("epoch"), pa::P("CurrentLearningRate"), pa::P("CurrentRadius")}}});
  return events;
}

Classifier3::Classifier3() : events_(Classifier3Events()) {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.Class_Initialize");
  frame.Step([&] { ErrHandler().StartUp(); });
  frame.Step([&] {
    main_form_ = pa::MakeRef<frmMain>();
    main_form_->EndDesign();
    // The form gets a plain pointer back to this object, which ReleaseMainForm has to clear again.
    main_form_->Classifier(this);
  });
  frame.Step([&] {
    // Both interfaces are taken from one engine object, so the network built through engine_ is
    // the one that engine_batch_ trains and queries.
    engine_object_ = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
    engine_ = pa::InterfaceOf<ctvnet::INeuralNetwork>(engine_object_.get());
    engine_batch_ = pa::InterfaceOf<ctvnet::INeuralNetworkBatch>(engine_object_.get());
  });
  frame.Exit();
}

Classifier3::~Classifier3() {
  // Every step runs, whatever an earlier one did.
  ReleaseMainForm();
  // An exception that left a destructor would end the process, so a failing engine is ignored
  // here.
  try {
    if (engine_) engine_->DeleteNetwork();
  } catch (...) {
  }
  // What a failed delete left in the error info must not be taken for an error of the caller's
  // next call.
  pa::ClearErrorInfo();
  engine_ = nullptr;
  engine_batch_ = nullptr;
  engine_object_ = nullptr;
}

// Gives up the engine and the dialog while this object lives on. Engine, BatchEngine and MainForm
// raise an unset-object error afterwards, and a second call finds nothing left to release.
void Classifier3::UnloadfrmMain() {
  try {
    if (engine_) engine_->DeleteNetwork();
  } catch (...) {
  }
  pa::ClearErrorInfo();
  engine_ = nullptr;
  engine_batch_ = nullptr;
  engine_object_ = nullptr;
  ReleaseMainForm();
}

void Classifier3::ReleaseMainForm() noexcept {
  // The back pointer goes first: a form still referenced elsewhere would otherwise keep pointing
  // at an object that may be gone.
  if (main_form_) main_form_->Classifier(nullptr);
  main_form_ = nullptr;
}

frmMain& Classifier3::MainForm() const {
  if (!main_form_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *main_form_;
}

// Show returns once the dialog is hidden or unloaded. CLASSIFY is handled here and becomes CLOSE
// or INVALIDDATA; other words, such as INPUTS when the user wants to pick a range, go back to the
// caller unchanged.
std::string Classifier3::ShowMainForm() {
  try {
    frmMain& dialog = MainForm();
    dialog.Show(platform::ui::vbModal);
    std::string answer = dialog.Answer();
    if (answer == "CLASSIFY") answer = Classify() ? "CLOSE" : "INVALIDDATA";
    return answer;
  } catch (const std::exception& failure) {
    // The component failure names its cause, so a caller learns what went wrong (a dialog
    // script naming an item the dialog lacks, a released dialog).
    const pa::Error* raised = dynamic_cast<const pa::Error*>(&failure);
    // A platform error brings its own description; any other exception is converted to one first.
    const std::string cause =
        raised ? raised->Description() : common::ErrorFromException(failure).Description();
    // The cast comes before the addition, so the sum is a signed number, -2147221404.
    pa::RaiseError(static_cast<std::int32_t>(0x80040000u) + 100,
                   "Classifier3 component failure" + (cause.empty() ? std::string() : ": " + cause),
                   "CtvnClass3.Classifier3.ShowMainForm");
  }
}

// The two cell references are kept in the dialog and not copied here, so these four accessors fail
// once the form has been released.
std::string Classifier3::CellInputs() const { return MainForm().Inputs(); }
void Classifier3::CellInputs(const std::string& reference) { MainForm().Inputs(reference); }
std::string Classifier3::CellOutputs() const { return MainForm().Outputs(); }
void Classifier3::CellOutputs(const std::string& reference) { MainForm().Outputs(reference); }

ctvnet::INeuralNetwork& Classifier3::Engine() const {
  if (!engine_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *engine_;
}

ctvnet::INeuralNetworkBatch& Classifier3::BatchEngine() const {
  if (!engine_batch_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *engine_batch_;
}

void Classifier3::Inputs(Variant value) {
  if (!value.IsArray()) RaiseInvalidArgument();
  const SafeArray& matrix = value.Array();
  // The number of dimensions is tested first, since bounds of a second dimension can be asked for
  // only if there is one. A matrix without rows or columns is refused, which lets FindMinMaxValues
  // read the first element of a column unchecked.
  if (matrix.Dimensions() != 2 || matrix.UBound(1) < matrix.LBound(1) || matrix.UBound(2) < matrix.LBound(2))
    RaiseInvalidArgument();
  // Every element must read as a number before anything is stored.
  for (const Variant& element : matrix.Elements()) {
    // Empty cells are accepted as well and go through the conversion in AsNumber later.
    if (!element.IsNumber() && !element.IsEmpty() && !(element.IsString() && pa::IsNumeric(element)))
      RaiseInvalidArgument();
  }
  inputs_ = std::move(value);
  // The new version makes the scaled copy stale; without it ScaledInputs would go on returning the
  // previous matrix.
  ++inputs_version_;
  FindMinMaxValues();
  const SafeArray& kept = inputs_.Array();
  // The result takes over the row bounds of the matrix, so row r has its cluster at index r. Rows
  // 1 to 150 give a result from 1 to 150, and StoreResults counts on that.
  SafeArray outputs(pa::VarType::Long, {{kept.LBound(1), kept.UBound(1)}});
  outputs_ = Variant(std::move(outputs));
}

void Classifier3::FindMinMaxValues() {
  const SafeArray& m = inputs_.Array();
  const std::int32_t columns = GetColumnsCount();
  min_values_.assign(columns, 0);
  max_values_.assign(columns, 0);
  const std::int32_t rows = m.UBound(1) - m.LBound(1) + 1;
  for (std::int32_t c = 0; c < columns; ++c) {
    const std::size_t k = static_cast<std::size_t>(c);
    const Variant* column = ColumnOf(m, c);
    const double first = AsNumber(column[0]);
    // Both extremes start from the first element and not from 0, so a column of only negative or
    // only positive values gets its true range.
    min_values_[k] = max_values_[k] = first;
    for (std::int32_t r = 1; r < rows; ++r) {
      const double v = AsNumber(column[r]);
      if (v > max_values_[k]) max_values_[k] = v;
      if (v < min_values_[k]) min_values_[k] = v;
    }
  }
}

// Columns count from 0 whatever the matrix's own lower bound: columns 1 to 4 are asked for as 0 to
// 3.
double Classifier3::getMaxValue(std::int32_t column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= max_values_.size()) RaiseInvalidArgument();
  return max_values_[static_cast<std::size_t>(column)];
}

double Classifier3::getMinValue(std::int32_t column) const {
  if (column < 0 || static_cast<std::size_t>(column) >= min_values_.size()) RaiseInvalidArgument();
  return min_values_[static_cast<std::size_t>(column)];
}

Variant Classifier3::Outputs() const {
  // Before any inputs are set the caller gets an array with bounds 0 to -1, which a loop over its
  // bounds passes without a turn.
  if (!outputs_.IsArray()) return Variant(SafeArray(pa::VarType::Long, {{0, -1}}));
  return outputs_;
}

void Classifier3::InitialWeights(const Variant& value) { initial_weights_ = UnitInterval(value); }
void Classifier3::LearningRate(const Variant& value) { learning_rate_ = UnitInterval(value); }

std::int32_t Classifier3::GetSamplesCount() const {
  const SafeArray& m = MatrixOf(inputs_);
  return m.UBound(1) - m.LBound(1) + 1;
}

std::int32_t Classifier3::GetColumnsCount() const {
  const SafeArray& m = MatrixOf(inputs_);
  return m.UBound(2) - m.LBound(2) + 1;
}

// Maps the range a to b linearly onto c to d: 15 in 10 to 20, onto 0.001 to 0.999, gives 0.5. A
// value outside a to b comes back as it was.
double Classifier3::ScaleValue(double value, double a, double b, double c, double d) {
  if (value < a || value > b) return value;
  if (c == d) return c;
  // A column with one repeated value has no width, and the division below would be by zero.
  if (a == b) return c;
  return (value - a) / (b - a) * (d - c) + c;
}

double Classifier3::GetEpochLearningRate(std::int32_t epoch) const {
  // The rate falls in a straight line: with 100 epochs and a start of 0.5 it is 0.495 in epoch 1,
  // 0.25 in epoch 50 and 0 in the last. The casts matter, since an integer quotient would be 0
  // until the end.
  return (1.0 - static_cast<double>(epoch) / static_cast<double>(epoch_count_)) * learning_rate_;
}

std::int32_t Classifier3::GetEpochRadius(std::int32_t epoch) const {
  // The radius shrinks linearly too, from at most 1/1.2 of the configured one, and is then
  // rounded. With 100 epochs and a radius of 3, epoch 1 gives 2.475, so 2; epoch 50 gives 1.25, so
  // 1; epoch 90 gives 0.25, so 0.
  const double radius = (static_cast<double>(epoch_count_) - epoch) * learning_radius_ /
                        (static_cast<double>(epoch_count_) * 1.2);
  return pa::RoundToLong(radius);
}

void Classifier3::Run() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.Run");
  bool ok = true;
  frame.Step([&] { ok = CreateNetwork(); });
  // The run ends at its first aborted step: what follows would fail again or store cluster 0.
  if (ok) frame.Step([&] { ok = TrainNetwork(); });
  if (ok) frame.Step([&] { ok = StoreResults(); });
  // The outcome is kept in a field because Run returns nothing; Classify reads it to decide
  // whether there is anything to report.
  run_failed_ = !ok || frame.Aborted();
  frame.Exit();
}

bool Classifier3::CreateNetwork() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.CreateNetwork");
  std::int32_t columns = 0;
  // The network has a single layer, so the size list has one entry: a neuron for each cluster.
  SafeArray sizes(pa::VarType::Long, {{0, 0}});
  // The network of an earlier run is dropped before a new one is created in the same engine.
  frame.Step([&] { Check(Engine().DeleteNetwork()); });
  frame.Step([&] { sizes.Set(0, Variant(clusters_)); });
  frame.Step([&] { columns = GetColumnsCount(); });
  frame.Step(
      [&] { Check(Engine().CreateNetworkEx(1, columns, &sizes, initial_weights_, activation_function_)); });
  frame.Step([&] { InitializeWeights(); });
  const bool ok = !frame.Aborted();
  frame.Exit();
  return ok;
}

void Classifier3::InitializeWeights() {
  if (use_convex_) {
    Check(Engine().InitSynapsesConvex());
    return;
  }
  // Without convex combination each synapse starts from the same configured weight, and the engine
  // normalizes them afterwards.
  std::int32_t neurons = 0;
  Check(Engine().GetNumberOfOutputs(&neurons));
  for (std::int32_t i = 0; i < neurons; ++i) {
    std::int32_t inputs = 0;
    Check(Engine().GetNumberOfInputs(&inputs));
    for (std::int32_t j = 0; j < inputs; ++j) {
      bool success = false;
      Engine().SetSynapse(initial_weights_, 0, i, j, &success);
    }
  }
  // Results of the SetSynapse calls are not examined, so error info they left is dropped before
  // the next checked call.
  pa::ClearErrorInfo();
  Check(Engine().NormalizeSynapses());
}

bool Classifier3::TrainNetwork() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.TrainNetwork");
  std::int32_t last = 0;
  frame.Step([&] {
    // A stop asked for during an earlier run must not end this one.
    stop_requested_ = false;
    // The end of the loop is fixed here, while the rate and radius formulas read epoch_count_
    // afresh in each epoch.
    last = epoch_count_;
  });
  // 64 bits, so a handler that moves the counter to the largest 32-bit value still ends it.
  for (std::int64_t epoch = 1; epoch <= last && !frame.Aborted(); ++epoch) {
    const auto current = static_cast<std::int32_t>(epoch);
    double rate = 0;
    std::int32_t radius = 0;
    if (!frame.Step([&] {
          rate = GetEpochLearningRate(current);
          Check(Engine().SetLearnRate(rate));
        }))
      break;
    if (!frame.Step([&] {
          radius = GetEpochRadius(current);
          Check(Engine().SetLearnRadius(radius));
        }))
      break;
    if (!frame.Step([&] { TrainEpoch(current); })) break;
    // A stop is seen after the epoch has been trained and before its event is raised. It counts as
    // success, so Run still stores the clusters reached so far. A stop requested inside the event
    // handler takes effect after one more epoch.
    if (stop_requested_) break;
    frame.Step([&] {
      std::vector<Variant> args{Variant(current), Variant(rate), Variant(radius)};
      events_.Raise(1, args);
      // The handler may move the counter: setting 10 to 20 makes the next epoch 21. Changes to the
      // rate or radius arguments are not read back.
      epoch = pa::CLng(args[0]);
    });
  }
  const bool ok = !frame.Aborted();
  frame.Exit();
  return ok;
}

void Classifier3::TrainEpoch(std::int32_t epoch) {
  const std::vector<double>& x = ScaledInputs();
  const std::int32_t samples = GetSamplesCount();
  ctvnet::INeuralNetworkBatch& engine = BatchEngine();
  // Every sample in row order in one engine call: its inputs (blended by its alfa with convex
  // combination), the map pass and the learning step.
  if (use_convex_) {
    // The blend factor grows through training. With 100 epochs it starts at 1/33.3, about 0.03, in
    // epoch 1 and is above 1 by epoch 34.
    alfas_.resize(static_cast<std::size_t>(samples));
    for (std::int32_t k = 0; k < samples; ++k) {
      // In double: epoch × samples passes the 32-bit range on large runs.
      alfas_[static_cast<std::size_t>(k)] =
          (static_cast<double>(epoch) * samples + k) / ((static_cast<double>(epoch_count_) / 3.0) * samples);
    }
  } else {
    // Factors left from a run with convex combination would otherwise be handed to the engine
    // again.
    alfas_.clear();
  }
  Check(engine.LearnSOFMBatch(samples, x, alfas_));
}

bool Classifier3::StoreResults() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.StoreResults");
  frame.Step([&] {
    const std::vector<double>& x = ScaledInputs();
    const SafeArray& m = MatrixOf(inputs_);
    const std::int32_t samples = GetSamplesCount();
    SafeArray& out = outputs_.Array();
    // One engine call finds every sample's winner (inputs taken whole with convex combination).
    // Should the call fail, the samples before the failing one get their clusters and the
    // others keep what they held, as when each sample was a call of its own.
    alfas_.assign(use_convex_ ? static_cast<std::size_t>(samples) : 0, 1.0);
    // The marker shows which samples a failed call never reached, and the loop below stops at the
    // first of them.
    winners_.assign(static_cast<std::size_t>(samples), kNoWinnerYet);
    const pa::HRESULT hr = BatchEngine().ClosestNeuronsBatch(samples, x, alfas_, winners_);
    for (std::int32_t r = m.LBound(1); r <= m.UBound(1); ++r) {
      const std::int32_t winner = winners_[static_cast<std::size_t>(r - m.LBound(1))];
      if (winner == kNoWinnerYet) break;
      // Winners count from 0 and clusters from 1, so neuron 2 is stored as cluster 3. A negative
      // winner is stored as 0.
      out.Set(r, Variant(winner >= 0 ? winner + 1 : std::int32_t{0}));
    }
    // The call's result is checked only now, so that winners found before a failure are stored
    // first.
    Check(hr);
  });
  const bool ok = !frame.Aborted();
  frame.Exit();
  return ok;
}

const std::vector<double>& Classifier3::ScaledInputs() {
  // Training asks for this copy in every epoch, so the conversion is done once for each matrix
  // version and scaling setting.
  if (scaled_valid_ && scaled_version_ == inputs_version_ && scaled_auto_scale_ == auto_scale_)
    return scaled_inputs_;
  // The copy counts as invalid until it is complete; an exception halfway would otherwise leave
  // partly filled data that looks current.
  scaled_valid_ = false;
  const SafeArray& m = MatrixOf(inputs_);
  const std::int32_t samples = GetSamplesCount();
  const std::int32_t columns = GetColumnsCount();
  // The copy is laid out row after row, unlike the matrix, because the engine takes it sample by
  // sample.
  scaled_inputs_.resize(static_cast<std::size_t>(samples) * static_cast<std::size_t>(columns));
  std::vector<const Variant*> column(static_cast<std::size_t>(columns));
  for (std::int32_t j = 0; j < columns; ++j) column[static_cast<std::size_t>(j)] = ColumnOf(m, j);
  double* x = scaled_inputs_.data();
  for (std::int32_t row = 0; row < samples; ++row) {
    for (std::int32_t j = 0; j < columns; ++j) {
      const auto k = static_cast<std::size_t>(j);
      double v = AsNumber(column[k][row]);
      // The extremes belong to the same matrix, since the Inputs setter computes them. The lowest
      // value of a column becomes 0.001 and the highest 0.999.
      if (auto_scale_) v = ScaleValue(v, min_values_[k], max_values_[k], 0.001, 0.999);
      *x++ = v;
    }
  }
  scaled_version_ = inputs_version_;
  scaled_auto_scale_ = auto_scale_;
  scaled_valid_ = true;
  return scaled_inputs_;
}

}  // namespace ctvncls
