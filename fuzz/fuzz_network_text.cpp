// The engine's network text: any text either makes a network or is refused with an engine
// error; no weight it gives is NaN; a network made from a text exports a text that makes the same network
// again, and importing that text into the network changes nothing.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "ctvnet/network.h"
#include "fuzz_support.h"

namespace {

// Large networks are refused or built like small ones; exporting millions of weights per run
// would only slow the search down.
constexpr std::int64_t kMaxExported = 1 << 16;

std::int64_t Weights(const ctvnet::Network& net) {
  std::int64_t n = 0;
  for (std::int32_t k = 0; k < net.LayerCount(); ++k)
    n += std::int64_t{net.GetLayer(k).NeuronCount()} * (net.GetLayer(k).InputCount() + 1);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ctvnet::RandomSource random(1);
  std::unique_ptr<ctvnet::Network> net;
  try {
    net = ctvnet::Network::CreateFromDefinition(text, &random);
  } catch (const ctvnet::EngineError& e) {
    FUZZ_CHECK(e.Code() == ctvnet::errcode::InvalidParameter ||
                   e.Code() == ctvnet::errcode::MemoryAllocation || e.Code() == ctvnet::errcode::BadInputs,
               "a text is refused with another error", "text", text, "code", std::to_string(e.Code()));
    return 0;
  }
  FUZZ_CHECK(net != nullptr, "no network and no error", "text", text);
  if (Weights(*net) > kMaxExported) return 0;
  for (std::int32_t k = 0; k < net->LayerCount(); ++k)
    for (std::int32_t j = 0; j < net->GetLayer(k).NeuronCount(); ++j)
      for (std::int32_t i = 0; i <= net->GetLayer(k).InputCount(); ++i)
        FUZZ_CHECK(std::isfinite(net->GetSynapse(k, j, i)), "a text gives a weight that is not finite",
                   "text", text);
  const std::string* exported = net->ExportText();
  FUZZ_CHECK(exported != nullptr, "a network made from a text cannot be exported", "text", text);
  const std::string first = *exported;

  std::unique_ptr<ctvnet::Network> copy;
  try {
    copy = ctvnet::Network::CreateFromDefinition(first, &random);
  } catch (const ctvnet::EngineError& e) {
    FUZZ_CHECK(false, "an exported text is refused", "text", text, "exported", first);
  }
  const std::string* again = copy->ExportText();
  FUZZ_CHECK(again && *again == first, "an exported text makes another network", "text", text, "first", first,
             "second", again ? *again : "");
  FUZZ_CHECK(net->ImportText(first), "a network does not import its own text", "exported", first);
  FUZZ_CHECK(*net->ExportText() == first, "importing its own text changes a network", "exported", first);
  return 0;
}
