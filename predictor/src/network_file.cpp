// Network files: four lines of value ranges (input minima, input maxima, output minima, output
// maxima; numbers joined by TAB, each line ended by CR LF), then the engine's network text.
// Numbers are written as the user's locale writes them; on reading a field may use "." or ","
// as its decimal sign, so that a file written under another locale reads the same.
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ctvnet/neural_network.h"
#include "ctvnptr/frm_main.h"
#include "ctvnptr/predictor3.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/regex/regexp.h"
#include "platform/runtime/numtext.h"
#include "platform/system/files.h"

namespace ctvnptr {

namespace pa = platform::automation;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A field of a scaling line: optional blanks, a sign, digits with one decimal sign ("." or
// ","), an exponent; no group separators. Nothing else is a number.
bool ParseField(std::string_view field, double& value) {
  std::size_t b = 0, e = field.size();
  while (b < e && (field[b] == ' ' || field[b] == '\t')) ++b;
  while (e > b && (field[e - 1] == ' ' || field[e - 1] == '\t')) --e;
  std::string text(field.substr(b, e - b));
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    text[i++] = '.';
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string LineOf(const Predictor3::ColumnRange& range) {
  if (!range.allocated || range.values.empty()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
  std::string line;
  for (std::size_t i = 0; i < range.values.size(); ++i) {
    if (i > 0) line += '\t';
    line += platform::runtime::FormatDouble(range.values[i]);
  }
  return line + std::string(kCrLf);
}

// The activation type of a network text's "funcs:" line, when it has a non-negative one that
// fits 32 bits.
bool ActivationOf(std::string_view network_text, std::int32_t& type) {
  platform::regex::RegExp re;
  re.Pattern("funcs: (\\d+)");
  re.Multiline(true);
  const auto matches = re.Execute(network_text);
  if (matches.Count() == 0) return false;
  const std::string digits = matches.Item(0).SubMatches().Item(0);
  long long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n > INT32_MAX) return false;
  type = static_cast<std::int32_t>(n);
  return true;
}

// The number of weight lines ("syn ...") of a network text.
std::size_t WeightLines(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\nsyn "); at != std::string_view::npos; at = text.find("\nsyn ", at + 1))
    ++count;
  return count;
}

}  // namespace

std::string Predictor3::ScalingLines() const {
  return LineOf(net_min_inputs_) + LineOf(net_max_inputs_) + LineOf(net_min_outputs_) +
         LineOf(net_max_outputs_);
}

void Predictor3::SaveNetwork(const std::string& file_name) {
  if (!network_) return;
  // Everything is put together before the file is touched: a failure leaves it as it was.
  std::string text = ScalingLines();
  std::string network_text;
  pa::RaiseIfFailed(network_->ExportSynapses(&network_text));
  text += network_text;
  platform::system::WriteTextFile(file_name, text);
  SetState(SAVED_NETWORK);
}

void Predictor3::LoadNetwork(const std::string& file_name) {
  DeleteNetwork();
  try {
    // The network text is what remains of the file once the scaling lines are taken off: no
    // second copy of a large file is made.
    std::string text = platform::system::ReadTextFile(file_name);
    const std::size_t first_break = text.find(kCrLf);
    // Position from 1 of the first line break, 0 when there is none.
    const std::size_t p = first_break == std::string::npos ? 0 : first_break + 1;
    if (p + 1 < text.size()) {
      ColumnRange* targets[] = {&net_min_inputs_, &net_max_inputs_, &net_min_outputs_, &net_max_outputs_};
      std::size_t start = 0;
      for (ColumnRange* target : targets) {
        const std::size_t end = text.find(kCrLf, start);
        if (end == std::string::npos) pa::RaiseError(pa::errnum::InvalidProcedureCall);
        const std::string_view line(text.data() + start, end - start);
        start = end + kCrLf.size();
        if (line.empty()) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
        std::vector<std::string_view> fields;
        for (std::size_t from = 0;;) {
          const std::size_t tab = line.find('\t', from);
          fields.push_back(
              line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
          if (tab == std::string_view::npos) break;
          from = tab + 1;
        }
        target->allocated = true;
        target->lower = 1;
        target->values.assign(fields.size(), 0.0);
        for (std::size_t i = 0; i < fields.size(); ++i) {
          double value = 0;
          if (!ParseField(fields[i], value)) {
            // Not a number: no network, and no error.
            SetState(NO_NETWORK);
            return;
          }
          target->values[i] = value;
        }
      }
      text.erase(0, start);
    }
    NewEngine();
    pa::RaiseIfFailed(network_->CreateNetwork(text));
    // The engine leaves weights a text does not reach at random values: a file cut short would
    // predict with them. Every weight of the network must be in the file, its line complete.
    std::string whole;
    pa::RaiseIfFailed(network_->ExportSynapses(&whole));
    if (WeightLines(text) != WeightLines(whole) || !text.ends_with('\n'))
      pa::RaiseError(pa::errnum::InputPastEndOfFile,
                     "The network file " + file_name + " ends before its last weight: it is damaged.");
    activation_function_ = FUNC_EXP05;
    try {
      std::int32_t type = 0;
      if (ActivationOf(text, type)) {
        if (!frm_main_) pa::RaiseError(pa::errnum::ObjectNotSet);
        frm_main_->ActivationFunction(type);
        activation_function_ = type;
      }
    } catch (...) {
    }
    pa::Err().Clear();
  } catch (...) {
    ReleaseEngine();
    try {
      SetState(NO_NETWORK);
    } catch (...) {
    }
    throw;
  }
  SetState(LOADED_NETWORK);
  last_weights_delta_ = 0;
  last_epochs_count_ = 0;
}

}  // namespace ctvnptr
