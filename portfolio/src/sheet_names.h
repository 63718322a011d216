// Helpers over the sheets of a workbook that the portfolio procedures share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/fwd.h"

namespace hdvo {

// The names of the workbook's worksheets and chart sheets.
std::vector<std::string> AllSheetNames(platform::host::Workbook& workbook);
// The first sheet name (a chart sheet's too) equal to `name` ignoring case; "" when none.
std::string SheetNamed(platform::host::Workbook& workbook, const std::string& name);
// Lower case of ASCII letters; the comparisons of names "without regard to case".
std::string Lower(std::string text);
inline bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
// Whether the state property's name marks a portfolio registry entry ("NamePortfolio...").
bool IsPortfolioEntry(const std::string& property_name);
// The values of the workbook's portfolio registry entries, in the store's order.
std::vector<std::string> PortfolioSheets(platform::host::Workbook& workbook);

class CPortfolio;
// The portfolio registry entries whose sheet and journal are both worksheets of the workbook, in
// the store's order. An entry edited into anything else (a sheet renamed or deleted, "Total", an
// over-long value) is told by message 113, naming it, and passed over; an empty one is passed
// over. A command's walk over the portfolios so never reaches for a sheet that is not there.
std::vector<std::string> PresentPortfolioSheets(CPortfolio& portfolio, platform::host::Workbook& workbook);

}  // namespace hdvo
