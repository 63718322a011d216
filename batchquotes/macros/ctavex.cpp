// Ctavex: its object references, its member table and the macro-list dispatcher.
#include "massivo/ctavex.h"

#include <exception>
#include <string>
#include <vector>

#include "common/controller_objects.h"
#include "ctavex_failure.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/macro_table.h"
#include "platform/automation/accessors.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "platform/system/message_loop.h"
#include "platform/ui/msgbox.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::Raising;

namespace detail {

// Decides by the stored type first, so only text is parsed; a type not listed, an empty value
// among them, is no number.
bool HoldsNumber(const Variant& value) {
  switch (value.Type()) {
    case pa::VarType::Integer:
    case pa::VarType::Long:
    case pa::VarType::Single:
    case pa::VarType::Double:
    case pa::VarType::Currency:
    case pa::VarType::Byte:
      return true;
    case pa::VarType::String:
      return pr::IsNumericText(value.AsString());
    default:
      return false;
  }
}

}  // namespace detail

namespace {

// Keeps empty pieces: "A;;B" gives three parts and an empty text gives one empty part, so callers
// must cope with blanks.
std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string Without(std::string text, char removed) {
  std::erase(text, removed);
  return text;
}

}  // namespace

Ctavex::Ctavex() = default;
Ctavex::~Ctavex() = default;

void Ctavex::Owner(const Variant& owner) {
  Raising("Owner", [&] { owner_ = common::ObjectOf<CMassivo>(owner); });
}

Variant Ctavex::ExcelApplication() {
  return Raising("ExcelApplication", [&] { return app_ ? Variant(app_) : Variant::Nothing(); });
}

void Ctavex::ExcelApplication(const Variant& application) {
  Raising("ExcelApplication", [&] { app_ = common::ObjectOf<ph::Application>(application); });
}

Variant Ctavex::ThisWorkbookApplication() {
  return Raising("ThisWorkbookApplication",
                 [&] { return workbook_ ? Variant(workbook_) : Variant::Nothing(); });
}

void Ctavex::ThisWorkbookApplication(const Variant& workbook) {
  Raising("ThisWorkbookApplication", [&] { workbook_ = common::ObjectOf<ph::Workbook>(workbook); });
}

CMassivo& Ctavex::TheOwner() { return common::Required(owner_); }

ph::Application& Ctavex::App() { return common::Required(app_); }

// Takes "Foo(A1,B2)" apart as name "Foo", slots[1] "A1", slots[2] "B2" and count 2. Slot 0 stays
// empty, since arguments are numbered from 1.
void ParseMacroItem(std::string_view split_item, MacroItem& parsed) {
  // The caller reuses one MacroItem for the whole list, so arguments of the previous item must be
  // wiped here.
  parsed.slots.fill(std::string());
  parsed.count = 0;
  // Blanks after an item's closing parenthesis do not count as its last character.
  const std::string item = pr::RTrim(split_item);
  parsed.name = pr::Trim(item);
  const auto open = item.find('(');
  if (open == std::string::npos || open == 0) return;
  // The name is set before the length check below, so that an item such as "Foo(" is still
  // reported by its name when it raises.
  parsed.name = pr::Trim(item.substr(0, open));
  // From after the "(" to before the item's last character.
  const auto length = static_cast<std::ptrdiff_t>(item.size()) - static_cast<std::ptrdiff_t>(open) - 2;
  // Signed arithmetic makes this test possible: "Foo(" gives 4 - 3 - 2 = -1 and raises, while
  // "Foo()" gives 0 and means no arguments.
  if (length < 0) pa::RaiseError(pa::errnum::InvalidProcedureCall);
  std::string arguments = item.substr(open + 1, static_cast<std::size_t>(length));
  // Doubled apostrophes become quotes and then all quotes go, so ''A1'' and "A1" both yield A1,
  // while a single apostrophe, as in 'My Sheet'!A1, survives. Quotes do not protect a comma: it
  // still separates arguments.
  arguments = Without(pr::Replace(arguments, "''", "\""), '"');
  if (arguments.empty()) return;
  for (const std::string& piece : SplitText(arguments, ',')) {
    ++parsed.count;
    // Counting goes on past 20 although nothing more is stored, which lets RunMyMacro recognise an
    // item with too many arguments.
    if (parsed.count <= 20) parsed.slots[static_cast<std::size_t>(parsed.count)] = pr::Trim(piece);
  }
}

// The row's status says which macro of the list failed first, in red: one that raised (an
// unknown name among them) or one that told the user it could not do its work.
void Ctavex::ReportFailedMacro(const std::string& name) {
  // Only the first failure of a list is written; RunMyMacro clears the flag when a new list
  // starts.
  if (failure_reported_ || !owner_) return;
  failure_reported_ = true;
  // RunMyMacro also calls this from its catch block, so an error while writing the status must not
  // escape and hide the macro's own error.
  try {
    owner_->WriteLastStatusMsg(0, 0, nullptr, Variant("Macro " + name + " failed"), true, true);
  } catch (const std::exception&) {
    pa::Err().Clear();
  }
}

// Returns "Ok", the name of the macro that raised (the rest of the list is then not run), or ""
// when an item had more than 20 arguments. A built-in that only told the user something leaves the
// verdict at "Ok". The caller's text comes back without its line breaks.
std::string Ctavex::RunMyMacro(std::string& myMacroName) {
  myMacroName = Without(Without(std::move(myMacroName), '\n'), '\r');
  failure_reported_ = false;
  if (myMacroName.empty()) return "Ok";
  bool run_flag = true;
  MacroItem parsed;
  // Whether a macro told the user something (the owner's message): noted per item, and left
  // set afterwards when it was set before or any item set it.
  bool& told = State().BreakRaised;
  // A destructor does this because the loop can also be left by the early return. It combines both
  // values since a macro that told the user and then raised never reaches the update of keep.any.
  struct KeepTold {
    bool& flag;
    bool any;
    ~KeepTold() { flag = flag || any; }
  } keep{told, told};
  for (const std::string& split_item : SplitText(myMacroName, ';')) {
    try {
      ParseMacroItem(split_item, parsed);
      // Blank items are skipped, so a trailing ";" does no harm.
      if (parsed.name.empty()) continue;
      // Cleared for each item so that an earlier macro's message is not blamed on this one.
      told = false;
      // Built-in names win, letter case ignored; a workbook macro of the same name is reached only
      // when qualified.
      if (const MacroEntry* entry = FindBuiltInMacro(pr::LCase(parsed.name))) {
        // The built-in receives the slots but not the argument count, so the item's full text is
        // set before it runs.
        current_item_ = pr::Trim(split_item);
        entry->run(*this, parsed.slots, *entry);
        if (told) ReportFailedMacro(parsed.name);
        keep.any = keep.any || told;
        continue;
      }
      if (parsed.count <= 20) {
        // The host's Run takes up to 30 arguments; those not given are passed as missing, not as
        // empty texts. Slots 1 to 20 go to positions 0 to 19.
        std::vector<Variant> args(30, Variant::Missing());
        for (std::int32_t k = 1; k <= parsed.count; ++k)
          args[static_cast<std::size_t>(k - 1)] = Variant(parsed.slots[static_cast<std::size_t>(k)]);
        App().Run(parsed.name, args);
      } else {
        // The item is not run, but the list goes on and the final verdict becomes "".
        run_flag = false;
        ReportFailedMacro(parsed.name);
      }
      platform::system::DoEvents();
    } catch (const std::exception& failure) {
      pa::Error error = common::ErrorFromException(failure);
      // A platform error is taken as it is, keeping its own number and description for the
      // message.
      if (const auto* raised = dynamic_cast<const pa::Error*>(&failure)) error = *raised;
      pa::Err().Clear();
      // The status is written before the message box, which holds the run until the user answers.
      ReportFailedMacro(parsed.name);
      platform::ui::MsgBox("Error Function :" + parsed.name + "\r\n" + std::to_string(error.Number()) +
                               " - " + error.Description(),
                           platform::ui::vbOKOnly);
      return parsed.name;
    }
  }
  return run_flag ? "Ok" : "";
}

std::string Ctavex::DelSimQvor(const std::string& MyStroka, const std::string& MySimvol) {
  return Raising("DelSimQvor", [&] {
    // Lengths are limited to the largest signed 16-bit number; a longer text raises Overflow and
    // is not cut.
    if (MyStroka.size() > 32767) pa::RaiseError(pa::errnum::Overflow);
    std::string result;
    for (char c : MyStroka)
      if (MySimvol.size() != 1 || c != MySimvol[0]) result.push_back(c);
    return result;
  });
}

namespace {

pa::ClassInfo MakeCtavexInfo() {
  using pa::Args;
  using pa::P;
  pa::ClassInfo::Builder<Ctavex> b("Ctavex");
  b.ProgId(kCtavexProgId);
  b.PropertySet("Owner", 0x68030002, [](Ctavex& o, Variant& v) { o.Owner(v); });
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(Ctavex, ExcelApplication), 0x68030001);
  pa::ObjectProperty(b, MARKETBOOK_ACCESSORS(Ctavex, ThisWorkbookApplication), 0x68030000);
  b.Method("RunMyMacro", 0x60030000, {P("myMacroName")}, [](Ctavex& o, Args& a) {
    std::string list = a.IsMissing(0) ? std::string() : pa::CStr(a[0]);
    std::string verdict = o.RunMyMacro(list);
    // The stripped list is copied back into the argument, as a by-reference parameter requires; an
    // omitted argument has nowhere to receive it.
    if (!a.IsMissing(0)) a[0] = list;
    return verdict;
  });
  b.Method("fnOutPutRange", 0x60030001, {P("myInRange"), P("myOutRange"), P("myFunctionName"), P("myFData")},
           [](Ctavex& o, Args& a) {
             std::string out = pa::CStr(a[1]);
             Variant result = o.fnOutPutRange(pa::CStr(a[0]), out, pa::CStr(a[2]), a[3]);
             // The output range may be changed by the call, so it is copied back only afterwards.
             a[1] = out;
             return result;
           });
  b.Method("DelSimQvor", 0x60030002, {P("MyStroka"), P("MySimvol")},
           [](Ctavex& o, Args& a) { return o.DelSimQvor(pa::CStr(a[0]), pa::CStr(a[1])); });
  return b.Build();
}

}  // namespace

const pa::ClassInfo* Ctavex::GetClassInfo() const {
  static const pa::ClassInfo info = MakeCtavexInfo();
  return &info;
}

void RegisterCtavex(pa::ClassRegistry& registry) {
  // Static because the registry may outlive this call. It is a separate table from the one
  // GetClassInfo returns, with equal contents but another address.
  static const pa::ClassInfo info = MakeCtavexInfo();
  registry.Register(info, [] { return Ref<pa::Object>(pa::MakeRef<Ctavex>()); });
}

}  // namespace massivo
