// Network files of the prediction add-in: any file either loads or leaves no network (with or
// without an error), and a loaded network saved and loaded again saves the same file.
#include <cstdint>
#include <string>

#include "ctvnet/neural_network.h"
#include "ctvnptr/predictor3.h"
#include "fuzz_support.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/error.h"
#include "platform/system/files.h"

namespace {

// The engine is linked in and registered in the process, where a creation by class identifier
// finds it first.
const std::string& Folder() {
  static const std::string folder = [] {
    ctvnet::RegisterCtvnet6(platform::automation::ClassRegistry::Instance());
    return fuzz::PrivateHome();
  }();
  return folder;
}

// The saved file of what `file` loads; empty when it leaves no network.
std::string Resaved(const std::string& file, const std::string& out) {
  ctvnptr::Predictor3 p;
  try {
    p.LoadNetwork(file);
  } catch (const platform::automation::Error&) {
    FUZZ_CHECK(p.State() == ctvnptr::NO_NETWORK && p.Network() == nullptr, "a failed load left a network", "",
               "");
    return {};
  }
  if (p.State() != ctvnptr::LOADED_NETWORK) {
    FUZZ_CHECK(p.State() == ctvnptr::NO_NETWORK && p.Network() == nullptr, "a rejected load left a network",
               "", "");
    return {};
  }
  p.SaveNetwork(out);
  return platform::system::ReadTextFile(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::string& folder = Folder();
  const std::string in = folder + "/in.Ctvn", once = folder + "/once.Ctvn", twice = folder + "/twice.Ctvn";
  platform::system::WriteTextFile(in, std::string(reinterpret_cast<const char*>(data), size));
  const std::string first = Resaved(in, once);
  if (first.empty()) return 0;
  const std::string second = Resaved(once, twice);
  FUZZ_CHECK(second == first, "a saved network does not save the same again", "first", first, "second",
             second);
  return 0;
}
