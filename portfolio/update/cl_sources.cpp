// ClSources: the data-source lists of the portfolio library over a download manager's sources.
#include "hdvo/cl_sources.h"

#include <functional>
#include <string>
#include <vector>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "cvdl/interface.h"
#include "hdvo/cportfolio.h"
#include "parameters.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace hdvo {

namespace pa = platform::automation;
using common::Get;
using common::ObjectIn;
using pa::Variant;

namespace {

// Whatever went wrong, the caller sees the same error number, with the member's name in the
// source, such as "Hdvo4.ClSources.Owner". As it never returns, the catch blocks that end in it
// need no return value.
[[noreturn]] void Fail(const char* member) {
  pa::Err().Clear();
  pa::RaiseError(kClSourcesFailure, "ClSources component failure", std::string("Hdvo4.ClSources.") + member);
}

// The visitor cannot stop the walk; one that wants only the first match has to ignore the later
// sources itself.
void ForEachSource(pa::Object& manager, const std::function<void(pa::Object&)>& visit) {
  common::ForEach(ObjectIn(Get(manager, "DataSources")), [&](const Variant& item) { visit(ObjectIn(item)); });
}

std::int32_t Flags(pa::Object& source) { return pa::CLng(Get(source, "PriceDataType")); }

// A failure at any step of the look-up goes to the caller as a pa::Error.
std::string DataServer(pa::Object& source) {
  const Variant parameter = pa::CallByName(ObjectIn(Get(source, "Parameters")), "Item",
                                           pa::MemberKind::Method, Variant("DATASERVER"));
  return pa::CStr(Get(ObjectIn(parameter), "Value"));
}

}  // namespace

// If the download manager cannot be created, the constructor throws and no half-made object is
// left behind.
ClSources::ClSources() {
  try {
    m_Manager = pa::CreateObject(cvdl::kCManagerProgId);
  } catch (const pa::Error&) {
    Fail("Class_Initialize");
  }
}

// The manager goes with the object (the download library saves its settings then); nothing of
// that reaches the caller.
ClSources::~ClSources() {
  // Nothing may escape here, since an exception leaving a destructor ends the program.
  try {
    m_Manager = nullptr;
    m_Owner = nullptr;
  } catch (...) {
  }
}

// Has to be set before the lists are asked for, because their texts come from the owner. Nothing
// or a value that is no object is refused, and an owner set earlier then stays.
void ClSources::Owner(const Variant& owner) {
  try {
    if (!owner.IsObject() || owner.IsNothing()) pa::RaiseError(pa::errnum::TypeMismatch);
    m_Owner = pa::Ref<pa::Object>(owner.AsObject());
  } catch (const pa::Error&) {
    Fail("Owner");
  }
}

// The owner's TWP is called by name, so any object with such a method will do. Without an owner
// this raises an error, which the public methods turn into their own failure.
std::string ClSources::Text(const char* cell) {
  if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
  return pa::CStr(pa::CallByName(*m_Owner, "TWP", pa::MemberKind::Method, Variant(cell)));
}

// The kind is recognised by comparing myActive with the add-in's present texts, so a changed text
// in the sheet is followed without a change here.
Variant ClSources::GetMasSourceDate(const std::string& myActive) {
  try {
    // The kinds in the order they are compared, with the flags their sources must all hold
    // (0: none is listed; -1: no list at all).
    const struct {
      const char* cell;
      std::int32_t flags;
    } kinds[] = {{kStocks, cvdl::cvdlPriceDataTypeRealtime | cvdl::cvdlPriceDataTypeStocks},
                 {kCall, cvdl::cvdlPriceDataTypeOptions},
                 {kPut, cvdl::cvdlPriceDataTypeOptions},
                 {kFutures, 0},
                 {kBonds, 0},
                 {kCash, -1},
                 {kFunds, 0},
                 {kDividend, cvdl::cvdlPriceDataTypeHistorical | cvdl::cvdlPriceDataTypeDividends}};
    std::int32_t wanted = -1;
    for (const auto& kind : kinds)
      if (myActive == Text(kind.cell)) {
        wanted = kind.flags;
        break;
      }
    // Both the cash kind and a text that matches no kind leave -1 and give Empty instead of a
    // list.
    if (wanted < 0) return Variant();
    std::vector<std::string> names;
    // Zero must skip the walk: the test below would hold for every source if no flag were wanted.
    if (wanted > 0)
      ForEachSource(*m_Manager, [&](pa::Object& source) {
        // A source needs all the wanted flags; for stocks, one that has only the realtime flag is
        // left out.
        if ((Flags(source) & wanted) == wanted) names.push_back(pa::CStr(Get(source, "Name")));
      });
    // The no-source text always comes last, so a list is never empty, even for the kinds that
    // offer no source.
    names.push_back(Text(kNoDataSource));
    pa::SafeArray list = pa::SafeArray::Vector(1, static_cast<std::int32_t>(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
      list.At(static_cast<std::int32_t>(i) + 1) = Variant(names[i]);
    return Variant(std::move(list));
  } catch (const pa::Error&) {
    Fail("GetMasSourceDate");
  }
}

// Looks up the named source, then the first source with the historical flag on the same data
// server, and returns that one's name with the bracketed part of the input put back. An unknown
// source or one without a match gives "".
std::string ClSources::ReturnPriceSourceTypeHistorical(const std::string& myPriceSource) {
  // Declared outside the try blocks because the second one works on what the first one found.
  Variant source;
  std::vector<std::string> pieces;
  try {
    if (myPriceSource.empty()) return {};
    std::string text;
    for (char c : myPriceSource)
      if (c != ')') text += c;
    // With the closing brackets gone, the text is split at each opening one: "ABC(US)" gives "ABC"
    // and "US". Text without a bracket gives one piece, so pieces[0] always exists.
    for (std::size_t from = 0;;) {
      const std::size_t at = text.find('(', from);
      pieces.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    if (pieces[0] == Text("E88")) return {};
    // Found among the sources' names, so that a key no source has (the no-source text among
    // them) is no failure the download library would report.
    source = common::FindSourceByName(*m_Manager, pieces[0]);
    if (source.IsNothing()) return {};
  } catch (const pa::Error&) {
    Fail("ReturnPriceSourceTypeHistorical");
  }
  // From here on a failure only means there is no history source.
  try {
    const std::string server = DataServer(ObjectIn(source));
    // An empty server name would otherwise match any historical source that has none either.
    if (server.empty()) return {};
    std::string found;
    ForEachSource(*m_Manager, [&](pa::Object& candidate) {
      // Once a name is found the remaining sources are passed over, so the first in the manager's
      // order wins.
      if (!found.empty() || (Flags(candidate) & cvdl::cvdlPriceDataTypeHistorical) == 0) return;
      if (DataServer(candidate) == server) found = pa::CStr(Get(candidate, "Name"));
    });
    if (found.empty()) return {};
    // The bracket is restored only for exactly two pieces; "A(b)(c)" gives three, and the name is
    // returned alone.
    return pieces.size() == 2 ? found + "(" + pieces[1] + ")" : found;
  } catch (const pa::Error&) {
    // The error is dealt with here, so it is cleared and the caller does not find it still
    // pending.
    pa::Err().Clear();
    return {};
  }
}

namespace {

// Maps late-bound calls to the methods: the argument is converted to text first, and the list goes
// back as it is, Empty included.
pa::ClassInfo MakeClSourcesInfo() {
  using pa::Args;
  using pa::P;
  pa::ClassInfo::Builder<ClSources> b("ClSources");
  b.ProgId(kClSourcesProgId);
  b.PropertySet("Owner", 0x68030000, [](ClSources& o, Variant& v) { o.Owner(v); });
  b.Method("GetMasSourceDate", 0x60030001, {P("myActive")},
           [](ClSources& o, Args& a) { return o.GetMasSourceDate(pa::CStr(a[0])); });
  b.Method("ReturnPriceSourceTypeHistorical", 0x60030002, {P("myPriceSource")},
           [](ClSources& o, Args& a) { return Variant(o.ReturnPriceSourceTypeHistorical(pa::CStr(a[0]))); });
  return b.Build();
}

}  // namespace

const pa::ClassInfo* ClSources::GetClassInfo() const {
  // Built at the first call and kept until the program ends, so the returned pointer stays valid.
  static const pa::ClassInfo info = MakeClSourcesInfo();
  return &info;
}

void RegisterClSources(pa::ClassRegistry& registry) {
  static const pa::ClassInfo info = MakeClSourcesInfo();
  // Each request makes a new object with its own manager; if that cannot be created, the failure
  // reaches whoever asked for the object.
  registry.Register(info, [] { return pa::Ref<pa::Object>(pa::MakeRef<ClSources>()); });
}

}  // namespace hdvo
