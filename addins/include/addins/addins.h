// The workbook add-ins that the host opens beside the user's workbooks. They are not part of the
// suite: each is a workbook shipped as data (its sheets, "Parameters" among them) and a little
// code of its own, the macros and worksheet functions it offers the host, which create the
// suite's classes by ProgID and call them.
//
// The code of an add-in is attached to the host when its workbook is opened: its macros are
// registered for `Application.Run` ("Book.xla!Macro"), its worksheet functions for formulas.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/automation/object.h"
#include "platform/host/fwd.h"

namespace addins {

struct Addin {
  const char* workbookName;  // "Chartivo.xla"
  const char* textFile;      // its text form, relative to the add-ins folder of the sources
  // Registers the add-in's macros and worksheet functions for `workbook` (the open add-in).
  void (*attach)(platform::host::Application& app, platform::host::Workbook& workbook);
};

// Every add-in the host knows.
std::span<const Addin> KnownAddins();
// By workbook name, without regard to case; nullptr when unknown.
const Addin* FindAddin(std::string_view workbookName);

// Attaches the code of the add-in whose workbook this is; false for a workbook of no known add-in.
bool AttachAddin(platform::host::Application& app, platform::host::Workbook& workbook);

// Adds the add-in as an add-in workbook built from its text form (the file `textPath`), with its
// code attached. 53 when the file cannot be read; 5 naming the line for a malformed text.
platform::automation::Ref<platform::host::Workbook> OpenAddinFromText(platform::host::Application& app,
                                                                      const Addin& addin,
                                                                      const std::string& textPath);

}  // namespace addins
