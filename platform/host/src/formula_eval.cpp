// Formulas computed: the evaluator, the functions the host computes itself, and the read of a
// cell's result with the calculation of saved results.
#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <pthread.h>

#include "formula_internal.h"
#include "internal.h"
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

struct Val {
  Variant v;
  bool isRef = false;
  Worksheet* sheet = nullptr;
  Rect rect{};
};

Variant Err(CellError e) { return Variant::ErrorValue(e); }

constexpr int kMaxDepth = 400;     // cells and names computed inside one another
constexpr int kMaxNesting = 2048;  // formula levels being computed at once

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

// Computes one formula as it stands in (row, col) of `ws`.
class Evaluator {
 public:
  Evaluator(const Formula& f, Worksheet& ws, std::int32_t row, std::int32_t col)
      : f_(f), ws_(ws), row_(row), col_(col) {}

  Variant Run() { return Scalar(Eval(f_.root)); }

 private:
  Variant Scalar(const Val& v) {
    if (!v.isRef) return v.v;
    const Rect& r = v.rect;
    Variant out;
    if (r.top == r.bottom && r.left == r.right)
      out = CellResult(*v.sheet, r.top, r.left);
    else if (r.left == r.right && row_ >= r.top && row_ <= r.bottom)
      out = CellResult(*v.sheet, row_, r.left);
    else if (r.top == r.bottom && col_ >= r.left && col_ <= r.right)
      out = CellResult(*v.sheet, r.top, col_);
    else
      return Err(CellError::Value);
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
    if (g_state->nesting >= kMaxNesting || StackRunningOut()) return Val{Err(CellError::Value)};
    ++g_state->nesting;
    struct Leave {
      ~Leave() { --g_state->nesting; }
    } leave;
    switch (n.kind) {
      case NK::Number:
        return Val{Variant(n.number)};
      case NK::Text:
        return Val{Variant(n.text)};
      case NK::Bool:
        return Val{Variant(n.number != 0)};
      case NK::Error:
        return Val{Variant::ErrorValue(static_cast<std::int32_t>(n.number))};
      case NK::Missing:
        return Val{Variant()};
      case NK::Ref:
        return RefVal(f_.refs[static_cast<std::size_t>(n.ref)]);
      case NK::Name:
        return NameVal(n);
      case NK::Paren:
        return Eval(n.args[0]);
      case NK::Sign:
      case NK::Percent:
        return Val{Signed(n)};
      case NK::Binary:
        return Val{Operators(n)};
      case NK::Call:
        return Val{Call(n)};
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
  [[gnu::noinline]] Variant Operators(const Node& n) {
    Variant acc = Scalar(Eval(n.args[0]));
    for (std::size_t i = 1; i < n.args.size(); ++i) acc = Binary(n.text[i - 1], acc, Scalar(Eval(n.args[i])));
    return acc;
  }

  // A value as a number for arithmetic: empty is 0, logical values 0/1, numeric texts count.
  static bool Number(const Variant& v, double& out) {
    switch (v.Type()) {
      case VarType::Empty:
        out = 0;
        return true;
      case VarType::Boolean:
        out = v.AsBoolean() ? 1 : 0;
        return true;
      case VarType::String: {
        const auto n = platform::runtime::ParseNumber(v.AsString());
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
    if (a.IsEmpty())
      a = b.IsString()                   ? Variant(std::string())
          : b.Type() == VarType::Boolean ? Variant(false)
                                         : Variant(0.0);
    if (b.IsEmpty())
      b = a.IsString()                   ? Variant(std::string())
          : a.Type() == VarType::Boolean ? Variant(false)
                                         : Variant(0.0);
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
        case Counted::Number:
          out.push_back(d);
          break;
        case Counted::Skip:
          break;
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

  // Functions: the built-ins of kBuiltins, else those the add-ins registered. Each part with
  // locals of its own stays out of line, as in Eval.
  [[gnu::noinline]] Variant Call(const Node& n) {
    const Builtin* builtin = n.prefix.empty() ? FindBuiltin(n.text) : nullptr;
    if (!builtin) return UserCall(n);
    if (n.args.size() < builtin->fewest || n.args.size() > builtin->most) return Err(CellError::Value);
    return (this->*builtin->compute)(n);
  }

  // The numbers of an aggregate's arguments reduced to its result; an error among them is
  // the result unless `skipErrors`.
  template <class Reduce>
  Variant Aggregate(const Node& n, bool skipErrors, Reduce reduce) {
    std::vector<double> xs;
    Variant error;
    if (!Collect(n, xs, error, skipErrors)) return error;
    return reduce(xs);
  }

  // A value as a number; else the error that stops the function (#VALUE! for no number).
  static bool Operand(const Variant& x, double& d, Variant& error) {
    if (Number(x, d)) return true;
    error = x.IsError() ? x : Err(CellError::Value);
    return false;
  }

 public:
  // The built-in functions (their argument counts checked by Call).
  [[gnu::noinline]] Variant Sum(const Node& n) {
    return Aggregate(n, false, [](const std::vector<double>& xs) {
      return Checked(std::accumulate(xs.begin(), xs.end(), 0.0));
    });
  }
  [[gnu::noinline]] Variant Min(const Node& n) {
    return Aggregate(n, false, [](const std::vector<double>& xs) {
      return xs.empty() ? 0.0 : *std::min_element(xs.begin(), xs.end());
    });
  }
  [[gnu::noinline]] Variant Max(const Node& n) {
    return Aggregate(n, false, [](const std::vector<double>& xs) {
      return xs.empty() ? 0.0 : *std::max_element(xs.begin(), xs.end());
    });
  }
  [[gnu::noinline]] Variant Average(const Node& n) {
    return Aggregate(n, false, [](const std::vector<double>& xs) {
      if (xs.empty()) return Err(CellError::Div0);
      return Checked(std::accumulate(xs.begin(), xs.end(), 0.0) / static_cast<double>(xs.size()));
    });
  }
  [[gnu::noinline]] Variant Count(const Node& n) {
    return Aggregate(n, true,
                     [](const std::vector<double>& xs) { return Variant(static_cast<double>(xs.size())); });
  }

  [[gnu::noinline]] Variant Abs(const Node& n) {
    double d;
    Variant error;
    if (!Operand(Scalar(Eval(n.args[0])), d, error)) return error;
    return std::fabs(d);
  }

  [[gnu::noinline]] Variant Round(const Node& n) {
    const Variant x = Scalar(Eval(n.args[0])), k = Scalar(Eval(n.args[1]));
    double d, digits;
    Variant error;
    if (!Operand(x, d, error) || !Operand(k, digits, error)) return error;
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

  [[gnu::noinline]] Variant If(const Node& n) {
    const Variant c = Scalar(Eval(n.args[0]));
    if (c.IsError()) return c;
    double d;
    if (!Number(c, d)) return Err(CellError::Value);
    if (d != 0) return n.args[1].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[1]));
    if (n.args.size() < 3) return false;
    return n.args[2].kind == NK::Missing ? Variant(0.0) : Scalar(Eval(n.args[2]));
  }

  Variant IsError(const Node& n) { return Scalar(Eval(n.args[0])).IsError(); }
  Variant IsNumber(const Node& n) { return IsNumberValue(Scalar(Eval(n.args[0]))); }
  Variant NotAvailable(const Node&) { return Err(CellError::NA); }
  Variant True(const Node&) { return true; }
  Variant False(const Node&) { return false; }

 private:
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

  const Formula& f_;
  Worksheet& ws_;
  std::int32_t row_, col_;
};

namespace {

// The functions the host computes itself.
const Builtin kBuiltins[] = {
    {"SUM", 1, kMaxArguments, &Evaluator::Sum},
    {"MIN", 1, kMaxArguments, &Evaluator::Min},
    {"MAX", 1, kMaxArguments, &Evaluator::Max},
    {"AVERAGE", 1, kMaxArguments, &Evaluator::Average},
    {"COUNT", 1, kMaxArguments, &Evaluator::Count},
    {"ABS", 1, 1, &Evaluator::Abs},
    {"ROUND", 2, 2, &Evaluator::Round},
    {"IF", 2, 3, &Evaluator::If},
    {"NA", 0, 0, &Evaluator::NotAvailable},
    {"ISERROR", 1, 1, &Evaluator::IsError},
    {"ISNUMBER", 1, 1, &Evaluator::IsNumber},
    {"TRUE", 0, 0, &Evaluator::True},
    {"FALSE", 0, 0, &Evaluator::False},
};

}  // namespace

const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins)
    if (EqualNoCase(name, b.name)) return &b;
  return nullptr;
}

Variant Compute(Worksheet& ws, std::int32_t row, std::int32_t column, const Cell& cell, bool keep) {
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
  if (keep) g_state->memo[key] = result;
  return result;
}

namespace {

// The functions of a formula the host cannot compute, added to `out` once each.
void UncomputedFunctions(const FormulaNode& n, const Application* app, std::vector<std::string>& out) {
  if (n.kind == NK::Call && (!n.prefix.empty() || !FindBuiltin(n.text)) &&
      !(app && app->FindFunction(n.text))) {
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
    for (std::int32_t c = 1; c <= std::min(MaxColumns, ws->Store().LastColumnHeld()); ++c) {
      // Only the columns that hold cells: asking the store for another makes it.
      if (std::as_const(ws->Store()).ColumnCells(c).empty()) continue;
      for (auto&& [row, cell] : ws->Store().ColumnCells(c)) {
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
          if (std::none_of(out.functions.begin(), out.functions.end(),
                           [&](const std::string& x) { return EqualNoCase(x, name); }))
            out.functions.push_back(std::move(name));
      }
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

ReadScope::ReadScope(bool keepReads) {
  if (!g_state) {
    auto* own = new EvalState;
    own->keepReads = keepReads;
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
  return Compute(ws, row, column, *cell, g_state->depth > 0 || g_state->keepReads);
}

}  // namespace platform::host::detail
