// Reading a workbook: the package is checked and mended, its pre-read finds what liborcus does
// not pass on, liborcus parses the package and calls our import factory, which fills the object
// model directly, and the pre-read's findings complete the workbook.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <orcus/orcus_xlsx.hpp>
#include <string>
#include <vector>

#include "carried.h"
#include "charts.h"
#include "files_internal.h"
#include "package.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/detail/formula.h"
#include "platform/host/detail/internal.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/system/event_log.h"
#include "platform/system/paths.h"
#include "read_internal.h"
#include "read_limits.h"
#include "read_sheet.h"
#include "read_styles.h"

namespace platform::host {

using namespace platform::automation;
using namespace files::reading;

namespace files {

double ModelColumnWidth(double packageWidth) {
  if (!(packageWidth > 0)) return 0;
  const double pixels = std::round(std::min(packageWidth, 300.0) * 7);
  const double chars = pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
  return std::min(255.0, std::round(chars * 100) / 100);
}

}  // namespace files

namespace {

Variant PropertyValue(const Extras::Property& p, std::int32_t& type) {
  const std::string& t = p.type;
  if (t == "i1" || t == "i2" || t == "i4" || t == "int" || t == "ui1" || t == "ui2" || t == "ui4" ||
      t == "uint") {
    type = xl::PropertyTypeNumber;
    const double d = std::strtod(p.value.c_str(), nullptr);
    return static_cast<std::int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
  }
  if (t == "r4" || t == "r8" || t == "decimal" || t == "i8" || t == "ui8") {
    type = xl::PropertyTypeFloat;
    return std::strtod(p.value.c_str(), nullptr);
  }
  if (t == "bool") {
    type = xl::PropertyTypeBoolean;
    return p.value == "1" || p.value == "true";
  }
  if (t == "filetime" || t == "date") {
    type = xl::PropertyTypeDate;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(p.value.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3 && y >= 100 &&
        y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 &&
        s >= 0 && s < 62)
      return Variant::Date(platform::runtime::DateSerial(y, mo, d) + (h * 3600.0 + mi * 60.0 + s) / 86400.0);
    return Variant::Date(0);
  }
  type = xl::PropertyTypeString;
  return p.value;
}

// Everything after liborcus: conditional formats, visibility, the active sheet, names,
// properties, view settings.
void Complete(Factory& f, const Extras& x, const std::string& bytes) {
  Workbook& wb = f.Book();
  auto& sheets = wb.SheetList();
  if (sheets.empty()) Damaged("it holds no sheet");
  for (const auto& ws : sheets) {
    CellStore& store = ws->Store();
    for (std::int32_t c = 1; c <= MaxColumns; ++c) {
      if (c <= store.LastColumnHeld())
        for (auto&& [row, cell] : store.ColumnToFill(c)) cell.style = f.styles.Style(cell.style);
      store.SetColumnStyle(c, f.styles.Style(store.ColumnStyle(c)));
    }
    const auto rows = store.RowStyles();
    for (const auto& [row, style] : rows) store.SetRowStyle(row, f.styles.Style(style));
    if (auto it = x.columnStyles.find(ws->Name()); it != x.columnStyles.end())
      for (const auto& [lo, hi, xf] : it->second)
        for (long c = lo; c <= hi; ++c)
          store.SetColumnStyle(static_cast<std::int32_t>(c),
                               f.styles.Style(static_cast<std::size_t>(std::max(0L, xf))));
  }
  // The cells hold the sheet's date serials of the 1900 date system; a file of the 1904 system
  // has its dates moved there.
  wb.date1904 = f.date1904();
  std::map<StyleId, bool> dated;
  for (const auto& ws : sheets) {
    if (!wb.date1904) break;
    CellStore& store = ws->Store();
    for (std::int32_t c = 1; c <= std::min(MaxColumns, store.LastColumnHeld()); ++c)
      for (auto&& [row, cell] : store.ColumnToFill(c)) {
        if (cell.value.Type() != VarType::Double) continue;
        auto it = dated.find(cell.style);
        if (it == dated.end())
          it = dated.emplace(cell.style, KindOfFormat(FormatOf(cell.style).numberFormat) == FormatKind::Date)
                   .first;
        if (it->second) cell.value = detail::FileToCellSerial(cell.value.AsDouble(), true);
      }
  }
  for (const auto& s : f.Sheets()) {
    const auto part = x.sheetPart.find(s->Sheet().Name());
    if (part == x.sheetPart.end()) continue;
    if (const auto facts = x.sheetFacts.find(part->second); facts != x.sheetFacts.end())
      ApplySheetFacts(*s, facts->second, x);
  }
  for (const auto& ws : sheets) {
    if (auto it = x.zoom.find(ws->Name()); it != x.zoom.end()) ws->zoom = it->second;
    if (x.noGridlines.count(ws->Name())) ws->displayGridlines = false;
    if (x.rightToLeft.count(ws->Name())) ws->displayRightToLeft = true;
    if (auto it = x.frozenSplit.find(ws->Name()); it != x.frozenSplit.end()) {
      ws->splitRow = static_cast<std::int32_t>(it->second.first);
      ws->splitColumn = static_cast<std::int32_t>(it->second.second);
      ws->freezePanes = true;
      if (!ws->carried) ws->carried = std::make_shared<CarriedSheet>();
      ws->carried->frozenSplit = true;
    }
    if (auto it = x.splitPane.find(ws->Name()); it != x.splitPane.end() && !ws->freezePanes) {
      if (!ws->carried) ws->carried = std::make_shared<CarriedSheet>();
      ws->carried->splitPane = it->second;
    }
  }
  // Hidden sheets, as long as one stays visible.
  for (const auto& ws : sheets) {
    const auto it = x.sheetState.find(ws->Name());
    if (it == x.sheetState.end()) continue;
    const std::int32_t v = it->second == "veryHidden" ? xl::SheetVeryHidden
                           : it->second == "hidden"   ? xl::SheetHidden
                                                      : xl::SheetVisible;
    if (v == xl::SheetVisible) continue;
    try {
      ws->SetVisible(v);
    } catch (const platform::automation::Error&) {
      // the last visible sheet stays visible
    }
  }
  Worksheet* active = f.active && f.active->Visible() == xl::SheetVisible ? f.active : nullptr;
  // The workbook view names the active sheet where no sheet view is marked selected.
  if (!active && x.activeTab && *x.activeTab >= 0 &&
      static_cast<std::size_t>(*x.activeTab) < x.sheetOrder.size())
    if (Ref<Worksheet> ws = wb.FindSheet(x.sheetOrder[static_cast<std::size_t>(*x.activeTab)].first);
        ws && ws->Visible() == xl::SheetVisible)
      active = ws.get();
  for (const auto& ws : sheets)
    if (!active && ws->Visible() == xl::SheetVisible) active = ws.get();
  wb.SetActiveSheet(active);

  std::vector<CarriedBook::NameText> nameTexts;
  for (const PendingName& n : f.pending) {
    std::string name = n.name;
    if (n.scope) name.insert(0, QuoteSheetName(n.scope->Name()) + "!");
    try {
      Ref<Name> made = wb.Names()->Add(name, "=" + n.expression);
      made->SetStoredRefersTo("=" + n.expression);  // relative references stay relative
      if (std::string refers = made->RefersTo(); refers != "=" + n.expression)
        nameTexts.push_back({made->BareName(), n.scope, std::move(refers), n.expression});
      long local = -1;
      if (n.scope)
        for (std::size_t i = 0; i < sheets.size(); ++i)
          if (sheets[i].get() == n.scope) local = static_cast<long>(i);
      if (x.hiddenNames.count({n.name, local})) made->Visible = false;
    } catch (const platform::automation::Error&) {
      // a name the model cannot hold (built-in print areas and the like) is left out
    }
  }
  files::PackageReader pkg(bytes);
  files::ReadAnchors charted;
  files::ReadCharts(pkg, wb, x.sheetOrder, &charted);
  files::CarryFromPackage(pkg, wb, x.sheetOrder, charted, {}, &x.sheetOutside);
  wb.carried->nameTexts = std::move(nameTexts);
  for (const auto& p : x.properties) {
    std::int32_t type = 0;
    const Variant value = PropertyValue(p, type);
    try {
      wb.CustomDocumentProperties()->Add(p.name, false, type, value);
    } catch (const platform::automation::Error&) {
      // an empty or repeated property name
    }
  }
}

// No two array formulas of a sheet share a cell.
void CheckArrayOverlaps(Factory& factory) {
  for (const auto& sheet : factory.Sheets()) {
    const auto& arrays = sheet->Sheet().arrayFormulas;
    if (arrays.size() < 2) continue;
    std::vector<Rect> areas;
    areas.reserve(arrays.size());
    for (const auto& a : arrays) areas.push_back(a.area);
    if (files::AnyOverlap(std::move(areas)))
      Damaged("the sheet '" + sheet->Sheet().Name() + "' holds array formulas that overlap");
  }
}

Ref<Workbook> ReadPackage(Application& app, const std::string& given, const std::string& name) {
  if (given.empty()) Damaged("the file is empty");
  if (IsEncryptedWorkbook(given))
    Damaged("it is protected by a password, and the host opens no encrypted workbook");
  if (given.size() < 4 || given.compare(0, 2, "PK") != 0) Damaged("it is no workbook file");
  Extras extras;
  std::string bytes;
  try {
    bytes = Mended(given);
    extras = ReadExtras(bytes);
  } catch (const files::PackageError& e) {
    Damaged(std::string("the file is damaged (") + e.what() + ")");
  }
  Ref<Workbook> wb = MakeRef<Workbook>(&app, name, false);
  for (auto& s : wb->SheetList()) s->DetachFromWorkbook();
  wb->SheetList().clear();
  wb->SetActiveSheet(nullptr);
  struct Detach {
    Workbook& wb;
    bool keep = false;
    ~Detach() {
      if (!keep) wb.DetachFromApplication();
    }
  } guard{*wb};
  Factory factory(wb, extras);
  try {
    orcus::orcus_xlsx loader(&factory);
    loader.read_stream(bytes);
    CheckArrayOverlaps(factory);
  } catch (const ReadFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const platform::automation::Error& e) {
    Damaged(e.Description());
  } catch (const std::exception& e) {
    // The part reader's own words (a parser's error and offset) go to the log; the user is
    // told what it means.
    platform::system::ReportEvent(platform::system::EventType::Warning, "Workbook files",
                                  "'" + name + "' cannot be read: " + e.what());
    Damaged("the file is damaged (a part of it cannot be read as a workbook part)");
  }
  try {
    Complete(factory, extras, bytes);
  } catch (const files::PackageError& e) {
    Damaged(std::string("the file is damaged (") + e.what() + ")");
  }
  if (factory.droppedFormats)
    wb->openNotice = "'" + name + "': cell formats beyond row " + std::to_string(MaxRows) + " or column " +
                     ColumnLetters(MaxColumns) + " were left out; the grid of this host version ends there";
  if (factory.cutCells) {
    const std::string more =
        factory.cutCells > 1 ? " and " + std::to_string(factory.cutCells - 1) + " more cells" : std::string();
    wb->openNotice += (wb->openNotice.empty() ? "'" + name + "': " : std::string("; ")) +
                      "the text of cell " + factory.firstCutCell + more + " was cut to " +
                      std::to_string(kMaxCellText) + " characters, the most a cell holds";
  }
  wb->Saved = true;
  guard.keep = true;
  return wb;
}

std::string Reason(const ReadFailure& f) { return f.reason; }

// Reading that ran out of memory is reported as that, not as damage: the file may be sound.
const char* const kTooLarge = "there is not enough memory to open it";

}  // namespace

Ref<Workbook> ReadWorkbookBytes(Application& app, const std::string& bytes, const std::string& name) {
  try {
    return ReadPackage(app, bytes, name);
  } catch (const ReadFailure& e) {
    detail::Fail("'" + name + "' cannot be opened: " + Reason(e) + ".");
  } catch (const std::bad_alloc&) {
    detail::Fail("'" + name + "' cannot be opened: " + kTooLarge + ".");
  }
}

Ref<Workbook> ReadWorkbookFile(Application& app, const std::string& fileName) {
  const std::string path = platform::system::MapPath(fileName);
  const std::string& shown = fileName;
  // Opened without waiting: a FIFO or a device named like a workbook would hold the open until
  // a writer came. Only regular files are read.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = path.empty() ? ENOENT : errno;
    if (err == ENOENT || err == ENOTDIR)
      detail::Fail("'" + shown +
                   "' could not be found. Check the spelling of the file name, and verify that the file "
                   "location is correct.");
    detail::Fail("'" + shown + "' cannot be opened: " + std::strerror(err) + ".");
  }
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    detail::Fail("'" + shown + "' cannot be opened: it is no file.");
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    detail::Fail("'" + shown + "' is locked by another program and cannot be opened now.");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::Fail("'" + shown + "' cannot be opened: " + std::strerror(errno) + ".");
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  Ref<Workbook> wb;
  try {
    wb = ReadPackage(app, bytes, std::string(files::BaseName(fileName)));
  } catch (const ReadFailure& e) {
    detail::Fail("'" + shown + "' cannot be opened: " + Reason(e) + ".");
  } catch (const std::bad_alloc&) {
    bytes = std::string();
    detail::Fail("'" + shown + "' cannot be opened: " + kTooLarge + ".");
  }
  wb->SetPath(files::ShownFolder(fileName, path));
  if (wb->carried) wb->carried->source = path;
  wb->Saved = true;
  app.WorkbookList().push_back(wb);
  app.Activate(wb.get());
  return wb;
}

}  // namespace platform::host
