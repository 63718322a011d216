// CFileOpenSaveDialog: the common Open and Save dialogs behind a set of properties, shared by the
// batch-quotes and portfolio libraries. The caller sets a filter ("description|pattern|..."),
// a start folder, a title and flags, shows the dialog, and reads back the chosen path, the
// file's title and, for a multiple selection, the folder (`SelectedPath`) and each name
// (`GetNextFileName`).
//
// `CenterDialog` adds OFN_ENABLEHOOK to `Flags` at the next `Show` and keeps it there; the hook
// centres the dialog on the desktop, or, with `CenterOnOwner`, on the owner window
// (`HWndOwner`; the desktop when there is none).
// Errors reach the caller as automation errors whose source is the library's title followed by
// ".CFileOpenSaveDialog": 0x80044435 "Invalid window handle" for an owner handle that is
// positive and no window, 0x80044436 "CFileOpenSaveDialog component failure" for anything else
// that fails inside a member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {

inline constexpr std::int32_t kInvalidWindowHandle = static_cast<std::int32_t>(0x80044435);
inline constexpr std::int32_t kFileDialogComponentFailure = static_cast<std::int32_t>(0x80044436);

class CFileOpenSaveDialog {
 public:
  // `app_title` names the library in the source of the errors ("Massivo").
  explicit CFileOpenSaveDialog(std::string app_title);

  void Init(const std::string& Filter, std::int16_t DefaultFilter, const std::string& InitialDir,
            const std::string& FileName, const std::string& DialogTitle, std::int32_t HWndOwner,
            std::int32_t Flags);

  bool CenterDialog() const { return center_dialog_; }
  void CenterDialog(bool center) { center_dialog_ = center; }
  bool CenterOnOwner() const { return center_on_owner_; }
  void CenterOnOwner(bool on_owner) { center_on_owner_ = on_owner; }
  const std::string& DefaultExt() const { return default_ext_; }
  void DefaultExt(std::string ext) { default_ext_ = std::move(ext); }
  std::int16_t DefaultFilter() const { return default_filter_; }
  void DefaultFilter(std::int16_t index) { default_filter_ = index; }
  const std::string& DialogTitle() const { return dialog_title_; }
  void DialogTitle(std::string title) { dialog_title_ = std::move(title); }
  std::int16_t FileCount() const { return file_count_; }
  const std::string& FileName() const { return file_name_; }
  void FileName(std::string name) { file_name_ = std::move(name); }
  const std::string& FileTitle() const { return file_title_; }
  void FileTitle(std::string title) { file_title_ = std::move(title); }
  const std::string& Filter() const { return filter_; }
  void Filter(std::string filter) { filter_ = std::move(filter); }
  std::int32_t Flags() const { return flags_; }
  void Flags(std::int32_t flags) { flags_ = flags; }
  std::int32_t HWndOwner() const { return hwnd_owner_; }
  // Raises 0x80044435 for a positive handle that is no window, keeping the old one.
  void HWndOwner(std::int32_t window);
  const std::string& InitialDir() const { return initial_dir_; }
  void InitialDir(std::string folder) { initial_dir_ = std::move(folder); }
  // Kept and returned; the buffers always hold 1024 characters.
  std::int16_t MaxFileSize() const { return max_file_size_; }
  void MaxFileSize(std::int16_t size) { max_file_size_ = size; }
  const std::string& SelectedPath() const { return selected_path_; }

  // Name `index` (from 1) of a multiple selection with its folder; `FileName` otherwise.
  std::string GetNextFileName(std::int16_t index) const;
  // Kind 0 the Open dialog, 1 the Save dialog; another kind shows nothing. True when a file was
  // chosen; False (properties unchanged) on Cancel, failure or another kind.
  bool Show(std::int32_t kind);

 private:
  std::string ReadBuffer(const std::string& returned, int part);
  [[noreturn]] void Raise(std::int32_t number, const char* description) const;
  void CheckOwner(std::int32_t window) const;

  std::string app_title_;
  bool center_dialog_ = false;
  bool center_on_owner_ = false;
  std::int16_t file_count_ = 0;
  std::int16_t default_filter_ = 1;
  std::int16_t max_file_size_ = 1024;
  std::int32_t hwnd_owner_ = 0;
  std::int32_t flags_ = 0x280000;  // OFN_EXPLORER + OFN_LONGNAMES
  std::string default_ext_, dialog_title_, file_name_, file_title_, filter_, initial_dir_, selected_path_;
  std::vector<std::string> names_{std::string()};
};

// The libraries' one-call Open dialog for a single existing file: centred on the desktop (on
// its owner with `onOwner`), filter `defaultFilter` of `filter` chosen, names of at most 255
// characters. True with the chosen file's path in `fileName`; False, `fileName` untouched, when
// none was chosen.
bool OpenExistingFile(const std::string& appTitle, const std::string& filter, std::int16_t defaultFilter,
                      bool onOwner, std::string& fileName);

}  // namespace common
