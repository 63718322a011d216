// COptions: creation and its colours, the host objects, the add-in folder and the record
// editor's data beginning.
#include "options/coptions.h"

#include <string>

#include "common/controller_objects.h"
#include "failure.h"
#include "options/frm_master.h"
#include "options/library.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/system/settings.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
using detail::Member;

namespace {

// The host objects are never set to Nothing here: that fails as any other non-object does.
template <class T>
Ref<T> ObjectOf(const Variant& value) {
  if (value.IsNothing()) pa::RaiseError(pa::errnum::TypeMismatch);
  return common::ObjectOf<T>(value);
}

// A stored colour: its decimal text, or the default for a missing value or one that is no number
// (which would otherwise make every controller fail to be made).
std::int32_t StoredColour(const ColourSetting& setting) {
  const std::string text = platform::system::GetSetting(kSettingsApplication, kSettingsSection, setting.key,
                                                        std::to_string(setting.fallback));
  try {
    const Variant value(text);
    if (!pa::IsNumeric(value)) return setting.fallback;
    return pa::CLng(value);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    return setting.fallback;
  }
}

}  // namespace

COptions::COptions() {
  AttachController();
  try {
    std::int32_t* colours[7] = {&m_LonTickerForeColor, &m_LonTickerBackColor, &m_LonCallsForeColor,
                                &m_LonPutsForeColor,   &m_LonTitleForeColor,  &m_LonValueForeColorM,
                                &m_LonZibraBackColor};
    for (int i = 0; i < 7; ++i) *colours[i] = StoredColour(kColourSettings[i]);
  } catch (const pa::Error&) {
    pa::Err().Clear();
    DetachController();
    detail::Fail("COptions", "Class_Initialize");
  }
}

COptions::~COptions() { DetachController(); }

ph::Application& COptions::App() { return common::Required(app_); }

ph::Workbook& COptions::AddinWorkbook() { return common::Required(this_workbook_); }

Variant COptions::ExcelApplication() {
  return Member("ExcelApplication", [&] { return app_ ? Variant(app_) : Variant::Nothing(); });
}

void COptions::ExcelApplication(const Variant& application) {
  Member("ExcelApplication", [&] { app_ = ObjectOf<ph::Application>(application); });
}

Variant COptions::ThisWorkbookApplication() {
  return Member("ThisWorkbookApplication",
                [&] { return this_workbook_ ? Variant(this_workbook_) : Variant::Nothing(); });
}

void COptions::ThisWorkbookApplication(const Variant& workbook) {
  Member("ThisWorkbookApplication", [&] { this_workbook_ = ObjectOf<ph::Workbook>(workbook); });
}

std::string COptions::Path() {
  return Member("Path", [&] { return State().Path; });
}

void COptions::Path(const std::string& path) {
  Member("Path", [&] { State().Path = path; });
}

std::string COptions::RefEditInputs() {
  return Member("RefEditInputs", [&] { return TheRecordEditor().DataBeginning(); });
}

void COptions::RefEditInputs(const std::string& value) {
  Member("RefEditInputs", [&] {
    const auto colon = value.find(':');
    TheRecordEditor().DataBeginning(colon == std::string::npos ? value : value.substr(0, colon));
  });
}

}  // namespace options
