// The web sources (CBOE, Google, Pifin, IVolatility, PCQuote) against a loopback server that
// sends the input as its raw HTTP reply: the first byte picks the source, the rest is what the
// server sends to every request. A session always ends, with the source's data or its error
// record, and the same reply gives the same result again: the same items, the same error.
#include <cstdint>
#include <string>
#include <vector>

#include "cvdl/cdata.h"
#include "cvdl/cparameters.h"
#include "cvdl/csession.h"
#include "cvdl/cxml_settings.h"
#include "cvdl/library.h"
#include "cvdl/source_hosts.h"
#include "cvdl/sources_web.h"
#include "cvdl/version_check.h"
#include "fuzz_support.h"
#include "platform/automation/convert.h"
#include "platform/net/testing/raw_server.h"
#include "platform/system/message_loop.h"
#include "platform/system/registry.h"

namespace {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;
using platform::net::testing::RawReply;
using platform::net::testing::RawServer;

RawServer& Server() {
  static RawServer* server = new RawServer(RawReply{});
  return *server;
}

struct Outcome {
  std::vector<std::string> items;
  std::int32_t error_type = 0;
  std::int32_t error_number = 0;
  std::string error_text;
  bool operator==(const Outcome&) const = default;
};

Ref<cvdl::CDataSource> Source(int which) {
  switch (which) {
    case 0:
      return MakeRef<cvdl::CDataSourceCBOE>();
    case 1:
      return MakeRef<cvdl::CDataSourceGoogleHitorical>();
    case 2:
      return MakeRef<cvdl::CDataSourcePifin>();
    case 3:
      return MakeRef<cvdl::CDataSourceIVolatility>();
    default:
      return MakeRef<cvdl::CDataSourcePCQuote>();
  }
}

Outcome Run(int which) {
  const Ref<cvdl::CDataSource> source = Source(which);
  const Ref<cvdl::CSession> session = source->CreateSession();
  session->Parameters()->Item(Variant("TICKER"))->Value(Variant("IBM"));
  session->Start();
  platform::system::ResetMessageLoop();
  Outcome outcome;
  if (const Ref<cvdl::CData> data = session->Data()) {
    const Ref<pa::Collection> items = data->Values()->NewEnum();
    for (const Variant& item : *items)
      outcome.items.push_back(dynamic_cast<cvdl::CParameter*>(item.AsObject())->Name());
  }
  const cvdl::cvdlSessionError& error = session->ErrorRecord();
  outcome.error_type = error.ErrorType;
  outcome.error_number = error.ErrorNumber;
  outcome.error_text = error.ErrorDescription;
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string home = fuzz::PrivateHome();
  fuzz::ReportsIntoNothing(cvdl::ErrHandler());
  cvdl::Settings()->FileName(home + "/CVDL.Settings.xml");
  cvdl::Settings()->LoadFile();
  const std::string host = Server().HostWithPort();
  cvdl::SetHost(cvdl::SourceHost::MakerWeb, host);
  cvdl::SetHost(cvdl::SourceHost::Cboe, host);
  cvdl::SetHost(cvdl::SourceHost::GoogleHistory, host);
  cvdl::SetHost(cvdl::SourceHost::Pifin, host);
  cvdl::SetHost(cvdl::SourceHost::IVolatility, host);
  namespace ps = platform::system;
  ps::HKEY key = 0;
  if (ps::RegCreateKeyEx(ps::HKEY_CURRENT_USER, "SOFTWARE\\Wemmo\\Wmvo", ps::KEY_ALL_ACCESS, &key) !=
          ps::ERROR_SUCCESS ||
      ps::RegWriteString(key, cvdl::kPCQuoteHostValue, host, ps::REG_SZ) != ps::ERROR_SUCCESS)
    std::abort();
  ps::RegCloseKey(key);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const int which = input.Byte() % 5;
  const std::string reply(input.Rest());
  Server().SetReply(RawReply{{reply}});
  Server().ClearRequests();  // only the requests of this input are kept
  const Outcome first = Run(which);
  const Outcome second = Run(which);
  FUZZ_CHECK(first == second, "the same reply gave another result", "reply", reply, "first error",
             first.error_text, "second error", second.error_text);
  return 0;
}
