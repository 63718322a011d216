// What the four Yahoo quote sources share beside their text procedures: the request parameter,
// the ticker as it goes into a request, and the page request with its refusal marker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cvdl/data_source_base.h"

namespace cvdl {
class CSession;
class WinInet;
}  // namespace cvdl

namespace cvdl::yahoo {

// TICKER: a text, value and default empty.
ParameterDef TickerParameter();
// The session's TICKER, encoded for the query (a parameter it lacks reads as "").
std::string RequestTicker(CSession* session);

struct PageReply {
  std::string Page;
  bool Success = false;
  std::int32_t Status = 0;  // the reply's HTTP status
};
// One GET of `resource` from the quote host; `timeout_seconds` 0 keeps the request object's.
PageReply GetPage(WinInet& request, const std::string& resource, std::int32_t timeout_seconds);
// The number the request's `Done` reports: 0, or 0x800C0008 when it failed, or
// `HttpStatusError` when the server refused it (a status outside 200 to 299), or `number` when
// the page holds `refusal` (any case); a refused page is emptied.
std::int32_t RefusePage(PageReply& reply, std::string_view refusal, std::int32_t number);

}  // namespace cvdl::yahoo
