// The common Open and Save dialogs behind the properties of CFileOpenSaveDialog.
#include "common/file_open_save_dialog.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "platform/automation/error.h"
#include "platform/system/message_loop.h"
#include "platform/system/window_geometry.h"
#include "platform/ui/file_dialog.h"

namespace common {

namespace pa = platform::automation;
namespace ps = platform::system;
namespace pu = platform::ui;

namespace {

constexpr std::size_t kBufferSize = 1024;
// Built by count, because a string made from the literal "\0" would be empty.
const std::string kNul(1, '\0');

// The text followed by NULs up to the buffer's capacity (a longer text is kept whole).
std::string Padded(const std::string& text) {
  std::string buffer = text;
  if (buffer.size() < kBufferSize) buffer.resize(kBufferSize, '\0');
  return buffer;
}

std::string BeforeFirstNul(const std::string& text) {
  const std::size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

// True for an empty text as well. A NUL is not a space, so a buffer of NULs is not blank.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Half of the room left, to the nearest whole number (halves to even).
int Centred(long room, long size) {
  // A room of 1000 and a size of 405 give 297.5 and so 298; a size of 403 gives 298.5 and also
  // 298. The result is negative when the dialog is larger than the room.
  return static_cast<int>(std::nearbyint(static_cast<double>(room - size) / 2.0));
}

// The centring hook: on WM_INITDIALOG it moves the dialog's frame (the parent of an
// explorer-style dialog, else the dialog itself) to the middle of `around`'s rectangle (the
// desktop when `around` is no window). It answers 0, so the dialog's own handling goes on;
// failures leave the dialog where it is.
std::intptr_t CentringHook(bool explorer, ps::HWND around, ps::HWND dialog, std::uint32_t message) {
  if (message != pu::WM_INITDIALOG) return 0;
  const ps::HWND frame = explorer ? ps::GetParent(dialog) : dialog;
  ps::RECT window, reference;
  if (!ps::GetWindowRect(frame, window)) return 0;
  if (around == 0 || !ps::GetWindowRect(around, reference)) {
    if (!ps::GetWindowRect(ps::GetDesktopWindow(), reference)) return 0;
  }
  const long width = window.right - window.left, height = window.bottom - window.top;
  // The offset is added to the reference's own corner. Around a window from 200 to 1000, a dialog
  // 500 wide gets 200 + 150 = 350 as its left edge.
  ps::MoveWindow(frame, reference.left + Centred(reference.right - reference.left, width),
                 reference.top + Centred(reference.bottom - reference.top, height), static_cast<int>(width),
                 static_cast<int>(height), true);
  return 0;
}

}  // namespace

CFileOpenSaveDialog::CFileOpenSaveDialog(std::string app_title) : app_title_(std::move(app_title)) {}

void CFileOpenSaveDialog::Raise(std::int32_t number, const char* description) const {
  pa::RaiseError(number, description, app_title_ + ".CFileOpenSaveDialog");
}

void CFileOpenSaveDialog::CheckOwner(std::int32_t window) const {
  // Zero stands for no owner and passes; only positive handles are tested.
  if (window > 0 && !platform::system::IsWindow(window)) Raise(kInvalidWindowHandle, "Invalid window handle");
}

void CFileOpenSaveDialog::Init(const std::string& Filter, std::int16_t DefaultFilter,
                               const std::string& InitialDir, const std::string& FileName,
                               const std::string& DialogTitle, std::int32_t HWndOwner, std::int32_t Flags) {
  filter_ = Filter;
  default_filter_ = DefaultFilter;
  file_name_ = FileName;
  dialog_title_ = DialogTitle;
  initial_dir_ = InitialDir;
  // A bad handle raises here, after the filter, names and folder were replaced but before the
  // owner and flags change.
  CheckOwner(HWndOwner);
  hwnd_owner_ = HWndOwner;
  flags_ = Flags;
}

void CFileOpenSaveDialog::HWndOwner(std::int32_t window) {
  // Checked before it is stored, so a refused handle leaves the old owner in place.
  CheckOwner(window);
  hwnd_owner_ = window;
}

std::string CFileOpenSaveDialog::GetNextFileName(std::int16_t index) const {
  // After a multiple selection names_[0] is the folder and the files start at 1, so with three
  // files the indexes 1 to 3 are valid. A single file, or an index out of range, yields
  // file_name_, which after a multiple selection is the first file.
  if (index >= 1 && file_count_ != 1 && index <= file_count_ &&
      static_cast<std::size_t>(index) < names_.size())
    return selected_path_ + "\\" + names_[static_cast<std::size_t>(index)];
  return file_name_;
}

// Kind 0 opens and kind 1 saves; any other kind returns false without a dialog. Cancelling also
// returns false and leaves the names and path of the last choice alone, while a platform error is
// raised again as a component failure.
bool CFileOpenSaveDialog::Show(std::int32_t kind) {
  try {
    pu::OpenFileName ofn;
    ofn.lStructSize = 76;
    ofn.hwndOwner = hwnd_owner_;
    // Only "|" separates the filter's parts here.
    std::string filter = filter_;
    // "Text|*.txt" becomes two strings divided by a NUL. The two NULs added below close the list,
    // which the dialog reads until it meets an empty string.
    for (char& c : filter)
      if (c == '|') c = '\0';
    ofn.lpstrFilter = filter + kNul + kNul;
    // A negative index is taken as 0, since the unsigned cast would make it a huge number.
    ofn.nFilterIndex = static_cast<std::uint32_t>(default_filter_ < 0 ? 0 : default_filter_);
    ofn.lpstrFile = Padded(file_name_);
    ofn.lpstrFileTitle = Padded(file_title_);
    ofn.lpstrInitialDir = initial_dir_;
    ofn.lpstrTitle = dialog_title_;
    ofn.lpstrDefExt = default_ext_;
    // The system dialog calls lpfnHook only when this flag is set.
    if (center_dialog_ || center_on_owner_) flags_ |= static_cast<std::int32_t>(pu::OFN_ENABLEHOOK);
    ofn.Flags = static_cast<std::uint32_t>(flags_);
    if (flags_ & static_cast<std::int32_t>(pu::OFN_ENABLEHOOK)) {
      const bool explorer = (flags_ & static_cast<std::int32_t>(pu::OFN_EXPLORER)) != 0;
      // Zero makes the hook centre on the desktop. The lambda holds both values by copy.
      const ps::HWND around = center_on_owner_ ? hwnd_owner_ : 0;
      ofn.lpfnHook = [explorer, around](std::int32_t window, std::uint32_t message, std::uintptr_t,
                                        std::intptr_t) {
        return CentringHook(explorer, around, window, message);
      };
    }
    bool chosen = false;
    if (kind == 0) {
      chosen = pu::GetOpenFileName(ofn);
    } else if (kind == 1) {
      chosen = pu::GetSaveFileName(ofn);
    } else {
      return false;
    }
    if (!chosen) return false;
    // Reading part 1 also refreshes the selected path and the file count; part 2 returns the title
    // alone.
    file_name_ = ReadBuffer(ofn.lpstrFile, 1);
    file_title_ = ReadBuffer(ofn.lpstrFileTitle, 2);
    return true;
  } catch (const pa::Error&) {
    Raise(kFileDialogComponentFailure, "CFileOpenSaveDialog component failure");
  }
}

// Part 1 is the path buffer and part 2 the title buffer. A blank buffer returns an empty text
// before any member is touched.
std::string CFileOpenSaveDialog::ReadBuffer(const std::string& returned, int part) {
  if (Blank(returned)) return {};
  std::string text = returned;
  const std::size_t pair = text.find(kNul + kNul);
  // Two NULs in a row end the list, and the padding behind them is cut off. A buffer that starts
  // with them is left as it is, and reads as an empty name further down.
  if (pair != std::string::npos && pair > 0) text.resize(pair);
  if (part == 1 && (flags_ & static_cast<std::int32_t>(pu::OFN_ALLOWMULTISELECT))) {
    names_.clear();
    std::size_t from = 0;
    for (;;) {
      const std::size_t nul = text.find('\0', from);
      names_.push_back(text.substr(from, nul == std::string::npos ? std::string::npos : nul - from));
      if (nul == std::string::npos) break;
      from = nul + 1;
    }
    // The first string is not counted: a folder followed by a.txt and b.txt makes three names and
    // n = 2. A single choice comes back as one full path, so n is 0.
    const std::size_t n = names_.size() - 1;
    if (n < 2) {
      const std::size_t slash = text.rfind('\\');
      selected_path_ = slash != std::string::npos && slash >= 2 ? text.substr(0, slash + 1) : std::string();
      file_count_ = 1;
      return names_[0];
    }
    std::string folder = names_[0];
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    selected_path_ = folder;
    file_count_ = static_cast<std::int16_t>(n);
    return folder + "\\" + names_[1];
  }
  if (part == 1) {
    text = BeforeFirstNul(text);
    file_count_ = 1;
    const std::size_t slash = text.rfind('\\');
    if (slash != std::string::npos) selected_path_ = text.substr(0, slash + 1);
    return text;
  }
  if (part == 2) return BeforeFirstNul(text);
  return {};
}

// Multiple selection is not among the flags, so GetNextFileName(1) returns the one chosen path. On
// cancel, fileName keeps what the caller had in it.
bool OpenExistingFile(const std::string& appTitle, const std::string& filter, std::int16_t defaultFilter,
                      bool onOwner, std::string& fileName) {
  CFileOpenSaveDialog dialog(appTitle);
  dialog.CenterDialog(true);
  dialog.CenterOnOwner(onOwner);
  dialog.Init(filter, defaultFilter, "", "", "", 0,
              static_cast<std::int32_t>(pu::OFN_EXPLORER | pu::OFN_FILEMUSTEXIST | pu::OFN_HIDEREADONLY));
  dialog.MaxFileSize(255);
  if (!dialog.Show(0)) return false;
  fileName = dialog.GetNextFileName(1);
  return true;
}

}  // namespace common
