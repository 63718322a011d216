// The socket downloader against a loopback server that sends the input as its raw reply: the
// download ends with the body or with an error, never both; the request is the same six lines
// whatever the reply; a reply without a complete header block is a broken transfer; a plain
// reply that gives a body gives exactly the bytes after its header block.
#include <cstdint>
#include <memory>
#include <string>

#include "cvdl/socket_downloader.h"
#include "fuzz_support.h"
#include "platform/net/testing/raw_server.h"
#include "platform/system/message_loop.h"

namespace {

using platform::net::testing::RawReply;
using platform::net::testing::RawServer;

// One server for the whole run: starting one per input would cost more than the download.
RawServer& Server() {
  static RawServer* server = new RawServer(RawReply{});
  return *server;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PrivateHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  RawServer& server = Server();
  server.SetReply(RawReply{{reply}});
  server.ClearRequests();

  cvdl::CHTTPDownloader downloader;
  downloader.Timeout(10);
  const std::string body = downloader.DownloadURL("http://" + server.HostWithPort() + "/q?s=IBM");
  const std::int32_t error = downloader.LastError();
  platform::system::ResetMessageLoop();

  const auto requests = server.Requests();
  FUZZ_CHECK(requests.size() == 1 && requests[0] ==
                                         "GET /q?s=IBM HTTP/1.1\r\nAccept: */*\r\nAccept-Language: en-us\r\n"
                                         "Connection: close\r\nHost: 127.0.0.1\r\n\r\n",
             "the request is not the six lines", "request", requests.empty() ? "" : requests[0]);
  FUZZ_CHECK(error == cvdl::eErr_HTTPDownloader_None || error == cvdl::eErr_HTTPDownloader_BrokenTransfer,
             "a loopback download failed otherwise than as a broken transfer", "reply", reply, "error",
             std::to_string(error));
  if (error != 0) {
    FUZZ_CHECK(body.empty() && downloader.Response().empty(), "a failed download gives text", "reply", reply);
    return 0;
  }
  FUZZ_CHECK(body == downloader.Response(), "the body differs from the response", "reply", reply);
  const std::size_t split = reply.find("\r\n\r\n");
  FUZZ_CHECK(split != std::string::npos, "a reply without a header block gives a body", "reply", reply);
  const std::string headers = Lower(reply.substr(0, split));
  if (headers.find("chunked") == std::string::npos)
    FUZZ_CHECK(split == 0 || body == reply.substr(split + 4), "a plain body differs from the bytes sent",
               "reply", reply, "body", body);
  return 0;
}
