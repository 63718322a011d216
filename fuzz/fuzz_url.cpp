// The URL helpers: an encoded text holds only letters, digits, "+" and "%XX" and decodes back
// to the text; a canonical resource is canonical already and keeps its query byte for byte; a
// host name split into host and port splits the same way when written back; a page loses its
// comment blocks and nothing else; a redirect followed leads to an http or https address, and
// from https never to http.
#include <cctype>
#include <cstdint>
#include <string>

#include "cvdl/source_helpers.h"
#include "fuzz_support.h"
#include "platform/net/http.h"

namespace {

namespace net = platform::net;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool AlphaNumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void Encoding(const std::string& text, bool plus) {
  const std::string encoded = cvdl::URLEncode(text, plus);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      FUZZ_CHECK(i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0,
                 "a percent sign without two upper-case hex digits", "text", text, "encoded", encoded);
      decoded += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      i += 2;
    } else if (c == '+') {
      FUZZ_CHECK(plus, "a plus sign without space_as_plus", "text", text, "encoded", encoded);
      decoded += ' ';
    } else {
      FUZZ_CHECK(AlphaNumeric(c), "an unencoded byte", "text", text, "encoded", encoded);
      decoded += c;
    }
  }
  FUZZ_CHECK(decoded == text, "an encoded text decodes to another", "text", text, "encoded", encoded);
}

void Canonical(const std::string& resource) {
  const auto canonical = net::CanonicalizeResource(resource);
  if (!canonical) return;  // too long for the request buffer
  const std::size_t split = resource.find_first_of("?#");
  if (split != std::string::npos) {
    const std::string rest = resource.substr(split);
    FUZZ_CHECK(canonical->size() >= rest.size() &&
                   canonical->compare(canonical->size() - rest.size(), rest.size(), rest) == 0,
               "the query is changed", "resource", resource, "canonical", *canonical);
  }
  const std::string path = canonical->substr(0, canonical->find_first_of("?#"));
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    FUZZ_CHECK(c > 0x20 && c < 0x7F && std::string_view("\"<>\\^`{|}").find(ch) == std::string_view::npos,
               "an unsafe byte in the canonical path", "resource", resource, "canonical", *canonical);
  }
  const auto again = net::CanonicalizeResource(*canonical);
  FUZZ_CHECK(again && *again == *canonical, "a canonical resource changes again", "resource", resource,
             "canonical", *canonical, "again", again ? *again : "");
}

void Endpoint(const std::string& host_name, int port) {
  const auto endpoint = net::ParseEndpoint(host_name, port);
  if (!endpoint) return;
  FUZZ_CHECK(endpoint->port >= 1 && endpoint->port <= 65535, "a port out of range", "host name", host_name);
  FUZZ_CHECK(!endpoint->host.empty() && !net::HasControlCharacter(endpoint->host) &&
                 endpoint->host.find_first_of("/?#@ ") == std::string::npos,
             "a host that would change the URL", "host name", host_name, "host", endpoint->host);
  const auto again = net::ParseEndpoint(endpoint->host + ":" + std::to_string(endpoint->port), 0);
  FUZZ_CHECK(again && again->host == endpoint->host && again->port == endpoint->port,
             "a host and port written back split otherwise", "host name", host_name);
}

void Comments(const std::string& page, const std::string& comment, const std::string& rest) {
  const std::string kept = cvdl::DelCommentHtml(page);
  FUZZ_CHECK(kept.size() <= page.size(), "removing comments made the page longer", "page", page);
  if (page.find("<!--") == std::string::npos)
    FUZZ_CHECK(kept == page, "a page without comments changed", "page", page, "kept", kept);
  // A page led by text without comments and one comment block: the block goes, both sides stay.
  if (page.find("<!--") != std::string::npos || (comment + "-->").find("-->") != comment.size()) return;
  const std::string built = page + "<!--" + comment + "-->" + rest;
  FUZZ_CHECK(cvdl::DelCommentHtml(built) == page + cvdl::DelCommentHtml(rest),
             "a comment block is not removed exactly", "page", built, "kept", cvdl::DelCommentHtml(built));
}

void Redirect(const std::string& from, const std::string& location) {
  std::string target;
  if (!net::RedirectRefusal(from, location, &target).empty()) return;
  auto scheme = [](const std::string& url) {
    std::string s = url.substr(0, url.find(':'));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string to = scheme(target);
  FUZZ_CHECK(to == "http" || to == "https", "a redirect followed to another scheme", "from", from, "location",
             location, "target", target);
  FUZZ_CHECK(!(from.rfind("https://", 0) == 0 && to == "http"), "a redirect followed from https to http",
             "from", from, "location", location, "target", target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const int port = in.Byte() * 257;
  const std::string first(in.Until('\x01'));
  const std::string second(in.Until('\x01'));
  const std::string third(in.Rest());
  Encoding(first, flags & 1);
  Canonical(first);
  Endpoint(first, port);
  Comments(first, second, third);
  Redirect(second, third);
  const std::int32_t month = cvdl::GetMonthNumber(first);
  FUZZ_CHECK(month >= 0 && month <= 12, "a month number out of range", "text", first);
  return 0;
}
