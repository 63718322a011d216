// The controller's converter from version-1 projects: the dialog, then the rewrite of the
// settings sheet into the current layout and the save under the output name.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/screen_guards.h"
#include "common/traced_procedure.h"
#include "massivo/cmassivo.h"
#include "massivo/frm_converter.h"
#include "massivo/library.h"
#include "massivo/version1.h"
#include "open_workbooks.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/numtext.h"
#include "platform/runtime/strings.h"
#include "platform/ui/form.h"
#include "project_names.h"

namespace massivo {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
namespace pu = platform::ui;

namespace {

constexpr std::int32_t xlWorkbookNormal = -4143;

// A cell's value as text; a cell holding an error value reads as empty, so it is left alone.
std::string CellText(ph::Range& cell) {
  const Variant value = cell.Value();
  return value.IsError() ? std::string() : pa::CStr(value);
}

// Writes a converted text as a text: with the host's text prefix, so that one beginning with
// "=" (a macro list copied from the old file) is never entered as a live formula.
void SetText(ph::Range& cell, const std::string& text) { cell.SetValue(Variant("'" + text)); }

// Copies a range of the add-in's "Parameters" sheet onto the settings sheet: values, then
// formats; the host's copy mode ends.
void PasteTemplate(CMassivo& owner, const char* from, ph::Range& to) {
  owner.Parameters().Range(Variant(from))->Copy();
  to.PasteSpecial(Variant(ph::xl::PasteValues));
  to.PasteSpecial(Variant(ph::xl::PasteFormats));
  owner.App().SetCutCopyMode(false);
}

}  // namespace

Variant CMassivo::ShowConverterFromMassivo1IntoMassivo2() {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.ShowConverterFromMassivo1IntoMassivo2");
  Ref<frmConverter> dialog;
  frame.Step([&] {
    dialog = pa::MakeRef<frmConverter>();
    dialog->EndDesign();
    dialog->Owner(this);
    dialog->Show(pu::vbModal);
  });
  frame.Step([&] {
    if (!dialog) return;
    const std::string tag = dialog->Tag();
    if (!tag.empty() && pr::Val(tag) == 1)
      RunConverter(dialog->txtFileNameInput.Text(), dialog->txtFileNameOutput.Text());
  });
  frame.Step([&] {
    if (!dialog) return;
    dialog->Owner(nullptr);
    pu::Unload(*dialog);
  });
  return frame.Result(Variant());
}

void CMassivo::RunConverter(const std::string& input, const std::string& output) {
  common::TracedProcedure frame(ErrHandler(), "Massivo.CMassivo.RunConverter");
  Ref<ph::Workbook> book;
  bool opened_here = false;
  // The workbook being converted; 91 when it could not be opened and the handler went on.
  auto converted = [&]() -> ph::Workbook& {
    if (!book || book->Detached()) pa::RaiseError(pa::errnum::ObjectNotSet);
    return *book;
  };
  std::optional<common::ScreenAndAlertsOff> quiet;
  // However the conversion ends the host's settings come back (the guard); an abort also
  // closes, unsaved, a half-converted workbook that was not open before.
  struct AbortCleanup {
    common::TracedProcedure& frame;
    Ref<ph::Workbook>& book;
    bool& opened_here;
    ~AbortCleanup() {
      if (!frame.Aborted() || !opened_here || !book || book->Detached()) return;
      try {
        book->Close(Variant(false));
      } catch (const pa::Error&) {
        pa::Err().Clear();
      }
    }
  } cleanup{frame, book, opened_here};

  frame.Step([&] {
    const std::vector<ph::Workbook*> open_before = detail::OpenWorkbooks(App());
    book = App().Workbooks()->Open(input);
    opened_here = book && std::find(open_before.begin(), open_before.end(), book.get()) == open_before.end();
  });
  frame.Step([&] { SetCorrectDateFormat(); });
  frame.Step([&] { quiet.emplace(App()); });
  if (frame.Aborted()) return;

  std::string input_name, input_stem, output_name;
  frame.Step([&] {
    input_name = converted().Name();
    input_stem = StemOfFileName(input_name);
    output_name = FileNameOfPath(output);
  });
  Ref<ph::Worksheet> settings;
  std::string defaults_source;
  frame.Step([&] { settings = converted().Worksheets()->Item(Variant(kSettingsSheet)); });
  auto sheet = [&]() -> ph::Worksheet& {
    if (!settings) pa::RaiseError(pa::errnum::ObjectNotSet);
    return *settings;
  };
  frame.Step([&] { PasteTemplate(*this, "I1:S1", *sheet().Range(Variant("A1:K1"))); });
  frame.Step([&] { defaults_source = CellText(*sheet().Range(Variant("H2"))); });
  frame.Step([&] { PasteTemplate(*this, "P2", *sheet().Range(Variant("H2"))); });
  frame.Step([&] { detail::AddProjectNames(converted()); });
  if (frame.Aborted()) return;

  std::int32_t last_row = 0;
  frame.Step([&] {
    const std::string last = GotoLastCell(input_name, kSettingsSheet, "A1");
    last_row = sheet().Range(Variant(last))->Row();
  });
  if (frame.Aborted()) return;

  // Data sources: the defaults row from the text it had before the template's default came in.
  for (std::int32_t r = 1; r <= last_row; ++r) {
    const bool go_on = frame.Step([&] {
      if (r == 1) {
        Ref<ph::Range> h2 = sheet().Range(Variant("H2"));
        if (pr::StrComp(defaults_source, "Pifin", pr::CompareMethod::Text) == 0)
          h2->SetFormula(Variant(defaults_source));
        else if (const auto renamed = Version2DataSource(defaults_source))
          h2->SetFormula(Variant(*renamed));
        return;
      }
      Ref<ph::Range> cell = sheet().Cells(r, 8);
      if (const auto renamed = Version2DataSource(CellText(*cell))) cell->SetFormula(Variant(*renamed));
    });
    if (!go_on) return;
  }
  // Macro lists, qualified with the output's file name.
  if (!output_name.empty()) {
    for (std::int32_t r = 1; r <= last_row; ++r) {
      const bool go_on = frame.Step([&] {
        Ref<ph::Range> cell = sheet().Cells(r, 10);
        if (const auto list = Version2MacroList(CellText(*cell), input_name, input_stem, output_name))
          SetText(*cell, *list);
      });
      if (!go_on) return;
    }
  }
  // Data fields: letters become codes.
  for (std::int32_t r = 2; r <= last_row; ++r) {
    const bool go_on = frame.Step([&] {
      Ref<ph::Range> cell = sheet().Cells(r, 9);
      const std::string letters = CellText(*cell);
      if (!letters.empty()) SetText(*cell, Version2DataFields(letters));
    });
    if (!go_on) return;
  }

  frame.Step([&] { converted().SaveAs(Variant(output), Variant(xlWorkbookNormal)); });
  frame.Step([&] { converted().Close(); });
  if (frame.Aborted()) return;
  quiet.reset();
  frame.Step([&] { myBreak(72, input, output); });
  frame.Exit();
}

}  // namespace massivo
