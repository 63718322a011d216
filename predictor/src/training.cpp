// The training loop of Predictor3: every pattern in row order per epoch, one message pump per
// epoch, stopping at the weight-change limit, an abort or the epoch limit; an early stop is
// reported to the event log.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <utility>

#include "ctvnet/neural_network.h"
#include "ctvnptr/predictor3.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/safearray.h"
#include "platform/system/event_log.h"
#include "platform/system/message_loop.h"

namespace ctvnptr {

namespace pa = platform::automation;
using pa::SafeArray;
using pa::Variant;

ctvnet::INeuralNetwork& Predictor3::EngineOf(const pa::Object* started) const {
  // A call made while the messages ran may have deleted or replaced the network: this
  // training has none to go on with.
  if (!network_ || network_object_.get() != started) pa::RaiseError(pa::errnum::ObjectNotSet);
  return *network_;
}

bool Predictor3::ScaledPatterns::Matches(const Predictor3& p, double low_value,
                                         double high_value) const noexcept {
  return inputs_version == p.inputs_version_ && outputs_version == p.outputs_version_ &&
         auto_scale == p.auto_scale_ && low == low_value && high == high_value;
}

Predictor3::ScaledPatterns& Predictor3::PatternsFor(double low, double high) {
  if (!scaled_.Matches(*this, low, high)) {
    scaled_.rows = 0;
    scaled_.inputs.clear();
    scaled_.targets.clear();
    scaled_.inputs_version = inputs_version_;
    scaled_.outputs_version = outputs_version_;
    scaled_.auto_scale = auto_scale_;
    scaled_.low = low;
    scaled_.high = high;
  }
  return scaled_;
}

std::exception_ptr Predictor3::KeepPatterns(ScaledPatterns& kept, std::int32_t patterns, std::int32_t inputs,
                                            std::int32_t outputs, double low, double high) {
  const auto n_in = static_cast<std::size_t>(inputs), n_out = static_cast<std::size_t>(outputs);
  try {
    kept.inputs.resize(n_in * static_cast<std::size_t>(patterns));
    kept.targets.resize(n_out * static_cast<std::size_t>(patterns));
    for (std::int32_t p = kept.rows; p < patterns; ++p) {
      const SafeArray& in = inputs_.Array();
      double* row = kept.inputs.data() + n_in * static_cast<std::size_t>(p);
      for (std::int32_t i = 0; i < inputs; ++i) {
        double v = pa::CDbl(in.Get(in.LBound(1) + p, in.LBound(2) + i));
        if (auto_scale_) v = ScaleValue(v, min_inputs_.Nth(i), max_inputs_.Nth(i), low, high);
        row[i] = v;
      }
      if (!outputs_.IsArray()) pa::RaiseError(pa::errnum::TypeMismatch);
      const SafeArray& out = outputs_.Array();
      if (out.Dimensions() != 2) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      double* target = kept.targets.data() + n_out * static_cast<std::size_t>(p);
      for (std::int32_t k = 0; k < outputs; ++k) {
        double v = pa::CDbl(out.Get(out.LBound(1) + p, out.LBound(2) + k));
        if (auto_scale_) v = ScaleValue(v, min_outputs_.Nth(k), max_outputs_.Nth(k), low, high);
        target[k] = v;
      }
      kept.rows = p + 1;
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void Predictor3::TrainEpoch(const pa::Object* started, double low, double high, double& last_change) {
  const std::int32_t patterns = PatternsCount();
  const std::int32_t inputs = InputsCount();
  const std::int32_t outputs = OutputsCount();
  const auto n_in = static_cast<std::size_t>(inputs), n_out = static_cast<std::size_t>(outputs);
  ScaledPatterns& kept = PatternsFor(low, high);
  // A row is read and scaled the first time training reaches it; later epochs take it as kept.
  // Every row read is learned, in row order, in one engine call; a row that could not be read
  // raises its error after the rows before it were learned.
  std::exception_ptr failure;
  if (kept.rows < patterns) failure = KeepPatterns(kept, patterns, inputs, outputs, low, high);
  const std::int32_t rows = std::min(kept.rows, patterns);
  if (rows > 0) {
    EngineOf(started);  // the network this training began with, or an error
    pa::RaiseIfFailed(network_batch_->LearnBackBatch(
        rows, std::span<const double>(kept.inputs.data(), n_in * static_cast<std::size_t>(rows)),
        std::span<const double>(kept.targets.data(), n_out * static_cast<std::size_t>(rows)), &last_change));
  }
  if (failure) std::rethrow_exception(failure);
}

namespace {

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

void Predictor3::ReportEarlyStop(Stop stop, std::int32_t epochs, std::int32_t limit, double error,
                                 double minimum) {
  // Training that ends before the epochs asked for says which rule ended it and the error it
  // reached (the largest weight change of the last step), for the log and whoever runs it.
  if (stop == Stop::Limit) return;
  std::string text =
      "Training stopped after " + std::to_string(epochs) + " of " + std::to_string(limit) + " epochs: ";
  if (stop == Stop::Reached)
    text += "the error " + Number(error) + " fell below the minimum weight delta " + Number(minimum) + ".";
  else
    text += "it was cancelled; the error was " + Number(error) + " (minimum weight delta " + Number(minimum) +
            ").";
  platform::system::ReportEvent(platform::system::EventType::Information, "CtvnPtr.Predictor3", text);
}

void Predictor3::TrainNetwork() {
  const TargetRange range = TargetRangeOf(activation_function_);
  // The counts are taken first, even without a network: patterns of the wrong shape fail here.
  InputsCount();
  OutputsCount();
  if (!network_) return;
  // Held for the whole call: a network released from the pump stays a valid object to compare.
  const pa::Ref<pa::Object> started = network_object_;
  const std::int32_t state_before = state_;
  abort_training_ = false;
  Stop stop = Stop::Limit;
  try {
    SetState(NETWORK_TRAINING);
    pa::RaiseIfFailed(EngineOf(started.get()).SetNju(learning_rate_));
    pa::RaiseIfFailed(EngineOf(started.get()).SetMju(momentum_));
    double last_change = 0;
    const std::int32_t limit = max_epoch_count_;
    for (std::int32_t epoch = 1; epoch <= limit; ++epoch) {
      {
        std::vector<Variant> args{Variant(epoch)};
        events_.Raise(kOnEpochStart, args);
      }
      TrainEpoch(started.get(), range.low, range.high, last_change);
      last_weights_delta_ = last_change;
      last_epochs_count_ = epoch;
      {
        std::vector<Variant> args{Variant(epoch), Variant(last_change)};
        events_.Raise(kOnEpochEnd, args);
      }
      bool reached = false;
      pa::RaiseIfFailed(EngineOf(started.get()).DeltasMinimumReachedBP(error_, &reached));
      if (reached) {
        stop = Stop::Reached;
        break;
      }
      platform::system::DoEvents();
      if (abort_training_) {
        stop = Stop::Cancelled;
        break;
      }
      if (epoch == INT32_MAX) break;
    }
  } catch (...) {
    // The state goes back to what it was, unless a call from the pump has since set the
    // network (and the state) anew.
    if (network_ && network_object_.get() == started.get()) {
      try {
        SetState(state_before);
      } catch (...) {
      }
    }
    throw;
  }
  ReportEarlyStop(stop, last_epochs_count_, max_epoch_count_, last_weights_delta_, error_);
  net_max_inputs_ = max_inputs_;
  net_min_inputs_ = min_inputs_;
  net_max_outputs_ = max_outputs_;
  net_min_outputs_ = min_outputs_;
  SetState(TRAINED_NETWORK);
}

}  // namespace ctvnptr
