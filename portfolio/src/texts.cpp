// The texts of the add-in workbook's sheet "Parameters": cells by address, messages and
// questions by number (cell E<n>), their markers replaced by the caller's texts.
#include <string>

#include "hdvo/cportfolio.h"
#include "hdvo/library.h"
#include "platform/automation/convert.h"
#include "platform/host/range.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/msgbox.h"
#include "trace.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;

namespace {

constexpr int kMessageStyle = 48;    // OK, exclamation icon
// The sum of 4 for Yes and No, 16 for the stop icon and 256 for the second button as default, so
// Enter answers No.
constexpr int kQuestionStyle = 276;  // Yes and No, stop icon, No the default

// The markers are replaced one after the other, so a text put in for the first is searched again
// for the second and third. An empty argument takes its marker out.
std::string WithMarkers(std::string text, const std::string& a1, const std::string& a2,
                        const std::string& a3) {
  text = pr::Replace(text, "AdditionalInformation1", a1);
  text = pr::Replace(text, "AdditionalInformation2", a2);
  return pr::Replace(text, "AdditionalInformation3", a3);
}

}  // namespace

// `Id` is a full cell address, used as it stands. The result stays empty if the read or the
// conversion to text fails.
std::string CPortfolio::TWP(const std::string& Id) {
  TracedProcedure frame(ErrHandler(), Trace("TWP"));
  std::string result;
  frame.Step([&] { result = pa::CStr(Parameters().Range(Variant(Id))->Value()); });
  return frame.Result(result);
}

// Id 9 reads cell E9. The text lives outside the steps because each works on what the one before
// left in it. The result is the constant false, not a button choice.
bool CPortfolio::myBreak(std::int16_t Id, const std::string& AdditionalInformation1,
                         const std::string& AdditionalInformation2,
                         const std::string& AdditionalInformation3) {
  TracedProcedure frame(ErrHandler(), Trace("myBreak"));
  std::string text;
  frame.Step([&] { text = pa::CStr(Parameters().Range(Variant("E" + std::to_string(Id)))->Value()); });
  frame.Step([&] {
    text = WithMarkers(text, AdditionalInformation1, AdditionalInformation2, AdditionalInformation3);
  });
  frame.Step([&] { platform::ui::MsgBox(text, kMessageStyle, kMessageTitle); });
  return frame.Result(false);
}

// The message is joined with the text of E114 before the markers are replaced, so
// `AdditionalInformation1` reaches both halves; the other two markers are replaced by nothing.
bool CPortfolio::myBreakTooLarge(std::int16_t Id, const std::string& AdditionalInformation1) {
  TracedProcedure frame(ErrHandler(), Trace("myBreakTooLarge"));
  std::string text;
  frame.Step([&] {
    text = pa::CStr(Parameters().Range(Variant("E" + std::to_string(Id)))->Value()) + " " +
           pa::CStr(Parameters().Range(Variant("E114"))->Value());
  });
  frame.Step([&] { text = WithMarkers(text, AdditionalInformation1, "", ""); });
  frame.Step([&] { platform::ui::MsgBox(text, kMessageStyle, kMessageTitle); });
  return frame.Result(false);
}

// Answers the number of the button pressed, 6 for Yes and 7 for No. Both are nonzero, so a caller
// has to compare the number and not test it for truth.
Variant CPortfolio::myBreakYesNo(std::int16_t Id, const std::string& AdditionalInformation1,
                                 const std::string& AdditionalInformation2,
                                 const std::string& AdditionalInformation3) {
  TracedProcedure frame(ErrHandler(), Trace("myBreakYesNo"));
  std::string text;
  Variant result;
  frame.Step([&] { text = pa::CStr(Parameters().Range(Variant("E" + std::to_string(Id)))->Value()); });
  frame.Step([&] {
    text = WithMarkers(text, AdditionalInformation1, AdditionalInformation2, AdditionalInformation3);
  });
  frame.Step([&] {
    result = Variant(static_cast<std::int32_t>(platform::ui::MsgBox(text, kQuestionStyle, kMessageTitle)));
  });
  return frame.Result(result);
}

}  // namespace hdvo
