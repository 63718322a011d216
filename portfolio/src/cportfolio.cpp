// CPortfolio: construction and destruction, the host objects, the properties and the colours.
#include "hdvo/cportfolio.h"

#include <string>

#include "common/controller_objects.h"
#include "common/traced_procedure.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;

namespace {

// A stored colour: decimal digits (an optional minus) within the 32-bit range, else the
// built-in value, so that a mangled setting never keeps the user out of the settings command.
std::int32_t StoredColour(const std::string& text, std::int32_t builtin) {
  // The index of the first digit: 1 after a leading minus, otherwise 0.
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  // Rejects empty text and a lone "-", and caps the digits at ten so that std::stoll cannot
  // overflow and throw. Ten digits are enough for either 32-bit limit.
  if (i == text.size() || text.size() - i > 10) return builtin;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return builtin;
  const long long value = std::stoll(text);
  // Ten digits can still exceed 32 bits: "4294967295" passes the length check but falls back to
  // the built-in colour here, while "-2147483648" is accepted.
  if (value < INT32_MIN || value > INT32_MAX) return builtin;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Pairs with the destructor: AttachPortfolio here is matched by DetachPortfolio there.
CPortfolio::CPortfolio() {
  AttachPortfolio();
  LoadColours();
  GetNumberFormat();
  // The user's decimal separator: the second character of 0.1 written by the locale.
  const std::string tenth = pa::CStr(Variant(0.1));
  // An output of "0,1" gives ",". Text shorter than two characters falls back to ".". The result
  // goes into State(), not into a member, so code that reads State() sees it too.
  State().DecimalSeparator = tenth.size() > 1 ? tenth.substr(1, 1) : ".";
}

CPortfolio::~CPortfolio() { DetachPortfolio(); }

// Fills colours_ by position: slot i belongs to kColourKeys[i], so the array needs a slot for each
// key and reordering the keys reorders the colours.
void CPortfolio::LoadColours() {
  for (std::size_t i = 0; i < std::size(kColourKeys); ++i) {
    // The built-in colour is passed as the default in text form, so an absent setting takes the
    // same parsing path as a stored one.
    const std::string stored = platform::system::GetSetting(
        kSettingsApplication, kSettingsSection, kColourKeys[i].key, std::to_string(kColourKeys[i].builtin));
    colours_[i] = StoredColour(stored, kColourKeys[i].builtin);
  }
}

ph::Application& CPortfolio::App() { return common::Required(app_); }

ph::Workbook& CPortfolio::AddinWorkbook() { return common::Required(this_workbook_); }

// Looked up from the add-in workbook on each call, so it follows a later change made through
// ThisWorkbookApplication.
ph::Worksheet& CPortfolio::Parameters() { return common::ParametersSheet(AddinWorkbook()); }

// The returned reference does not own the workbook, so do not keep it beyond the workbook's
// closing.
ph::Workbook& CPortfolio::WorkbookNamed(const std::string& name) {
  Ref<ph::Workbook> book = App().Workbooks()->Item(Variant(name));
  return *book;
}

std::string CPortfolio::Path() {
  TracedProcedure frame(ErrHandler(), Trace("Path"));
  return frame.Result(State().Path);
}

// Writes State().Path rather than a member of this object, so the value is shared with whatever
// else uses State().
void CPortfolio::Path(const std::string& path) {
  TracedProcedure frame(ErrHandler(), Trace("Path"));
  frame.Step([&] { State().Path = path; });
  frame.Exit();
}

Variant CPortfolio::ListPortfolioTransfer() {
  TracedProcedure frame(ErrHandler(), Trace("ListPortfolioTransfer"));
  return frame.Result(list_transfer_);
}

void CPortfolio::ListPortfolioTransfer(const Variant& list) {
  TracedProcedure frame(ErrHandler(), Trace("ListPortfolioTransfer"));
  frame.Step([&] { list_transfer_ = list; });
  frame.Exit();
}

std::string CPortfolio::FirstPortfolio() {
  TracedProcedure frame(ErrHandler(), Trace("FirstPortfolio"));
  return frame.Result(first_portfolio_);
}

void CPortfolio::FirstPortfolio(const std::string& value) {
  TracedProcedure frame(ErrHandler(), Trace("FirstPortfolio"));
  frame.Step([&] { first_portfolio_ = value; });
  frame.Exit();
}

std::int16_t CPortfolio::PrimaryPut() {
  TracedProcedure frame(ErrHandler(), Trace("PrimaryPut"));
  return frame.Result(primary_put_);
}

void CPortfolio::PrimaryPut(std::int16_t value) {
  TracedProcedure frame(ErrHandler(), Trace("PrimaryPut"));
  frame.Step([&] { primary_put_ = value; });
  frame.Exit();
}

std::string CPortfolio::Operation_LongShort() {
  TracedProcedure frame(ErrHandler(), Trace("Operation_LongShort"));
  return frame.Result(operation_);
}

void CPortfolio::Operation_LongShort(const std::string& value) {
  TracedProcedure frame(ErrHandler(), Trace("Operation_LongShort"));
  frame.Step([&] { operation_ = value; });
  frame.Exit();
}

std::string CPortfolio::ActiveNameSheet() {
  TracedProcedure frame(ErrHandler(), Trace("ActiveNameSheet"));
  return frame.Result(active_sheet_);
}

void CPortfolio::ActiveNameSheet(const std::string& value) {
  TracedProcedure frame(ErrHandler(), Trace("ActiveNameSheet"));
  frame.Step([&] { active_sheet_ = value; });
  frame.Exit();
}

std::string CPortfolio::ActiveNameWoorkbook() {
  TracedProcedure frame(ErrHandler(), Trace("ActiveNameWoorkbook"));
  return frame.Result(active_workbook_);
}

void CPortfolio::ActiveNameWoorkbook(const std::string& value) {
  TracedProcedure frame(ErrHandler(), Trace("ActiveNameWoorkbook"));
  frame.Step([&] { active_workbook_ = value; });
  frame.Exit();
}

Variant CPortfolio::ThisWorkbookApplication() {
  TracedProcedure frame(ErrHandler(), Trace("ThisWorkbookApplication"));
  // With no workbook set, the caller receives Nothing, an object value, rather than an empty
  // Variant.
  Variant result = this_workbook_ ? Variant(this_workbook_) : Variant::Nothing();
  return frame.Result(result);
}

void CPortfolio::ThisWorkbookApplication(const Variant& workbook) {
  TracedProcedure frame(ErrHandler(), Trace("ThisWorkbookApplication"));
  frame.Step([&] {
    Ref<ph::Workbook> given = common::ObjectOf<ph::Workbook>(workbook);
    // Raised before the assignment, so a refused value leaves the previously held workbook in
    // place.
    if (!given) pa::RaiseError(pa::errnum::TypeMismatch);
    this_workbook_ = given;
  });
  frame.Exit();
}

Variant CPortfolio::ExcelApplication() {
  TracedProcedure frame(ErrHandler(), Trace("ExcelApplication"));
  Variant result = app_ ? Variant(app_) : Variant::Nothing();
  return frame.Result(result);
}

void CPortfolio::ExcelApplication(const Variant& application) {
  TracedProcedure frame(ErrHandler(), Trace("ExcelApplication"));
  // An empty result is stored as well and clears the held application; the workbook setter above
  // refuses one.
  frame.Step([&] { app_ = common::ObjectOf<ph::Application>(application); });
  frame.Exit();
}

// Gives the add-in workbook's name with "!" appended, the prefix the host expects before a macro
// in another workbook: "Tools.xla" becomes "Tools.xla!". If the step fails, the result stays
// empty.
std::string CPortfolio::XLA_XLS() {
  TracedProcedure frame(ErrHandler(), Trace("XLA_XLS"));
  std::string result;
  frame.Step([&] { result = AddinWorkbook().Name() + "!"; });
  return frame.Result(result);
}

}  // namespace hdvo
