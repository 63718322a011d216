// Classifier3's worksheet side: the dialog's values into the properties, the input range read
// and checked, the run, the report and the selection of the output range.
#include <exception>
#include <string>

#include "common/traced_procedure.h"
#include "ctvncls/classifier3.h"
#include "ctvncls/m_tools.h"
#include "ctvncls/output_formatting.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/screen.h"
#include "quietly.h"

namespace ctvncls {

namespace pa = platform::automation;
namespace ph = platform::host;
using pa::Ref;
using pa::Variant;

namespace {

constexpr const char* kSource = "CtvnClass3.Classifier3";

ph::Application& HostOf(const Variant& application) {
  // A value that is no object, or an empty reference, counts as an application not set; an object
  // of another class is a type mismatch. The result is a plain reference, so the variant must go
  // on holding the application.
  if (!application.IsObject() || application.IsNothing()) pa::RaiseError(pa::errnum::ObjectNotSet);
  auto* app = dynamic_cast<ph::Application*>(application.AsObject());
  if (!app) pa::RaiseError(pa::errnum::TypeMismatch);
  return *app;
}

std::string DescriptionOf(const std::exception& e) {
  if (const auto* error = dynamic_cast<const pa::Error*>(&e)) return error->Description();
  return common::ErrorFromException(e).Description();
}

void DefaultPointer() {
  // Restoring the pointer is a courtesy, so a failure here must not replace the outcome of the
  // classification.
  Quietly([] { platform::ui::TheScreen().MousePointer(platform::ui::vbDefault); });
}

}  // namespace

// Problems in the dialog's values or ranges are shown to the user and end the call before any
// network is built. Later failures are left to the traced procedures, and this method just returns
// false.
bool Classifier3::Classify() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.Classify");
  try {
    PrepareInputs();
  } catch (const std::exception& e) {
    const std::string description = DescriptionOf(e);
    // The error has been dealt with by the message, so it must not stay behind for the caller to
    // find.
    pa::ClearErrorInfo();
    Quietly([&] { platform::ui::MsgBox(description, platform::ui::vbOKOnly); });
    DefaultPointer();
    frame.Exit();
    return false;
  }
  frame.Step([&] { platform::ui::TheScreen().MousePointer(platform::ui::vbHourglass); });
  frame.Step([&] { Run(); });
  // A run abandoned after an error leaves nothing to report.
  if (frame.Aborted() || run_failed_) {
    DefaultPointer();
    if (!frame.Aborted()) frame.Exit();
    return false;
  }
  frame.Step([&] { StoreResultsToExcel(); });
  // The pointer is restored before the test for an aborted step, so a failed report does not leave
  // the hourglass showing.
  DefaultPointer();
  if (frame.Aborted()) return false;
  SelectOutputRange();
  frame.Exit();
  return true;
}

// The settings come first, then the input range, then the output range. A failed check raises at
// once, and properties set before it keep their new values.
void Classifier3::PrepareInputs() {
  frmMain& dialog = MainForm();
  ActivationFunction(dialog.ActivationFunction());
  // The text becomes a number here, and the setter then checks its range: 0.5 passes, 1 is
  // refused. InitialWeights below takes the same way.
  LearningRate(Variant(pa::CDbl(Variant(dialog.LearningRate()))));
  EpochCount(pa::CLng(Variant(dialog.Epochs())));
  LearningRadius(pa::CDbl(Variant(dialog.StartLearningRadius())));
  UseConvexCombination(dialog.UseConvex());
  AutoScaleInputs(dialog.ScaleValues());
  Clusters(pa::CLng(Variant(dialog.Clusters())));
  InitialWeights(Variant(pa::CDbl(Variant(dialog.InitialWeights()))));

  ph::Application& app = HostOf(excel_application_);
  std::string sheet, first, last;
  // The sheet name found here picks the worksheet that the values are read from below.
  if (!mTools::SplitRangeReference(app, CellInputs(), sheet, first, last))
    pa::RaiseError(eErr_InvalidReference, "Invalid cell reference.", kSource);
  std::string reference = CellInputs();
  // The Inputs setter would refuse text as well, but only as an invalid argument; this check tells
  // the user what is wrong.
  if (!mTools::IsNumericRange(app, reference))
    pa::RaiseError(eErr_NotDigit, "Only numbers are allowed for clusterization", kSource);

  Ref<ph::Workbook> book = app.ActiveWorkbook();
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  const Ref<ph::Worksheet> ws = book->Worksheets()->Item(Variant(sheet));
  // Going through the setter also resizes the result and makes the scaled copy stale.
  Inputs(mTools::Range2ArraySingle(*ws, mTools::ConvertToA1(app, CellInputs())));

  std::string out_sheet, out_first, out_last;
  // The parts are not used further. The split serves as a check, so a bad output reference is
  // found before training and not when the report is written.
  if (!mTools::SplitRangeReference(app, CellOutputs(), out_sheet, out_first, out_last))
    pa::RaiseError(eErr_InvalidReference, "Invalid cell reference.", kSource);
  reference = CellInputs();
  if (mTools::RepeatedInputs(app, reference))
    pa::RaiseError(eErr_RepeatedInputs, "Cannot clusterize equal values", kSource);
}

void Classifier3::StoreResultsToExcel() {
  common::TracedProcedure frame(ErrHandler(), "CtvnClass3.Classifier3.StoreResultsToExcel");
  ph::Application* app = nullptr;
  frame.Step([&] { app = &HostOf(excel_application_); });
  // The pointer is still null when the step above failed, and without the application there is
  // nowhere to write.
  if (!app) {
    if (!frame.Aborted()) frame.Exit();
    return;
  }
  Quietly([&] { app->ScreenUpdating = false; });
  {
    // The block ends the life of the report object before screen updating is turned on again.
    COutputFormatting report;
    const frmMain& dialog = MainForm();
    std::string inputs;
    frame.Step([&] {
      report.ExcelApplication(Ref<ph::Application>(app));
      report.Clusters(clusters_);
      report.result(outputs_);
      report.OutputCells(CellOutputs());
      report.ToOneColumn(dialog.SplitToOneColumn());
      inputs = CellInputs();
    });
    frame.Step([&] { report.TotalRange(inputs); });
    frame.Step([&] { report.InputRange(inputs); });
    frame.Step([&] {
      report.CalculateAverages(dialog.CalculateAverages());
      report.CalculateWeightedAverages(dialog.CalculateWeightedAverages());
      report.CalculateMinimums(dialog.CalculateMinimums());
      report.CalculateMaximums(dialog.CalculateMaximums());
      report.CalculateClusterWeight(Variant(dialog.CalculateClusterWeight()));
      report.SetColors(dialog.SetColors());
      report.SetAutofilter(dialog.SetAutofilter());
      report.SortData(dialog.SortByClusters());
      report.DrawCharts(dialog.DrawCharts());
    });
    // Printing comes last because it works from the settings, ranges and result handed over above.
    frame.Step([&] { report.PrintData(); });
  }
  // An aborted step above does not skip this line, so the screen is not left frozen by a failed
  // report.
  Quietly([&] { app->ScreenUpdating = true; });
  if (!frame.Aborted()) frame.Exit();
}

void Classifier3::SelectOutputRange() {
  // The report is already written at this point, so a selection that fails must not turn success
  // into failure.
  Quietly([&] { HostOf(excel_application_).Range(MainForm().Outputs())->Select(); });
  pa::ClearErrorInfo();
}

}  // namespace ctvncls
