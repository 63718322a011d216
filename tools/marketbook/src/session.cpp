// The session's workbooks, objects and steps on them.
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

#include "addins/addins.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/detail/formula.h"
#include "platform/host/detail/workbook_file.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/workbook_locks.h"
#include "platform/host/worksheet.h"
#include "platform/net/http.h"
#include "platform/system/event_log.h"
#include "platform/system/files.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"

namespace marketbook {

namespace fs = std::filesystem;
using ph::Rect;

// Runs a session's steps against one host application, with Hooks passing the libraries' reports
// to the console. Session::Run finds a step by its verb, checks its words and calls its handler;
// handlers turn words into Variants through Argument and reach named objects through Object. What
// one step makes is left for later ones in names_, under lower-case keys. The network observers
// fill downloads_ and lastDownload_ under downloadMutex_, and ReportFailedDownloads empties the
// list, so each call covers what came since the one before. Both classes install callbacks that
// hold references, and their destructors take them off again.
Hooks::Hooks(Console& console) {
  class Sink : public ps::EventLogSink {
   public:
    explicit Sink(Console& c) : console_(c) {}
    void Write(ps::EventType type, std::string_view source, std::string_view text) override {
      console_.Log("event log (" + std::string(source) + "): " + std::string(text));
      // What a library tells its user this way (not a warning or an error of its own) is
      // shown as a message box would be.
      if (type == ps::EventType::Information) console_.Told(source, text);
    }

   private:
    Console& console_;
  };
  ps::SetEventLogSink(std::make_shared<Sink>(console));
  // The error handlers' reports land in their error logs; the program's log shows them too.
  ps::SetAppendWatcher([&console](std::string_view path, std::string_view text) {
    if (EndsWithNoCase(std::string(path), "Error Log.txt")) console.Log("error log: " + std::string(text));
  });
}

// The watcher and the sink both hold a reference to the console, so the console must outlive this
// object.
Hooks::~Hooks() {
  ps::SetAppendWatcher({});
  ps::SetEventLogSink(nullptr);
}

// Options and console are kept by reference and must outlive the session. The callbacks set here
// capture this, so the destructor has to clear every one of them.
Session::Session(const Options& options, Console& console) : options_(options), console_(console) {
  // Every application made in this process opens and saves files: this one, and the second,
  // invisible instances the libraries create.
  ph::InstallProcessWorkbookFiles();
  // One writer per workbook: a workbook open for writing is locked for other runs and programs.
  ph::SetWorkbookFileLocks(true);
  app_ = ph::Application::Create();
  if (!options.hostVersion.empty()) app_->SetVersion(options.hostVersion);
  // The host is reachable by name from the first step on, without a create. A later create or keep
  // under the same name replaces this entry.
  names_["application"] = Variant(app_);
  app_->StatusBar.Watch([this](const Variant& v) {
    // Excel code hands the status bar back by assigning False, so a Boolean clears the status line
    // and is not printed as a word.
    console_.Status(v.Type() == pa::VarType::Boolean ? std::string() : pa::CStr(v));
  });
  // The last download the libraries made: when it failed, a step that finds no object where
  // its result should be says so.
  platform::net::SetReplyObserver([this](const std::string& url, int status, const std::string& error,
                                         const std::string& subject) {
    // Status 0 stands for a request that got no HTTP status, and the error text then gives the
    // cause. Statuses from 1 to 399 count as answered; 404 counts as failed.
    const bool failed = status == 0 || status >= 400;
    const std::string failure =
        failed ? url + (status ? " failed with HTTP status " + std::to_string(status) : " failed: " + error)
               : std::string();
    const std::lock_guard<std::mutex> lock(downloadMutex_);
    // A download that succeeded stores an empty string here, which wipes an earlier failure so
    // that Object no longer blames it.
    lastDownload_ = failure;
    if (failed)
      console_.Log("download " + (subject.empty() ? "" : "for " + subject + " ") + "from " + failure);
    // A request for a ticker is that ticker's download from a service (its path, whichever of
    // the service's servers answered): its last request tells how it went (a probe or a retry
    // that failed before it answered was got over). A request for nothing named goes by its host
    // and path, and once answered in the step it stays answered.
    const std::size_t host_end = url.find('/', url.find("//") == std::string::npos ? 0 : url.find("//") + 2);
    // The search for the slash starts behind the "//" of the scheme, which would otherwise be
    // taken for the start of the path. An address that ends with its host gets the path "/".
    const std::string path = host_end == std::string::npos ? std::string("/") : url.substr(host_end);
    const std::string key = subject.empty() ? "url " + url : "for " + subject + " " + path;
    auto it =
        std::find_if(downloads_.begin(), downloads_.end(), [&](const Download& d) { return d.key == key; });
    // For a ticker, a failure followed by an answer ends as answered, and an answer followed by a
    // failure ends as failed. Without a ticker, the second order stays answered, because an empty
    // failure is not overwritten.
    if (it == downloads_.end()) {
      downloads_.push_back({key, subject, failure});
    } else if (!subject.empty() || !it->failure.empty()) {
      it->failure = failure;
    }
  });
  platform::net::SetRedirectObserver([this](const std::string& from, const std::string& to) {
    console_.Log("download from " + from + " redirected to " + to);
  });
  platform::net::SetRequestObserver([this](const std::string& url) {
    console_.Log("download from " + url + ": request sent, waiting for the reply");
  });
}

Session::StepDownloads Session::ReportFailedDownloads() {
  std::vector<Download> downloads;
  {
    // The list is swapped out under the lock and printed after it is released, so an observer
    // never waits for the console output below. The swap also leaves downloads_ empty for the next
    // step.
    const std::lock_guard<std::mutex> lock(downloadMutex_);
    downloads.swap(downloads_);
  }
  StepDownloads count;
  for (const Download& d : downloads) {
    if (d.failure.empty()) {
      ++count.answered;
      continue;
    }
    ++count.failed;
    console_.Notice("the download " + (d.subject.empty() ? "" : "for " + d.subject + " ") + "from " +
                    d.failure);
  }
  return count;
}

// The observers and the status bar watch capture this, so they come off before any member is
// destroyed. The named objects are let go while the application still runs, and only then is it
// told to quit.
Session::~Session() {
  platform::net::SetReplyObserver({});
  platform::net::SetRedirectObserver({});
  platform::net::SetRequestObserver({});
  app_->StatusBar.Watch({});
  names_.clear();
  app_->Quit();
}

// Keep records the secret names in lower case, hence the Lower on the lookup. Everything after the
// member is replaced by one mask of fixed length, so neither the length of the value nor its
// number of words shows. Any other line is returned unchanged.
std::string Session::Shown(const std::vector<Word>& w, const std::string& line) const {
  if (w.size() >= 4 && Lower(w[0].text) == "let" && secrets_.count(Lower(w[1].text)))
    return "let " + w[1].text + " " + w[2].text + " ********";
  return line;
}

void Session::Run(const std::vector<Word>& w) {
  // The caller must pass at least one word; an empty line has no verb to look up.
  const std::string verb = Lower(w[0].text);
  const auto steps = Steps();
  const auto kind =
      std::find_if(steps.begin(), steps.end(), [&](const StepKind& k) { return verb == k.verb; });
  if (kind == steps.end()) throw UsageError("unknown step '" + w[0].text + "' (see --help)");
  // The words My and Data!A1, both unquoted, lead to the hint "'My Data'!A1". When no such pair is
  // found, the plain usage is shown.
  if (!kind->fits(w)) {
    // A sheet name with a blank, unquoted, splits the reference into two words.
    for (std::size_t i = 1; i + 1 < w.size(); ++i)
      if (!w[i].quoted && !w[i + 1].quoted && w[i].text.find('!') == std::string::npos &&
          w[i + 1].text.find('!') != std::string::npos)
        throw UsageError(std::string("usage: ") + kind->usage +
                         " (a sheet name with a blank goes in quotes: \"'" + w[i].text + " " +
                         w[i + 1].text.substr(0, w[i + 1].text.find('!')) + "'" +
                         w[i + 1].text.substr(w[i + 1].text.find('!')) + "\")");
    throw UsageError(std::string("usage: ") + kind->usage);
  }
  kind->run(*this, w);
}

void Session::Call(const std::vector<Word>& w, MemberKind kind) {
  std::vector<Variant> args = Arguments(w, 3);
  std::vector<std::string> before;
  // The call may write to its arguments, so their texts are taken beforehand. Changes are found by
  // comparing texts, which means that a change with the same text is not reported.
  for (const Variant& a : args) before.push_back(ValueText(a));
  const Variant result = pa::Invoke(Object(w[1].text), w[2].text, kind, args);
  console_.Result(w[1].text + "." + w[2].text + " = " + ValueText(result));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (ValueText(args[i]) == before[i]) continue;
    console_.Result("  argument " + std::to_string(i + 1) + " = " + ValueText(args[i]));
    // Argument i came from word 3 + i, after the verb, the object and the member. Only an unquoted
    // $NAME is written back, since a quoted word was passed as plain text and names no variable.
    const std::string& t = w[3 + i].text;
    if (!w[3 + i].quoted && t.size() > 1 && t[0] == '$' && names_.count(Lower(t.substr(1))))
      names_[Lower(t.substr(1))] = args[i];
  }
}

void Session::Keep(const std::vector<Word>& w) {
  // The form with cells has no object or member: word 2 is the =RANGE itself, and Argument reads
  // its values.
  if (KeepsCells(w)) {
    names_[Lower(w[1].text)] = Argument(w[2]);
    console_.Log("kept " + w[1].text + " = " + w[2].text);
    return;
  }
  std::vector<Variant> args = Arguments(w, 4);
  Variant result = pa::Invoke(Object(w[2].text), w[3].text, MemberKind::PropertyGet, args);
  console_.Log("kept " + w[1].text + " = " + w[2].text + "." + w[3].text + " = " + ValueText(result));
  // The word password, in any case, among the member's arguments marks the result as secret; Shown
  // then masks what a later let assigns to it.
  const bool secret =
      std::any_of(w.begin() + 4, w.end(), [](const Word& a) { return Lower(a.text) == "password"; });
  // Keeping something else under a name that was secret lifts the mask again, so secrets_ follows
  // the latest use of the name.
  if (secret)
    secrets_.insert(Lower(w[1].text));
  else
    secrets_.erase(Lower(w[1].text));
  names_[Lower(w[1].text)] = std::move(result);
}

void Session::Let(const std::vector<Word>& w) {
  // The last word is the new value and the words before it are the property's indexes. At least
  // one must be present, because args.back() is read below.
  std::vector<Variant> args = Arguments(w, 3);
  pa::Object& target = Object(w[1].text);
  MemberKind kind = args.back().IsObject() ? MemberKind::PropertySet : MemberKind::PropertyLet;
  // An object given to a property that takes only values is assigned by its default value,
  // as a plain assignment in the workbook's code does (a Range gives its cells' values).
  const pa::ClassInfo* info = target.GetClassInfo();
  // The switch is made only when the class information is known and lists a Let but no Set for the
  // member. Without that information an object is still assigned as an object.
  if (kind == MemberKind::PropertySet && info && !info->Find(w[2].text, MemberKind::PropertySet) &&
      info->Find(w[2].text, MemberKind::PropertyLet)) {
    kind = MemberKind::PropertyLet;
    args.back() = pa::DefaultValue(args.back());
  }
  pa::Invoke(target, w[2].text, kind, args);
}

void Session::Wait(const std::string& text) {
  char* end = nullptr;
  const long ms = std::strtol(text.c_str(), &end, 10);
  // strtol reads an empty text as 0 and leaves end on its terminator, so emptiness needs its own
  // test. "10s" fails because end stops at the s, and a number too large for a long is clamped and
  // fails the upper limit.
  if (text.empty() || *end != '\0' || ms < 0 || ms > 600000)
    throw UsageError("wait: MILLISECONDS must be a whole number from 0 to 600000 (not " + text + ")");
  console_.Log("waiting " + text + " ms");
  platform::system::PumpMessagesFor(ms);
}

void Session::Open(const std::string& file, bool readOnly) {
  // Add-in files also need their code attached and must become ThisWorkbook, so they leave the
  // ordinary path here.
  if (EndsWithNoCase(file, ".xla") || EndsWithNoCase(file, ".xlam")) return OpenAddinFile(file);
  Ref<ph::Workbook> wb;
  try {
    wb = ph::detail::OpenWorkbook(*app_, file, readOnly);
  } catch (const pa::Error& e) {
    // A workbook's text form is no workbook file: `convert` makes one of it.
    if (e.Number() != 1004 || !EndsWithNoCase(file, ".txt") ||
        e.Description().find("it is no workbook file") == std::string::npos)
      throw;
    // The added sentence depends on the host's wording matched above. If that wording changes, the
    // host's own error passes through without the advice.
    pa::RaiseError(1004, e.Description() + " A workbook text is made a workbook by marketbook convert " +
                             file + " BOOK.xlsx.");
  }
  console_.Log("opened " + wb->FullName() + (ph::detail::GetWorkbookFile(*wb).readOnly ? " read-only" : ""));
  // The notice holds one message per line. "a\nb" gives two notices, and a line break at the very
  // end adds no empty one, because start then equals the size.
  for (std::size_t start = 0; start < wb->openNotice.size();) {
    const std::size_t end = std::min(wb->openNotice.find('\n', start), wb->openNotice.size());
    console_.Notice(wb->openNotice.substr(start, end - start));
    start = end + 1;
  }
}

void Session::OpenAddinFile(const std::string& file) {
  auto wb = app_->Workbooks()->Open(file);
  app_->MakeAddin(*wb);
  Attach(*wb);
}

void Session::Attach(ph::Workbook& wb) {
  // An add-in without code is only logged, not refused, and it becomes ThisWorkbook all the same.
  // The add-in opened last is therefore the one that Create hands to new objects.
  if (!addins::AttachAddin(*app_, wb)) console_.Log("add-in " + wb.Name() + " has no code of its own");
  app_->SetThisWorkbook(Ref<ph::Workbook>(&wb));
  console_.Log("opened add-in " + wb.FullName());
}

void Session::OpenAddin(const std::string& nameOrFile) {
  // A folder that happens to bear the add-in's name must not be opened as a file, so it falls
  // through to the lookup by name.
  if (fs::exists(ps::MapPath(nameOrFile)) && !fs::is_directory(ps::MapPath(nameOrFile)))
    return OpenAddinFile(nameOrFile);
  const addins::Addin* addin = addins::FindAddin(nameOrFile);
  if (!addin) throw std::runtime_error("no add-in " + nameOrFile + " (neither a file nor a known add-in)");
  const fs::path built = fs::path(options_.addinsFolder) / addin->workbookName;
  if (fs::exists(built)) return OpenAddinFile(built.string());
  const std::string text = std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin->textFile;
  auto wb = addins::OpenAddinFromText(*app_, *addin, text);
  // This route does not pass through Attach, so ThisWorkbook is set here too; Create relies on it
  // however the add-in was opened.
  app_->SetThisWorkbook(wb);
  console_.Log("opened add-in " + wb->Name() + " from " + text);
}

void Session::Activate(const std::string& name) {
  // A workbook's name wins over a sheet of the same name. An add-in workbook is passed over, and
  // the name is then looked for among the active workbook's sheets.
  if (auto wb = app_->FindWorkbook(name); wb && !wb->IsAddin()) return wb->Activate();
  auto book = app_->ActiveWorkbook();
  if (!book) throw std::runtime_error("no workbook is open");
  auto sheet = book->FindSheet(name);
  if (!sheet) throw std::runtime_error("no workbook or sheet named " + name);
  sheet->Activate();
}

// The reference points into names_. It survives the adding of other names, but a new value under
// the same name shows through it.
const Variant& Session::Named(const std::string& name) {
  const auto it = names_.find(Lower(name));
  if (it == names_.end())
    throw std::runtime_error("no object named " + name + " (make it with create or keep)");
  return it->second;
}

pa::Object& Session::Object(const std::string& name) {
  const Variant& value = Named(name);
  // The returned reference is kept alive by the entry in names_, so it must not be used after that
  // name is given another value.
  if (!value.IsObject() || value.IsNothing()) {
    std::string download;
    {
      // The text is copied under the lock because the reply observer writes it. It is the
      // session's latest failure, whichever object that download was meant for.
      const std::lock_guard<std::mutex> lock(downloadMutex_);
      download = lastDownload_;
    }
    if (!download.empty())
      throw std::runtime_error("the download from " + download + ", so " + name + " is no object");
    throw std::runtime_error(name + " is no object: " + ValueText(value));
  }
  return *value.AsObject();
}

Ref<ph::Range> Session::RangeOf(const std::string& reference) {
  try {
    return app_->Range(reference);
  } catch (const pa::Error& e) {
    // Only error 1004 gets the fuller explanation, and it keeps its number; other errors go on
    // unchanged.
    if (e.Number() != 1004) throw;
    pa::RaiseError(1004, RangeFailure(reference));
  }
}

// Works out an explanation after the host has already refused the reference. The sheet part is
// checked first and the address second, and the first problem found is the one reported.
std::string Session::RangeFailure(const std::string& reference) const {
  std::string address = reference;
  // The last exclamation mark separates sheet and address, since a quoted sheet name may contain
  // one: 'A!B'!C1 splits into 'A!B' and C1.
  if (const auto bang = reference.rfind('!'); bang != std::string::npos) {
    std::string sheet = reference.substr(0, bang);
    address = reference.substr(bang + 1);
    if (sheet.size() >= 2 && sheet.front() == '\'' && sheet.back() == '\'') {
      std::string inner;
      for (std::size_t i = 1; i + 1 < sheet.size(); ++i) {
        inner += sheet[i];
        // A doubled apostrophe stands for one inside a quoted name, so the second is skipped:
        // 'Year''s End' becomes Year's End.
        if (sheet[i] == '\'' && sheet[i + 1] == '\'') ++i;
      }
      sheet = inner;
    }
    Ref<ph::Workbook> book = app_->ActiveWorkbook();
    // The quotes are off by now, which matters because they enclose the book as well as the sheet.
    // [Book1.xlsx]Data gives the workbook Book1.xlsx and the sheet Data.
    if (!sheet.empty() && sheet.front() == '[') {
      const auto close = sheet.find(']');
      if (close != std::string::npos) {
        const std::string name = sheet.substr(1, close - 1);
        book = app_->FindWorkbook(name);
        if (!book) return "no workbook '" + name + "' is open";
        sheet = sheet.substr(close + 1);
      }
    }
    if (!book) return "no workbook is open";
    // What stands before the mark may also be the name of an open workbook, as for a name defined
    // in that workbook, so such a text is not reported as a missing sheet.
    if (!sheet.empty() && !app_->FindWorkbook(sheet) && !book->FindSheet(sheet)) {
      std::string names;
      for (const auto& ws : book->SheetList()) names += (names.empty() ? "" : ", ") + ws->Name();
      return "no sheet '" + sheet + "' (sheets: " + names + ")";
    }
  } else if (!app_->ActiveWorkbook()) {
    return "no workbook is open";
  }
  // Parts written as A1 cells, columns or rows, each checked against the grid.
  const std::int64_t rows = ph::MaxRows, columns = ph::MaxColumns;
  for (std::size_t i = 0; i < address.size();) {
    while (i < address.size() &&
           (address[i] == '$' || address[i] == ':' || address[i] == ',' || address[i] == ' '))
      ++i;
    const std::size_t start = i;
    std::int64_t column = 0, row = 0;
    std::size_t letters = 0, digits = 0;
    // Letters are read as a number in base 26 with A as 1: XFE is (24 * 26 + 6) * 26 + 5 = 16385,
    // one past a grid of 16384 columns. The limits of four letters and ten digits keep the sums
    // far from overflow.
    while (i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])) && letters < 4)
      column = column * 26 + (std::toupper(static_cast<unsigned char>(address[i++])) - 'A' + 1), ++letters;
    if (i < address.size() && address[i] == '$') ++i;
    while (i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])) && digits < 10)
      row = row * 10 + (address[i++] - '0'), ++digits;
    const bool partEnds = i == address.size() || address[i] == ':' || address[i] == ',';
    // A part that does not end cleanly is no A1 reference, so the grid checks stop there. The test
    // for i == start also ends the loop when no character was consumed, which would otherwise
    // repeat forever.
    if (!partEnds || i == start) break;
    // A whole column such as A:C has no digits and a whole row such as 1:3 no letters, so each
    // limit is tested only when its part was written.
    if (digits > 0 && row > rows)
      return "row " + std::to_string(row) + " is beyond the sheet's " + Grouped(rows) + " rows";
    if (letters > 0 && column > columns)
      return "column " + address.substr(start, letters) + " is beyond the sheet's " + Grouped(columns) +
             " columns";
  }
  return "'" + reference + "' is no range";
}

std::string Session::Grouped(std::int64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the number of digits left is a multiple of three: 1048576 has seven
    // digits, so commas come before positions 1 and 4, giving 1,048,576.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void Session::SetCells(const std::string& reference, const Variant& value) {
  auto range = RangeOf(reference);
  const std::vector<Rect>& areas = range->AreaRects();
  // Only a single area of one column and at least two rows is treated specially. A single cell, a
  // row, a block or several areas go to the host as they are.
  if (value.IsArray() && value.Array().Dimensions() == 1 && areas.size() == 1 &&
      areas[0].left == areas[0].right && areas[0].top < areas[0].bottom) {
    const pa::SafeArray& series = value.Array();
    const auto count = static_cast<std::int32_t>(series.Count());
    pa::SafeArray column = pa::SafeArray::Matrix(count, 1);
    // The source is read from its own lower bound, which may be 0 or 1, while the matrix is filled
    // from 1. Its height is the array's count and not the range's.
    for (std::int32_t i = 0; i < count; ++i) column.Set(i + 1, 1, series.Get(series.LBound() + i));
    return range->SetValue(Variant(std::move(column)));
  }
  range->SetValue(value);
}

void Session::Create(const std::string& name, const std::string& progId) {
  Ref<pa::Object> object;
  try {
    object = pa::CreateObject(progId);
  } catch (const pa::Error& e) {
    // The advice to register is given only when the class really is not registered. A registered
    // class that cannot be created keeps its original error, which holds the true cause.
    if (e.Number() != pa::errnum::CannotCreateObject || ps::FindRegisteredClass(progId)) throw;
    throw std::runtime_error("cannot create " + progId +
                             ": no such class is registered (marketbook register)");
  }
  const pa::ClassInfo* info = object->GetClassInfo();
  auto has = [&](const char* member, MemberKind kind) { return info && info->Find(member, kind) != nullptr; };
  auto assign = [&](const char* member, const Variant& value) {
    const MemberKind kind = value.IsObject() ? MemberKind::PropertySet : MemberKind::PropertyLet;
    // A member that the class does not list is skipped without an error, and a class without type
    // information gets nothing assigned.
    if (!has(member, kind)) return;
    pa::CallByName(*object, member, kind, value);
  };
  assign("ExcelApplication", Variant(app_));
  // The add-in must be opened before the object is created: without a ThisWorkbook, neither the
  // workbook nor its path is handed over.
  if (auto addin = app_->ThisWorkbook()) {
    assign("ThisWorkbookApplication", Variant(addin));
    assign("Path", Variant(addin->Path()));
  }
  // The name is set last, so when an assignment above throws, no half-prepared object is left
  // under it.
  names_[Lower(name)] = Variant(object);
  console_.Log("created " + name + " = " + progId);
}

std::vector<Variant> Session::Arguments(const std::vector<Word>& w, std::size_t from) {
  std::vector<Variant> args;
  for (std::size_t i = from; i < w.size(); ++i) args.push_back(Argument(w[i]));
  return args;
}

Variant Session::Argument(const Word& word) {
  const std::string& t = word.text;
  // Quoting keeps a word as text whatever it looks like, so "12" and "true" in quotes stay
  // strings.
  if (word.quoted) return Variant(t);
  // The prefix decides what is passed: @ the Range object itself, = the values of its cells, $ a
  // value kept under a name. A prefix standing alone is ordinary text.
  if (t.size() > 1 && t[0] == '@') return Variant(RangeOf(t.substr(1)));
  if (t.size() > 1 && t[0] == '=') return Values(*RangeOf(t.substr(1)));
  if (t.size() > 1 && t[0] == '$') return Named(t.substr(1));
  const std::string lower = Lower(t);
  if (lower == "true") return Variant(true);
  if (lower == "false") return Variant(false);
  if (lower == "empty") return Variant();
  if (lower == "null") return Variant::Null();
  if (lower == "missing") return Variant::Missing();
  if (lower == "nothing") return Variant::Nothing();
  if (!t.empty()) {
    char* end = nullptr;
    errno = 0;
    // A whole number that fits 32 bits becomes an integer. 3000000000 is beyond that and comes out
    // of the next attempt as a double.
    const long long whole = std::strtoll(t.c_str(), &end, 10);
    if (*end == '\0' && errno == 0 && whole >= INT32_MIN && whole <= INT32_MAX)
      return Variant(static_cast<std::int32_t>(whole));
    errno = 0;
    const double number = std::strtod(t.c_str(), &end);
    // strtod also accepts words such as inf and nan; the test of the last character leaves those
    // as text, while 1e3 and "5." still count as numbers.
    if (*end == '\0' && errno == 0 && (std::isdigit(static_cast<unsigned char>(t.back())) || t.back() == '.'))
      return Variant(number);
  }
  return Variant(t);
}

Variant Session::Values(const ph::Range& range) {
  Variant v = range.Value();
  // A single cell gives a plain value and not an array, so it is returned as it is.
  if (!v.IsArray() || v.Array().Dimensions() != 2) return v;
  const pa::SafeArray& a = v.Array();
  const bool oneColumn = a.LBound(2) == a.UBound(2), oneRow = a.LBound(1) == a.UBound(1);
  if (!oneColumn && !oneRow) return v;
  const std::int32_t count = static_cast<std::int32_t>(a.Count());
  // The series always starts at 1, whatever bounds the block has. For three cells in one column, i
  // runs from 1 to 3 and walks the rows; for a single row it walks the columns.
  pa::SafeArray series = pa::SafeArray::Vector(1, count);
  for (std::int32_t i = 1; i <= count; ++i)
    series.Set(i,
               oneColumn ? a.Get(a.LBound(1) + i - 1, a.LBound(2)) : a.Get(a.LBound(1), a.LBound(2) + i - 1));
  return Variant(std::move(series));
}

Ref<ph::Workbook> Session::Book(const std::string& name) {
  if (name.empty()) {
    auto wb = app_->ActiveWorkbook();
    if (!wb) throw std::runtime_error("no workbook is open");
    return wb;
  }
  auto wb = app_->FindWorkbook(name);
  if (!wb) throw std::runtime_error("no workbook named " + name);
  return wb;
}

void Session::Save(const Ref<ph::Workbook>& wb, const std::string& file, bool lossy) {
  const std::string target = file.empty() ? wb->FullName() : file;
  // What the file would lack is said before it is written; over the file the workbook came
  // from, only when asked for.
  const std::string losses = ph::SaveLosses(*wb, target);
  // This comes before the dry-run test, so a dry run both names the losses and refuses to save
  // over the source file without --lossy.
  if (!losses.empty()) {
    if (!lossy && ph::IsSourceFile(*wb, target))
      throw std::runtime_error("not saved: saving over " + wb->Name() + " " + losses +
                               "; save --lossy saves anyway, saveas saves another file");
    console_.Result(wb->Name() + ": the save " + losses);
  }
  if (options_.dryRun) {
    console_.Result("dry run: " + wb->Name() + " not saved (would be " + target + ")");
    return;
  }
  if (!file.empty()) {
    // A bare file name has an empty parent folder, and the check is then skipped. The folder is
    // tested on the mapped path, while SaveAs gets the name as it was given.
    const fs::path folder = fs::path(ps::MapPath(file)).parent_path();
    if (!folder.empty() && !fs::is_directory(folder))
      throw std::runtime_error("cannot save " + file + ": the folder " + folder.string() + " does not exist");
    wb->SaveAs(Variant(file));
  } else {
    wb->Save();
  }
  console_.Result("saved " + wb->FullName());
  // This count belongs to the latest save, so it is read right after it, before another save can
  // replace it.
  if (const std::int64_t unsaved = ph::LastSaveWithoutResults(); unsaved > 0)
    console_.Result(
        std::to_string(unsaved) +
        (unsaved == 1 ? " formula the host cannot compute is" : " formulas the host cannot compute are") +
        " saved without a result");
}

void Session::Calculate() {
  // The result separates formulas whose saved value stays from formulas that show #NAME?, and each
  // group gets its own line only when it is not empty.
  const auto kept = app_->Calculate();
  auto uses = [](std::int64_t count, const std::vector<std::string>& functions) {
    std::string names;
    for (const std::string& f : functions) names += (names.empty() ? "" : ", ") + f;
    return std::to_string(count) + (count == 1 ? " formula uses " : " formulas use ") +
           (functions.size() == 1 ? "a function" : "functions") + " the host does not compute (" + names +
           ")";
  };
  if (kept.formulas > 0)
    console_.Result(uses(kept.formulas, kept.functions) +
                    (kept.formulas == 1 ? "; its saved value is kept" : "; their saved values are kept"));
  if (kept.uncomputed > 0)
    console_.Result(uses(kept.uncomputed, kept.uncomputedFunctions) +
                    (kept.uncomputed == 1 ? "; it shows #NAME? and is saved without a result"
                                          : "; they show #NAME? and are saved without a result"));
  std::int64_t formulas = 0, errors = 0;
  // One calculation: each formula computed once, what it reads first, not again for every cell
  // that reads it.
  ph::detail::CalculationScope calculation;
  // The fields read above cover only functions the host does not compute, so the totals need a
  // walk of their own over the used cells. Reading a cell's value is what shows whether its
  // formula gives an error.
  for (const auto& wb : app_->WorkbookList()) {
    for (const auto& ws : wb->SheetList()) {
      auto used = ws->UsedRange();
      for (const Rect& area : used->AreaRects())
        for (std::int32_t r = area.top; r <= area.bottom; ++r)
          for (std::int32_t c = area.left; c <= area.right; ++c) {
            auto cell = ws->Cells(r, c);
            if (!pa::CBool(cell->HasFormula())) continue;
            ++formulas;
            if (cell->Value().IsError()) ++errors;
          }
    }
  }
  console_.Result("calculated " + std::to_string(formulas) + " formulas, " + std::to_string(errors) +
                  " with an error value");
}

void Session::Print(const std::string& reference) {
  auto range = RangeOf(reference);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths;
  std::vector<bool> numeric;
  for (const Rect& area : range->AreaRects()) {
    const auto columns = static_cast<std::size_t>(area.ColumnCount());
    // The table takes the width of its widest area. New columns start as numeric and lose that
    // only when a text turns up.
    if (widths.size() < columns) {
      widths.resize(columns, 0);
      numeric.resize(columns, true);
    }
    for (std::int32_t r = area.top; r <= area.bottom; ++r) {
      std::vector<std::string> row;
      for (std::int32_t c = area.left; c <= area.right; ++c) {
        auto cell = range->Worksheet()->Cells(r, c);
        const Variant value = cell->Value();
        std::string text = value.IsError() ? ValueText(value) : pa::CStr(cell->Text());
        // A value in the colour of its cell's fill is not seen on the sheet (a portfolio's symbol
        // row hides its mark 1 so, under a date format): printed as the value itself, so that a
        // mark reads as the number it is and not as a date nobody sees.
        if (!text.empty() && !value.IsError() &&
            pa::CLng(cell->Font()->Color()) == pa::CLng(cell->Interior()->Color()))
          text = ValueText(cell->Value2());
        const auto k = static_cast<std::size_t>(c - area.left);
        // Text in the first row of an area is taken for a heading and does not count. With Price,
        // 1.5 and 2 the column stays right-aligned; with n/a further down it turns left-aligned,
        // and the && keeps it so.
        if (value.IsString()) numeric[k] = numeric[k] && r == area.top;
        widths[k] = std::max(widths[k], text.size());
        row.push_back(std::move(text));
      }
      rows.push_back(std::move(row));
    }
  }
  // Printing waits for a second pass, because a cell in the last area can still widen a column or
  // change its alignment.
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
      // The width is the maximum over all rows, so the subtraction cannot go below zero.
      const std::string pad(widths[k] - row[k].size(), ' ');
      line += (k ? "  " : "") + (numeric[k] ? pad + row[k] : row[k] + pad);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    console_.Result(line);
  }
}

}  // namespace marketbook
