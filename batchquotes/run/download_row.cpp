// The download of one ticker row: the data-source string split, a session of the manager's
// source with the row's request, the wait for it, and the row's pending status.
#include <string>
#include <vector>

#include "common/session_calls.h"
#include "common/traced_procedure.h"
#include "late_bound.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"
#include "run_support.h"

namespace massivo {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using run::Trace;

using common::SetParameter;

// The result is filled inside the step, so if the split raises an error it is still Empty when it
// is handed on. DownloadData relies on this and tests for an array before using it.
Variant ProgressBarWindow::SplitDataSources(const Variant& myDataSource) {
  common::TracedProcedure frame(ErrHandler(), Trace("SplitDataSources"));
  Variant result;
  frame.Step([&] { result = common::SplitDataSourceText(myDataSource); });
  return frame.Result(result);
}

// Returns Empty in every case. The outcome is left in m_Data and in the shared status text and
// flag, where the caller has to look for it. Each stage is a step of its own: source, session,
// parameters, start, wait and result.
Variant ProgressBarWindow::DownloadData(const std::string& Ticker, double StartDate, double EndDate,
                                        const std::string& Periodicity, const std::string& DataSource) {
  common::TracedProcedure frame(ErrHandler(), Trace("DownloadData"));
  LibraryState& state = massivo::State();
  // Cleared at the start, so that a row whose download fails does not show the data of the row
  // before.
  m_Data = nullptr;
  std::string key;
  std::string parameter_text;
  Variant source;
  // Element 1 of the split is the name of the source, element 2 its parameters. When the split
  // gives no array both stay empty, and the lookup goes on with an empty name.
  frame.Step([&] {
    const Variant split = SplitDataSources(Variant(DataSource));
    if (!split.IsArray()) return;
    key = pa::CStr(split.Array().Get(1));
    parameter_text = pa::CStr(split.Array().Get(2));
  });
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    source = common::FindSourceByName(*m_Manager, key);
  });
  if (frame.Aborted()) return Variant();
  // An unknown source is not raised as an error: it becomes a flagged status for the row, and the
  // procedure ends before a session exists.
  if (!source.IsObject() || source.IsNothing()) {
    state.StatusMessage = "Error: 404 not found " + key;
    state.StatusIsError = true;
    return frame.Result(Variant());
  }
  // The callback is attached before the session starts, so that no report is missed.
  Variant session;
  frame.Step([&] {
    session = pa::CallByName(ObjectIn(source), "CreateSession", pa::MemberKind::Method);
    pa::CallByName(ObjectIn(session), "Progressor", pa::MemberKind::PropertySet,
                   Variant(Ref<cvdl::IProgressCallBack>(call_back_.get())));
  });
  // The session is also kept in m_Sessions under its own key, so it can outlive this procedure.
  frame.Step([&] {
    if (!m_Sessions) pa::RaiseError(pa::errnum::ObjectNotSet);
    pa::CallByName(*m_Sessions, "Add", pa::MemberKind::Method, session,
                   common::SessionKey(ObjectIn(session)));
  });
  frame.Step([&] {
    pa::Object& parameters = ObjectIn(Get(ObjectIn(session), "Parameters"));
    SetParameter(parameters, "TICKER", Variant(Ticker));
    SetParameter(parameters, "STARTDATE", Variant::Date(StartDate));
    SetParameter(parameters, "ENDDATE", Variant::Date(EndDate));
    SetParameter(parameters, "PERIODICITY", Variant(rt::UCase(Periodicity)));
  });
  // With semicolons the text supplies five fields in fixed order: "a;b;c;d;e" sets SERVICE to a
  // and TYPE to e. Fewer than five raise an error before any is set, and further ones are ignored.
  // Without a semicolon, "adjust values" in any case turns ADJUST VALUES on, and other text turns
  // it off; the text itself also goes to EXCHANGE. Empty text sets nothing.
  frame.Step([&] {
    pa::Object& parameters = ObjectIn(Get(ObjectIn(session), "Parameters"));
    if (parameter_text.find(';') != std::string::npos) {
      const std::vector<std::string> fields = rt::Split(parameter_text, ";");
      if (fields.size() < 5) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      const char* names[] = {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"};
      for (int i = 0; i < 5; ++i) SetParameter(parameters, names[i], Variant(fields[i]));
    } else if (!parameter_text.empty()) {
      SetParameter(parameters, "ADJUST VALUES", Variant(rt::UCase(parameter_text) == "ADJUST VALUES"));
      SetParameter(parameters, "EXCHANGE", Variant(parameter_text));
    }
  });
  // The count is taken before Start because a report may already arrive while Start runs. Taken
  // later, it would include that report and the wait would look for another one.
  const std::int64_t reports_before = call_back_->DataReadyReports();
  frame.Step([&] { pa::CallByName(ObjectIn(session), "Start", pa::MemberKind::Method); });
  // The wait is given two conditions, a new data-ready report or a cancelled download.
  frame.Step([&] {
    common::WaitForSession(
        ObjectIn(session), [&] { return call_back_->DataReadyReports() != reports_before; },
        [&] { return state.CancelDownload; });
  });
  frame.Step([&] { pa::CallByName(ObjectIn(session), "Done", pa::MemberKind::Method); });
  frame.Step([&] {
    // The record is held in a variable because error refers into it. Without the variable the
    // object could be released at once, and type and description would come from different
    // objects.
    const Variant record = Get(ObjectIn(session), "Error");  // a new object each time
    pa::Object& error = ObjectIn(record);
    if (pa::CLng(Get(error, "ErrorType")) != 0) {
      state.StatusMessage = "Error: " + pa::CStr(Get(error, "ErrorDescription"));
      state.StatusIsError = true;
    } else {
      state.StatusMessage = OwnerObject().TWP("E16");
      state.StatusIsError = false;
      // m_Data is set only when the session delivers an object; otherwise it stays null although
      // the status reports success.
      const Variant data = Get(ObjectIn(session), "Data");
      if (data.IsObject() && !data.IsNothing()) m_Data = Ref<pa::Object>(data.AsObject());
    }
  });
  // The session stays in m_Sessions, so it would go on holding the callback. The check covers the
  // case that no session was created.
  frame.Step([&] {
    if (session.IsObject() && !session.IsNothing())
      pa::CallByName(ObjectIn(session), "Progressor", pa::MemberKind::PropertySet, Variant::Nothing());
  });
  return frame.Result(Variant());
}

// Tells whether a result holds anything of use. Only a two-dimensional array whose first dimension
// ends at 0, that is a single record, is examined; anything else counts as filled. A record of "",
// "0" and 0 gives false, while one with 5 in it gives true.
bool ProgressBarWindow::ChecktmpValue(const Variant& tmpValue) {
  common::TracedProcedure frame(ErrHandler(), Trace("ChecktmpValue"));
  bool result = true;
  frame.Step([&] {
    if (!tmpValue.IsArray()) return;
    const pa::SafeArray& block = tmpValue.Array();
    if (block.Dimensions() != 2 || block.UBound(1) != 0) return;
    // From here on the record counts as blank until a cell proves otherwise.
    result = false;
    for (std::int32_t j = block.LBound(2); j <= block.UBound(2); ++j) {
      const Variant& cell = block.Get(0, j);
      // Only these four types can count as a value. Strings are compared as text, so "0" is blank
      // but "0.00" is not; cells of other types, such as Empty, are passed over.
      switch (cell.Type()) {
        case pa::VarType::String:
          if (!cell.AsString().empty() && cell.AsString() != "0") result = true;
          break;
        case pa::VarType::Date:
          if (cell.AsDate() != 0) result = true;
          break;
        case pa::VarType::Integer:
          if (cell.AsInteger() != 0) result = true;
          break;
        case pa::VarType::Double:
          if (cell.AsDouble() != 0) result = true;
          break;
        default:
          break;
      }
      // This leaves only the step, at the first filled cell; the result is still handed on through
      // the frame below.
      if (result) return;
    }
  });
  return frame.Result(result);
}

}  // namespace massivo
