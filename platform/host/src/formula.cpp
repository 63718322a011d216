#include "formula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "internal.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/cell_format.h"
#include "platform/host/chart.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/regional.h"

namespace platform::host {

using namespace platform::automation;

namespace {
// Starts above the count of a list never made (0).
std::uint64_t formula_changes = 1;
}  // namespace

std::uint64_t FormulaSlot::Changes() noexcept { return formula_changes; }

FormulaSlot::FormulaSlot() noexcept = default;
FormulaSlot::FormulaSlot(const FormulaSlot& o) : p_(o.p_ ? std::make_unique<Formula>(*o.p_) : nullptr) {
  if (p_) ++formula_changes;
}
FormulaSlot::FormulaSlot(FormulaSlot&& o) noexcept : p_(std::move(o.p_)) {
  if (p_) ++formula_changes;
}
FormulaSlot& FormulaSlot::operator=(const FormulaSlot& o) {
  if (this != &o && (p_ || o.p_)) {
    p_ = o.p_ ? std::make_unique<Formula>(*o.p_) : nullptr;
    ++formula_changes;
  }
  return *this;
}
FormulaSlot& FormulaSlot::operator=(FormulaSlot&& o) noexcept {
  if (this != &o && (p_ || o.p_)) {
    p_ = std::move(o.p_);
    ++formula_changes;
  }
  return *this;
}
FormulaSlot::~FormulaSlot() {
  if (p_) ++formula_changes;
}
FormulaSlot::FormulaSlot(std::unique_ptr<Formula> f) noexcept : p_(std::move(f)) {
  if (p_) ++formula_changes;
}
void FormulaSlot::clear() noexcept {
  if (p_) ++formula_changes;
  p_.reset();
}

namespace detail {
namespace {

using Node = FormulaNode;
using NK = FormulaNode::Kind;

// The functions the host computes itself, with the numbers of arguments each takes.
struct Builtin {
  const char* name;
  std::size_t fewest, most;
};
constexpr std::size_t kMaxArguments = 255;
const Builtin kBuiltins[] = {{"SUM", 1, kMaxArguments},     {"MIN", 1, kMaxArguments},   {"MAX", 1, kMaxArguments},
                             {"AVERAGE", 1, kMaxArguments}, {"COUNT", 1, kMaxArguments}, {"ABS", 1, 1},
                             {"ROUND", 2, 2},               {"IF", 2, 3},                {"NA", 0, 0},
                             {"ISERROR", 1, 1},             {"ISNUMBER", 1, 1},          {"TRUE", 0, 0},
                             {"FALSE", 0, 0}};

const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (EqualNoCase(name, b.name)) return &b;
  return nullptr;
}

bool IsBuiltin(std::string_view name) { return FindBuiltin(name) != nullptr; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsDigitC(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaC(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) {
  return IsAlphaC(c) || IsDigitC(c) || c == '_' || c == '.' || c == '\\' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
}

struct ErrorText {
  const char* text;
  CellError code;
};
const ErrorText kErrorTexts[] = {{"#NULL!", CellError::Null}, {"#DIV/0!", CellError::Div0}, {"#VALUE!", CellError::Value},
                                 {"#REF!", CellError::Ref},   {"#NAME?", CellError::Name},  {"#NUM!", CellError::Num},
                                 {"#N/A", CellError::NA}};

std::string ErrorName(std::int32_t code) {
  for (const auto& e : kErrorTexts)
    if (static_cast<std::int32_t>(e.code) == code) return e.text;
  return "#VALUE!";
}

[[noreturn]] void Bad() { Fail("The formula you typed contains an error."); }
[[noreturn]] void TooDeep() {
  Fail("The specified formula cannot be entered because it uses more levels of nesting than are allowed.");
}

// Codes of the two-character comparisons in a Binary node's operator text.
constexpr char kNotEqual = 'n', kLessEqual = 'l', kGreaterEqual = 'g';

std::string OperatorText(char code) {
  switch (code) {
    case kNotEqual: return "<>";
    case kLessEqual: return "<=";
    case kGreaterEqual: return ">=";
    default: return std::string(1, code);
  }
}

// Recursive descent over the text after "=": one level of recursion per parenthesis or call
// open, loops for runs of operators.
class Parser {
 public:
  Parser(std::string_view s, Worksheet& ws, std::int32_t row, std::int32_t col, std::int32_t style, bool local)
      : s_(s), ws_(ws), row_(row), col_(col), r1c1_(style == xl::R1C1) {
    const auto& r = platform::runtime::Regional();
    dec_ = local ? r.decimalSeparator : '.';
    list_ = local ? r.listSeparator : ',';
    if (list_ == dec_) list_ = dec_ == ',' ? ';' : ',';
  }

  std::unique_ptr<Formula> Run() {
    auto f = std::make_unique<Formula>();
    f_ = f.get();
    f->root = Comparison();
    Skip();
    if (i_ != s_.size()) Bad();
    return f;
  }

 private:
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  char PeekAt(std::size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  // One precedence level: its operands left to right, one node for the whole run, so a long
  // flat formula is read in a loop and walked without recursion per operator.
  template <class ReadOperand, class ReadOperator>
  Node Level(ReadOperand operand, ReadOperator readOperator) {
    Node first = (this->*operand)();
    Node run;
    for (;;) {
      Skip();
      const char op = readOperator();
      if (!op) break;
      if (run.kind != NK::Binary) {
        run.kind = NK::Binary;
        run.args.push_back(std::move(first));
      }
      run.text += op;
      run.args.push_back((this->*operand)());
    }
    if (run.kind == NK::Binary) return run;
    return first;
  }

  // The operator at the cursor among `ops` (read past), or 0.
  char OneOf(std::string_view ops) {
    const char c = Peek();
    if (c == '\0' || ops.find(c) == std::string_view::npos) return 0;
    ++i_;
    return c;
  }

  Node Comparison() {
    return Level(&Parser::Concat, [this]() -> char {
      const char c = Peek(), next = PeekAt(1);
      if (c == '<' && next == '>') return i_ += 2, kNotEqual;
      if (c == '<' && next == '=') return i_ += 2, kLessEqual;
      if (c == '>' && next == '=') return i_ += 2, kGreaterEqual;
      return OneOf("=<>");
    });
  }
  Node Concat() {
    return Level(&Parser::Additive, [this] { return OneOf("&"); });
  }
  Node Additive() {
    return Level(&Parser::Multiplicative, [this] { return OneOf("+-"); });
  }
  Node Multiplicative() {
    return Level(&Parser::Power, [this] { return OneOf("*/"); });
  }
  Node Power() {
    return Level(&Parser::Unary, [this] { return OneOf("^"); });
  }
  // Signs before an operand and "%" after it, each run read in a loop and kept as one node.
  Node Unary() {
    std::string signs;
    for (;;) {
      Skip();
      if (Peek() != '-' && Peek() != '+') break;
      signs += s_[i_++];
    }
    Node a = Primary();
    std::string percents;
    for (;;) {
      Skip();
      if (Peek() != '%') break;
      ++i_;
      percents += '%';
    }
    if (!percents.empty()) a = Wrap(NK::Percent, std::move(percents), std::move(a));
    if (!signs.empty()) a = Wrap(NK::Sign, std::move(signs), std::move(a));
    return a;
  }
  static Node Wrap(NK kind, std::string text, Node inner) {
    Node n;
    n.kind = kind;
    n.text = std::move(text);
    n.args.push_back(std::move(inner));
    return n;
  }

  // A parenthesis or function call opens one level; the count bounds the parser's recursion.
  void Open() {
    if (++depth_ > kMaxFormulaNesting) TooDeep();
  }
  void Close() { --depth_; }

  Node RefNode(FormulaRef r) {
    Node n;
    n.kind = NK::Ref;
    n.ref = static_cast<std::int32_t>(f_->refs.size());
    f_->refs.push_back(r);
    return n;
  }

  // The sheet a prefix names; 1004 when there is none.
  Worksheet* SheetOf(const std::string& book, const std::string& sheet) {
    Workbook* wb = ws_.Book();
    if (!book.empty()) {
      Application* app = wb ? wb->App() : nullptr;
      Ref<Workbook> other = app ? app->FindWorkbook(book) : nullptr;
      if (!other) Bad();
      wb = other.get();
    }
    if (!wb) Bad();
    Ref<Worksheet> s = wb->FindSheet(sheet);
    if (!s) Bad();
    return s.get();
  }

  Node Primary() {
    Skip();
    const char c = Peek();
    if (c == '\0') Bad();
    if (c == '(') {
      ++i_;
      Open();
      Node n;
      n.kind = NK::Paren;
      n.args.push_back(Comparison());
      Skip();
      if (Peek() != ')') Bad();
      ++i_;
      Close();
      return n;
    }
    if (c == '"') {
      ++i_;
      Node n;
      n.kind = NK::Text;
      for (;;) {
        if (i_ >= s_.size()) Bad();
        if (s_[i_] == '"') {
          if (PeekAt(1) == '"') {
            n.text += '"';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        n.text += s_[i_++];
      }
      return n;
    }
    if (c == '#') return ErrorLiteral();
    if (c == '\'' || c == '[') return Qualified();
    if (IsDigitC(c) || c == '$' || IsAlphaC(c)) {
      if (auto r = TryRef()) return RefNode(*r);
    }
    if (IsDigitC(c) || c == dec_) return NumberLiteral();
    if (IsAlphaC(c) || c == '_' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t start = i_;
      while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
      std::string word(s_.substr(start, i_ - start));
      if (Peek() == '!') {
        i_ = start;
        return Qualified();
      }
      return Word(std::move(word), "");
    }
    Bad();
  }

  Node ErrorLiteral() {
    for (const auto& e : kErrorTexts) {
      const std::string_view t(e.text);
      if (s_.size() - i_ >= t.size() && EqualNoCase(s_.substr(i_, t.size()), t)) {
        i_ += t.size();
        Node n;
        n.kind = NK::Error;
        n.number = static_cast<double>(e.code);
        return n;
      }
    }
    Bad();
  }

  Node NumberLiteral() {
    std::string t;
    while (IsDigitC(Peek())) t += s_[i_++];
    if (Peek() == dec_) {
      ++i_;
      t += '.';
      while (IsDigitC(Peek())) t += s_[i_++];
    }
    if ((Peek() == 'E' || Peek() == 'e') && (IsDigitC(PeekAt(1)) || ((PeekAt(1) == '+' || PeekAt(1) == '-') && IsDigitC(PeekAt(2))))) {
      t += 'E';
      ++i_;
      if (Peek() == '+' || Peek() == '-') t += s_[i_++];
      while (IsDigitC(Peek())) t += s_[i_++];
    }
    if (t == "." || t.empty()) Bad();
    Node n;
    n.kind = NK::Number;
    n.number = std::strtod(t.c_str(), nullptr);
    if (std::isinf(n.number)) Bad();  // beyond the Double range: no number a cell can hold
    return n;
  }

  // A word: TRUE/FALSE, a function call or a name.
  Node Word(std::string word, std::string prefix) {
    Skip();
    if (Peek() == '(') {
      ++i_;
      Open();
      Node n;
      n.kind = NK::Call;
      const Builtin* builtin = prefix.empty() ? FindBuiltin(word) : nullptr;
      n.text = builtin ? Upper(word) : word;
      n.prefix = std::move(prefix);
      Skip();
      if (Peek() != ')') {
        for (;;) {
          Skip();
          if (Peek() == list_ || Peek() == ')') {
            n.args.push_back(Node{});  // left out
          } else {
            n.args.push_back(Comparison());
          }
          Skip();
          if (Peek() == list_) {
            ++i_;
            continue;
          }
          if (Peek() == ')') break;
          Bad();
        }
      }
      ++i_;
      Close();
      // A built-in with too few or too many arguments is refused as it is entered.
      if (builtin && (n.args.size() < builtin->fewest || n.args.size() > builtin->most)) Bad();
      return n;
    }
    if (prefix.empty() && (EqualNoCase(word, "TRUE") || EqualNoCase(word, "FALSE"))) {
      Node n;
      n.kind = NK::Bool;
      n.number = EqualNoCase(word, "TRUE") ? 1 : 0;
      return n;
    }
    // A word that reads as a reference in either notation is no name (none can be defined so).
    if (word.empty() || IsDigitC(word.front()) || ReadsAsReference(word)) Bad();
    Node n;
    n.kind = NK::Name;
    n.text = std::move(word);
    n.prefix = std::move(prefix);
    return n;
  }

  // "Sheet1!A1", "'My Sheet'!A1", "[Book]Sheet!A1", "Book.xla!Function(...)", "Sheet1!name".
  Node Qualified() {
    std::string book, sheet;
    const std::size_t start = i_;
    if (Peek() == '\'') {
      ++i_;
      std::string inner;
      for (;;) {
        if (i_ >= s_.size()) Bad();
        if (s_[i_] == '\'') {
          if (PeekAt(1) == '\'') {
            inner += '\'';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        inner += s_[i_++];
      }
      sheet = inner;
    } else {
      while (i_ < s_.size() && s_[i_] != '!' && (IsNameChar(s_[i_]) || s_[i_] == '[' || s_[i_] == ']')) ++i_;
      sheet = std::string(s_.substr(start, i_ - start));
    }
    if (Peek() != '!' || sheet.empty()) Bad();
    ++i_;
    if (!sheet.empty() && sheet.front() == '[') {
      const auto close = sheet.find(']');
      if (close == std::string::npos) Bad();
      book = sheet.substr(1, close - 1);
      sheet = sheet.substr(close + 1);
    }
    const std::string written(s_.substr(start, i_ - start));
    // A function of another workbook: the prefix is kept as written.
    {
      std::size_t k = i_;
      while (k < s_.size() && IsNameChar(s_[k])) ++k;
      std::size_t m = k;
      while (m < s_.size() && s_[m] == ' ') ++m;
      if (k > i_ && m < s_.size() && s_[m] == '(' && !IsDigitC(s_[i_])) {
        std::string word(s_.substr(i_, k - i_));
        i_ = k;
        return Word(std::move(word), written);
      }
    }
    Worksheet* target = SheetOf(book, sheet);
    if (Peek() == '#') {
      Node e = ErrorLiteral();
      if (static_cast<CellError>(static_cast<std::int32_t>(e.number)) != CellError::Ref) Bad();
      FormulaRef r;
      r.invalid = true;
      r.sheet = target;
      return RefNode(r);
    }
    if (auto r = TryRef()) {
      r->sheet = target;  // written with its sheet: the prefix stays
      return RefNode(*r);
    }
    const std::size_t w = i_;
    while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
    if (i_ == w) Bad();
    Node n = Word(std::string(s_.substr(w, i_ - w)), written);
    if (n.kind != NK::Name) Bad();
    return n;
  }

  // One part of a reference: row and column (0 when absent) with their "$" flags.
  struct Part {
    std::int64_t row = 0, col = 0;
    bool absRow = false, absCol = false;
  };

  bool ReadInt(std::size_t& k, std::int64_t& out) const {
    const std::size_t start = k;
    bool neg = false;
    if (k < s_.size() && (s_[k] == '-' || s_[k] == '+')) neg = s_[k++] == '-';
    std::int64_t v = 0;
    const std::size_t digits = k;
    while (k < s_.size() && IsDigitC(s_[k]) && k - digits < 7) v = v * 10 + (s_[k++] - '0');
    if (k == digits || (k < s_.size() && IsDigitC(s_[k]))) {
      k = start;
      return false;
    }
    out = neg ? -v : v;
    return true;
  }

  // A1: "$A$1", "A", "1" (kinds told by which of row and column are set).
  bool ReadA1(std::size_t& k, Part& p) const {
    const std::size_t start = k;
    p = Part{};
    if (k < s_.size() && s_[k] == '$') {
      p.absCol = true;
      ++k;
    }
    std::int64_t col = 0;
    const std::size_t letters = k;
    while (k < s_.size() && IsAlphaC(s_[k]) && k - letters < 3) col = col * 26 + (std::toupper(static_cast<unsigned char>(s_[k++])) - 'A' + 1);
    if (k > letters) {
      if (k < s_.size() && IsAlphaC(s_[k])) return k = start, false;
      p.col = col;
      std::size_t m = k;
      bool absRow = false;
      if (m < s_.size() && s_[m] == '$') {
        absRow = true;
        ++m;
      }
      if (m < s_.size() && IsDigitC(s_[m])) {
        std::int64_t row = 0;
        if (!ReadInt(m, row)) return k = start, false;
        p.row = row;
        p.absRow = absRow;
        k = m;
      }
      return true;
    }
    // A row alone; its "$" was read as a column flag.
    if (k < s_.size() && IsDigitC(s_[k])) {
      std::int64_t row = 0;
      if (!ReadInt(k, row)) return k = start, false;
      p.row = row;
      p.absRow = p.absCol;
      p.absCol = false;
      return true;
    }
    k = start;
    return false;
  }

  // R1C1: "R1C1", "R[-1]C", "R", "C2", "RC[3]".
  bool ReadR1C1(std::size_t& k, Part& p) const {
    const std::size_t start = k;
    p = Part{};
    auto axis = [&](char letter, std::int64_t base, std::int64_t& out, bool& abs) -> int {
      if (k >= s_.size() || std::toupper(static_cast<unsigned char>(s_[k])) != letter) return 0;
      ++k;
      if (k < s_.size() && s_[k] == '[') {
        ++k;
        std::int64_t d = 0;
        if (!ReadInt(k, d) || k >= s_.size() || s_[k] != ']') return -1;
        ++k;
        out = base + d;
        abs = false;
      } else if (k < s_.size() && IsDigitC(s_[k])) {
        if (!ReadInt(k, out)) return -1;
        abs = true;
      } else {
        out = base;
        abs = false;
      }
      return 1;
    };
    const int r = axis('R', row_, p.row, p.absRow);
    if (r < 0) return k = start, false;
    const int c = axis('C', col_, p.col, p.absCol);
    if (c < 0 || (r == 0 && c == 0)) return k = start, false;
    return true;
  }

  bool InGridPart(const Part& p) const {
    return p.row >= 0 && p.row <= MaxRows && p.col >= 0 && p.col <= MaxColumns;
  }

  std::optional<FormulaRef> TryRef() {
    std::size_t k = i_;
    Part a, b;
    auto read = [&](Part& p) { return r1c1_ ? ReadR1C1(k, p) : ReadA1(k, p); };
    if (!read(a)) return std::nullopt;
    bool range = false;
    if (k < s_.size() && s_[k] == ':') {
      std::size_t save = k++;
      if (read(b)) range = true;
      else k = save;
    }
    if (k < s_.size() && (IsNameChar(s_[k]) || s_[k] == '(' || s_[k] == '!' || s_[k] == '[' || s_[k] == '$')) return std::nullopt;
    if (!range) b = a;
    const bool aCell = a.row && a.col, bCell = b.row && b.col;
    FormulaRef r;
    if (aCell && bCell) {
      r.kind = range ? FormulaRef::AreaRef : FormulaRef::CellRef;
    } else if (!a.row && !b.row && a.col && b.col && (range || r1c1_)) {
      r.kind = FormulaRef::ColumnsRef;
      a.row = 1;
      b.row = MaxRows;
    } else if (!a.col && !b.col && a.row && b.row && (range || r1c1_)) {
      r.kind = FormulaRef::RowsRef;
      a.col = 1;
      b.col = MaxColumns;
    } else {
      return std::nullopt;
    }
    if (!InGridPart(a) || !InGridPart(b) || a.row < 1 || a.col < 1 || b.row < 1 || b.col < 1) {
      if (r1c1_) Bad();  // a relative part off the grid
      return std::nullopt;
    }
    if (a.row > b.row) {
      std::swap(a.row, b.row);
      std::swap(a.absRow, b.absRow);
    }
    if (a.col > b.col) {
      std::swap(a.col, b.col);
      std::swap(a.absCol, b.absCol);
    }
    r.rect = Rect{static_cast<std::int32_t>(a.row), static_cast<std::int32_t>(a.col), static_cast<std::int32_t>(b.row),
                  static_cast<std::int32_t>(b.col)};
    r.absTop = a.absRow;
    r.absLeft = a.absCol;
    r.absBottom = b.absRow;
    r.absRight = b.absCol;
    i_ = k;
    return r;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Worksheet& ws_;
  std::int32_t row_, col_;
  bool r1c1_;
  char dec_ = '.', list_ = ',';
  Formula* f_ = nullptr;
  int depth_ = 0;
};

// Text output.
class Printer {
 public:
  Printer(const Formula& f, const Worksheet& ws, std::int32_t row, std::int32_t col, std::int32_t style, bool local)
      : f_(f), ws_(ws), row_(row), col_(col), r1c1_(style == xl::R1C1) {
    const auto& r = platform::runtime::Regional();
    dec_ = local ? r.decimalSeparator : '.';
    list_ = local ? r.listSeparator : ',';
    if (list_ == dec_) list_ = dec_ == ',' ? ';' : ',';
  }

  std::string Run() {
    std::string out = "=";
    Print(f_.root, out);
    return out;
  }

 private:
  std::string Number(double x) const {
    std::string t = ConstantText(x);
    if (dec_ != '.')
      for (char& c : t)
        if (c == '.') c = dec_;
    return t;
  }

  std::string RowPart(std::int32_t row, bool abs) const {
    if (abs) return "R" + std::to_string(row);
    return row == row_ ? "R" : "R[" + std::to_string(row - row_) + "]";
  }
  std::string ColPart(std::int32_t col, bool abs) const {
    if (abs) return "C" + std::to_string(col);
    return col == col_ ? "C" : "C[" + std::to_string(col - col_) + "]";
  }
  std::string A1Cell(std::int32_t row, std::int32_t col, bool absRow, bool absCol) const {
    return (absCol ? "$" : "") + ColumnLetters(col) + (absRow ? "$" : "") + std::to_string(row);
  }

  std::string RefText(const FormulaRef& r) const {
    std::string prefix;
    if (r.sheet) {
      const Workbook* own = ws_.Book();
      const Workbook* other = r.sheet->Book();
      prefix = SheetPrefix(other && other != own ? other->Name() : "", r.sheet->Name());
      if (r.sheet->Detached()) prefix.clear();
    }
    if (r.invalid || (r.sheet && r.sheet->Detached())) return prefix + "#REF!";
    const Rect& a = r.rect;
    if (!r1c1_) {
      switch (r.kind) {
        case FormulaRef::CellRef: return prefix + A1Cell(a.top, a.left, r.absTop, r.absLeft);
        case FormulaRef::AreaRef:
          return prefix + A1Cell(a.top, a.left, r.absTop, r.absLeft) + ":" + A1Cell(a.bottom, a.right, r.absBottom, r.absRight);
        case FormulaRef::ColumnsRef:
          return prefix + (r.absLeft ? "$" : "") + ColumnLetters(a.left) + ":" + (r.absRight ? "$" : "") + ColumnLetters(a.right);
        case FormulaRef::RowsRef:
          return prefix + (r.absTop ? "$" : "") + std::to_string(a.top) + ":" + (r.absBottom ? "$" : "") + std::to_string(a.bottom);
      }
    }
    switch (r.kind) {
      case FormulaRef::CellRef: return prefix + RowPart(a.top, r.absTop) + ColPart(a.left, r.absLeft);
      case FormulaRef::AreaRef:
        return prefix + RowPart(a.top, r.absTop) + ColPart(a.left, r.absLeft) + ":" + RowPart(a.bottom, r.absBottom) +
               ColPart(a.right, r.absRight);
      case FormulaRef::ColumnsRef: {
        std::string t = prefix + ColPart(a.left, r.absLeft);
        if (a.left != a.right || r.absLeft != r.absRight) t += ":" + ColPart(a.right, r.absRight);
        return t;
      }
      case FormulaRef::RowsRef: {
        std::string t = prefix + RowPart(a.top, r.absTop);
        if (a.top != a.bottom || r.absTop != r.absBottom) t += ":" + RowPart(a.bottom, r.absBottom);
        return t;
      }
    }
    return "#REF!";
  }

  void Print(const Node& n, std::string& out) const {
    switch (n.kind) {
      case NK::Number: out += Number(n.number); return;
      case NK::Text:
        out += '"';
        for (char c : n.text) {
          out += c;
          if (c == '"') out += '"';
        }
        out += '"';
        return;
      case NK::Bool: out += n.number ? "TRUE" : "FALSE"; return;
      case NK::Error: out += ErrorName(static_cast<std::int32_t>(n.number)); return;
      case NK::Ref: out += RefText(f_.refs[static_cast<std::size_t>(n.ref)]); return;
      case NK::Name: out += n.prefix + n.text; return;
      case NK::Sign: out += n.text; Print(n.args[0], out); return;
      case NK::Percent: Print(n.args[0], out); out += n.text; return;
      case NK::Binary:
        Print(n.args[0], out);
        for (std::size_t i = 1; i < n.args.size(); ++i) {
          out += OperatorText(n.text[i - 1]);
          Print(n.args[i], out);
        }
        return;
      case NK::Paren: out += '('; Print(n.args[0], out); out += ')'; return;
      case NK::Missing: return;
      case NK::Call:
        out += n.prefix + n.text + "(";
        for (std::size_t i = 0; i < n.args.size(); ++i) {
          if (i) out += list_;
          Print(n.args[i], out);
        }
        out += ')';
        return;
    }
  }

  const Formula& f_;
  const Worksheet& ws_;
  std::int32_t row_, col_;
  bool r1c1_;
  char dec_ = '.', list_ = ',';
};

// Evaluation.

struct Val {
  Variant v;
  bool isRef = false;
  Worksheet* sheet = nullptr;
  Rect rect{};
};

Variant Err(CellError e) { return Variant::ErrorValue(e); }

struct CellKey {
  Worksheet* sheet;
  std::int32_t row, column;
  bool operator==(const CellKey& o) const noexcept { return sheet == o.sheet && row == o.row && column == o.column; }
};
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept {
    const std::uint64_t cell = (static_cast<std::uint64_t>(k.row) << 9) | static_cast<std::uint64_t>(k.column);
    return std::hash<const void*>()(k.sheet) ^ std::hash<std::uint64_t>()(cell * 0x9E3779B97F4A7C15ull);
  }
};

// State of one read: results already known and the cells being computed (a cell met again
// while it is computed is a cycle).
struct EvalState {
  std::unordered_map<CellKey, Variant, CellKeyHash> memo;
  std::unordered_set<CellKey, CellKeyHash> active;
  int depth = 0;
  int nesting = 0;
};
thread_local EvalState* g_state = nullptr;

constexpr int kMaxDepth = 400;       // cells and names computed inside one another
constexpr int kMaxNesting = 2048;    // formula levels being computed at once

class Evaluator {
 public:
  Evaluator(const Formula& f, Worksheet& ws, std::int32_t row, std::int32_t col) : f_(f), ws_(ws), row_(row), col_(col) {}

  Variant Run() { return Scalar(Eval(f_.root)); }

 private:
  Variant Scalar(const Val& v) {
    if (!v.isRef) return v.v;
    const Rect& r = v.rect;
    Variant out;
    if (r.top == r.bottom && r.left == r.right) out = CellResult(*v.sheet, r.top, r.left);
    else if (r.left == r.right && row_ >= r.top && row_ <= r.bottom) out = CellResult(*v.sheet, row_, r.left);
    else if (r.top == r.bottom && col_ >= r.left && col_ <= r.right) out = CellResult(*v.sheet, r.top, col_);
    else return Err(CellError::Value);
    return out;
  }

  Val RefVal(const FormulaRef& r) {
    Worksheet* target = r.sheet ? r.sheet : &ws_;
    if (r.invalid || target->Detached()) return Val{Err(CellError::Ref)};
    Val v;
    v.isRef = true;
    v.sheet = target;
    v.rect = r.rect;
    return v;
  }

  [[gnu::noinline]] Val NameVal(const Node& n) {
    Workbook* wb = ws_.Book();
    if (!wb) return Val{Err(CellError::Name)};
    Ref<Name> name;
    if (!n.prefix.empty()) {
      std::string sheet = n.prefix.substr(0, n.prefix.size() - 1);
      if (sheet.size() >= 2 && sheet.front() == '\'') sheet = sheet.substr(1, sheet.size() - 2);
      Ref<Worksheet> scope = wb->FindSheet(sheet);
      if (scope) name = wb->FindName(n.text, scope.get());
      if (!name) name = wb->FindName(n.text, nullptr);
    } else {
      name = wb->FindName(n.text, &ws_);
      if (!name) name = wb->FindName(n.text, nullptr);
    }
    if (!name) return Val{Err(CellError::Name)};
    if (const Ref<Worksheet>& t = name->TargetSheet()) {
      if (t->Detached() || name->TargetAreas().empty()) return Val{Err(CellError::Ref)};
      if (name->TargetAreas().size() > 1) return Val{Err(CellError::Value)};
      Val v;
      v.isRef = true;
      v.sheet = t.get();
      v.rect = name->TargetAreas().front();
      return v;
    }
    if (!g_state || g_state->depth > kMaxDepth) return Val{Err(CellError::Value)};
    // A constant or a formula: computed as if it stood in this cell.
    std::unique_ptr<Formula> inner;
    try {
      inner = ParseFormula(name->RefersTo(), ws_, row_, col_, xl::A1);
    } catch (const Error&) {
      return Val{Err(CellError::Name)};
    }
    ++g_state->depth;
    Evaluator e(*inner, ws_, row_, col_);
    Val v = e.Eval(inner->root);
    --g_state->depth;
    if (v.isRef) v.v = e.Scalar(v), v.isRef = false;
    return v;
  }

 public:
  Val Eval(const Node& n) {
    // Formulas nested through cells, names and functions share one bound, so no chain of
    // them can exhaust the stack.
    if (g_state->nesting >= kMaxNesting) return Val{Err(CellError::Value)};
    ++g_state->nesting;
    struct Leave {
      ~Leave() { --g_state->nesting; }
    } leave;
    switch (n.kind) {
      case NK::Number: return Val{Variant(n.number)};
      case NK::Text: return Val{Variant(n.text)};
      case NK::Bool: return Val{Variant(n.number != 0)};
      case NK::Error: return Val{Variant::ErrorValue(static_cast<std::int32_t>(n.number))};
      case NK::Missing: return Val{Variant()};
      case NK::Ref: return RefVal(f_.refs[static_cast<std::size_t>(n.ref)]);
      case NK::Name: return NameVal(n);
      case NK::Paren: return Eval(n.args[0]);
      case NK::Sign:
      case NK::Percent: return Val{Signed(n)};
      case NK::Binary: return Val{Operators(n)};
      case NK::Call: return Val{Call(n)};
    }
    return Val{Err(CellError::Value)};
  }

 private:
  // The cases of Eval with locals of their own stay out of line: every level of a formula
  // passes through Eval, so its frame is kept small.
  [[gnu::noinline]] Variant Signed(const Node& n) {
    Variant x = Scalar(Eval(n.args[0]));
    // Plus signs alone leave the operand as it is: a text stays a text, TRUE stays TRUE.
    if (n.kind == NK::Sign && n.text.find('-') == std::string::npos) return x;
    double d;
    if (!Number(x, d)) return x.IsError() ? x : Err(CellError::Value);
    for (char c : n.text) {
      if (c == '-') d = -d;
      else if (c == '%') d /= 100;
    }
    return d;
  }
  [[gnu::noinline]] Variant Operators(const Node& n) {
    Variant acc = Scalar(Eval(n.args[0]));
    for (std::size_t i = 1; i < n.args.size(); ++i) acc = Binary(n.text[i - 1], acc, Scalar(Eval(n.args[i])));
    return acc;
  }

  // A value as a number for arithmetic: empty is 0, logical values 0/1, numeric texts count.
  static bool Number(const Variant& v, double& out) {
    switch (v.Type()) {
      case VarType::Empty: out = 0; return true;
      case VarType::Boolean: out = v.AsBoolean() ? 1 : 0; return true;
      case VarType::String: {
        const auto n = platform::runtime::ParseNumber(v.AsString());
        if (!n) return false;
        out = *n;
        return true;
      }
      case VarType::Error: return false;
      default:
        if (!v.IsNumber() && v.Type() != VarType::Date) return false;
        out = CDbl(v);
        return true;
    }
  }

  static std::string Text(const Variant& v) {
    if (v.IsEmpty()) return "";
    if (v.Type() == VarType::Boolean) return v.AsBoolean() ? "TRUE" : "FALSE";
    if (v.IsString()) return v.AsString();
    return ConstantText(v);
  }

  static Variant Checked(double x) {
    if (std::isnan(x) || std::isinf(x)) return Err(CellError::Num);
    return x;
  }

  // Ordering of the host: numbers < texts < logical values; texts without regard to case.
  static int Rank(const Variant& v) {
    if (v.IsString()) return 1;
    if (v.Type() == VarType::Boolean) return 2;
    return 0;
  }
  static int CompareValues(Variant a, Variant b) {
    if (a.IsEmpty()) a = b.IsString() ? Variant(std::string()) : b.Type() == VarType::Boolean ? Variant(false) : Variant(0.0);
    if (b.IsEmpty()) b = a.IsString() ? Variant(std::string()) : a.Type() == VarType::Boolean ? Variant(false) : Variant(0.0);
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 1) {
      const std::string x = Lower(a.AsString()), y = Lower(b.AsString());
      return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra == 2) return a.AsBoolean() == b.AsBoolean() ? 0 : a.AsBoolean() ? 1 : -1;
    const double x = CDbl(a), y = CDbl(b);
    return x < y ? -1 : x > y ? 1 : 0;
  }

  static Variant Binary(char op, const Variant& a, const Variant& b) {
    if (a.IsError()) return a;
    if (b.IsError()) return b;
    switch (op) {
      case '&': return Text(a) + Text(b);
      case '=': return CompareValues(a, b) == 0;
      case kNotEqual: return CompareValues(a, b) != 0;
      case '<': return CompareValues(a, b) < 0;
      case '>': return CompareValues(a, b) > 0;
      case kLessEqual: return CompareValues(a, b) <= 0;
      case kGreaterEqual: return CompareValues(a, b) >= 0;
      default: break;
    }
    double x, y;
    if (!Number(a, x) || !Number(b, y)) return Err(CellError::Value);
    switch (op) {
      case '+': return Checked(x + y);
      case '-': return Checked(x - y);
      case '*': return Checked(x * y);
      case '/': return y == 0 ? Err(CellError::Div0) : Checked(x / y);
      case '^':
        if (x == 0 && y == 0) return Err(CellError::Num);
        if (x == 0 && y < 0) return Err(CellError::Div0);
        return Checked(std::pow(x, y));
      default: return Err(CellError::Value);
    }
  }

  // The numbers of the aggregate functions: in ranges only numbers count, direct logical
  // values and numeric texts count too; an error stops with that error.
  bool Collect(const Node& call, std::vector<double>& out, Variant& error, bool skipErrors) {
    for (const Node& a : call.args) {
      Val v = Eval(a);
      if (v.isRef) {
        Worksheet& ws = *v.sheet;
        const Rect& r = v.rect;
        for (std::int32_t c = r.left; c <= r.right; ++c) {
          const auto& col = ws.Store().ColumnCells(c);
          for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it) {
            const Variant x = it->second.formula.empty() ? it->second.value : CellResult(ws, it->first, c);
            double d = 0;
            const Counted kind = CountAsNumber(x, false, d);
            if (kind == Counted::Error) {
              if (skipErrors) continue;
              error = x;
              return false;
            }
            if (kind == Counted::Number) out.push_back(d);
          }
        }
        continue;
      }
      if (a.kind == NK::Missing) continue;
      double d = 0;
      switch (CountAsNumber(v.v, true, d)) {
        case Counted::Number: out.push_back(d); break;
        case Counted::Skip: break;
        case Counted::Error:
          if (skipErrors) break;
          error = v.v;
          return false;
        case Counted::NotNumber:
          if (skipErrors) break;
          error = Err(CellError::Value);
          return false;
      }
    }
    return true;
  }

  // Functions: the few the host computes itself, else those the add-ins registered. Each
  // part with locals of its own stays out of line, as in Eval.
  [[gnu::noinline]] Variant Call(const Node& n) {
    const std::string& f = n.text;
    if (!n.prefix.empty() || !IsBuiltin(f)) return UserCall(n);
    if (f == "SUM" || f == "MIN" || f == "MAX" || f == "AVERAGE" || f == "COUNT") return Aggregate(n);
    if (f == "ROUND") return Round(n);
    if (f == "NA") return Err(CellError::NA);
    if (f == "TRUE" || f == "FALSE") return f == "TRUE";
    return Logical(n);
  }

  // IF, ISERROR, ISNUMBER and ABS.
  [[gnu::noinline]] Variant Logical(const Node& n) {
    const std::string& f = n.text;
    const std::size_t argc = n.args.size();
    if (f == "ISERROR" || f == "ISNUMBER") {
      if (argc != 1) return Err(CellError::Value);
      const Variant x = Scalar(Eval(n.args[0]));
      return f == "ISERROR" ? x.IsError() : IsNumberValue(x);
    }
    if (f == "IF") {
      if (argc < 2 || argc > 3) return Err(CellError::Value);
      const Variant c = Scalar(Eval(n.args[0]));
      if (c.IsError()) return c;
      double d;
      if (!Number(c, d)) return Err(CellError::Value);
      if (d != 0) return n.args[1].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[1]));
      if (argc < 3) return false;
      return n.args[2].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[2]));
    }
    if (f == "ABS") {
      if (argc != 1) return Err(CellError::Value);
      const Variant x = Scalar(Eval(n.args[0]));
      double d;
      if (!Number(x, d)) return x.IsError() ? x : Err(CellError::Value);
      return std::fabs(d);
    }
    return Err(CellError::Name);
  }

  [[gnu::noinline]] Variant Aggregate(const Node& n) {
    const std::string& f = n.text;
    std::vector<double> xs;
    Variant error;
    if (!Collect(n, xs, error, f == "COUNT")) return error;
    if (f == "COUNT") return static_cast<double>(xs.size());
    if (f == "SUM") {
      double s = 0;
      for (double x : xs) s += x;
      return Checked(s);
    }
    if (f == "AVERAGE") {
      if (xs.empty()) return Err(CellError::Div0);
      double s = 0;
      for (double x : xs) s += x;
      return Checked(s / static_cast<double>(xs.size()));
    }
    if (xs.empty()) return 0.0;
    return f == "MIN" ? *std::min_element(xs.begin(), xs.end()) : *std::max_element(xs.begin(), xs.end());
  }

  [[gnu::noinline]] Variant Round(const Node& n) {
    if (n.args.size() != 2) return Err(CellError::Value);
    const Variant x = Scalar(Eval(n.args[0])), k = Scalar(Eval(n.args[1]));
    double d, digits;
    if (!Number(x, d)) return x.IsError() ? x : Err(CellError::Value);
    if (!Number(k, digits)) return k.IsError() ? k : Err(CellError::Value);
    // Halves away from zero, as the worksheet rounds; the decimal text avoids binary drift.
    // Beyond 308 places either way the result no longer changes (and the count must fit an int).
    const int places = static_cast<int>(std::trunc(std::clamp(digits, -308.0, 308.0)));
    const double scale = std::pow(10.0, places);
    if (!std::isfinite(d * scale)) return Checked(d);  // finer than the number's own precision
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d * scale);
    double y = std::round(std::strtod(buf, nullptr)) / scale;
    return Checked(y);
  }

  [[gnu::noinline]] Variant UserCall(const Node& n) {
    const std::string& f = n.text;
    const Application* app = ws_.Book() ? ws_.Book()->App() : nullptr;
    const UserFunction* fn = app ? app->FindFunction(f) : nullptr;
    if (!fn) return Err(CellError::Name);
    std::vector<Variant> args;
    for (const Node& a : n.args) {
      if (a.kind == NK::Missing) {
        args.push_back(Variant::Missing());
        continue;
      }
      Val v = Eval(a);
      if (v.isRef) args.push_back(Variant(MakeRef<Range>(Ref<Worksheet>(v.sheet), std::vector<Rect>{v.rect})));
      else args.push_back(v.v);
    }
    try {
      Variant r = (*fn)(args);
      if (r.IsObject() && !r.IsNothing()) r = DefaultValue(r);
      if (r.IsEmpty()) return 0.0;
      if (r.IsNumber() && !r.IsString()) return CDbl(r);
      return r;
    } catch (const Error&) {
      return Err(CellError::Value);
    }
  }

  const Formula& f_;
  Worksheet& ws_;
  std::int32_t row_, col_;
};

bool EdgeOk(std::int64_t x, std::int32_t max) { return x >= 1 && x <= max; }

}  // namespace

void CheckFormulaLimits(std::string_view text) {
  std::size_t characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // UTF-8 lead bytes
  if (characters > kMaxFormulaLength) Fail("The formula is too long: a formula may have at most 8192 characters.");
  // Levels as the parser counts them: "(" outside texts and quoted sheet names.
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      if (++depth > kMaxFormulaNesting) TooDeep();
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
}

std::unique_ptr<Formula> ParseFormula(std::string_view text, Worksheet& ws, std::int32_t row, std::int32_t column,
                                      std::int32_t style, bool local) {
  if (text.empty() || text.front() != '=') Bad();
  CheckFormulaLimits(text);
  Parser p(text.substr(1), ws, row, column, style, local);
  return p.Run();
}

std::string FormulaText(const Formula& f, const Worksheet& ws, std::int32_t row, std::int32_t column, std::int32_t style,
                        bool local) {
  return Printer(f, ws, row, column, style, local).Run();
}

namespace {

// The formula cells a formula reads through its references and the range names it uses
// (those showing a saved result need no computing).
void AddCells(Worksheet& ws, const Rect& r, std::vector<CellKey>& out) {
  for (std::int32_t c = r.left; c <= r.right; ++c) {
    const auto& col = ws.Store().ColumnCells(c);
    for (auto it = col.lower_bound(r.top); it != col.end() && it->first <= r.bottom; ++it)
      if (const Formula* f = it->second.formula.get(); f && !f->savedResult) out.push_back(CellKey{&ws, it->first, c});
  }
}

void AddNamedCells(const FormulaNode& n, Worksheet& ws, std::vector<CellKey>& out) {
  if (n.kind == NK::Name && n.prefix.empty()) {
    if (Workbook* wb = ws.Book()) {
      Ref<Name> name = wb->FindName(n.text, &ws);
      if (!name) name = wb->FindName(n.text, nullptr);
      if (name && name->TargetSheet() && !name->TargetSheet()->Detached())
        for (const Rect& a : name->TargetAreas()) AddCells(*name->TargetSheet(), a, out);
    }
  }
  for (const FormulaNode& a : n.args) AddNamedCells(a, ws, out);
}

std::vector<CellKey> Dependencies(const CellKey& key) {
  std::vector<CellKey> out;
  Worksheet* ws = key.sheet;
  const Cell* cell = ws->Store().Get(key.row, key.column);
  if (!cell || cell->formula.empty()) return out;
  const Formula& f = *cell->formula.get();
  for (const FormulaRef& r : f.refs) {
    Worksheet* target = r.sheet ? r.sheet : ws;
    if (r.invalid || target->Detached()) continue;
    AddCells(*target, r.rect, out);
  }
  AddNamedCells(f.root, *ws, out);
  return out;
}

Variant Compute(Worksheet& ws, std::int32_t row, std::int32_t column, const Cell& cell) {
  const CellKey key{&ws, row, column};
  g_state->active.insert(key);
  ++g_state->depth;
  Variant result;
  {
    // The cell's formula may be replaced by a user function; keep a copy for the read.
    const Formula f = *cell.formula.get();
    result = Evaluator(f, ws, row, column).Run();
  }
  --g_state->depth;
  g_state->active.erase(key);
  if (result.IsEmpty()) result = 0.0;
  g_state->memo[key] = result;
  return result;
}

// Computes the cells below `top` first, deepest first, keeping their results. A cell that
// reaches a cell still being prepared (a cycle, or what may be one in a branch not taken) is
// left to the ordinary read, which tells a real cycle by meeting the cell again.
void Prepare(const CellKey& top) {
  struct Frame {
    CellKey key;
    std::vector<CellKey> deps;
    std::size_t next = 0;
    bool open = false;  // depends on a cell being prepared
  };
  enum : char { Preparing, Open };
  std::unordered_map<CellKey, char, CellKeyHash> seen;
  std::vector<Frame> stack;
  seen[top] = Preparing;
  stack.push_back(Frame{top, Dependencies(top)});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.deps.size()) {
      const CellKey d = f.deps[f.next++];
      if (g_state->memo.count(d)) continue;
      if (seen.count(d) || g_state->active.count(d)) {
        f.open = true;
        continue;
      }
      seen[d] = Preparing;
      std::vector<CellKey> deps = Dependencies(d);
      stack.push_back(Frame{d, std::move(deps)});
      continue;
    }
    const Frame done = std::move(stack.back());
    stack.pop_back();
    seen.erase(done.key);
    if (stack.empty()) break;  // the cell asked for is computed by the caller
    if (done.open) {
      seen[done.key] = Open;
      stack.back().open = true;
      continue;
    }
    Worksheet& ws = *done.key.sheet;
    if (const Cell* cell = ws.Store().Get(done.key.row, done.key.column); cell && !cell->formula.empty())
      Compute(ws, done.key.row, done.key.column, *cell);
  }
}

// The functions of a formula the host cannot compute, added to `out` once each.
void UncomputedFunctions(const FormulaNode& n, const Application* app, std::vector<std::string>& out) {
  if (n.kind == NK::Call && (!n.prefix.empty() || !IsBuiltin(n.text)) && !(app && app->FindFunction(n.text))) {
    if (std::none_of(out.begin(), out.end(), [&](const std::string& x) { return EqualNoCase(x, n.text); }))
      out.push_back(n.text);
  }
  for (const FormulaNode& a : n.args) UncomputedFunctions(a, app, out);
}

// Makes the calculations that cell changes made due, before a read shows a saved result.
void CalculateDue(Worksheet& ws) {
  Workbook* own = ws.Book();
  if (!own) return;
  Application* app = own->App();
  if (!app) {
    if (own->CalculationDue) CalculateSaved(*own);
    return;
  }
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list)
      if (wb->CalculationDue) CalculateSaved(*wb);
}

}  // namespace

SavedResults CalculateSaved(Workbook& wb) {
  SavedResults out;
  wb.CalculationDue = false;
  if (!wb.HasSavedResults) return out;
  const Application* app = wb.App();
  std::vector<std::string> missing;
  for (const auto& ws : wb.SheetList())
    for (std::int32_t c = 1; c <= MaxColumns; ++c)
      for (auto& [row, cell] : ws->Store().ColumnCells(c)) {
        Formula* f = cell.formula.get();
        if (!f || !f->savedResult) continue;
        missing.clear();
        UncomputedFunctions(f->root, app, missing);
        if (missing.empty()) {
          f->savedResult = false;
          continue;
        }
        ++out.kept;
        for (std::string& name : missing)
          if (std::none_of(out.functions.begin(), out.functions.end(), [&](const std::string& x) { return EqualNoCase(x, name); }))
            out.functions.push_back(std::move(name));
      }
  wb.HasSavedResults = out.kept > 0;
  return out;
}

void NoteCellsChanged(Worksheet& ws) {
  Workbook* own = ws.Book();
  if (!own) return;
  auto note = [](Workbook& wb) {
    if (wb.HasSavedResults) wb.CalculationDue = true;
  };
  Application* app = own->App();
  if (!app) return note(*own);
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list) note(*wb);
}

ReadScope::ReadScope() {
  if (!g_state) {
    auto* own = new EvalState;
    g_state = own;
    state_ = own;
  }
}

ReadScope::~ReadScope() {
  if (state_) {
    delete static_cast<EvalState*>(state_);
    g_state = nullptr;
  }
}

Variant CellResult(Worksheet& ws, std::int32_t row, std::int32_t column) {
  const Cell* cell = ws.Store().Get(row, column);
  if (!cell) return Variant();
  if (cell->formula.empty()) return cell->value;
  // A read from outside the formulas first makes the calculation a change made due.
  if (!g_state || g_state->depth == 0) CalculateDue(ws);
  if (cell->formula.get()->savedResult) return cell->value;
  EvalState local;
  const bool top = g_state == nullptr;
  if (top) g_state = &local;
  struct Reset {
    bool top;
    ~Reset() {
      if (top) g_state = nullptr;
    }
  } reset{top};
  const CellKey key{&ws, row, column};
  if (auto it = g_state->memo.find(key); it != g_state->memo.end()) return it->second;
  if (g_state->active.count(key) || g_state->depth > kMaxDepth) return Err(CellError::Value);
  // Outermost reads prepare what they depend on; reads inside a formula find it prepared
  // (or are few: names' formulas and add-in functions reading cells themselves).
  if (g_state->depth == 0) {
    Prepare(key);
    cell = ws.Store().Get(row, column);
    if (!cell || cell->formula.empty()) return cell ? cell->value : Variant();
  }
  return Compute(ws, row, column, *cell);
}

void OffsetRelative(Formula& f, std::int32_t rows, std::int32_t columns) {
  for (FormulaRef& r : f.refs) {
    if (r.invalid) continue;
    std::int64_t top = r.rect.top, bottom = r.rect.bottom, left = r.rect.left, right = r.rect.right;
    if (r.kind != FormulaRef::ColumnsRef) {
      if (!r.absTop) top += rows;
      if (!r.absBottom) bottom += rows;
    }
    if (r.kind != FormulaRef::RowsRef) {
      if (!r.absLeft) left += columns;
      if (!r.absRight) right += columns;
    }
    if (!EdgeOk(top, MaxRows) || !EdgeOk(bottom, MaxRows) || !EdgeOk(left, MaxColumns) || !EdgeOk(right, MaxColumns)) {
      r.invalid = true;
      continue;
    }
    r.rect = Rect{static_cast<std::int32_t>(std::min(top, bottom)), static_cast<std::int32_t>(std::min(left, right)),
                  static_cast<std::int32_t>(std::max(top, bottom)), static_cast<std::int32_t>(std::max(left, right))};
  }
}

void SetAbsolute(Formula& f, std::int32_t mode) {
  if (mode < 1 || mode > 4) return;
  const bool absRow = mode == 1 || mode == 2, absCol = mode == 1 || mode == 3;
  for (FormulaRef& r : f.refs) {
    r.absTop = r.absBottom = absRow;
    r.absLeft = r.absRight = absCol;
  }
}

bool AdjustRect(Rect& r, const CellShift& s) {
  // Along the shift: rows for a vertical shift, columns otherwise.
  std::int32_t& lo = s.vertical ? r.top : r.left;
  std::int32_t& hi = s.vertical ? r.bottom : r.right;
  const std::int32_t acrossLo = s.vertical ? r.left : r.top, acrossHi = s.vertical ? r.right : r.bottom;
  const std::int32_t max = s.vertical ? MaxRows : MaxColumns;
  if (acrossLo < s.bandLo || acrossHi > s.bandHi) return true;  // only blocks inside the shifted band move
  if (lo == 1 && hi == max) return true;                        // whole columns (rows) stay whole
  if (s.insert) {
    if (lo >= s.at) {
      if (static_cast<std::int64_t>(lo) + s.count > max) return false;
      lo += s.count;
    }
    if (hi >= s.at) hi = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{hi} + s.count, max));
    return true;
  }
  const std::int32_t first = s.at, last = s.at + s.count - 1;
  if (lo >= first && hi <= last) return false;
  const std::int32_t newLo = lo < first ? lo : lo > last ? lo - s.count : first;
  const std::int32_t newHi = hi < first ? hi : hi > last ? hi - s.count : first - 1;
  lo = newLo;
  hi = newHi;
  return true;
}

namespace {

template <class F>
void ForEachSheet(Application* app, F f) {
  if (!app) return;
  for (auto* list : {&app->WorkbookList(), &app->AddinList()})
    for (const auto& wb : *list)
      for (const auto& ws : wb->SheetList()) f(*wb, *ws);
}

// `f` may change a formula's references, never which formulas there are.
template <class F>
void ForEachFormula(Worksheet& ws, F f) {
  for (Formula* fm : ws.Store().Formulas()) f(*fm);
}

}  // namespace

void AdjustReferences(Application* app, Worksheet& sheet, const CellShift& s) {
  auto formulas = [&](Worksheet& ws) {
    ForEachFormula(ws, [&](Formula& f) {
      for (FormulaRef& r : f.refs) {
        if (r.invalid) continue;
        Worksheet* target = r.sheet ? r.sheet : &ws;
        if (target != &sheet) continue;
        if (!AdjustRect(r.rect, s)) r.invalid = true;
      }
    });
  };
  if (!app || !sheet.Book()) {
    formulas(sheet);
  } else {
    ForEachSheet(app, [&](Workbook&, Worksheet& ws) { formulas(ws); });
  }
  if (Workbook* wb = sheet.Book()) {
    for (const Ref<Name>& n : wb->NameList()) n->AdjustTarget(sheet, s);
  }
  // Series of charts anywhere in the application that draw from the sheet.
  auto series = [&](Chart& chart) {
    for (const auto& one : chart.SeriesList()) one->AdjustTo(sheet, s);
  };
  if (app) {
    for (const auto* list : {&app->WorkbookList(), &app->AddinList()})
      for (const auto& wb : *list) {
        for (const auto& ws : wb->SheetList())
          for (const auto& c : ChartsOf(*ws)) series(*c);
        for (const auto& slot : wb->ChartSheetList()) series(*slot.chart);
      }
  } else {
    for (const auto& c : ChartsOf(sheet)) series(*c);
  }
  auto& conditions = sheet.Conditions();
  for (const auto& fc : conditions) {
    std::vector<Rect> kept;
    for (Rect a : fc->areas)
      if (AdjustRect(a, s)) kept.push_back(a);
    fc->areas = std::move(kept);
  }
  conditions.erase(std::remove_if(conditions.begin(), conditions.end(), [](const auto& fc) { return fc->areas.empty(); }),
                   conditions.end());
}

void InvalidateSheetReferences(Application* app, const Worksheet& sheet) {
  ForEachSheet(app, [&](Workbook& wb, Worksheet& ws) {
    if (&ws == &sheet) return;
    ForEachFormula(ws, [&](Formula& f) {
      for (FormulaRef& r : f.refs)
        if (r.sheet == &sheet) {
          r.invalid = true;
          r.sheet = nullptr;
          if (wb.HasSavedResults) wb.CalculationDue = true;
        }
    });
  });
}

}  // namespace detail
}  // namespace platform::host
