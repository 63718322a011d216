// The import command: the active sheet, taken as an exchange sheet, is checked and booked into a
// portfolio chosen among those of every open workbook.
#include <optional>
#include <string>

#include "common/screen_guards.h"
#include "dialogs.h"
#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/system/settings.h"
#include "portfolio_picker.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

void CPortfolio::ImportPortfolio() {
  TracedProcedure frame(ErrHandler(), Trace("ImportPortfolio"));
  // The picker's owner and load state come back however the command ends (an abort included).
  DialogKept<frmDel> kept;
  // Declared after the picker, so that screen updating is back before the picker goes.
  std::optional<common::ScreenUpdatingKept> screen;
  std::string source_book;
  std::string source_sheet;
  frame.Step([&] {
    ph::Application& app = App();
    Ref<ph::Workbook> active = app.ActiveWorkbook();
    if (!active) pa::RaiseError(pa::errnum::ObjectNotSet);
    source_book = active->Name();
    Ref<ph::Worksheet> sheet = app.ActiveSheet();
    if (sheet) source_sheet = sheet->Name();
  });
  if (frame.Aborted()) return;

  Variant decode;
  frame.Step([&] {
    frmDel& dialog = TheDeleteDialog();
    kept.dialog = &dialog;
    decode = PreparePortfolioPicker(*this, dialog, "Import Portfolio", "Import", TWP("E64"));
  });
  frame.Step([&] { TheDeleteDialog().Show(pu::vbModal); });
  bool chosen = false;
  frame.Step([&] { chosen = Confirmed(TheDeleteDialog().Tag()); });
  if (!chosen || frame.Aborted()) return frame.Exit();

  frame.Step([&] {
    screen.emplace(App());
    App().ScreenUpdating = false;
  });
  std::string book_name;
  std::string name;
  bool decoded = false;
  frame.Step([&] {
    ChosenPortfolio(TheDeleteDialog(), decode, book_name, name);
    decoded = true;
  });
  if (!decoded || frame.Aborted()) return frame.Exit();

  bool passed = false;
  frame.Step([&] { passed = VerifyImportSheet(source_book, source_sheet); });
  if (!passed || frame.Aborted()) return frame.Exit();
  passed = false;
  frame.Step([&] { passed = VerifyImportSheetData(source_book, source_sheet); });
  if (!passed || frame.Aborted()) return frame.Exit();
  passed = false;
  frame.Step([&] {
    PrimaryPut(kDealCurrentHolding);
    passed = ImportData(source_book, source_sheet, book_name, name);
  });
  if (!passed || frame.Aborted()) return frame.Exit();

  frame.Step([&] {
    const std::string fit =
        platform::system::GetSetting(kSettingsApplication, kSettingsSection, "chbAutoFit", "True");
    if (pa::CBool(Variant(fit))) IncludeAutoFit(WorkbookNamed(book_name), {name});
  });
  frame.Step([&] { myBreak(84, book_name, name, ""); });
  frame.Exit();
}

}  // namespace hdvo
