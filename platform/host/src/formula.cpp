// Formulas: the text read into a tree of nodes (A1 and R1C1, the regional separators when
// `local`) and the tree printed back as text; the slot that holds a cell's formula.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "formula_internal.h"
#include "internal.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/regional.h"

namespace platform::host {

using namespace platform::automation;

namespace {
// Starts above the count of a list never made (0).
std::uint64_t formula_changes = 1;

// The parsed formulas of every cell, by slot number; numbers of dropped formulas are used
// again. Never destroyed, so that cells let go late at exit still find it.
struct FormulaList {
  // A slot's number is the index here. The empty first entry makes number 0 mean "no formula", and
  // looking it up gives null.
  std::vector<Formula*> formulas{nullptr};  // slot 0 holds none
  std::vector<std::uint32_t> spare;

  // Takes over the formula and returns its number, using a spare one before the list grows.
  std::uint32_t Add(std::unique_ptr<Formula> f) {
    if (spare.empty()) {
      // Keeps the index of the new entry within 32 bits.
      if (formulas.size() > UINT32_MAX - 1) throw std::bad_alloc();
      formulas.push_back(f.release());
      return static_cast<std::uint32_t>(formulas.size() - 1);
    }
    const std::uint32_t id = spare.back();
    spare.pop_back();
    formulas[id] = f.release();
    return id;
  }
  // Expects a number from Add that has not been dropped since. Numbers are reused, so a slot must
  // forget its number once it has been dropped.
  void Drop(std::uint32_t id) noexcept {
    delete formulas[id];
    formulas[id] = nullptr;
    // Storing the spare number can run out of memory, and an exception leaving a noexcept function
    // would end the program.
    try {
      spare.push_back(id);
    } catch (...) {  // the number is not used again
    }
  }
};

FormulaList& Formulas() {
  static FormulaList* const list = new FormulaList;
  return *list;
}

}  // namespace

// The number only rises, so a list made at one count is known to be out of date once the counts
// differ.
std::uint64_t FormulaSlot::Changes() noexcept { return formula_changes; }
void FormulaSlot::Changed(const FormulaSlot* at) noexcept {
  ++formula_changes;
  CellSlab::NoteFormula(at);
}
// Growing the list moves the pointers and not the formulas, so the result stays good until the
// formula is dropped.
Formula* FormulaSlot::At(std::uint32_t id) noexcept { return Formulas().formulas[id]; }

FormulaSlot::FormulaSlot(const FormulaSlot& o) {
  if (o.id_) {
    // Copies the formula itself under a new number. Two slots never share a number, which is why
    // one may drop its own without asking.
    id_ = Formulas().Add(std::make_unique<Formula>(*o.get()));
    Changed(this);
  }
}
FormulaSlot& FormulaSlot::operator=(const FormulaSlot& o) {
  if (this != &o && (id_ || o.id_)) {
    // The copy is made first, so running out of memory leaves this slot as it was. The move then
    // drops the old formula.
    FormulaSlot copy(o);
    *this = std::move(copy);
  }
  return *this;
}
FormulaSlot& FormulaSlot::operator=(FormulaSlot&& o) noexcept {
  // Two empty slots, or a slot assigned to itself, change nothing and so do not raise the count.
  if (this != &o && (id_ || o.id_)) {
    // Must come before id_ is overwritten, or the old formula could no longer be reached.
    if (id_) Formulas().Drop(id_);
    id_ = o.id_;
    o.id_ = 0;
    Changed(this);
    // Both slots are reported, as one takes a formula and the other loses it.
    Changed(&o);
  }
  return *this;
}
FormulaSlot::FormulaSlot(std::unique_ptr<Formula> f) {
  if (f) {
    id_ = Formulas().Add(std::move(f));
    Changed(this);
  }
}
void FormulaSlot::clear() noexcept {
  if (id_) {
    Formulas().Drop(id_);
    id_ = 0;
    Changed(this);
  }
}

namespace detail {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  // The cast matters because toupper is undefined for the negative values a plain char can have in
  // UTF-8 text.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsDigitC(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaC(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Bytes from 0x80 up are accepted, so a letter that UTF-8 writes in several bytes stays whole
// inside a name.
bool IsNameChar(char c) {
  return IsAlphaC(c) || IsDigitC(c) || c == '_' || c == '.' || c == '\\' || c == '?' ||
         static_cast<unsigned char>(c) >= 0x80;
}

struct ErrorText {
  const char* text;
  CellError code;
};
// Read in both directions: ErrorLiteral looks for the text, ErrorName for the code. No text is the
// beginning of another, so the order does not matter.
const ErrorText kErrorTexts[] = {{"#NULL!", CellError::Null},   {"#DIV/0!", CellError::Div0},
                                 {"#VALUE!", CellError::Value}, {"#REF!", CellError::Ref},
                                 {"#NAME?", CellError::Name},   {"#NUM!", CellError::Num},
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

// Two-character comparisons have one-character codes, so the text of a binary node holds exactly
// one character for each operator.
std::string OperatorText(char code) {
  switch (code) {
    case kNotEqual:
      return "<>";
    case kLessEqual:
      return "<=";
    case kGreaterEqual:
      return ">=";
    default:
      return std::string(1, code);
  }
}

// Recursive descent over the text after "=": one level of recursion per parenthesis or call
// open, loops for runs of operators.
class Parser {
 public:
  Parser(std::string_view s, Worksheet& ws, std::int32_t row, std::int32_t col, std::int32_t style,
         bool local)
      : s_(s), ws_(ws), row_(row), col_(col), r1c1_(style == xl::R1C1) {
    const auto& r = platform::runtime::Regional();
    // Without `local` the separators are fixed as "." and ",", so the text does not depend on the
    // regional settings.
    dec_ = local ? r.decimalSeparator : '.';
    list_ = local ? r.listSeparator : ',';
    // The two must differ, or "1,5" could be one number or two arguments. With a decimal comma the
    // list separator becomes ";", otherwise ",".
    if (list_ == dec_) list_ = dec_ == ',' ? ';' : ',';
  }

  std::unique_ptr<Formula> Run() {
    auto f = std::make_unique<Formula>();
    // Set before the reading starts, because RefNode adds to the formula's references through it.
    f_ = f.get();
    f->root = Comparison();
    Skip();
    // Anything left over is an error: in "=1 2" the reading stops after the 1.
    if (i_ != s_.size()) Bad();
    return f;
  }

 private:
  void Skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  // Gives 0 at the end of the text, so callers can compare the result without testing the bounds
  // first.
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  char PeekAt(std::size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }

  // One precedence level: its operands left to right, one node for the whole run, so a long
  // flat formula is read in a loop and walked without recursion per operator.
  template <class ReadOperand, class ReadOperator>
  Node Level(ReadOperand operand, ReadOperator readOperator) {
    // "1+2-3" becomes one node with the text "+-" and the arguments 1, 2 and 3. A lone operand
    // comes back as it is, with no node around it.
    Node first = (this->*operand)();
    Node run;
    for (;;) {
      Skip();
      const char op = readOperator();
      if (!op) break;
      // The first operator turns the run into a binary node and moves the first operand in; later
      // ones just append.
      if (run.kind != NK::Binary) {
        run.kind = NK::Binary;
        run.args.push_back(std::move(first));
      }
      run.text += op;
      run.args.push_back((this->*operand)());
    }
    if (run.kind == NK::Binary) return run;
    // `first` is moved only once the run is binary, and that run is returned above.
    // NOLINTNEXTLINE(bugprone-use-after-move): not reached after the move
    return first;
  }

  // The operator at the cursor among `ops` (read past), or 0.
  char OneOf(std::string_view ops) {
    const char c = Peek();
    if (c == '\0' || ops.find(c) == std::string_view::npos) return 0;
    ++i_;
    return c;
  }

  // Comparison, Concat, Additive, Multiplicative, Power and Unary call one another in this order,
  // from the loosest binding to the tightest. A new operator has to go in at its own level.
  Node Comparison() {
    return Level(&Parser::Concat, [this]() -> char {
      // The longer operators are tried first. Otherwise "<=" would be read as "<", with "=" left
      // where an operand should begin.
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
    // The operands are read by Unary, so a sign binds tighter than "^": "-2^2" is the power of a
    // signed 2, not the sign of a power.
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
    // The percent goes inside and the sign outside, so "-5%" is the sign of 5%. The printer puts
    // them back in the same places.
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
    // Each Open on a path that returns has its Close. A path that fails ends the whole parse, so
    // the count need not be put back there.
    if (++depth_ > kMaxFormulaNesting) TooDeep();
  }
  void Close() { --depth_; }

  Node RefNode(FormulaRef r) {
    Node n;
    n.kind = NK::Ref;
    // The node keeps only an index into the formula's list of references. The parser just appends
    // there, so earlier indexes stay right.
    n.ref = static_cast<std::int32_t>(f_->refs.size());
    f_->refs.push_back(r);
    return n;
  }

  // The sheet a prefix names; 1004 when there is none.
  Worksheet* SheetOf(const std::string& book, const std::string& sheet) {
    // Without a book name the sheet is looked for in the workbook of the formula's own sheet. A
    // named book is found through the application, so a sheet outside any workbook cannot name
    // one.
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
      // Parentheses are kept as nodes of their own, so the text can be printed with them just as
      // they were written.
      n.kind = NK::Paren;
      n.args.push_back(Comparison());
      Skip();
      if (Peek() != ')') Bad();
      ++i_;
      Close();
      return n;
    }
    if (c == '"') return TextLiteral();
    if (c == '#') return ErrorLiteral();
    if (c == '{') return ArrayLiteral();
    if (c == '\'' || c == '[') return Qualified();
    if (IsDigitC(c) || c == '$' || IsAlphaC(c)) {
      // References go first: "1:3" would otherwise start as the number 1, and "A1" would be taken
      // for a word. A failed try leaves the cursor in place for the readings below.
      if (auto r = TryRef()) return RefNode(*r);
    }
    if (IsDigitC(c) || c == dec_) return NumberLiteral();
    if (IsAlphaC(c) || c == '_' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) {
      const std::size_t start = i_;
      while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
      std::string word(s_.substr(start, i_ - start));
      if (Peek() == '!') {
        // The word was the sheet or book part of a prefix. Qualified reads it again from the start
        // so that it has the whole prefix as written.
        i_ = start;
        return Qualified();
      }
      return Word(std::move(word), "");
    }
    Bad();
  }

  // An array of constants: {1,2;3,4}, columns split by the list separator (a point where that
  // is a semicolon), rows by semicolons; each row as long as the first.
  Node ArrayLiteral() {
    ++i_;
    Node n;
    n.kind = NK::Array;
    const char column = list_ == ';' ? '.' : list_;
    std::size_t columns = 0, in_row = 0;
    for (;;) {
      Skip();
      n.args.push_back(ArrayElement());
      ++in_row;
      Skip();
      const char c = Peek();
      // Steps past the separator before it is checked. At the end of the text `c` is 0, which the
      // test below refuses.
      ++i_;
      if (c == column && c != ';') continue;
      if (c != ';' && c != '}') Bad();
      // 0 means the first row is still open. Its length is then fixed, and each later row must
      // match it.
      if (columns == 0) columns = in_row;
      if (in_row != columns) Bad();
      in_row = 0;
      if (c == '}') break;
    }
    // The elements lie in one flat list and the node's number holds the row length: {1,2;3,4} has
    // the arguments 1 to 4 and the number 2. The printer needs it to place the row separators.
    n.number = static_cast<double>(columns);
    return n;
  }

  // A constant of an array: a number (with its sign), a text, a logical value or an error.
  Node ArrayElement() {
    const char c = Peek();
    if (c == '"') return TextLiteral();
    if (c == '#') return ErrorLiteral();
    if (c == '-' || c == '+') {
      ++i_;
      Node n = NumberLiteral();
      // The sign goes into the number itself, unlike in Unary, which keeps signs as a node.
      if (c == '-') n.number = -n.number;
      return n;
    }
    if (IsDigitC(c) || c == dec_) return NumberLiteral();
    for (const bool truth : {true, false}) {
      const std::string_view word = truth ? "TRUE" : "FALSE";
      // The character after the word is checked too, so "TRUE1" is not read as TRUE with a 1
      // behind it.
      if (s_.size() - i_ >= word.size() && EqualNoCase(s_.substr(i_, word.size()), word) &&
          !IsAlphaC(PeekAt(word.size())) && !IsDigitC(PeekAt(word.size()))) {
        i_ += word.size();
        Node n;
        n.kind = NK::Bool;
        n.number = truth ? 1 : 0;
        return n;
      }
    }
    Bad();
  }

  Node TextLiteral() {
    ++i_;
    Node n;
    n.kind = NK::Text;
    for (;;) {
      if (i_ >= s_.size()) Bad();
      if (s_[i_] == '"') {
        // A doubled quote stands for one quote in the text, so "a""b" holds a"b. A single quote
        // ends the literal.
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
    // The copy gets "." whichever decimal separator was typed, so "1,5" read with a decimal comma
    // reaches strtod as 1.5.
    std::string t;
    while (IsDigitC(Peek())) t += s_[i_++];
    if (Peek() == dec_) {
      ++i_;
      t += '.';
      while (IsDigitC(Peek())) t += s_[i_++];
    }
    // "E" belongs to the number only when digits follow, with or without a sign. "2E+3" is read
    // whole, while "2E" leaves the letter unread.
    if ((Peek() == 'E' || Peek() == 'e') &&
        (IsDigitC(PeekAt(1)) || ((PeekAt(1) == '+' || PeekAt(1) == '-') && IsDigitC(PeekAt(2))))) {
      t += 'E';
      ++i_;
      if (Peek() == '+' || Peek() == '-') t += s_[i_++];
      while (IsDigitC(Peek())) t += s_[i_++];
    }
    // Nothing, or a separator without digits, is no number. This also catches an array element
    // that is just a sign.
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
      // Looked up only without a prefix. A function of another workbook keeps its name as typed,
      // and its argument count is not checked.
      const Builtin* builtin = prefix.empty() ? FindBuiltin(word) : nullptr;
      n.text = builtin ? Upper(word) : word;
      // The prefix of a newer function stays as the format writes it.
      if (builtin && word.size() > 6 && word[0] == '_') n.text = "_xlfn." + Upper(word.substr(6));
      n.prefix = std::move(prefix);
      Skip();
      if (Peek() != ')') {
        // An empty place still counts as an argument: "F(1,,2)" has three and "F(1,)" two. "F()"
        // never gets here and has none.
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
    // Reached only when no parenthesis follows, so "TRUE()" is a call. Behind a prefix the word is
    // an ordinary name.
    if (prefix.empty() && (EqualNoCase(word, "TRUE") || EqualNoCase(word, "FALSE"))) {
      Node n;
      n.kind = NK::Bool;
      n.number = EqualNoCase(word, "TRUE") ? 1 : 0;
      return n;
    }
    // A word that reads as a reference in either notation is no name (none can be defined so).
    if (word.empty() || IsDigitC(word.front()) || ReadsAsReference(word)) Bad();
    // Whether the name is defined is not asked at this point.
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
          // An apostrophe inside a quoted name is written twice, so 'It''s'!A1 names the sheet
          // It's.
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
      // In "[Book]Sheet1" the bracket closes at index 5, which gives the 4 characters "Book" and,
      // from index 6, "Sheet1".
      const auto close = sheet.find(']');
      if (close == std::string::npos) Bad();
      book = sheet.substr(1, close - 1);
      sheet = sheet.substr(close + 1);
    }
    // Holds the quotes, the brackets and the "!" as typed, so the prefix of a function or name
    // prints back unchanged.
    const std::string written(s_.substr(start, i_ - start));
    // A function of another workbook: the prefix is kept as written.
    {
      // Looks ahead without moving the cursor: name characters, then spaces, then "(" mean a call.
      // This has to come before SheetOf, which would refuse "Book.xla" as it is no sheet.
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
      // Of the error texts only #REF! may follow a sheet name. It becomes an invalid reference
      // that remembers its sheet, so the prefix can be printed again.
      if (static_cast<CellError>(static_cast<std::int32_t>(e.number)) != CellError::Ref) Bad();
      FormulaRef r;
      r.invalid = true;
      r.sheet = target;
      return RefNode(r);
    }
    if (auto r = TryRef()) {
      // The sheet itself is stored and not its written name, so the printed prefix follows the
      // name the sheet has at that time.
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
    // Kept in 64 bits so that adding an offset to a position cannot overflow before the grid test
    // in TryRef.
    std::int64_t row = 0, col = 0;
    bool absRow = false, absCol = false;
  };

  // Reads at most seven digits; an eighth makes it fail with `k` put back. The sign is meant for
  // offsets such as "R[-1]"; the other callers test for a digit first.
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
    // Letters count in base 26 with A as 1, so "AB" is 1 * 26 + 2 = 28.
    std::int64_t col = 0;
    const std::size_t letters = k;
    while (k < s_.size() && IsAlphaC(s_[k]) && k - letters < 3)
      col = col * 26 + (std::toupper(static_cast<unsigned char>(s_[k++])) - 'A' + 1);
    if (k > letters) {
      // A fourth letter means a longer word, such as a function name, and not a column.
      if (k < s_.size() && IsAlphaC(s_[k])) return k = start, false;
      p.col = col;
      // A second cursor, so the "$" after the letters is used up only when a row number follows
      // it.
      std::size_t m = k;
      bool abs_row = false;
      if (m < s_.size() && s_[m] == '$') {
        abs_row = true;
        ++m;
      }
      if (m < s_.size() && IsDigitC(s_[m])) {
        std::int64_t row = 0;
        if (!ReadInt(m, row)) return k = start, false;
        p.row = row;
        p.absRow = abs_row;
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
    // Returns 0 when the letter is absent, 1 when the part was read and -1 when it is malformed.
    // In a cell of row 5, "R[-2]" gives row 3 as relative, "R3" gives row 3 as absolute, and "R"
    // gives row 5 itself.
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
    // One of the two letters may be missing, as in "R3" for a whole row or "C2" for a whole
    // column, but not both.
    if (c < 0 || (r == 0 && c == 0)) return k = start, false;
    return true;
  }

  bool InGridPart(const Part& p) const {
    // Lets 0 through, as it stands for an absent part; TryRef tests for that separately.
    return p.row >= 0 && p.row <= MaxRows && p.col >= 0 && p.col <= MaxColumns;
  }

  std::optional<FormulaRef> TryRef() {
    // Works on its own cursor, so i_ moves only when a reference has been read in full.
    std::size_t k = i_;
    Part a, b;
    auto read = [&](Part& p) { return r1c1_ ? ReadR1C1(k, p) : ReadA1(k, p); };
    if (!read(a)) return std::nullopt;
    bool range = false;
    if (k < s_.size() && s_[k] == ':') {
      // If nothing readable follows the colon, the cursor goes back to the colon and only the
      // first part counts.
      std::size_t save = k++;
      if (read(b))
        range = true;
      else
        k = save;
    }
    // A reference must end here. "LOG10(" reads as column LOG, row 10, but the parenthesis makes
    // it a call; likewise "AB1!" is a sheet name.
    if (k < s_.size() && (IsNameChar(s_[k]) || s_[k] == '(' || s_[k] == '!' || s_[k] == '[' || s_[k] == '$'))
      return std::nullopt;
    if (!range) b = a;
    const bool a_cell = a.row && a.col, b_cell = b.row && b.col;
    FormulaRef r;
    if (a_cell && b_cell) {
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
      // Mixed forms such as "A1:B" are no reference.
      return std::nullopt;
    }
    // In A1, text that falls off the grid is just no reference and may be read as something else;
    // in R1C1 it is an error at once.
    if (!InGridPart(a) || !InGridPart(b) || a.row < 1 || a.col < 1 || b.row < 1 || b.col < 1) {
      if (r1c1_) Bad();  // a relative part off the grid
      return std::nullopt;
    }
    // Corners may be typed in any order, and each "$" moves with its own row or column: "B$5:A1"
    // becomes A1 to B$5.
    if (a.row > b.row) {
      std::swap(a.row, b.row);
      std::swap(a.absRow, b.absRow);
    }
    if (a.col > b.col) {
      std::swap(a.col, b.col);
      std::swap(a.absCol, b.absCol);
    }
    r.rect = Rect{static_cast<std::int32_t>(a.row), static_cast<std::int32_t>(a.col),
                  static_cast<std::int32_t>(b.row), static_cast<std::int32_t>(b.col)};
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
  // The cell that holds the formula, from which relative R1C1 parts are counted.
  std::int32_t row_, col_;
  bool r1c1_;
  char dec_ = '.', list_ = ',';
  Formula* f_ = nullptr;
  int depth_ = 0;
};

// Text output.
class Printer {
 public:
  Printer(const Formula& f, const Worksheet& ws, std::int32_t row, std::int32_t col, std::int32_t style,
          bool local)
      : f_(f), ws_(ws), row_(row), col_(col), r1c1_(style == xl::R1C1) {
    const auto& r = platform::runtime::Regional();
    dec_ = local ? r.decimalSeparator : '.';
    list_ = local ? r.listSeparator : ',';
    // The same choice of separators as in the parser, so that text printed with `local` can be
    // read back with it.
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
    // Only the decimal point of the finished text is exchanged; everything else stays as
    // ConstantText wrote it.
    if (dec_ != '.')
      for (char& c : t)
        if (c == '.') c = dec_;
    return t;
  }

  std::string RowPart(std::int32_t row, bool abs) const {
    if (abs) return "R" + std::to_string(row);
    // In a cell of row 5 a relative reference to row 3 prints as "R[-2]" and one to row 5 as plain
    // "R".
    return row == row_ ? "R" : "R[" + std::to_string(row - row_) + "]";
  }
  std::string ColPart(std::int32_t col, bool abs) const {
    if (abs) return "C" + std::to_string(col);
    return col == col_ ? "C" : "C[" + std::to_string(col - col_) + "]";
  }
  std::string A1Cell(std::int32_t row, std::int32_t col, bool absRow, bool absCol) const {
    // Put together in place: a formula's text is made for every formula a save writes.
    std::string text;
    if (absCol) text += '$';
    text += ColumnLetters(col);
    if (absRow) text += '$';
    // Room for any 32-bit number, which needs at most a sign and ten digits.
    char digits[12];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, row).ptr);
    return text;
  }

  std::string RefText(const FormulaRef& r) const {
    std::string prefix;
    if (r.sheet) {
      const Workbook* own = ws_.Book();
      const Workbook* other = r.sheet->Book();
      // The workbook is named only when the sheet belongs to another one than the formula's own.
      prefix = SheetPrefix(other && other != own ? other->Name() : "", r.sheet->Name());
      if (r.sheet->Detached()) prefix.clear();
    }
    // A reference that became invalid on a living sheet prints as "Sheet1!#REF!", which Qualified
    // reads back. For a detached sheet the prefix is gone as well.
    if (r.invalid || (r.sheet && r.sheet->Detached())) return prefix + "#REF!";
    const Rect& a = r.rect;
    if (!r1c1_) {
      switch (r.kind) {
        case FormulaRef::CellRef:
          return prefix + A1Cell(a.top, a.left, r.absTop, r.absLeft);
        case FormulaRef::AreaRef:
          return prefix + A1Cell(a.top, a.left, r.absTop, r.absLeft) + ":" +
                 A1Cell(a.bottom, a.right, r.absBottom, r.absRight);
        case FormulaRef::ColumnsRef:
          // Both ends are written even when they are the same, because the parser takes a lone "A"
          // for no reference.
          return prefix + (r.absLeft ? "$" : "") + ColumnLetters(a.left) + ":" + (r.absRight ? "$" : "") +
                 ColumnLetters(a.right);
        case FormulaRef::RowsRef:
          return prefix + (r.absTop ? "$" : "") + std::to_string(a.top) + ":" + (r.absBottom ? "$" : "") +
                 std::to_string(a.bottom);
      }
    }
    switch (r.kind) {
      case FormulaRef::CellRef:
        return prefix + RowPart(a.top, r.absTop) + ColPart(a.left, r.absLeft);
      case FormulaRef::AreaRef:
        return prefix + RowPart(a.top, r.absTop) + ColPart(a.left, r.absLeft) + ":" +
               RowPart(a.bottom, r.absBottom) + ColPart(a.right, r.absRight);
      case FormulaRef::ColumnsRef: {
        std::string t = prefix + ColPart(a.left, r.absLeft);
        // One column prints as "C2" alone, which R1C1 reads as the whole column. The second end is
        // needed when the position or the absolute flag differs.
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

  // Adds no parentheses of its own, since the written ones are nodes. A tree built or changed
  // elsewhere must hold Paren nodes wherever the grouping needs them.
  void Print(const Node& n, std::string& out) const {
    switch (n.kind) {
      case NK::Number:
        out += Number(n.number);
        return;
      case NK::Text:
        out += '"';
        for (char c : n.text) {
          out += c;
          // Quotes inside the text are doubled, as TextLiteral expects them.
          if (c == '"') out += '"';
        }
        out += '"';
        return;
      case NK::Bool:
        out += n.number ? "TRUE" : "FALSE";
        return;
      case NK::Error:
        out += ErrorName(static_cast<std::int32_t>(n.number));
        return;
      case NK::Ref:
        out += RefText(f_.refs[static_cast<std::size_t>(n.ref)]);
        return;
      case NK::Name:
        out += n.prefix + n.text;
        return;
      case NK::Sign:
        out += n.text;
        Print(n.args[0], out);
        return;
      case NK::Percent:
        Print(n.args[0], out);
        out += n.text;
        return;
      case NK::Binary:
        Print(n.args[0], out);
        for (std::size_t i = 1; i < n.args.size(); ++i) {
          // Argument `i` follows operator `i - 1`, so a binary node needs exactly one operator
          // fewer than it has arguments.
          out += OperatorText(n.text[i - 1]);
          Print(n.args[i], out);
        }
        return;
      case NK::Paren:
        out += '(';
        Print(n.args[0], out);
        out += ')';
        return;
      case NK::Missing:
        // Prints nothing, while the call still writes its separators, so "F(1,,2)" comes out as it
        // went in.
        return;
      case NK::Array: {
        const auto columns = static_cast<std::size_t>(n.number);
        out += '{';
        for (std::size_t i = 0; i < n.args.size(); ++i) {
          // With 2 columns the elements at 0 to 3 get ",", ";" and "," between them. Columns are
          // split by a point when the list separator is ";", as in the parser.
          if (i) out += i % columns == 0 ? ';' : (list_ == ';' ? '.' : list_);
          Print(n.args[i], out);
        }
        out += '}';
        return;
      }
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

}  // namespace

void CheckFormulaLimits(std::string_view text) {
  // Counts characters and not bytes, so a letter that takes two bytes in UTF-8 counts once. The
  // "=" counts too, as ParseFormula passes the whole text.
  std::size_t characters = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;  // UTF-8 lead bytes
  if (characters > kMaxFormulaLength)
    Fail("The formula is too long: a formula may have at most 8192 characters.");
  // Levels as the parser counts them: "(" outside texts and quoted sheet names.
  int depth = 0;
  // Remembers which quote was opened, so an apostrophe inside a text or a double quote inside a
  // sheet name closes nothing.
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

std::unique_ptr<Formula> ParseFormula(std::string_view text, Worksheet& ws, std::int32_t row,
                                      std::int32_t column, std::int32_t style, bool local) {
  if (text.empty() || text.front() != '=') Bad();
  // Runs before the parser, so a text that is too long or too deeply nested is turned away before
  // any recursion starts.
  CheckFormulaLimits(text);
  // The parser keeps a view of the text after "=", not a copy, so the text must last until Run
  // returns.
  Parser p(text.substr(1), ws, row, column, style, local);
  return p.Run();
}

std::string FormulaText(const Formula& f, const Worksheet& ws, std::int32_t row, std::int32_t column,
                        std::int32_t style, bool local) {
  // The tree stores positions and not text, so one formula can be printed in either notation. The
  // row and column matter only for relative parts in R1C1.
  return Printer(f, ws, row, column, style, local).Run();
}

}  // namespace detail
}  // namespace platform::host
