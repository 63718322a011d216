// Objects a library holds for the life of the process (its one record editor, progress window,
// shared dialogs): the host releases them before the libraries are unloaded, newest first, so
// that releasing one (which may release objects of other libraries, save settings or trace
// into an error handler) never meets a library whose state has already gone at process exit.
#pragma once

#include <functional>

namespace platform::automation {

// Registers what releases one such hold; registered when the held object is made.
void HoldUntilRelease(std::function<void()> release);

// Runs every registered release, the newest first, each once (the host program calls it as it
// ends; a release registered meanwhile runs too). Safe to call more than once.
void ReleaseHeldObjects();

}  // namespace platform::automation
