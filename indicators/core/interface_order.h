// Interface order of _Class1 and the DISPIDs that follow from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavex {

inline constexpr std::size_t kInterfaceMembers = 196;
inline constexpr std::int32_t kFirstDispId = 0x60030000;

extern const std::array<std::string_view, kInterfaceMembers> kInterfaceOrder;

// The DISPID of a member of the interface (exact spelling); nullopt for a name it has not.
inline std::optional<std::int32_t> InterfaceDispId(std::string_view name) {
  for (std::size_t i = 0; i < kInterfaceOrder.size(); ++i)
    if (kInterfaceOrder[i] == name) return kFirstDispId + static_cast<std::int32_t>(i);
  return std::nullopt;
}

}  // namespace tavex
