// The twelve column titles of a portfolio exchange sheet, columns A to L, as the shipped
// Holdivo.xla holds them in its template sheet "Portfolio" (A19:L19). The import compares a
// sheet's titles with the template's cells; this table is what that template must hold, so a
// stray edit of the add-in workbook shows in a test, and what tests and fuzzing write as titles.
#pragma once

#include <array>
#include <string_view>

namespace hdvo::exchange {

inline constexpr std::array<std::string_view, 12> kTitleTexts = {
    "Group",    "Symbol", "Date",       "Holding Date", "Side",       "Kind",
    "Quantity", "Price",  "Underlying", "Strike",       "Expiration", "Price Source",
};

}  // namespace hdvo::exchange
