// Helpers shared by the fuzz targets: invariant checks that stop the run with a message, a
// private per-user state folder so that a target never writes into the user's own, and, for a
// target that links the add-ins, an add-in opened from its text form in a host of its own and a
// modal driver that keeps what the boxes said.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if __has_include("common/error_handler.h")
#include "common/error_handler.h"
#endif
#ifdef MARKETBOOK_ADDINS_SOURCE_DIR
#include "addins/addins.h"
#include "platform/automation/convert.h"
#include "platform/automation/object.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/ui/form.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"
#endif

namespace fuzz {

// Stops the run when an invariant does not hold; libFuzzer then saves the input. After the
// condition: a message, then pairs of a label and the text it names.
#define FUZZ_CHECK(condition, message, ...)                                                                  \
  do {                                                                                                       \
    if (!(condition)) {                                                                                      \
      std::fprintf(stderr, "invariant failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, message, #condition); \
      ::fuzz::Detail(__VA_ARGS__);                                                                           \
      __builtin_trap();                                                                                      \
    }                                                                                                        \
  } while (false)

// Writes what the failing check compared, with control bytes escaped.
inline void Detail() {}
template <class... Rest>
void Detail(std::string_view label, std::string_view text, Rest&&... rest) {
  std::string shown;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += ch;
    }
  }
  std::fprintf(stderr, "  %.*s: \"%s\"\n", static_cast<int>(label.size()), label.data(), shown.c_str());
  Detail(std::forward<Rest>(rest)...);
}

// Points MARKETBOOK_HOME at a fresh folder under the temporary folder unless the caller chose
// one; returns the folder.
inline std::string PrivateHome() {
  if (const char* home = std::getenv("MARKETBOOK_HOME"); home && *home) return home;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marketbook-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  ::setenv("MARKETBOOK_HOME", pattern.c_str(), 1);
  return pattern;
}

#if __has_include("common/error_handler.h")
// A library's error reports into its log, and the log into nothing: no dialogs while
// searching, and nothing written into the working folder.
inline void ReportsIntoNothing(common::CErrorHandler& handler) {
  handler.ErrorHandlerActions(common::ehaErrorLog);
  handler.ErrorLogFile("/dev/null");
}
#endif

// Reads the input from the front: a byte at a time, then the rest as text.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}
  std::uint8_t Byte() {
    if (text_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(text_.front());
    text_.remove_prefix(1);
    return b;
  }
  // Up to the first occurrence of `separator` (consumed), or everything.
  std::string_view Until(char separator) {
    const std::size_t at = text_.find(separator);
    const std::string_view part = text_.substr(0, at);
    text_.remove_prefix(at == std::string_view::npos ? text_.size() : at + 1);
    return part;
  }
  std::string_view Rest() {
    const std::string_view rest = text_;
    text_ = {};
    return rest;
  }
  bool Empty() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// A line's cells as a user types them, split at tabs: at most `most`, the last one ending at
// the next tab.
inline std::vector<std::string> Cells(std::string_view line, std::size_t most) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (cells.size() < most) {
    const std::size_t tab = line.find('\t', start);
    cells.emplace_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return cells;
}

#ifdef MARKETBOOK_ADDINS_SOURCE_DIR
// The add-in of workbook `file` ("Holdivo.xla") opened into `app` from its text form in the
// source tree, with its code attached.
inline platform::automation::Ref<platform::host::Workbook> OpenAddin(platform::host::Application& app,
                                                                     std::string_view file) {
  const addins::Addin* addin = addins::FindAddin(file);
  return addins::OpenAddinFromText(app, *addin,
                                   std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin->textFile);
}

// A host application with the add-in of workbook `file` open, for a target that drives the
// add-in's commands; the private state folder is chosen before anything reads it.
struct AddinHost {
  explicit AddinHost(std::string_view file)
      : home(PrivateHome()), app(platform::host::Application::Create()), addin(OpenAddin(*app, file)) {}

  // The text of a cell of the add-in's "Parameters" sheet.
  std::string Param(const std::string& cell) const {
    return platform::automation::CStr(
        addin->FindSheet("Parameters")->Range(platform::automation::Variant(cell))->Value());
  }

  // `server` (a portfolio object, an option-chain controller) given the application and the
  // add-in's workbook as the add-in gives them.
  template <class Server>
  platform::automation::Ref<Server> Attach(platform::automation::Ref<Server> server) const {
    server->ExcelApplication(platform::automation::Variant(app));
    server->ThisWorkbookApplication(platform::automation::Variant(addin));
    return server;
  }

  std::string home;
  platform::automation::Ref<platform::host::Application> app;
  platform::automation::Ref<platform::host::Workbook> addin;
};

// Closes every dialog by its frame and answers every box with its default, an error report
// with Abort; keeps the boxes' prompts and whether an error report was shown.
struct BoxRecorder : platform::ui::ModalDriver {
  std::vector<std::string> boxes;
  bool report = false;
  void RunModal(platform::ui::Form& form) override { form.CloseByFrame(); }
  int MessageBox(const platform::ui::MessageBoxRequest& box) override {
    boxes.push_back(box.prompt);
    if (box.Offers(platform::ui::vbAbort)) {
      report = true;
      return platform::ui::vbAbort;
    }
    return box.DefaultResult();
  }
};
#endif

}  // namespace fuzz
