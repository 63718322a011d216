// Formulas computed: values, references, names, operators and the calls of functions, each
// level of a formula bounded by the nesting and the stack left.
#include <pthread.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formula_evaluator.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"

namespace platform::host::detail {

using namespace platform::automation;

constinit thread_local EvalState* g_state = nullptr;

namespace {

// What a level of computation may still need below it: a name's formula parsed at the deepest
// level, and the calls it makes. Builds with AddressSanitizer lay out far larger frames.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStackReserve = 1u << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kStackReserve = 1u << 20;
#else
constexpr std::size_t kStackReserve = 256u << 10;
#endif
#else
constexpr std::size_t kStackReserve = 256u << 10;
#endif

// True when this thread's stack has less than kStackReserve left below the caller's frame. The
// nesting bound keeps a formula within a few megabytes of an optimised build's stack; this keeps
// any build, and any thread with a smaller stack, from running out.
bool StackRunningOut() {
  thread_local const char* floor = [] {
    const char* lowest = nullptr;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* address = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &address, &size) == 0 && size > kStackReserve)
        lowest = static_cast<const char*>(address) + kStackReserve;
      pthread_attr_destroy(&attr);
    }
    return lowest;
  }();
  return floor && static_cast<const char*>(__builtin_frame_address(0)) < floor;
}

}  // namespace

Variant Evaluator::Scalar(const Val& v) {
  if (!v.isRef) return v.v;
  const Rect& r = v.rect;
  Variant out;
  if (r.top == r.bottom && r.left == r.right) return CellResult(*v.sheet, r.top, r.left);
  // A block read as one value gives the cell of this row or column: a value of this place.
  g_state->placed = true;
  if (r.left == r.right && row_ >= r.top && row_ <= r.bottom)
    out = CellResult(*v.sheet, row_, r.left);
  else if (r.top == r.bottom && col_ >= r.left && col_ <= r.right)
    out = CellResult(*v.sheet, r.top, col_);
  else
    return Err(CellError::Value);
  return out;
}

Val Evaluator::RefVal(const FormulaRef& r) {
  Worksheet* target = r.sheet ? r.sheet : &ws_;
  if (r.invalid || target->Detached()) return Val{Err(CellError::Ref)};
  Val v;
  v.isRef = true;
  v.sheet = target;
  v.rect = r.rect;
  NoteFormulaRead(target, v.rect);
  return v;
}

Rect Evaluator::FromHere(const Name& name) const {
  const std::string r1c1 = name.RefersToR1C1();
  if (const auto at = ParseReference(std::string_view(r1c1).substr(1), xl::R1C1, row_, col_);
      at && at->areas.size() == 1)
    return at->areas.front();
  return name.TargetAreas().front();
}

Val Evaluator::NameVal(const Node& n) {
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
    v.rect = FromHere(*name);
    NoteFormulaRead(v.sheet, v.rect);
    return v;
  }
  if (!g_state) return Val{Err(CellError::Value)};
  if (g_state->depth > kMaxDepth) {
    ++g_state->boundedMet;
    return Val{Err(CellError::Value)};
  }
  // A constant or a formula: computed as if it stood in this cell, relative parts (kept
  // counted from A1) moved to count from here.
  std::unique_ptr<Formula> inner;
  try {
    inner = ParseFormula(name->RefersTo(), ws_, row_, col_, xl::A1);
  } catch (const Error&) {
    return Val{Err(CellError::Name)};
  }
  if (row_ > 1 || col_ > 1) OffsetRelative(*inner, row_ - 1, col_ - 1);
  ++g_state->depth;
  Evaluator e(*inner, ws_, row_, col_);
  Val v = e.Eval(inner->root);
  --g_state->depth;
  if (v.isRef) v.v = e.Scalar(v), v.isRef = false;
  return v;
}

Val Evaluator::Eval(const Node& n) {
  // Formulas nested through cells, names and functions share one bound, so no chain of
  // them can exhaust the stack.
  if (g_state->nesting >= kMaxNesting || StackRunningOut()) {
    ++g_state->boundedMet;
    return Val{Err(CellError::Value)};
  }
  ++g_state->nesting;
  struct Leave {
    ~Leave() { --g_state->nesting; }
  } leave;
  if (!bound_.empty())
    if (const Variant* b = Bound(n)) return Val{*b};
  switch (n.kind) {
    case NK::Number:
    case NK::Text:
    case NK::Bool:
    case NK::Error:
    case NK::Missing:
      return Constant(n);
    case NK::Ref:
      return RefVal(f_.refs[static_cast<std::size_t>(n.ref)]);
    case NK::Name:
      return NameVal(n);
    case NK::Paren:
      return Eval(n.args[0]);
    case NK::Sign:
      // Plus signs alone leave the operand as it is, a reference too (SUM(+C1:C3)).
      if (n.text.find('-') == std::string::npos) return Eval(n.args[0]);
      return Val{Signed(n)};
    case NK::Percent:
      return Val{Signed(n)};
    case NK::Binary:
      return Val{Operators(n)};
    case NK::Call:
      if (Referring(n)) return Refer(n);
      return Val{Call(n)};
    case NK::Array:
      // Only the functions that take a list of numbers read an array of constants (Collect);
      // elsewhere the host does not compute it.
      ++g_state->uncomputedMet;
      return Val{Err(CellError::Value)};
  }
  return Val{Err(CellError::Value)};
}

Val Evaluator::Constant(const Node& n) {
  switch (n.kind) {
    case NK::Number:
      return Val{Variant(n.number)};
    case NK::Text:
      return Val{Variant(n.text)};
    case NK::Bool:
      return Val{Variant(n.number != 0)};
    case NK::Error:
      return Val{Variant::ErrorValue(static_cast<std::int32_t>(n.number))};
    default:
      return Val{Variant()};
  }
}

Variant Evaluator::Signed(const Node& n) { return SignedValue(n, Scalar(Eval(n.args[0]))); }

Variant Evaluator::SignedValue(const Node& n, const Variant& x) {
  // Plus signs alone leave the operand as it is: a text stays a text, TRUE stays TRUE.
  if (n.kind == NK::Sign && n.text.find('-') == std::string::npos) return x;
  double d;
  Variant error;
  if (!Operand(x, d, error)) return error;
  for (char c : n.text) {
    if (c == '-')
      d = -d;
    else if (c == '%')
      d /= 100;
  }
  return d;
}

Variant Evaluator::Operators(const Node& n) {
  Variant acc = Scalar(Eval(n.args[0]));
  for (std::size_t i = 1; i < n.args.size(); ++i) acc = Binary(n.text[i - 1], acc, Scalar(Eval(n.args[i])));
  return acc;
}

bool Evaluator::Number(const Variant& v, double& out) {
  switch (v.Type()) {
    case VarType::Empty:
      out = 0;
      return true;
    case VarType::Boolean:
      out = v.AsBoolean() ? 1 : 0;
      return true;
    case VarType::String: {
      const auto n = TextNumber(v.AsString());
      if (!n) return false;
      out = *n;
      return true;
    }
    case VarType::Error:
      return false;
    default:
      if (!v.IsNumber() && v.Type() != VarType::Date) return false;
      out = CDbl(v);
      return true;
  }
}

std::string Evaluator::Text(const Variant& v) {
  if (v.IsEmpty()) return "";
  if (v.Type() == VarType::Boolean) return v.AsBoolean() ? "TRUE" : "FALSE";
  if (v.IsString()) return v.AsString();
  return ConstantText(v);
}

Variant Evaluator::Checked(double x) {
  if (std::isnan(x) || std::isinf(x)) return Err(CellError::Num);
  return x;
}

int Evaluator::Rank(const Variant& v) {
  if (v.IsString()) return 1;
  if (v.Type() == VarType::Boolean) return 2;
  return 0;
}

int Evaluator::CompareValues(Variant a, Variant b) {
  if (a.IsEmpty())
    a = b.IsString() ? Variant(std::string()) : b.Type() == VarType::Boolean ? Variant(false) : Variant(0.0);
  if (b.IsEmpty())
    b = a.IsString() ? Variant(std::string()) : a.Type() == VarType::Boolean ? Variant(false) : Variant(0.0);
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

Variant Evaluator::Binary(char op, const Variant& a, const Variant& b) {
  if (a.IsError()) return a;
  if (b.IsError()) return b;
  switch (op) {
    case '&':
      return Text(a) + Text(b);
    case '=':
      return CompareValues(a, b) == 0;
    case kNotEqual:
      return CompareValues(a, b) != 0;
    case '<':
      return CompareValues(a, b) < 0;
    case '>':
      return CompareValues(a, b) > 0;
    case kLessEqual:
      return CompareValues(a, b) <= 0;
    case kGreaterEqual:
      return CompareValues(a, b) >= 0;
    default:
      break;
  }
  double x, y;
  if (!Number(a, x) || !Number(b, y)) return Err(CellError::Value);
  switch (op) {
    case '+':
      return Checked(x + y);
    case '-':
      return Checked(x - y);
    case '*':
      return Checked(x * y);
    case '/':
      return y == 0 ? Err(CellError::Div0) : Checked(x / y);
    case '^':
      if (x == 0 && y == 0) return Err(CellError::Num);
      if (x == 0 && y < 0) return Err(CellError::Div0);
      return Checked(std::pow(x, y));
    default:
      return Err(CellError::Value);
  }
}

Variant Evaluator::Call(const Node& n) {
  const Builtin* builtin = n.prefix.empty() ? FindBuiltin(n.text) : nullptr;
  if (!builtin) return UserCall(n);
  if (n.args.size() < builtin->fewest || n.args.size() > builtin->most) return Err(CellError::Value);
  return (this->*builtin->compute)(n);
}

const Builtin* Evaluator::Referring(const Node& n) {
  if (!n.prefix.empty() || n.text.empty() || (n.text[0] != 'I' && n.text[0] != 'C' && n.text[0] != 'O'))
    return nullptr;
  const Builtin* b = FindBuiltin(n.text);
  return b && b->refer ? b : nullptr;
}

Val Evaluator::Refer(const Node& n) {
  const Builtin& b = *Referring(n);
  if (n.args.size() < b.fewest || n.args.size() > b.most) return Val{Err(CellError::Value)};
  return (this->*b.refer)(n);
}

bool Evaluator::Operand(const Variant& x, double& d, Variant& error) {
  if (Number(x, d)) return true;
  error = x.IsError() ? x : Err(CellError::Value);
  return false;
}

Variant Evaluator::UserCall(const Node& n) {
  const std::string& f = n.text;
  const Application* app = ws_.Book() ? ws_.Book()->App() : nullptr;
  const UserFunction* fn = app ? app->FindFunction(f) : nullptr;
  if (!fn) {
    ++g_state->uncomputedMet;  // the result is no longer one the host computed
    return Err(CellError::Name);
  }
  // While the function runs, the ranges it makes are what the formula reads; a function that may
  // read what no cell holds leaves its formula computed on every read.
  if (app->FunctionReadsOf(f) != FunctionReads::CellsOnly) ++g_state->unkeptMet;
  ++g_state->userCalls;
  struct Leave {
    ~Leave() { --g_state->userCalls; }
  } leave;
  std::vector<Variant> args;
  for (const Node& a : n.args) {
    if (a.kind == NK::Missing) {
      args.push_back(Variant::Missing());
      continue;
    }
    Val v = Eval(a);
    if (v.isRef)
      args.push_back(Variant(MakeRef<Range>(Ref<Worksheet>(v.sheet), std::vector<Rect>{v.rect})));
    else
      args.push_back(v.v);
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

Variant Compute(Worksheet& ws, std::int32_t row, std::int32_t column, const Cell& cell, bool keep) {
  const CellKey key{&ws, row, column};
  g_state->active.insert(key);
  ++g_state->depth;
  ++g_state->computations;
  Variant result;
  unsigned flags = 0;
  const std::int64_t met = g_state->uncomputedMet, bounded = g_state->boundedMet, unkept = g_state->unkeptMet;
  const std::size_t first_read = g_state->reads.size();
  g_state->frames.push_back(first_read);
  // Whether this formula itself took a cell by its place; the enclosing one's mark waits.
  struct Leave {
    std::size_t first;
    bool placed;
    ~Leave() {
      --g_state->depth;
      g_state->reads.resize(first);
      g_state->frames.pop_back();
      g_state->placed = placed;
    }
  } leave{first_read, std::exchange(g_state->placed, false)};
  {
    // The cell's formula may be replaced by a user function; keep a copy for the read.
    const Formula f = *cell.formula.get();
    result = Evaluator(f, ws, row, column).Run();
    flags = PlaceFlags(f.root);
  }
  g_state->active.erase(key);
  const bool uncomputed = g_state->uncomputedMet != met;
  if (uncomputed) g_state->uncomputed.insert(key);
  if (g_state->boundedMet != bounded) g_state->bounded.insert(key);
  if (g_state->unkeptMet != unkept) g_state->unkept.insert(key);
  if (result.IsEmpty()) result = 0.0;
  if (keep) g_state->memo[key] = result;
  // Kept past the read unless it depends on how or when it was reached, or on what no read
  // of cells tells.
  if (g_state->boundedMet == bounded && g_state->unkeptMet == unkept && !g_state->wrote)
    KeepResult(key, result, uncomputed, g_state->reads.data() + first_read,
               g_state->reads.size() - first_read, flags | (g_state->placed ? kPlaced : 0u));
  return result;
}

}  // namespace platform::host::detail
