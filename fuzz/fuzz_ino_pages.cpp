// The INO sources' page readers: the first byte picks the reader, the rest is the page. Any page
// gives data or a run-time error of the library, never anything else; reading the same page
// twice gives the same items; the only page read as no data at all is the service's own error
// page; removing link tags never makes a text longer.
#include <cstdint>
#include <string>

#include "../download/sources/ino/ino_text.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "cvdl/sources_ino.h"
#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/runtime/dates.h"

namespace {

using platform::automation::MakeRef;
using platform::automation::Ref;

// Items of a result, -1 for none.
template <class Parse>
std::int32_t Items(const Parse& parse) {
  try {
    const Ref<cvdl::CData> data = parse();
    return data ? data->Values()->Count() : -1;
  } catch (const platform::automation::Error&) {
    return -2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::ReportsIntoNothing(cvdl::ErrHandler()), true);
  (void)quiet;
  if (size == 0) return 0;
  const int reader = data[0] % 5;
  const std::string page(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (reader == 4) {
    const std::string kept = cvdl::ino::DeleteSTRText(page, "<A", ">");
    FUZZ_CHECK(kept.size() <= page.size(), "removing link tags made the text longer", "page", page, "kept",
               kept);
    // A month's text is the 1st of a month from 1930 to 2029, and written again as "Mon YY" it
    // reads as the same day.
    const double month = cvdl::ino::MonthYearOf(page);
    if (month != 0) {
      const int year = platform::runtime::Year(month);
      FUZZ_CHECK(platform::runtime::Day(month) == 1 && year >= 1930 && year <= 2029,
                 "a month's text gave no 1st", "page", page);
      static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      const std::string again = std::string(kNames[platform::runtime::Month(month) - 1]) + " " +
                                static_cast<char>('0' + year % 100 / 10) + static_cast<char>('0' + year % 10);
      FUZZ_CHECK(cvdl::ino::MonthYearOf(again) == month, "a month's text does not read back", "page", page);
    }
    return 0;
  }
  auto parse = [&] {
    switch (reader) {
      case 0:
        return Items([&] { return MakeRef<cvdl::CDataSourceINOSnapShot>()->ParsePage(page); });
      case 1:
        return Items([&] { return MakeRef<cvdl::CDataSourceINOFuturesList>()->ParsePage(page); });
      case 2:
        return Items([&] { return MakeRef<cvdl::CDataSourceINOOptions>()->ParsePage(page, "NYMEX", "CL"); });
      default:
        return Items([&] { return MakeRef<cvdl::CDataSourceINOExchanges>()->ParsePage(page, "CBOT"); });
    }
  };
  const std::int32_t first = parse();
  FUZZ_CHECK(parse() == first, "the same page read twice gives other items", "page", page);
  if (first == -1) {
    FUZZ_CHECK((reader == 0 || reader == 2) &&
                   cvdl::ino::FindNoCase(page, "internal server error") != std::string::npos,
               "a page gave no data", "page", page);
  }
  return 0;
}
