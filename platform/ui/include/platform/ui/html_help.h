// HTML Help: opens a topic of a compiled help file. The file goes to the desktop's opener
// through the system layer's launcher (an argument vector, never a command shell); the topic
// goes to the current modal driver as a notice, so tests and the host program's log see which
// topic was asked for. A missing help file opens nothing and answers 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::ui {

inline constexpr unsigned HH_DISPLAY_TOPIC = 0x0000;
inline constexpr unsigned HH_CLOSE_ALL = 0x0012;

// `command` HH_DISPLAY_TOPIC opens `file` (a path as the suite writes it, mapped by the system
// layer; "file::/topic" names a topic too) at the topic `data` and answers a non-zero window
// handle, or 0 when the file cannot be opened. HH_CLOSE_ALL answers 0. Any other command does
// nothing and answers 0. The caller's window is accepted and not used.
std::intptr_t HtmlHelp(std::intptr_t caller, std::string_view file, unsigned command, std::string_view data);

}  // namespace platform::ui
