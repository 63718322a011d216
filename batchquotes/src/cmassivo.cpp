// CMassivo: creation, the host objects, and the texts of the add-in workbook.
#include "massivo/cmassivo.h"

#include <string>

#include "common/controller_objects.h"
#include "common/last_cell.h"
#include "common/traced_procedure.h"
#include "massivo/library.h"
#include "massivo/windows.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/msgbox.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;

namespace {

std::string Trace(const char* procedure) { return std::string("Massivo.CMassivo.") + procedure; }

}  // namespace

CMassivo::CMassivo() { AttachController(); }

CMassivo::~CMassivo() { DetachController(); }

// Needs the ExcelApplication property to have been set; methods that reach the host go through
// here.
ph::Application& CMassivo::App() { return common::Required(m_ObjExcelApplication); }

ph::Workbook& CMassivo::AddinWorkbook() { return common::Required(this_workbook_); }

// The sheet with the add-in's texts, found in the workbook given through ThisWorkbookApplication,
// which therefore has to be set before any text is read.
ph::Worksheet& CMassivo::Parameters() { return common::ParametersSheet(AddinWorkbook()); }

// An unset application is returned as Nothing, an object value, and not as Empty.
Variant CMassivo::ExcelApplication() {
  common::TracedProcedure frame(ErrHandler(), Trace("ExcelApplication"));
  Variant result = m_ObjExcelApplication ? Variant(m_ObjExcelApplication) : Variant::Nothing();
  return frame.Result(result);
}

// The conversion comes before the assignment, so a value that raises an error leaves the former
// application in place.
void CMassivo::ExcelApplication(const Variant& application) {
  common::TracedProcedure frame(ErrHandler(), Trace("ExcelApplication"));
  frame.Step([&] { m_ObjExcelApplication = common::ObjectOf<ph::Application>(application); });
  frame.Exit();
}

Variant CMassivo::ThisWorkbookApplication() {
  common::TracedProcedure frame(ErrHandler(), Trace("ThisWorkbookApplication"));
  Variant result = this_workbook_ ? Variant(this_workbook_) : Variant::Nothing();
  return frame.Result(result);
}

void CMassivo::ThisWorkbookApplication(const Variant& workbook) {
  common::TracedProcedure frame(ErrHandler(), Trace("ThisWorkbookApplication"));
  frame.Step([&] { this_workbook_ = common::ObjectOf<ph::Workbook>(workbook); });
  frame.Exit();
}

// The path lives in the library state and not in this object, so controllers sharing that state
// see the same one.
std::string CMassivo::Path() {
  common::TracedProcedure frame(ErrHandler(), Trace("Path"));
  return frame.Result(State().Path);
}

void CMassivo::Path(const std::string& path) {
  common::TracedProcedure frame(ErrHandler(), Trace("Path"));
  frame.Step([&] { State().Path = path; });
  frame.Exit();
}

std::string CMassivo::RefEditInputs() {
  common::TracedProcedure frame(ErrHandler(), Trace("RefEditInputs"));
  std::string result;
  frame.Step([&] { result = TheRecordEditor().DataBeginning(); });
  return frame.Result(result);
}

// Keeps only the part before the first colon, so a range such as "B5:D9" becomes its first cell,
// "B5". Text without a colon is passed on whole.
void CMassivo::RefEditInputs(const std::string& text) {
  common::TracedProcedure frame(ErrHandler(), Trace("RefEditInputs"));
  frame.Step([&] {
    const auto colon = text.find(':');
    TheRecordEditor().DataBeginning(colon == std::string::npos ? text : text.substr(0, colon));
  });
  frame.Exit();
}

// Id is a cell address on the parameters sheet, such as "Z32", and the result is that cell's value
// as text.
std::string CMassivo::TWP(const std::string& Id) {
  common::TracedProcedure frame(ErrHandler(), Trace("TWP"));
  std::string result;
  frame.Step([&] { result = pa::CStr(Parameters().Range(Variant(Id))->Value()); });
  return frame.Result(result);
}

// Shows a numbered message and returns false, so a caller can use the call as its own failing
// result.
bool CMassivo::myBreak(std::int16_t Id, const std::string& AdditionalInformation1,
                       const std::string& AdditionalInformation2, const std::string& AdditionalInformation3) {
  common::TracedProcedure frame(ErrHandler(), Trace("myBreak"));
  std::string text;
  // The flag is raised in a step of its own, before the text is looked up and the box is shown.
  frame.Step([&] { State().BreakRaised = true; });
  // Message numbers are rows of column E: Id 22 reads cell E22.
  frame.Step([&] { text = TWP("E" + std::to_string(Id)); });
  frame.Step([&] {
    text = pr::Replace(text, "AdditionalInformation1", AdditionalInformation1);
    text = pr::Replace(text, "AdditionalInformation2", AdditionalInformation2);
    text = pr::Replace(text, "AdditionalInformation3", AdditionalInformation3);
  });
  frame.Step([&] { platform::ui::MsgBox(text, platform::ui::vbExclamation, kMessageTitle); });
  return frame.Result(false);
}

// Asks a yes/no question whose text comes from the same column E as the messages. The answer is
// the text "True" or "False", not a boolean; it stays empty until the box has been answered.
std::string CMassivo::ContinueExecution(std::int16_t myQuestion, const std::string& AdditionalInformation1) {
  common::TracedProcedure frame(ErrHandler(), Trace("ContinueExecution"));
  std::string result;
  std::string text;
  frame.Step([&] {
    text =
        pr::Replace(TWP("E" + std::to_string(myQuestion)), "AdditionalInformation1", AdditionalInformation1);
  });
  frame.Step([&] {
    const int answer =
        platform::ui::MsgBox(text, platform::ui::vbYesNo, ErrHandler().Profile().ApplicationTitle);
    result = answer == platform::ui::vbNo ? "False" : "True";
  });
  return frame.Result(result);
}

// True means the address is bad. The host is asked to resolve it and the range is thrown away;
// only the error counts, and it is cleared so that it does not stay pending.
bool CMassivo::ErrorAddress(const std::string& myAddress) {
  common::TracedProcedure frame(ErrHandler(), Trace("ErrorAddress"));
  bool result = false;
  frame.Step([&] {
    try {
      App().Range(myAddress);
    } catch (const pa::Error&) {
      pa::Err().Clear();
      result = true;
    }
  });
  return frame.Result(result);
}

std::string CMassivo::GotoLastCell(const std::string& myWorkbookName, const std::string& mySheet,
                                   const std::string& myAddress) {
  // Its own trap: whatever fails, the answer is myAddress and the user's place is restored.
  std::string result;
  std::string book_name;
  std::string sheet_name;
  try {
    ph::Application& app = App();
    // The active places are remembered by name before the search, which may move them. An empty
    // name means that nothing was active or that the failure came earlier.
    book_name = app.ActiveWorkbook() ? app.ActiveWorkbook()->Name() : std::string();
    sheet_name = app.ActiveSheet() ? app.ActiveSheet()->Name() : std::string();
    Ref<ph::Workbook> book = app.Workbooks()->Item(Variant(myWorkbookName));
    result = common::LastCellAddress(*book, mySheet, myAddress);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    // Also replaces anything the search had begun to deliver, so the caller gets back the address
    // it passed in.
    result = myAddress;
  }
  // Runs after success and failure alike, but outside the try block, so an error raised while
  // restoring goes on to the caller.
  if (!book_name.empty()) {
    Ref<ph::Workbook> book = App().Workbooks()->Item(Variant(book_name));
    // The workbook is activated first because a sheet can be selected only in the active workbook.
    book->Activate();
    if (!sheet_name.empty()) book->Worksheets()->Item(Variant(sheet_name))->Select();
  }
  return result;
}

}  // namespace massivo
