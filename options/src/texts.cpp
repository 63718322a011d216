// COptions: the texts of the add-in workbook's sheet "Parameters", its messages and questions.
#include <string>

#include "failure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "platform/automation/convert.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/msgbox.h"

namespace options {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pr = platform::runtime;
using detail::Member;

namespace {

// Fetches the user's texts from the sheet "Parameters" and shows or returns them. Message number n
// lies in column E, row n, so 12 is read from "E12" through TWP, and placeholders are then
// replaced by the caller's additions; an empty addition just removes its placeholder. myBreak and
// myReturnTxtError also set the shared IsMessageShown, by which the table check learns that
// something was wrong, while ContinueExecution leaves it alone.
std::string WithAdditions(std::string text, const std::string& a1, const std::string& a2,
                          const std::string& a3) {
  text = pr::Replace(text, "AdditionalInformation1", a1);
  text = pr::Replace(text, "AdditionalInformation2", a2);
  return pr::Replace(text, "AdditionalInformation3", a3);
}

}  // namespace

// Id is an address on the sheet, not a message number, so texts outside column E can be read too,
// such as "T6".
std::string COptions::TWP(const std::string& Id) {
  return Member("TWP", [&] {
    Ref<ph::Worksheet> sheet = AddinWorkbook().Worksheets()->Item(Variant("Parameters"));
    return pa::CStr(sheet->Range(Variant(Id))->Value());
  });
}

bool COptions::myBreak(std::int16_t Id, const std::string& AdditionalInformation1,
                       const std::string& AdditionalInformation2, const std::string& AdditionalInformation3) {
  return Member("myBreak", [&] {
    // Set before the text is fetched, so the flag stands even when the lookup or the box fails.
    State().IsMessageShown = true;
    const std::string text = WithAdditions(TWP("E" + std::to_string(Id)), AdditionalInformation1,
                                           AdditionalInformation2, AdditionalInformation3);
    platform::ui::MsgBox(text, platform::ui::vbExclamation, kMessageTitle);
    // The result is False whatever the box returned.
    return false;
  });
}

// Gives the same text as myBreak but shows no box; the flag is set all the same.
std::string COptions::myReturnTxtError(std::int16_t Id, const std::string& AdditionalInformation1,
                                       const std::string& AdditionalInformation2,
                                       const std::string& AdditionalInformation3) {
  return Member("myReturnTxtError", [&] {
    State().IsMessageShown = true;
    return WithAdditions(TWP("E" + std::to_string(Id)), AdditionalInformation1, AdditionalInformation2,
                         AdditionalInformation3);
  });
}

std::string COptions::ContinueExecution(std::int16_t myQuestion, const std::string& AdditionalInformation1) {
  return Member("ContinueExecution", [&] {
    const std::string text =
        pr::Replace(TWP("E" + std::to_string(myQuestion)), "AdditionalInformation1", AdditionalInformation1);
    // No title of its own: the library's.
    const int answer =
        platform::ui::MsgBox(text, platform::ui::vbYesNo, ErrHandler().Profile().ApplicationTitle);
    // The answer is the text "True" or "False", not a Boolean, so callers compare strings. Only No
    // gives "False".
    return std::string(answer == platform::ui::vbNo ? "False" : "True");
  });
}

}  // namespace options
