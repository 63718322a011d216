/*
 * Runs the open and save file dialogs without drawing them: the caller's OpenFileName becomes a
 * request, the current modal driver answers it, and the chosen paths, offsets and flags are
 * written back. ShowFileDialog wraps this for callers with plain arguments, building the filter
 * list and buffers first and unpacking them afterwards. A False result covers both cancelling and
 * failing, and CommDlgExtendedError tells them apart through the shared last_error, which the next
 * dialog resets.
 */
#include "platform/ui/file_dialog.h"

#include <utility>

#include "platform/system/message_loop.h"
#include "platform/system/window_geometry.h"
#include "platform/ui/errors.h"
#include "platform/ui/modal_driver.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

std::uint32_t last_error = 0;

// Where the name starts in a path: after its last "\" or "/".
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  // In "C:\a\b.txt" the last separator is at 4, so the name starts at 5; a bare name starts at 0.
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The folder of a path as the dialog reports it: without its last separator, except at a
// drive's or the file system's root ("C:\", "/").
std::string FolderOf(std::string_view path) {
  const std::size_t start = NameStart(path);
  if (start == 0) return {};
  std::string folder(path.substr(0, start - 1));
  // For "C:\x.txt" the cut leaves "C:", which would mean the drive's current folder, so the
  // separator is put back.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += path[start - 1];
  return folder;
}

// Writes `text` and its ending NUL into the buffer, NULs after it; False when it does not fit.
bool Fill(std::string& buffer, const std::string& text) {
  // The ending NUL needs room too: a buffer of 260 takes at most 259 characters.
  if (text.size() + 1 > buffer.size()) return false;
  const std::size_t size = buffer.size();
  buffer = text;
  buffer.resize(size, '\0');
  return true;
}

// Makes the dialog's window, lets the hook see WM_INITDIALOG, notes where the frame ended up and closes the
// window again.
void RunHook(const OpenFileName& ofn, FileDialogRequest& request) {
  namespace ps = platform::system;
  const ps::HWND frame = ps::CreateHiddenWindow();
  ps::SetWindowGeometry(frame, static_cast<ps::HWND>(ofn.hwndOwner),
                        ps::RECT{0, 0, kDialogWidth, kDialogHeight});
  ps::HWND dialog = frame;
  // With OFN_EXPLORER the hook gets a second window set up against the frame. The position is
  // still read from the frame, so a hook has to move that one to have an effect.
  if (ofn.Flags & OFN_EXPLORER) {
    dialog = ps::CreateHiddenWindow();
    ps::SetWindowGeometry(dialog, frame, ps::RECT{0, 0, kDialogWidth, kDialogHeight - 40});
  }
  try {
    ofn.lpfnHook(dialog, WM_INITDIALOG, 0, 0);
  } catch (...) {
    // The hook's exception goes on to the caller, but both windows must be destroyed first, the
    // inner one before its frame.
    if (dialog != frame) ps::DestroyWindow(dialog);
    ps::DestroyWindow(frame);
    throw;
  }
  ps::RECT rect;
  // If the rectangle can't be read, the request keeps its initial position.
  if (ps::GetWindowRect(frame, rect)) {
    request.left = rect.left;
    request.top = rect.top;
  }
  if (dialog != frame) ps::DestroyWindow(dialog);
  ps::DestroyWindow(frame);
}

bool RunDialog(OpenFileName& ofn, bool save) {
  last_error = 0;
  if (ofn.lStructSize != 76 && ofn.lStructSize != 88) {
    last_error = CDERR_STRUCTSIZE;
    return false;
  }
  FileDialogRequest request;
  request.save = save;
  request.title = TrimAtNull(ofn.lpstrTitle);
  request.initial_dir = TrimAtNull(ofn.lpstrInitialDir);
  request.file_name = TrimAtNull(ofn.lpstrFile);
  request.default_ext = TrimAtNull(ofn.lpstrDefExt);
  for (const std::string& entry : FilterEntries(ofn.lpstrFilter)) {
    const std::size_t nul = entry.find('\0');
    // An entry is a description, a NUL and a pattern. Without the NUL, nul is npos and nul + 1
    // wraps to 0, so the whole entry serves as both.
    request.filters.push_back({entry.substr(0, nul), entry.substr(nul + 1)});
  }
  // The index counts from 1; 0 is taken as the first filter.
  request.filter_index = ofn.nFilterIndex == 0 ? 1 : static_cast<int>(ofn.nFilterIndex);
  request.flags = ofn.Flags;
  // The hook has to run before the driver, since it fills in the position that the request
  // carries.
  if ((ofn.Flags & OFN_ENABLEHOOK) && ofn.lpfnHook) RunHook(ofn, request);

  FileDialogAnswer answer = CurrentModalDriver().FileDialog(request);
  // Cancelling sets no error code, and nothing in ofn has been written yet.
  if (!answer.chosen || answer.paths.empty()) return false;

  // A name chosen without an extension gets the default one.
  bool ext_differs = false;
  for (std::string& path : answer.paths) {
    // This view points into path, so it must not be used after the extension is appended below.
    const std::string_view name = std::string_view(path).substr(NameStart(path));
    const std::size_t dot = name.rfind('.');
    // With the default "txt", "report" becomes "report.txt", while "a.doc" stays and sets the
    // flag. "a.TXT" counts as equal because SameName ignores case.
    if (dot == std::string_view::npos) {
      if (!request.default_ext.empty()) path += "." + request.default_ext;
    } else if (!request.default_ext.empty() && !SameName(name.substr(dot + 1), request.default_ext)) {
      ext_differs = true;
    }
  }

  std::string text;
  if (answer.paths.size() == 1) {
    text = answer.paths[0];
  } else {
    // Several files are returned as the folder followed by bare names: "C:\d", "a.txt" and "b.txt"
    // with a NUL after each. The folder comes from the first path, so the driver's answer must
    // keep to one folder.
    text = FolderOf(answer.paths[0]);
    for (const std::string& path : answer.paths) {
      text += '\0';
      text += path.substr(NameStart(path));
    }
    text += '\0';  // with the buffer's own ending NUL: the list ends in two
  }
  const std::string title =
      answer.paths.size() == 1 ? answer.paths[0].substr(NameStart(answer.paths[0])) : std::string();
  // Both buffers are measured before either is written, so a failure leaves them unchanged. An
  // empty title buffer means that no title is wanted.
  if (text.size() + 1 > ofn.lpstrFile.size() ||
      (!ofn.lpstrFileTitle.empty() && title.size() + 1 > ofn.lpstrFileTitle.size())) {
    last_error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  Fill(ofn.lpstrFile, text);
  if (!ofn.lpstrFileTitle.empty() && answer.paths.size() == 1) Fill(ofn.lpstrFileTitle, title);

  if (answer.paths.size() == 1) {
    const std::size_t start = NameStart(answer.paths[0]);
    // A dot before the name belongs to a folder: "C:\a.b\c" has its dot at 4 but its name at 7, so
    // the extension offset is 0. "C:\a\b.txt" gives 5 and 7.
    const std::size_t dot = answer.paths[0].rfind('.');
    ofn.nFileOffset = static_cast<std::uint16_t>(start);
    ofn.nFileExtension = static_cast<std::uint16_t>(dot != std::string::npos && dot >= start ? dot + 1 : 0);
  } else {
    // The first name follows the folder and its NUL: "C:\d" has 4 characters, so the offset is 5.
    ofn.nFileOffset = static_cast<std::uint16_t>(FolderOf(answer.paths[0]).size() + 1);
    ofn.nFileExtension = 0;
  }
  if (answer.filter_index > 0) ofn.nFilterIndex = static_cast<std::uint32_t>(answer.filter_index);
  // With the read-only box hidden, the flag goes back as it came in.
  if (!(ofn.Flags & OFN_HIDEREADONLY)) {
    ofn.Flags = answer.read_only ? (ofn.Flags | OFN_READONLY) : (ofn.Flags & ~OFN_READONLY);
  }
  ofn.Flags = ext_differs ? (ofn.Flags | OFN_EXTENSIONDIFFERENT) : (ofn.Flags & ~OFN_EXTENSIONDIFFERENT);
  return true;
}

}  // namespace

bool GetOpenFileName(OpenFileName& ofn) { return RunDialog(ofn, false); }
bool GetSaveFileName(OpenFileName& ofn) { return RunDialog(ofn, true); }
std::uint32_t CommDlgExtendedError() { return last_error; }

std::string ConvertFilter(std::string_view filter) {
  std::string list(filter);
  // "Text|*.txt" becomes "Text", NUL, "*.txt" and two NULs, the second of which ends the list.
  for (char& c : list)
    if (c == '|' || c == ':') c = '\0';
  list.append(2, '\0');
  return list;
}

// Steps over description and pattern pairs until the n-th, counting from 1. With "Text", "*.txt",
// "All", "*.*" the second pair starts at 11, after 4 + 1 + 5 + 1 characters.
std::string FilterEntry(std::string_view list, std::int32_t n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (std::int32_t i = 1;; ++i) {
    // An entry with an empty description (the list's closing NUL) ends the list.
    if (start >= list.size() || list[start] == '\0') return {};
    const std::size_t first = list.find('\0', start);
    // A last description without a NUL is an entry of its own.
    if (first == std::string_view::npos) return i == n ? std::string(list.substr(start)) : std::string();
    const std::size_t second = list.find('\0', first + 1);
    const std::size_t end = second == std::string_view::npos ? list.size() : second;
    if (i == n) return std::string(list.substr(start, end - start));
    if (second == std::string_view::npos) return {};
    start = second + 1;
  }
}

std::vector<std::string> FilterEntries(std::string_view list) {
  std::vector<std::string> entries;
  // Walks the list once, as repeated `FilterEntry` calls would see it.
  std::size_t start = 0;
  while (start < list.size() && list[start] != '\0') {
    const std::size_t first = list.find('\0', start);
    if (first == std::string_view::npos) {
      entries.emplace_back(list.substr(start));
      break;
    }
    const std::size_t second = list.find('\0', first + 1);
    const std::size_t end = second == std::string_view::npos ? list.size() : second;
    entries.emplace_back(list.substr(start, end - start));
    if (second == std::string_view::npos) break;
    start = second + 1;
  }
  return entries;
}

// Without a NUL, find returns npos and the whole text is kept.
std::string TrimAtNull(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

bool ShowFileDialog(std::string& FileName, std::string& FileTitle, bool FileMustExist, bool MultiSelect,
                    bool& ReadOnly, bool HideReadOnly, std::string& Filter, std::int32_t& FilterIndex,
                    const std::string& InitialDir, const std::string& DialogTitle,
                    const std::string& DefaultExt, std::int32_t OwnerWindow, std::int32_t& Flags,
                    std::int32_t Save) {
  OpenFileName ofn;
  // No hook is passed on from here, so the flags that announce a hook or a template are cleared.
  std::uint32_t flags = static_cast<std::uint32_t>(Flags) & ~(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);
  if (FileMustExist) flags |= OFN_FILEMUSTEXIST;
  if (MultiSelect) flags |= OFN_ALLOWMULTISELECT;
  if (ReadOnly) flags |= OFN_READONLY;
  if (HideReadOnly) flags |= OFN_HIDEREADONLY;
  ofn.Flags = flags;
  ofn.hwndOwner = OwnerWindow == -1 ? 0 : OwnerWindow;
  ofn.lpstrInitialDir = InitialDir;
  ofn.lpstrTitle = DialogTitle;
  ofn.lpstrDefExt = DefaultExt;
  const std::string list = ConvertFilter(Filter);
  ofn.lpstrFilter = list;
  ofn.nFilterIndex = static_cast<std::uint32_t>(FilterIndex);
  const std::size_t size = (flags & OFN_ALLOWMULTISELECT) ? 8192 : 260;
  // Checked first because the resize below would silently cut a longer name.
  if (FileName.size() > size || FileTitle.size() > size) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  ofn.lpstrFile = FileName;
  ofn.lpstrFile.resize(size, '\0');
  ofn.lpstrFileTitle = FileTitle;
  ofn.lpstrFileTitle.resize(size, '\0');

  const bool chosen = Save != 0 ? GetSaveFileName(ofn) : GetOpenFileName(ofn);
  if (!chosen) {
    FileName.clear();
    FileTitle.clear();
    Filter.clear();
    Flags = 0;
    FilterIndex = -1;
    return false;
  }
  if (ofn.Flags & OFN_ALLOWMULTISELECT) {
    // The first double NUL ends the list, so FileName keeps the single NULs between the folder and
    // the names. A lone path also ends there, because Fill pads the buffer with NULs.
    const std::size_t pair = ofn.lpstrFile.find(std::string_view("\0\0", 2));
    FileName = pair == std::string::npos ? TrimAtNull(ofn.lpstrFile) : ofn.lpstrFile.substr(0, pair);
    FileTitle.clear();
  } else {
    FileName = TrimAtNull(ofn.lpstrFile);
    FileTitle = TrimAtNull(ofn.lpstrFileTitle);
  }
  Flags = static_cast<std::int32_t>(ofn.Flags);
  FilterIndex = static_cast<std::int32_t>(ofn.nFilterIndex);
  Filter = FilterEntry(list, FilterIndex);
  // The box as the user left it: an unticked box gives back False.
  if (!HideReadOnly) ReadOnly = (ofn.Flags & OFN_READONLY) != 0;
  return true;
}

}  // namespace platform::ui
