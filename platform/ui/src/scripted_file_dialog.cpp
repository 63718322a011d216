// The scripted driver's answers to file dialogs and its record of help topics.
#include <filesystem>
#include <utility>

#include "platform/system/paths.h"
#include "platform/ui/errors.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/scripted_driver.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

// Never returns, so the checks below need no else branch after a failed case.
[[noreturn]] void Mismatch(std::string text) { RaiseUi(errnum::ScriptMismatch, std::move(text)); }

// Cuts at the last slash of either kind: "C:\data\a.txt" gives "C:\data". A bare "a.txt" gives an
// empty string, which Choose takes as a name without a folder.
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

ScriptedDriver& ScriptedDriver::ChooseFile(std::string path, int filter_index, int read_only) {
  return ChooseFiles({std::move(path)}, filter_index, read_only);
}

ScriptedDriver& ScriptedDriver::ChooseFiles(std::vector<std::string> paths, int filter_index, int read_only) {
  // An action without paths is how CancelFileDialog queues a cancel, so an empty list must be
  // refused here or it would be played as one.
  if (paths.empty()) Mismatch("A file dialog answer names no file");
  // The filter index travels in the action's number slot; Choose reads it back as `value`.
  Action action{Kind::File, {}, {}, filter_index, {}};
  action.paths = std::move(paths);
  action.read_only = read_only;
  return Queue(std::move(action));
}

ScriptedDriver& ScriptedDriver::CancelFileDialog() { return Queue({Kind::File, {}, {}, 0, {}}); }

FileDialogAnswer ScriptedDriver::FileDialog(const FileDialogRequest& request) {
  // Recorded before anything can raise, so a dialog that finds no answer still shows up in the
  // record.
  file_dialogs_.push_back(request);
  const std::string shown = std::string(request.save ? "save" : "open") + " dialog \"" + request.title + "\"";
  if (actions_.empty()) RaiseUi(errnum::UnansweredDialog, "No scripted answer left for the " + shown);
  // The action leaves the queue before it is judged, so an answer that does not fit is used up as
  // well.
  const Action action = std::move(actions_.front());
  actions_.pop_front();
  try {
    return Choose(action, request, shown);
  } catch (...) {
    Note(action, std::current_exception());
    throw;
  }
}

FileDialogAnswer ScriptedDriver::Choose(const Action& action, const FileDialogRequest& request,
                                        const std::string& shown) {
  if (action.kind != Kind::File)
    Mismatch("The script wants to " + Describe(action) + " but the " + shown + " is shown");

  FileDialogAnswer answer;
  if (action.paths.empty()) return answer;  // Cancel
  if (action.paths.size() > 1 && !(request.flags & OFN_ALLOWMULTISELECT)) {
    Mismatch("The " + shown + " takes one file, not " + std::to_string(action.paths.size()));
  }
  // Each path is a copy, because it may be completed below and is then moved into the answer.
  for (std::string path : action.paths) {
    // A bare name is typed in the folder the dialog shows.
    if (FolderPart(path).empty() && !request.initial_dir.empty()) {
      const char last = request.initial_dir.back();
      // With the folder "C:\data", "a.txt" becomes "C:\data\a.txt"; a folder that already ends in
      // a slash gets no second one.
      path.insert(0, request.initial_dir + (last == '\\' || last == '/' ? "" : "\\"));
    }
    // Compared after completion, so a bare name and a full path into the shown folder can go
    // together. The comparison is by text, letter case included.
    if (!answer.paths.empty() && FolderPart(path) != FolderPart(answer.paths[0])) {
      Mismatch("The files chosen in the " + shown + " lie in more than one folder");
    }
    // The mapped path serves this test alone; the answer keeps the path as scripted. A folder of
    // that name does not count as a file.
    if (!request.save && (request.flags & OFN_FILEMUSTEXIST) &&
        !std::filesystem::is_regular_file(platform::system::MapPath(path))) {
      Mismatch(("The " + shown + " wants an existing file; ").append(path).append(" does not exist"));
    }
    answer.paths.push_back(std::move(path));
  }
  // Filters count from 1, so three filters allow 1 to 3. 0 means the script picks none and passes
  // even when the request has no filters.
  if (action.value != 0 && (action.value < 0 || action.value > static_cast<int>(request.filters.size()))) {
    Mismatch("The " + shown + " has no filter " + std::to_string(action.value));
  }
  answer.chosen = true;
  answer.filter_index = action.value;
  // A negative value leaves the read-only box as the request set it; 0 clears it and a positive
  // value ticks it.
  answer.read_only = action.read_only < 0 ? (request.flags & OFN_READONLY) != 0 : action.read_only != 0;
  return answer;
}

void ScriptedDriver::ShowHelp(std::string_view file, std::string_view topic) {
  help_.push_back({std::string(file), std::string(topic)});
}

}  // namespace platform::ui
