// The network text: writer and the two readers.
//
//   layers: L I c0 c1 ...      funcs: t      layer k: in n      neuron j: in+1      syn i: w
//
// Lines end with CR LF when written; readers split at LF only. Reading follows the rules of the
// C library's formatted input: a blank in a pattern matches any run of white space (none too),
// %d reads an integer, %lf a floating-point number, every other character matches itself.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "ctvnet/network.h"

namespace ctvnet {
namespace {

bool IsSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// An integer after optional white space and sign; saturates far outside the 32-bit range.
bool ScanInt(const char*& p, const char* end, std::int64_t& out) noexcept {
  const char* q = p;
  while (q < end && IsSpace(*q)) ++q;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q == end || !IsDigit(*q)) return false;
  std::int64_t v = 0;
  for (; q < end && IsDigit(*q); ++q)
    if (v < (std::int64_t{1} << 40)) v = v * 10 + (*q - '0');
  out = negative ? -v : v;
  p = q;
  return true;
}

bool IsHexDigit(char c) noexcept { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a number out of the double's range lies below 1 in magnitude (so it rounds to zero)
// rather than above (so it is infinite). Its text is [q, end): digits, point and exponent part.
// The place of the first nonzero digit plus the exponent tells the two ends of the range apart.
bool BelowOne(const char* q, const char* end, bool hex) noexcept {
  constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far beyond any double, never overflows
  const auto digit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
  std::int64_t lead = -1;  // the power of the base at the first nonzero digit
  bool found = false;
  for (; q < end && digit(*q); ++q) {
    found = found || *q != '0';
    if (found && lead < kCap) ++lead;
  }
  if (q < end && *q == '.') ++q;
  if (!found)
    for (; q < end && digit(*q) && *q == '0'; ++q)
      if (lead > -kCap) --lead;
  while (q < end && digit(*q)) ++q;
  std::int64_t exponent = 0;
  if (q < end && (*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P')) {
    ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q < end && IsDigit(*q); ++q)
      if (exponent < kCap) exponent = exponent * 10 + (*q - '0');
    if (negative) exponent = -exponent;
  }
  // A hexadecimal digit is four binary places; the exponent after p counts binary places.
  return (hex ? 4 * lead : lead) + exponent < 0;
}

// A floating-point number after optional white space, as the C library reads one: decimal or
// hexadecimal notation, "inf", "infinity" or "nan", each with an optional sign. A number beyond
// the largest double is infinite; one below the smallest rounds to the nearest double, zero or
// subnormal, keeping its sign.
bool ScanDouble(const char*& p, const char* end, double& out) noexcept {
  const char* q = p;
  while (q < end && IsSpace(*q)) ++q;
  bool negative = false;
  if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q == end || *q == '+' || *q == '-') return false;
  const bool hex = end - q > 1 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X');
  if (hex && !(end - q > 2 && (IsHexDigit(q[2]) || q[2] == '.'))) {
    // "0x" not followed by a hexadecimal mantissa: the number is the 0 before the x.
    out = negative ? -0.0 : 0.0;
    p = q + 1;
    return true;
  }
  double v = 0.0;
  const char* digits = hex ? q + 2 : q;
  auto [next, ec] =
      std::from_chars(digits, end, v, hex ? std::chars_format::hex : std::chars_format::general);
  if (ec == std::errc::invalid_argument) {
    if (!hex) return false;
    v = 0.0;  // "0x." without digits: again the 0 before the x
    next = q + 1;
  } else if (ec == std::errc::result_out_of_range) {
    v = BelowOne(digits, next, hex) ? 0.0 : std::numeric_limits<double>::infinity();
  }
  out = negative ? -v : v;
  p = next;
  return true;
}

// Matches `pattern` at the start of `text`; %d fills ints in order, %lf fills *real. Values
// not reached keep what the caller put there.
void Match(std::string_view text, const char* pattern, std::int64_t* ints, double* real = nullptr) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  for (const char* f = pattern; *f; ++f) {
    if (*f == ' ') {
      while (p < end && IsSpace(*p)) ++p;
    } else if (f[0] == '%' && f[1] == 'd') {
      if (!ScanInt(p, end, *ints++)) return;
      ++f;
    } else if (f[0] == '%' && f[1] == 'l' && f[2] == 'f') {
      if (!ScanDouble(p, end, *real)) return;
      f += 2;
    } else {
      if (p == end || *p != *f) return;
      ++p;
    }
  }
}

// The text as a C string: it ends at the first NUL.
std::string_view CText(std::string_view text) noexcept {
  const auto nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

template <class T>
void Append(std::string& out, T value) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, r.ptr);
}

void AppendWeight(std::string& out, double w) {
  if (!std::isfinite(w)) {
    out += std::isnan(w) ? (std::signbit(w) ? "-nan" : "nan") : (w < 0 ? "-inf" : "inf");
    return;
  }
  char buf[400];  // the largest double has 309 integer digits
  const auto r = std::to_chars(buf, buf + sizeof buf, w, std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

}  // namespace

const std::string* Network::ExportText() noexcept {
  if (layers_.empty()) return nullptr;
  try {
    std::string text;
    text.reserve(64 + weights_.size() * 20 + activations_.size() * 16);
    text += "layers: ";
    Append(text, LayerCount());
    text += ' ';
    Append(text, inputCount_);
    for (const Layer& layer : layers_) {
      text += ' ';
      Append(text, layer.neuronCount_);
    }
    text += "\r\nfuncs: ";
    Append(text, type_);
    text += "\r\n";
    for (std::int32_t k = 0; k < LayerCount(); ++k) {
      const Layer& layer = layers_[static_cast<std::size_t>(k)];
      text += "layer ";
      Append(text, k);
      text += ": ";
      Append(text, layer.inputCount_);
      text += ' ';
      Append(text, layer.neuronCount_);
      text += "\r\n";
      for (std::int32_t j = 0; j < layer.neuronCount_; ++j) {
        text += "neuron ";
        Append(text, j);
        text += ": ";
        Append(text, layer.Stride());
        text += "\r\n";
        const double* w = layer.W(j);
        for (std::int32_t i = 0; i <= layer.inputCount_; ++i) {
          text += "syn ";
          Append(text, i);
          text += ": ";
          AppendWeight(text, w[i]);
          text += "\r\n";
        }
      }
    }
    exportText_ = std::move(text);
    return &*exportText_;
  } catch (const std::bad_alloc&) {
    exportText_.reset();
    return nullptr;
  }
}

std::unique_ptr<Network> Network::CreateFromDefinition(std::string_view text, RandomSource* random) {
  text = CText(text);
  if (text.size() < 5) throw EngineError(errcode::InvalidParameter);

  std::int64_t head[2] = {0, 0};
  Match(text, "layers: %d %d", head);
  const std::int64_t L = head[0], I = head[1];
  if (I < 1 || I > kMaxTextUnits || L < 1 || L > kMaxTextLayers) throw EngineError(errcode::InvalidParameter);

  // The counts follow the third blank of the first line, one per further blank.
  const std::size_t lf = text.find('\n');
  const std::string_view first = text.substr(0, lf);
  const char* end = first.data() + first.size();
  const char* p = first.data();
  for (int blanks = 0; blanks < 3; ++blanks) {
    p = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
    if (!p) throw EngineError(errcode::InvalidParameter);
    ++p;
  }
  std::vector<std::int32_t> counts(static_cast<std::size_t>(L));
  std::int64_t synapses = 0;
  for (std::int64_t k = 0; k < L; ++k) {
    if (k > 0) {
      p = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
      if (!p) throw EngineError(errcode::InvalidParameter);
      ++p;
    }
    std::int64_t c = 0;
    if (!ScanInt(p, end, c) || c < 1 || c > kMaxTextUnits) throw EngineError(errcode::InvalidParameter);
    counts[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(c);
    synapses += c * ((k == 0 ? I : counts[static_cast<std::size_t>(k - 1)]) + 1);
    if (synapses > kMaxSynapses) throw EngineError(errcode::InvalidParameter);
  }
  // A text that ends on its first line has no type line and no weights.
  if (lf == std::string_view::npos) throw EngineError(errcode::InvalidParameter);

  std::int32_t type = 0;
  const std::string_view second = text.substr(lf + 1);
  if (second.starts_with("funcs:")) {
    std::int64_t t = 0;
    Match(second, "funcs: %d", &t);
    type = static_cast<std::int32_t>(t);
  }

  auto net =
      CreateFromSizes(static_cast<std::int32_t>(L), static_cast<std::int32_t>(I), counts, 1.0, type, random);
  net->error_ = errcode::None;
  // Weights the text does not supply keep their random values; a non-finite one refuses it.
  net->ImportText(text);
  return net;
}

bool Network::ImportText(std::string_view text) {
  if (layers_.empty()) return false;
  text = CText(text);
  if (text.size() <= 1) return true;

  // One reading of the text; `write` stores the weights, otherwise the reading only looks for
  // a weight that is not a finite number (and stops there with nullopt).
  const auto read = [this, text](bool write) -> std::optional<bool> {
    std::string_view line = text;
    // Steps to the next line; false when the text has ended: no line feed follows the current
    // line, or nothing follows that line feed.
    auto next_line = [&line]() {
      const std::size_t lf = line.find('\n');
      if (lf == std::string_view::npos || lf + 1 == line.size()) return false;
      line.remove_prefix(lf + 1);
      return true;
    };

    std::int64_t v[3] = {0, 0, 0};
    Match(line, "layers: %d", v);
    if (v[0] != LayerCount()) return false;
    if (!next_line()) return true;
    v[0] = 0;
    Match(line, "funcs: %d", v);  // read, not used
    if (!next_line()) return true;

    for (std::int32_t k = 0; k < LayerCount(); ++k) {
      Layer& layer = layers_[static_cast<std::size_t>(k)];
      v[0] = v[1] = v[2] = 0;
      Match(line, "layer %d: %d %d", v);
      if (v[0] != k || v[1] != layer.inputCount_ || v[2] != layer.neuronCount_) return false;
      if (!next_line()) return true;
      for (std::int32_t j = 0; j < layer.neuronCount_; ++j) {
        v[0] = v[1] = 0;
        Match(line, "neuron %d: %d", v);
        if (v[0] != j || v[1] != layer.Stride()) return false;
        if (!next_line()) return true;
        if (write) layer.SettleNet(j);
        double* w = layer.W(j);
        for (std::int32_t i = 0; i <= layer.inputCount_; ++i) {
          v[0] = 0;
          double value = 0.0;
          Match(line, "syn %d: %lf", v, &value);
          if (v[0] != i) return false;
          if (!std::isfinite(value)) return std::nullopt;
          if (write) w[i] = value;
          if (!next_line()) return true;
        }
      }
    }
    return false;  // something follows the last weight line
  };

  // A text with a weight that is not a finite number is refused before any weight changes.
  if (!read(false)) Fail(errcode::BadInputs);
  return *read(true);
}

}  // namespace ctvnet
