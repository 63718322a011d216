// The common Open and Save file dialogs, and the one-call wrapper the prediction add-in uses.
//
// `GetOpenFileName` and `GetSaveFileName` take the dialog record as the system's dialogs do and
// ask the current modal driver (modal_driver.h) for the user's choice; tests answer with a
// script, the host program from its dialog script. Multiple selections are always returned in
// the explorer form: the folder, then each name, each ended by NUL, and one more NUL.
//
// The hook: with OFN_ENABLEHOOK the dialog makes its window (kDialogWidth x kDialogHeight at
// 0, 0 on the fixed desktop of platform/system's window_geometry.h) and calls the hook once with
// WM_INITDIALOG before it asks for the choice. An explorer-style dialog (OFN_EXPLORER) hands
// the hook a child of its frame window, as the system does; an old-style one the frame itself.
// The frame's place after the hook is in the request (`FileDialogRequest::left`, `top`).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// Dialog flags.
inline constexpr std::uint32_t OFN_READONLY = 0x00000001;
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 0x00000004;
inline constexpr std::uint32_t OFN_NOCHANGEDIR = 0x00000008;
inline constexpr std::uint32_t OFN_ENABLEHOOK = 0x00000020;
inline constexpr std::uint32_t OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr std::uint32_t OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr std::uint32_t OFN_EXTENSIONDIFFERENT = 0x00000400;
inline constexpr std::uint32_t OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr std::uint32_t OFN_EXPLORER = 0x00080000;
inline constexpr std::uint32_t OFN_LONGNAMES = 0x00200000;

inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr int kDialogWidth = 560;
inline constexpr int kDialogHeight = 420;
// A dialog hook: window, message, wParam, lParam; its answer is not used.
using OfnHookProc = std::function<std::intptr_t(std::int32_t, std::uint32_t, std::uintptr_t, std::intptr_t)>;

// `CommDlgExtendedError` codes.
inline constexpr std::uint32_t CDERR_STRUCTSIZE = 0x0001;
inline constexpr std::uint32_t FNERR_BUFFERTOOSMALL = 0x3003;

// The dialog record. Texts are byte strings; a buffer's size is its capacity (the record's
// nMaxFile and nMaxFileTitle), and what the dialog writes is NUL-ended inside it.
struct OpenFileName {
  std::uint32_t lStructSize = 76;  // 76, or 88 with the later fields
  std::intptr_t hwndOwner = 0;
  // Pairs of description and pattern, each part ended by NUL, the list by one more NUL.
  std::string lpstrFilter;
  std::uint32_t nFilterIndex = 0;  // 1-based; 0 selects the first pair
  std::string lpstrFile;           // in: the initial name; out: the chosen path or paths
  std::string lpstrFileTitle;      // out: the chosen file's name; empty capacity: not wanted
  std::string lpstrInitialDir;
  std::string lpstrTitle;
  std::uint32_t Flags = 0;
  std::uint16_t nFileOffset = 0;     // out: where the name starts in lpstrFile
  std::uint16_t nFileExtension = 0;  // out: where its extension starts (0: none)
  std::string lpstrDefExt;           // added, with a dot, to a chosen name without extension
  OfnHookProc lpfnHook;              // called under OFN_ENABLEHOOK
};

// Show the dialog; True when the user chose a file. False on Cancel (extended error 0) and on
// failure: a record of another size (CDERR_STRUCTSIZE), a choice that does not fit the
// buffers (FNERR_BUFFERTOOSMALL; nothing is written then).
bool GetOpenFileName(OpenFileName& ofn);
bool GetSaveFileName(OpenFileName& ofn);
// Why the last dialog returned False; 0 after a Cancel or a success.
std::uint32_t CommDlgExtendedError();

// The filter list of a record: each "|" and each ":" of `filter` becomes a NUL, and two NULs
// end the list ("XLS File (*.xls)|*.xls" -> "XLS File (*.xls)\0*.xls\0\0").
std::string ConvertFilter(std::string_view filter);
// Entry `n` (from 1) of a NUL-separated filter list: its description, a NUL and its pattern.
// Empty when the list has fewer entries (an entry with an empty description ends the list) and
// for n below 1.
std::string FilterEntry(std::string_view list, std::int32_t n);
// Every entry of the list, as `FilterEntry` gives them one by one.
std::vector<std::string> FilterEntries(std::string_view list);
// The text before the first NUL (all of it when there is none).
std::string TrimAtNull(std::string_view text);

// The prediction add-in's file dialog. Flags: 4096 when the file must exist, 512 for several
// files, 1 for read-only, 4 to hide the read-only box, with the caller's flags less the hook
// and template bits. The filter's "|" and ":" separate its parts. Buffers hold 260 characters,
// 8192 with several files; a file name or title longer than that raises 5.
//  - Chosen: True; `FileName` the chosen path (several files: the folder and the names,
//    NUL-separated, and `FileTitle` empty), `FileTitle` the file's name, `Flags` and
//    `FilterIndex` as the dialog left them, `Filter` the chosen entry (`FilterEntry`),
//    `ReadOnly` whether the read-only box was left ticked.
//  - Cancelled or failed: False; `FileName`, `FileTitle` and `Filter` empty, `Flags` 0,
//    `FilterIndex` -1.
// `OwnerWindow` -1 means none; `Save` non-zero shows the Save dialog.
bool ShowFileDialog(std::string& FileName, std::string& FileTitle, bool FileMustExist, bool MultiSelect,
                    bool& ReadOnly, bool HideReadOnly, std::string& Filter, std::int32_t& FilterIndex,
                    const std::string& InitialDir, const std::string& DialogTitle,
                    const std::string& DefaultExt, std::int32_t OwnerWindow, std::int32_t& Flags,
                    std::int32_t Save);

}  // namespace platform::ui
