// The Yahoo quote readers: the first byte picks the reader, the rest is the reply. Every reply
// is read to an end. A quote record gives one field per value (or no quote), or raises 9 when
// it has more values than names; a quote page gives its item "TICKER" with at most two fields
// per table row and the headline price; an option chain gives no items or its four, with one
// element per option row in every column.
#include <cstdint>
#include <string>

#include "../download/sources/yahoo/quote_text.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "cvdl/sources_yahoo.h"
#include "fuzz_support.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"

namespace {

using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

cvdl::CDataFields* Fields(cvdl::CData* data, const char* key) {
  if (!data || !data->Values()->Exists(Variant(key))) return nullptr;
  return dynamic_cast<cvdl::CDataFields*>(data->Values()->Item(Variant(key))->Value().AsObject());
}

std::size_t Count(const std::string& text, const char* find) {
  std::size_t n = 0;
  for (std::size_t p = cvdl::yahoo::FindNoCase(text, find); p != cvdl::yahoo::npos;
       p = cvdl::yahoo::FindNoCase(text, find, p + 1))
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzz::ReportsIntoNothing(cvdl::ErrHandler()), true);
  (void)quiet;
  if (size == 0) return 0;
  const int reader = data[0] % 4;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);

  if (reader == 0) {
    const std::size_t values = cvdl::yahoo::SplitQuoteRecord(reply).size();
    bool no_quote = false;
    try {
      const Ref<cvdl::CData> result = MakeRef<cvdl::CDataSourceYahooRealTime>()->ParseReply(reply, no_quote);
      FUZZ_CHECK(values <= 22, "a record of too many values was read", "reply", reply);
      cvdl::CDataFields* fields = Fields(result.get(), "TICKER");
      FUZZ_CHECK(no_quote || (fields && static_cast<std::size_t>(fields->Count()) == values),
                 "the fields are not one per value", "reply", reply);
    } catch (const platform::automation::Error& error) {
      FUZZ_CHECK(error.Number() == 9 && values > 22, "a record raised another error", "reply", reply);
    }
    return 0;
  }
  if (reader == 1 || reader == 2) {
    const Ref<cvdl::CData> result = reader == 1
                                        ? MakeRef<cvdl::CDataSourceYahooSnapShot>()->ParsePage(reply)
                                        : MakeRef<cvdl::CDataSourceYahooECNRealTime>()->ParsePage(reply);
    cvdl::CDataFields* fields = Fields(result.get(), "TICKER");
    FUZZ_CHECK(fields, "a quote page gave no item", "page", reply);
    FUZZ_CHECK(static_cast<std::size_t>(fields->Count()) <= 2 * Count(reply, "<tr") + 1,
               "more fields than table rows", "page", reply);
    return 0;
  }
  // Every month's page is the same page.
  const Ref<cvdl::CData> result = MakeRef<cvdl::CDataSourceYahooOptions>()->ParseChain(
      reply, "IBM", [&](const std::string&) -> const std::string& { return reply; });
  const std::int32_t items = result->Values()->Count();
  FUZZ_CHECK(items == 0 || items == 4, "a chain gave another number of items", "page", reply);
  if (items == 4) {
    std::int32_t length = -1;
    for (const char* key : {"EXPIRATION", "STRIKEPRICE", "CALLS", "PUTS"}) {
      cvdl::CDataFields* fields = Fields(result.get(), key);
      FUZZ_CHECK(fields, "a chain item holds no fields", "page", reply);
      for (std::int32_t i = 1; i <= fields->Count(); ++i) {
        const Variant column = fields->Item(Variant(i))->Data();
        const std::int32_t n = static_cast<std::int32_t>(column.Array().Count());
        FUZZ_CHECK(n > 0 && (length < 0 || n == length), "columns of other lengths", "page", reply);
        length = n;
      }
    }
  }
  return 0;
}
