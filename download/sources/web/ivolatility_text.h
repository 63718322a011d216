// The value conversions of the IVolatility source: the texts of the options page's cells as
// numbers and dates. Each is traced as "cvdl.CDataSourceIVolatility.<name>".
#pragma once

#include <string_view>

namespace cvdl::ivolatility {

// A two-digit expiry year below this is 20xx, one from it to 99 is 19xx.
inline constexpr int kTwoDigitYearPivot = 30;

// The number of a cell: commas (thousands) dropped, the point read as the decimal separator, a
// trailing "%" dropped; 0 for a text that is then no number ('1,234.50' 1234.5, 'N/A' 0).
double ToNumber(std::string_view text);
// The part of a change text before its parenthesis ('+0.25 (1.50%)' 0.25); 0 without "(".
double AbsChange(std::string_view text);
// The part in parentheses ('+0.25 (1.50%)' 1.5); 0 without "(" or ")". A ")" before the "(" is
// reported through the error handler and gives 0.
double PercentChange(std::string_view text);
// The number before the first blank of a 52-week text ('45.12 15-Jan' 45.12); 0 without one.
double WK52Value(std::string_view text);
// The day and month at the end of a 52-week text, in the past 52 weeks by the clock ('45.12
// 15-Jan' on 10 March 2008: 15 January 2008; '61.30 20-Nov' 20 November 2007); an unknown
// month counts as month 0, December of the year before. The zero date for a text of fewer than
// 6 characters or whose day is no number. Never reports an error.
double WK52Date(std::string_view text);
// The expiry of a month-and-year text, the third Friday of that month ('Mar 08' 21 March
// 2008, 'JAN2009' 16 January 2009). A year that is no number is reported through the error
// handler: abort gives the zero date, ignore reads the year as 0.
double ExpireDate(std::string_view text);

}  // namespace cvdl::ivolatility
