/*
 * Keeps the fixed table of add-ins and turns an entry into an open workbook with its code
 * attached. Both routes end in the entry's attach function: AttachAddin looks the entry up by the
 * name of a workbook that is already open, while OpenAddinFromText is handed the entry, builds the
 * workbook from text and attaches last.
 */
#include "addins/addins.h"

#include <fstream>
#include <sstream>

#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_text.h"
#include "platform/host/worksheet.h"

namespace addins {

// Each add-in's attach function, defined beside its workbook text.
void AttachChartivo(platform::host::Application& app, platform::host::Workbook& workbook);
void AttachMassivon(platform::host::Application& app, platform::host::Workbook& workbook);
void AttachHoldivo(platform::host::Application& app, platform::host::Workbook& workbook);
void AttachStrikivo(platform::host::Application& app, platform::host::Workbook& workbook);

namespace {

namespace pa = platform::automation;

// To add an add-in: its folder with the workbook text and the code, one line here.
constexpr Addin kAddins[] = {
    {"Chartivo.xla", "chartivo/Chartivo.xla.txt", AttachChartivo},
    {"Massivon.xla", "massivon/Massivon.xla.txt", AttachMassivon},
    {"Holdivo.xla", "holdivo/Holdivo.xla.txt", AttachHoldivo},
    {"Strikivo.xla", "strikivo/Strikivo.xla.txt", AttachStrikivo},
};

// Folds A to Z only, whatever the locale, so "chartivo.XLA" equals "Chartivo.xla"; other bytes
// must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const Addin> KnownAddins() { return kAddins; }

// The pointer leads into the static table, so it stays valid and the caller must not free it.
const Addin* FindAddin(std::string_view workbookName) {
  for (const Addin& addin : kAddins)
    if (SameName(addin.workbookName, workbookName)) return &addin;
  return nullptr;
}

bool AttachAddin(platform::host::Application& app, platform::host::Workbook& workbook) {
  const Addin* addin = FindAddin(workbook.Name());
  if (!addin) return false;
  addin->attach(app, workbook);
  return true;
}

pa::Ref<platform::host::Workbook> OpenAddinFromText(platform::host::Application& app, const Addin& addin,
                                                    const std::string& textPath) {
  // Opened before the host is touched, so an unreadable file leaves no workbook to undo.
  std::ifstream in(textPath, std::ios::binary);
  if (!in) pa::RaiseError(pa::errnum::FileNotFound, "Cannot read add-in " + textPath);
  std::ostringstream text;
  text << in.rdbuf();
  // "a/b.txt" gives the folder "a"; a bare file name gives an empty one.
  const auto slash = textPath.find_last_of('/');
  auto workbook =
      app.AddAddin(addin.workbookName, slash == std::string::npos ? "" : textPath.substr(0, slash));
  try {
    platform::host::FillWorkbook(*workbook, text.str());
  } catch (...) {
    app.Detach(*workbook);  // nothing half-built stays open
    throw;
  }
  // Runs only once the sheets are filled, so malformed text registers no macros.
  addin.attach(app, *workbook);
  return workbook;
}

}  // namespace addins
