// The steps every indicator macro runs: the title, the ticker's series, the add-in's formula
// macro, and the output.
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "ctavex_failure.h"
#include "massivo/cmassivo.h"
#include "massivo/indicator_members.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
using K = FormulaArg::Kind;

namespace {

// Runs one indicator as its member record describes it, using the macro's slots for input and
// output. The title is made first because it quotes slot texts that are later replaced by
// addresses; only "{1}" to "{9}" are placeholders, and other braces are copied as they stand. Then
// the series are resolved, the arguments assembled in the record's order, and the result passed to
// one of two output methods. Once the title is built, a standard exception ends as a status
// message and does not reach the caller.
std::string Title(const IndicatorMember& member, const MacroSlots& slots) {
  std::string title;
  for (const char* p = member.title; *p; ++p) {
    if (*p == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      title += slots[static_cast<std::size_t>(p[1] - '0')];
      p += 2;
    } else {
      title.push_back(*p);
    }
  }
  return title;
}

}  // namespace

// Leaves the slots changed for the caller: a SlotRange slot keeps its resolved address even when
// the macro stops early, and after a column output slot 1 holds the address of the values.
void RunIndicator(Ctavex& runner, MacroSlots& slots, const IndicatorMember& member) {
  // Only the title is built under the raising trap; a failure there reaches the dispatcher.
  const std::string title = detail::Raising(member.procedure, [&] { return Title(member, slots); });
  try {
    // The series, each resolved once: a list argument is overwritten with its address.
    std::map<std::string, std::string> fields;
    auto address_of = [&](const FormulaArg& arg) -> const std::string& {
      if (arg.kind == K::SlotRange) return slots[static_cast<std::size_t>(arg.number)];
      return fields[arg.text];
    };
    std::vector<const FormulaArg*> series;
    for (const FormulaArg& arg : member.args) {
      if (arg.kind == K::SlotRange) {
        std::string& slot = slots[static_cast<std::size_t>(arg.number)];
        slot = pa::CStr(runner.fnFindData(slot));
        series.push_back(&arg);
      } else if (arg.kind == K::FieldRange && !fields.contains(arg.text)) {
        // fnFindData takes its argument by reference and may rewrite it, as "Close" becomes
        // "close", so it gets a copy and the map key keeps the record's spelling.
        std::string name = arg.text;
        fields[arg.text] = pa::CStr(runner.fnFindData(name));
        series.push_back(&arg);
      }
    }
    // A series the ticker lacks ends the macro before anything is asked of the host.
    CMassivo& owner = runner.TheOwner();
    for (const FormulaArg* arg : series)
      if (owner.ErrorAddress(address_of(*arg))) return;

    ph::Application& app = runner.App();
    Ref<ph::Worksheet> sheet = app.ActiveSheet();
    if (!sheet) pa::RaiseError(pa::errnum::ObjectNotSet);
    const Variant direction = runner.fnDataDirection();
    std::vector<Variant> call;
    call.reserve(30);
    for (const FormulaArg& arg : member.args) {
      switch (arg.kind) {
        case K::Text:
          call.emplace_back(std::string(arg.text));
          break;
        case K::Integer:
          call.emplace_back(arg.number);
          break;
        // Slots are read after the series were resolved, so a slot that is also a SlotRange
        // argument gives its address here, not the text first entered.
        case K::SlotText:
          call.emplace_back(slots[static_cast<std::size_t>(arg.number)]);
          break;
        case K::FieldRange:
        case K::SlotRange:
          call.emplace_back(sheet->Range(Variant(address_of(arg))));
          break;
        case K::Direction:
          call.push_back(direction);
          break;
      }
    }
    // Run is given 30 arguments: a record with four leaves 26 marked as missing.
    call.resize(30, Variant::Missing());
    Variant result = app.Run(member.formula, call);
    call.clear();

    if (member.output == IndicatorMember::Output::Column) {
      runner.fnOutPutRange(address_of(member.inRange), slots[1], title, result);
    } else {
      // The array counts from 1, so member.labels[0] goes to element 1.
      pa::SafeArray labels = pa::SafeArray::Vector(1, static_cast<std::int32_t>(member.labels.size()));
      for (std::size_t i = 0; i < member.labels.size(); ++i)
        labels.Set(static_cast<std::int32_t>(i + 1), Variant(std::string(member.labels[i])));
      runner.fnOutPutRange2(slots[1], member.labelsHeader, Variant(title), Variant(std::move(labels)), result,
                            2, "3", true, true);
    }
  } catch (const std::exception& failure) {
    // The macro ends quietly; the row's status says which item failed and why.
    std::string description = failure.what();
    if (const auto* error = dynamic_cast<const pa::Error*>(&failure)) description = error->Description();
    pa::Err().Clear();
    // Writing the status can fail too; that second failure is dropped so that it does not leave
    // the catch block.
    try {
      runner.TheOwner().WriteLastStatusMsg(0, 0, nullptr, Variant(runner.CurrentItem() + ": " + description),
                                           true, true);
    } catch (const std::exception&) {
      pa::Err().Clear();
    }
  }
}

}  // namespace massivo
