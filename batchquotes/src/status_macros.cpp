// CMassivo: the row's pending status and the run of the row's macro list.
#include <string>

#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/ctavex.h"
#include "massivo/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dates.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// Builds up a status text for a ticker row in the shared library state and runs the row's macro
// list. Messages are added one call at a time, and a call with the marker text writes the sum,
// with a time stamp, to the row's status cell and starts afresh. RunAllMacros brings the right
// sheets to the front, has RunMyMacro pass the list to a runner object, and turns a bad verdict
// into a question whether to go on.
std::string Trace(const char* procedure) { return std::string("Massivo.CMassivo.") + procedure; }

// Shares the MyMessage argument with ordinary messages, so a message with exactly this text is
// taken as the order to write.
constexpr const char* kWriteDownMarker = "WriteDownTheStatus";

}  // namespace

Variant CMassivo::WriteLastStatusMsg(std::int32_t myMsgN, std::int32_t myRow, ph::Worksheet* mySettings,
                                     const Variant& MyMessage, bool IsError, bool IsMacroMessage) {
  common::TracedProcedure frame(ErrHandler(), Trace("WriteLastStatusMsg"));
  LibraryState& state = State();
  std::string stamp;
  // The clock is read once, so the three numbers belong to one moment.
  frame.Step([&] {
    const double now = platform::runtime::Now();
    stamp = pa::CStr(myTwoDigits(static_cast<std::int16_t>(platform::runtime::Hour(now)))) + ":" +
            pa::CStr(myTwoDigits(static_cast<std::int16_t>(platform::runtime::Minute(now)))) + ":" +
            pa::CStr(myTwoDigits(static_cast<std::int16_t>(platform::runtime::Second(now))));
  });
  frame.Step([&] {
    // Without a text, the number picks the message: 18 adds a space and the text TWP has for
    // "E18".
    if (MyMessage.IsMissing()) {
      state.StatusMessage = state.StatusMessage + " " + TWP("E" + std::to_string(myMsgN));
      return;
    }
    const std::string text = pa::CStr(MyMessage);
    if (text == kWriteDownMarker) {
      if (!mySettings) pa::RaiseError(pa::errnum::ObjectRequired);
      // The status column is counted from the anchor cell: with the anchor in column 1 it is
      // column 11, or K.
      const std::int32_t column = mySettings->Range(Variant(kRangeTickerName))->Column() + 10;
      Ref<ph::Range> cell = mySettings->Cells(myRow, column);
      cell->SetValue(Variant(stamp + " " + state.StatusMessage));
      cell->Font()->SetColorIndex(Variant(static_cast<std::int32_t>(state.StatusIsError ? 3 : 0)));
      // Cleared only after the cell is written, so an error in writing keeps the message, and the
      // next row begins with an empty one.
      state.StatusMessage.clear();
      state.StatusIsError = false;
    } else {
      // With " Saved" pending, "Done" gives " Saved: Done." or, as a macro message, " Saved
      // Done.".
      state.StatusMessage = state.StatusMessage + (IsMacroMessage ? " " : ": ") + text + ".";
    }
  });
  frame.Step([&] {
    // Only sets the flag: a later message without an error does not take it back.
    if (IsError) state.StatusIsError = true;
  });
  return frame.Result(Variant());
}

Variant CMassivo::myTwoDigits(std::int16_t myDigit) {
  common::TracedProcedure frame(ErrHandler(), Trace("myTwoDigits"));
  Variant result;
  // 9 gives the text "09", but 10 stays a number, which is why the time stamp wraps the results in
  // CStr.
  frame.Step([&] { result = myDigit < 10 ? Variant("0" + std::to_string(myDigit)) : Variant(myDigit); });
  return frame.Result(result);
}

// An empty result means go on, and "StopProcess" means the user chose to end the run.
std::string CMassivo::RunAllMacros(ph::Workbook& myWorkbook, ph::Worksheet& mySettings,
                                   const std::string& mySheet, std::int32_t myRow) {
  common::TracedProcedure frame(ErrHandler(), Trace("RunAllMacros"));
  std::string result;
  bool empty_list = false;
  // Tested before the sheets are activated, so a row without macros leaves the sheet in front as
  // it is.
  frame.Step([&] { empty_list = SettingsValue(mySettings, myRow, kAutorunMacroColumn).IsEmpty(); });
  if (empty_list) return frame.Result(result);
  // The settings sheet must be active first, because the host can select a cell only on the active
  // sheet.
  frame.Step([&] { myWorkbook.Worksheets()->Item(Variant(kSettingsSheet))->Activate(); });
  frame.Step([&] {
    const std::int32_t column = mySettings.Range(Variant(kRangeTickerName))->Column();
    Ref<ph::Worksheet> settings = myWorkbook.Worksheets()->Item(Variant(kSettingsSheet));
    settings->Cells(myRow, column)->Select();
  });
  // Comes after the selection, so the macros start with the row's own sheet in front.
  frame.Step([&] { myWorkbook.Worksheets()->Item(Variant(mySheet))->Activate(); });
  std::string list;
  frame.Step([&] { list = pa::CStr(SettingsValue(mySettings, myRow, kAutorunMacroColumn)); });
  std::string verdict;
  frame.Step([&] { verdict = RunMyMacro(list); });
  frame.Step([&] { WriteLastStatusMsg(18, myRow, &mySettings); });
  frame.Step([&] {
    // The question is asked only when the verdict is not "Ok". Its text answer goes through CBool,
    // and false stops the run.
    if (verdict != "Ok" && !pa::CBool(Variant(ContinueExecution(14, verdict)))) result = "StopProcess";
  });
  return frame.Result(result);
}

// myMacroName is replaced by the list as the runner hands it back, so callers must pass a variable
// they can let change.
std::string CMassivo::RunMyMacro(std::string& myMacroName) {
  common::TracedProcedure frame(ErrHandler(), Trace("RunMyMacro"));
  std::string result;
  Ref<pa::Object> runner;
  frame.Step([&] {
    // A factory set in the library state takes the place of Ctavex. It may return null, hence the
    // check that follows.
    runner = State().NewMacroRunner ? State().NewMacroRunner() : Ref<pa::Object>(pa::MakeRef<Ctavex>());
    if (!runner) pa::RaiseError(pa::errnum::CannotCreateObject);
  });
  auto set = [&](const char* property, Variant value) {
    std::vector<Variant> args{std::move(value)};
    pa::Invoke(*runner, property, pa::MemberKind::PropertySet, args);
  };
  frame.Step([&] {
    set("ExcelApplication", m_ObjExcelApplication ? Variant(m_ObjExcelApplication) : Variant::Nothing());
  });
  frame.Step([&] { set("ThisWorkbookApplication", ThisWorkbookApplication()); });
  frame.Step([&] { set("Owner", Variant(Ref<CMassivo>(this))); });
  frame.Step([&] {
    std::vector<Variant> args{Variant(myMacroName)};
    result = pa::CStr(pa::Invoke(*runner, "RunMyMacro", pa::MemberKind::Method, args));
    // Read only after the call, because Invoke can change the arguments in the vector.
    myMacroName = pa::CStr(args[0]);
  });
  // The runner and this object refer to each other until the owner lets go first.
  frame.Step([&] { set("Owner", Variant::Nothing()); });
  // The references are taken back in the reverse of the order in which they were given.
  frame.Step([&] { set("ThisWorkbookApplication", Variant::Nothing()); });
  frame.Step([&] { set("ExcelApplication", Variant::Nothing()); });
  runner = nullptr;
  return frame.Result(result);
}

}  // namespace massivo
