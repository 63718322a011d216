/*
 * Keeps pattern data with the minimum and maximum of its columns, builds a neural network sized
 * from that data and the dialog's settings, and runs values through it. Assigning inputs and
 * outputs computes the ranges and moves a version number, by which rows already scaled are
 * recognised as current or stale. CreateNetwork relies on that data, so it is assigned first;
 * prediction then scales into the activation function's range, propagates, and scales the results
 * back. A null network_ means there is no network. State changes go through SetState, whose event
 * lets a listener alter the new state. Live objects share one error handler, while each has its
 * own dialog.
 */
#include "ctvnptr/predictor3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <utility>

#include "common/error_handler.h"
#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/interface.h"
#include "platform/automation/safearray.h"

namespace ctvnptr {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

namespace {

// The slot is empty before the first Predictor3 is constructed and again after the last one is
// destroyed.
std::unique_ptr<common::CErrorHandler>& HandlerSlot() {
  static std::unique_ptr<common::CErrorHandler> handler;
  return handler;
}

int& LiveObjects() {
  static int count = 0;
  return count;
}

// A cell property forwards to the dialog and drops any error.
template <class F>
void Quietly(F&& step) {
  try {
    step();
  } catch (...) {
  }
  // Runs after success too, so error information recorded before the step is wiped as well.
  pa::Err().Clear();
}

}  // namespace

// State is the one argument not declared ByVal: a listener can change it, and SetState reads it
// back. The epoch numbers and the error go out by value.
const pa::EventInterface& Predictor3Events() {
  static const pa::EventInterface events(
      "__Predictor3", {{"OnEpochStart", kOnEpochStart, {pa::P("epoch").ByVal()}},
                       {"OnEpochEnd", kOnEpochEnd, {pa::P("epoch").ByVal(), pa::P("Error").ByVal()}},
                       {"OnStateChanged", kOnStateChanged, {pa::P("State")}}});
  return events;
}

// Null while no Predictor3 is alive. The pointer is borrowed: constructing another Predictor3
// replaces the handler and destroys the old one, so it must not be held across that.
common::CErrorHandler* ErrHandler() { return HandlerSlot().get(); }

// The interval that data is scaled into before the network sees it, and out of again afterwards.
// Training and prediction must both take it from here, or outputs would be scaled back from a
// different interval than the targets were scaled into.
TargetRange TargetRangeOf(std::int32_t activation_function) noexcept {
  switch (activation_function) {
    case FUNC_DEFAULT:
    case FUNC_EXP05:
      return {-0.4, 0.4};
    case FUNC_ZEROT:
    case FUNC_EXP:
      return {0.1, 0.9};
    case FUNC_TANH:
    case FUNC_EXP11:
      return {-0.9, 0.9};
    default:
      // An unknown function gives an interval of no width. With auto scaling, ScaleValue then
      // turns each input into 0 and each output into its column's minimum.
      return {0, 0};
  }
}

// Takes an index in the array's own numbering, while Nth counts from 0 whatever the lower bound.
// With lower = 1 and values 5 and 7, At(2) and Nth(1) both give 7.
double Predictor3::ColumnRange::At(std::int32_t index) const {
  // Widened to 64 bits because the subtraction can leave the 32-bit range, for example the
  // smallest index with lower = 1.
  const std::int64_t position = static_cast<std::int64_t>(index) - lower;
  if (!allocated || position < 0 || position >= static_cast<std::int64_t>(values.size()))
    pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return values[static_cast<std::size_t>(position)];
}

double Predictor3::ColumnRange::Nth(std::int32_t position) const {
  if (!allocated || position < 0 || static_cast<std::size_t>(position) >= values.size())
    pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return values[static_cast<std::size_t>(position)];
}

Predictor3::Predictor3() : events_(Predictor3Events()) {
  // Each new object sets the library's handler up afresh; the last object to go releases it.
  auto profile = common::profiles::Prediction();
  profile.SupportMail = kSupportMail;
  HandlerSlot() = std::make_unique<common::CErrorHandler>(std::move(profile));
  ++LiveObjects();
  HandlerSlot()->StartUp();
  frm_main_ = pa::MakeRef<frmMain>();
  // The dialog gets a plain pointer back to this object, which the destructor and UnloadfrmMain
  // take away before unloading it.
  frm_main_->Owner(this);
  SetState(NO_NETWORK);
}

// The dialog loses its link to this object before it is unloaded, so that unloading cannot call
// back through it into an object being destroyed. The steps that call the dialog and the engine
// run in Quietly, since an exception leaving a destructor ends the process.
Predictor3::~Predictor3() {
  if (frm_main_) {
    Quietly([&] { frm_main_->Owner(nullptr); });
    Quietly([&] { platform::ui::Unload(*frm_main_); });
    frm_main_ = nullptr;
  }
  excel_application_ = Variant::Nothing();
  // The network goes without an event: nobody listens any more.
  events_.UnadviseAll();
  Quietly([&] {
    if (network_) network_->DeleteNetwork();
  });
  ReleaseEngine();
  if (--LiveObjects() == 0) HandlerSlot().reset();
}

// The member is set before the event, so a listener that queries the object sees the new state.
// Whatever the listener leaves in the argument then becomes the state; a value that does not
// convert to a Long raises an error.
void Predictor3::SetState(std::int32_t state) {
  state_ = state;
  std::vector<Variant> args{Variant(state_)};
  events_.Raise(kOnStateChanged, args);
  state_ = pa::CLng(args[0]);
}

// The text stays empty when the dialog is gone or its property fails, so a caller cannot tell that
// from an empty cell. The other cell properties work alike, and their setters then do nothing.
std::string Predictor3::CellInputs() const {
  std::string text;
  Quietly([&] { text = DialogOrRaise().inputs(); });
  return text;
}
void Predictor3::CellInputs(const std::string& value) {
  Quietly([&] { DialogOrRaise().inputs(value); });
}
std::string Predictor3::CellOutputs() const {
  std::string text;
  Quietly([&] { text = DialogOrRaise().outputs(); });
  return text;
}
void Predictor3::CellOutputs(const std::string& value) {
  Quietly([&] { DialogOrRaise().outputs(value); });
}
std::string Predictor3::CellPredictInputs() const {
  std::string text;
  Quietly([&] { text = DialogOrRaise().PredictInputs(); });
  return text;
}
void Predictor3::CellPredictInputs(const std::string& value) {
  Quietly([&] { DialogOrRaise().PredictInputs(value); });
}
std::string Predictor3::CellPredictOutputs() const {
  std::string text;
  Quietly([&] { text = DialogOrRaise().PredictOutputs(); });
  return text;
}
void Predictor3::CellPredictOutputs(const std::string& value) {
  Quietly([&] { DialogOrRaise().PredictOutputs(value); });
}

frmMain& Predictor3::DialogOrRaise() const {
  if (!frm_main_) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *frm_main_;
}

// Both ranges take the matrix's own lower column bound, so At accepts the same column numbers as
// the matrix. Rows are the first dimension, columns the second.
void Predictor3::ColumnRanges(const Variant& matrix, ColumnRange& max, ColumnRange& min) {
  const SafeArray& m = matrix.Array();
  if (m.Dimensions() != 2) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  const std::int32_t first = m.LBound(2), last = m.UBound(2);
  const std::size_t columns = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
  for (ColumnRange* r : {&max, &min}) {
    r->allocated = true;
    r->lower = first;
    r->values.assign(columns, 0.0);
  }
  for (std::int32_t c = first; c <= last; ++c) {
    const std::size_t k = static_cast<std::size_t>(c - first);
    // Starting from the column's first row rather than from 0 keeps 0 out of the range: a column
    // of 5, 8 and 6 gives 5 to 8.
    const double start = pa::CDbl(m.Get(m.LBound(1), c));
    max.values[k] = min.values[k] = start;
    for (std::int32_t r = m.LBound(1); r <= m.UBound(1); ++r) {
      const double v = pa::CDbl(m.Get(r, c));
      if (v > max.values[k]) max.values[k] = v;
      if (v < min.values[k]) min.values[k] = v;
    }
  }
}

// A value that is no array is ignored without an error, and the earlier data stays.
void Predictor3::inputs(const Variant& value) {
  if (!value.IsArray()) return;
  inputs_ = value;
  // Moved before the ranges are computed, so rows scaled from the earlier data stop matching even
  // if ColumnRanges raises an error.
  ++inputs_version_;
  ColumnRanges(inputs_, max_inputs_, min_inputs_);
}

void Predictor3::outputs(const Variant& value) {
  if (!value.IsArray()) return;
  outputs_ = value;
  ++outputs_version_;
  ColumnRanges(outputs_, max_outputs_, min_outputs_);
}

namespace {

// Rows (dimension 1) or columns (dimension 2) of a stored pattern array; 9 for an array of
// another shape, 13 for a value that is no array.
std::int32_t Extent(const Variant& patterns, int dimension) {
  if (!patterns.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  const SafeArray& m = patterns.Array();
  if (m.Dimensions() < dimension) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  return m.UBound(dimension) - m.LBound(dimension) + 1;
}

}  // namespace

// Without data the counts are one input, one output and no patterns, so CreateNetwork can still
// size a network.
std::int32_t Predictor3::InputsCount() const { return inputs_.IsEmpty() ? 1 : Extent(inputs_, 2); }
std::int32_t Predictor3::PatternsCount() const { return inputs_.IsEmpty() ? 0 : Extent(inputs_, 1); }
std::int32_t Predictor3::OutputsCount() const { return outputs_.IsEmpty() ? 1 : Extent(outputs_, 2); }

// Maps v linearly from a..b to c..d. With 10..20 to -0.4..0.4, 12.5 becomes 0.25 * 0.8 - 0.4 =
// -0.2. Nothing is clamped: 25 becomes 0.8, outside the target interval.
double Predictor3::ScaleValue(double v, double a, double b, double c, double d) {
  // Covers scaling back to a constant output column: if it holds only 7, the result is 7 whatever
  // the network gave.
  if (c == d) return c;
  // A constant source column would divide by zero; its values go to the low end instead.
  if (!(a < b || a > b)) return c;  // equal, or not comparable
  const double result = (v - a) / (b - a) * (d - c) + c;
  if (!std::isfinite(result)) pa::RaiseError(pa::errnum::Overflow);
  return result;
}

// The two interfaces belong to one engine object, so a batch call works on the same weights as a
// single one.
void Predictor3::NewEngine() {
  network_object_ = pa::CreateObject(ctvnet::CLSID_NeuralNetwork);
  network_ = pa::InterfaceOf<ctvnet::INeuralNetwork>(network_object_.get());
  network_batch_ = pa::InterfaceOf<ctvnet::INeuralNetworkBatch>(network_object_.get());
}

void Predictor3::ReleaseEngine() noexcept {
  network_ = nullptr;
  network_batch_ = nullptr;
  network_object_ = nullptr;
}

// The old network is deleted before the dialog is read, so an error while reading the settings
// leaves no network.
void Predictor3::CreateNetwork() {
  DeleteNetwork();
  frmMain& dialog = DialogOrRaise();
  init_weight_ = dialog.InitialWeights();
  activation_function_ = dialog.ActivationFunction();
  auto_scale_ = dialog.ScaleValues();
  error_ = dialog.MinimumWeightsDelta();
  max_epoch_count_ = dialog.EpochsCount();
  learning_rate_ = dialog.LearningRate();
  momentum_ = dialog.Momentum();
  const std::int32_t inputs = InputsCount();
  SafeArray sizes(pa::VarType::Long, {{0, 1}});
  const std::int32_t neurons = dialog.NeuronsCount();
  // A neuron count of 0 asks for a default of twice the inputs plus two: 3 inputs give 8 hidden
  // neurons. The sum is made in 64 bits so that the check below can catch a result too large for a
  // Long.
  std::int64_t hidden = neurons != 0 ? neurons : 2 * static_cast<std::int64_t>(inputs) + 2;
  if (hidden > INT32_MAX) pa::RaiseError(pa::errnum::Overflow);
  sizes.Set(0, Variant(static_cast<std::int32_t>(hidden)));
  sizes.Set(1, Variant(OutputsCount()));
  NewEngine();
  pa::RaiseIfFailed(network_->CreateNetworkEx(2, inputs, &sizes, init_weight_, activation_function_));
  // The new network is paired with the data it is built for, so that a save before training
  // carries this data's ranges rather than those of an earlier network.
  net_max_inputs_ = max_inputs_;
  net_min_inputs_ = min_inputs_;
  net_max_outputs_ = max_outputs_;
  net_min_outputs_ = min_outputs_;
  last_weights_delta_ = 0;
  last_epochs_count_ = 0;
  SetState(NEW_NETWORK);
}

// Without a network this returns at once and raises no event, so callers need not test first.
void Predictor3::DeleteNetwork() {
  if (!network_) return;
  // The object goes whatever its last call says.
  const pa::HRESULT hr = network_->DeleteNetwork();
  ReleaseEngine();
  pa::RaiseIfFailed(hr);
  SetState(NO_NETWORK);
}

Variant Predictor3::GetOutputValues(const Variant& input_values) {
  const TargetRange range = TargetRangeOf(activation_function_);
  if (!input_values.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  const SafeArray& in = input_values.Array();
  if (in.Dimensions() != 1) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  const std::int32_t inputs = InputsCount();
  SafeArray& x = InputScratch(inputs);
  for (std::int32_t i = 0; i < inputs; ++i) {
    double v = pa::CDbl(in.Get(in.LBound(1) + i));
    if (auto_scale_) v = ScaleValue(v, min_inputs_.Nth(i), max_inputs_.Nth(i), range.low, range.high);
    x.At(i).SetDouble(v);
  }
  SafeArray out;
  Propagate(out);
  if (auto_scale_) {
    const std::int32_t outputs = OutputsCount();
    for (std::int32_t k = 0; k < outputs; ++k) {
      const double o = pa::CDbl(out.Get(out.LBound(1) + k));
      out.Set(out.LBound(1) + k,
              Variant(ScaleValue(o, range.low, range.high, min_outputs_.Nth(k), max_outputs_.Nth(k))));
    }
  }
  return Variant(std::move(out));
}

// Returns the member array itself, rebuilt only when the number of inputs changes. Old values
// remain in it, so the caller must fill each element before Propagate sends it to the engine.
SafeArray& Predictor3::InputScratch(std::int32_t inputs) {
  SafeArray& x = input_scratch_;
  if (x.Dimensions() != 1 || x.LBound(1) != 0 || x.UBound(1) != inputs - 1)
    x = SafeArray::Vector(0, inputs - 1);
  return x;
}

void Predictor3::Propagate(SafeArray& outputs) {
  if (!network_) pa::RaiseError(pa::errnum::ObjectNotSet);
  pa::RaiseIfFailed(network_->SetInputValues(&input_scratch_));
  pa::RaiseIfFailed(network_->PropagateBP());
  pa::RaiseIfFailed(network_->GetOutputValues(&outputs));
}

// Gives one value per pattern, in row order: the network's first output, scaled back when auto
// scaling is on.
std::vector<double> Predictor3::FirstOutputsOfPatterns() {
  const TargetRange range = TargetRangeOf(activation_function_);
  if (!inputs_.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
  const SafeArray& m = inputs_.Array();
  const std::int32_t inputs = InputsCount();
  const std::int32_t rows = std::max(0, m.UBound(1) - m.LBound(1) + 1);
  const auto n_in = static_cast<std::size_t>(inputs);
  // The rows training has scaled are taken as they are; any others are scaled here, up to the
  // first that fails. The rows read go through the network in one call; a failed row's error
  // is raised after them.
  const std::int32_t kept = scaled_.Matches(*this, range.low, range.high) ? std::min(scaled_.rows, rows) : 0;
  std::span<const double> x(scaled_.inputs.data(), static_cast<std::size_t>(kept) * n_in);
  std::int32_t read = kept;
  std::exception_ptr failure;
  if (kept < rows) {
    // Copies the rows already scaled to the front of the buffer, so that one contiguous block can
    // go to the engine. This must precede the loop, which writes from row kept onward.
    chart_inputs_.assign(x.begin(), x.end());
    chart_inputs_.resize(static_cast<std::size_t>(rows) * n_in);
    try {
      // read rises only after a whole row is scaled. With 5 rows, 3 of them kept, and an error in
      // the last, it stops at 4 and the half-written row stays out of the span below.
      for (; read < rows; ++read) {
        double* row = chart_inputs_.data() + static_cast<std::size_t>(read) * n_in;
        for (std::int32_t i = 0; i < inputs; ++i) {
          double v = pa::CDbl(m.Get(m.LBound(1) + read, m.LBound(2) + i));
          if (auto_scale_) v = ScaleValue(v, min_inputs_.Nth(i), max_inputs_.Nth(i), range.low, range.high);
          row[i] = v;
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    x = std::span<const double>(chart_inputs_.data(), static_cast<std::size_t>(read) * n_in);
  }
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(rows));
  if (read > 0) {
    if (!network_) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::int32_t outputs = 0;
    pa::RaiseIfFailed(network_->GetNumberOfOutputs(&outputs));
    // The engine's own output count is the stride through the results, since the network may have
    // been built for other data than is now assigned. With 3 outputs, row 2 starts at element 6.
    const auto n_out = static_cast<std::size_t>(std::max(outputs, 1));
    chart_outputs_.resize(static_cast<std::size_t>(read) * n_out);
    pa::RaiseIfFailed(network_batch_->PropagateBPBatch(read, x, chart_outputs_));
    for (std::int32_t r = 0; r < read; ++r) {
      double y = chart_outputs_[static_cast<std::size_t>(r) * n_out];
      if (auto_scale_) y = ScaleValue(y, range.low, range.high, min_outputs_.Nth(0), max_outputs_.Nth(0));
      values.push_back(y);
    }
  }
  // The caller then gets the error and none of the values computed above.
  if (failure) std::rethrow_exception(failure);
  return values;
}

std::string Predictor3::ShowMainForm() {
  frmMain& dialog = DialogOrRaise();
  // The dialog stays alive while it is shown, whatever a command does to the owner's link.
  pa::Ref<frmMain> keep(frm_main_);
  dialog.Show(platform::ui::vbModal);
  // Read once the modal Show has returned, so the result is the Tag as the dialog left it.
  return dialog.Tag();
}

// Afterwards DialogOrRaise raises an error, so CreateNetwork and ShowMainForm fail and the cell
// properties read as empty. A network already built can still predict.
void Predictor3::UnloadfrmMain() {
  if (!frm_main_) return;
  Quietly([&] { frm_main_->Owner(nullptr); });
  Quietly([&] { platform::ui::Unload(*frm_main_); });
  frm_main_ = nullptr;
}

}  // namespace ctvnptr
