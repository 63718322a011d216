// The download of one ticker row: the data-source text split, a session of the manager's
// source with the row's request, the wait for it, and the row's pending status.
#include <string>
#include <vector>

#include "common/late_bound.h"
#include "common/session_calls.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"
#include "run_support.h"

namespace options {

namespace pa = platform::automation;
namespace rt = platform::runtime;
using common::Get;
using common::ObjectIn;
using run::Trace;

// Turns a row's source text and underlying ticker into one finished session. The split text gives
// a key, which finds the source, and a parameter text, which fills the session's parameters; the
// session is then registered, started, waited for and read. The outcome lies in m_Data, in the
// status fields of the shared library state and in the returned kind. Later steps test what
// earlier ones achieved, so their order matters.
Variant ProgressBarWindow::SplitDataSources(const Variant& DataSource) {
  common::TracedProcedure frame(ErrHandler(), Trace("SplitDataSources"));
  Variant result;
  frame.Step([&] { result = common::SplitDataSourceText(DataSource); });
  return frame.Result(result);
}

std::int16_t ProgressBarWindow::DownloadFromOptions(const std::string& UnderlineTicker,
                                                    const std::string& /*Ticker*/,
                                                    const std::string& DataSource) {
  common::TracedProcedure frame(ErrHandler(), Trace("DownloadFromOptions"));
  LibraryState& state = options::State();
  // Cleared before anything can fail, because the walk writes the sheet whenever m_Data is set: a
  // failed row must not pass on the data of the row before.
  m_Data = nullptr;
  std::int16_t kind = kSourceKindPlain;
  std::string key;
  std::string parameter_text;
  frame.Step([&] {
    const Variant split = SplitDataSources(Variant(DataSource));
    if (!split.IsArray()) return;
    // INOOPTIONS(NYMEX) gives the key INOOPTIONS and the parameter text NYMEX; text that does not
    // split leaves both strings empty.
    key = pa::CStr(split.Array().Get(1));
    parameter_text = pa::CStr(split.Array().Get(2));
  });
  Variant source;
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (!run_sources_) {
      source = common::FindSourceByName(*m_Manager, key);
      return;
    }
    // The manager's sources stay as they are while a walk runs: each key is looked up once.
    auto found = run_sources_->find(key);
    // What the search returns is kept even when it is no object, so an unknown key shared by
    // several rows is searched for once.
    if (found == run_sources_->end())
      found = run_sources_->emplace(key, common::FindSourceByName(*m_Manager, key)).first;
    source = found->second;
  });
  if (frame.Aborted()) return kSourceKindPlain;
  if (!source.IsObject() || source.IsNothing()) {
    state.StatusMessage = "Error: 404 not found " + key;
    state.StatusIsError = true;
    return frame.Result(kSourceKindPlain);
  }
  Variant session;
  frame.Step([&] { session = pa::CallByName(ObjectIn(source), "CreateSession", pa::MemberKind::Method); });
  frame.Step([&] {
    pa::Object& parameters = ObjectIn(Get(ObjectIn(session), "Parameters"));
    std::vector<std::string> names;
    common::ForEach(parameters, [&](const Variant& parameter) {
      names.push_back(pa::CStr(Get(ObjectIn(parameter), "Name")));
    });
    // A source whose one parameter is its exchange downloads by the exchange.
    if (names.size() == 1) {
      kind = rt::UCase(names[0]) == "EXCHANGE" ? kSourceKindExchange : kSourceKindTicker;
      return;
    }
    // With several parameters the last match decides: EXCHANGE followed by PERIOD gives the period
    // kind, and neither name leaves the plain kind.
    for (const std::string& name : names) {
      if (rt::UCase(name) == "EXCHANGE") kind = kSourceKindExchange;
      if (rt::UCase(name) == "PERIOD") kind = kSourceKindPeriod;
    }
  });
  // Both come before Start: the call-back must be in place to count data reports, and Cancel
  // reaches the session through m_Sessions.
  frame.Step([&] {
    pa::CallByName(ObjectIn(session), "Progressor", pa::MemberKind::PropertySet,
                   Variant(Ref<cvdl::IProgressCallBack>(call_back_.get())));
    if (!m_Sessions) pa::RaiseError(pa::errnum::ObjectNotSet);
    pa::CallByName(*m_Sessions, "Add", pa::MemberKind::Method, session,
                   common::SessionKey(ObjectIn(session)));
  });
  frame.Step([&] {
    pa::Object& parameters = ObjectIn(Get(ObjectIn(session), "Parameters"));
    if (parameter_text.find(';') != std::string::npos) {
      const std::vector<std::string> parts = rt::Split(parameter_text, ";");
      if (parts.size() < 5) pa::RaiseError(pa::errnum::SubscriptOutOfRange);
      const char* names[] = {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"};
      for (int n = 0; n < 5; ++n) common::SetParameter(parameters, names[n], Variant(parts[n]));
      // Set back from the period kind that a PERIOD parameter may have given, so an end without
      // data counts as an error below.
      kind = kSourceKindPlain;
      return;
    }
    common::SetParameter(parameters, "TICKER", Variant(UnderlineTicker));
    if (kind == kSourceKindPeriod)
      common::SetParameter(parameters, "PERIOD", Variant(static_cast<std::int32_t>(0)));
    if (kind == kSourceKindExchange) common::SetParameter(parameters, "EXCHANGE", Variant(parameter_text));
  });
  // Read before Start, since a report that arrives during Start would otherwise be part of the
  // baseline and the wait would not see it.
  const std::int64_t reports_before = call_back_->DataReadyReports();
  bool started = false;
  frame.Step([&] {
    pa::CallByName(ObjectIn(session), "Start", pa::MemberKind::Method);
    started = true;
  });
  // A DDE request ends idle after its data, a timer never ends by itself: data ready or an
  // error ends the wait as well, and the session is then ended.
  frame.Step([&] {
    if (!started) return;
    common::WaitForSession(
        ObjectIn(session), [&] { return call_back_->DataReadyReports() != reports_before; },
        [&] { return state.IsCancelled; });
    pa::CallByName(ObjectIn(session), "Done", pa::MemberKind::Method);
  });
  frame.Step([&] {
    if (!started) return;
    const Variant record = Get(ObjectIn(session), "Error");
    pa::Object& error = ObjectIn(record);
    if (pa::CLng(Get(error, "ErrorType")) != 0) {
      state.StatusMessage = "Error: " + pa::CStr(Get(error, "ErrorDescription"));
      state.StatusIsError = true;
      return;
    }
    const Variant data = Get(ObjectIn(session), "Data");
    if (data.IsObject() && !data.IsNothing()) {
      state.StatusMessage = OwnerObject().TWP("E16");
      state.StatusIsError = false;
      m_Data = Ref<pa::Object>(data.AsObject());
    } else if (kind != kSourceKindPeriod) {
      // Ended without an error and without data (a reply that did not parse): no success.
      state.StatusMessage = "Error: " + OwnerObject().myReturnTxtError(24, UnderlineTicker, "", "");
      state.StatusIsError = true;
    } else {
      // A period source may end without data: the row gets the success text while m_Data stays
      // null, so nothing is written.
      state.StatusMessage = OwnerObject().TWP("E16");
      state.StatusIsError = false;
    }
  });
  // The session lives on in m_Sessions after this method, so it is detached from the window's
  // call-back, also when Start failed.
  frame.Step([&] {
    if (session.IsObject() && !session.IsNothing())
      pa::CallByName(ObjectIn(session), "Progressor", pa::MemberKind::PropertySet, Variant::Nothing());
  });
  if (state.IsCancelled) return frame.Result(kSourceKindPlain);
  return frame.Result(kind);
}

}  // namespace options
