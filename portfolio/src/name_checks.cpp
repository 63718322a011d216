// The checks of a new portfolio's name shared by the create and converter dialogs.
#include "name_checks.h"

#include "hdvo/cportfolio.h"
#include "hdvo/modules.h"
#include "platform/automation/convert.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/runtime/strings.h"

namespace hdvo {

namespace pa = platform::automation;
namespace pr = platform::runtime;

namespace {

// Whether character `at` of the text, taken alone, is a number.
bool DigitAlone(const std::string& text, std::size_t at) {
  return at < text.size() && pa::IsNumeric(pa::Variant(text.substr(at, 1)));
}

}  // namespace

std::int16_t RefusedNewPortfolioName(CPortfolio& owner, const std::string& typed) {
  const std::string name = pr::UCase(typed);
  if (name.empty()) return 2;
  if (DigitAlone(name, 0)) return 3;
  if (!DopuskNameList(name)) return 29;
  if (name[0] == 'C' && DigitAlone(name, 1)) return 4;
  if (owner.FindSheet(name)) return 0;
  Ref<platform::host::Workbook> book = owner.App().ActiveWorkbook();
  if (book && !PortfolioNameUsable(*book, typed)) return 29;
  return 0;
}

}  // namespace hdvo
