// The portfolio library's module procedures: combo lists, numbers typed by the user, the
// number format of amounts, and the checks of a portfolio name.
#pragma once

#include <string>

#include "platform/automation/variant.h"
#include "platform/host/fwd.h"
#include "platform/ui/list_controls.h"

namespace platform::ui {
class DTPicker;
}

namespace hdvo {

// Fills the combo box with the elements of an array (lower to upper bound) or with one non-empty
// text, and selects the first element equal to `selection` in lower case, else the first entry.
// An empty value leaves the box empty with nothing selected. Traced.
void Add_Combobox(platform::ui::ComboBox& combo, const platform::automation::Variant& items,
                  const platform::automation::Variant& selection = platform::automation::Variant::Missing());

// A numeric text with "." read as the user's decimal separator, written back as the number's
// text in the user's form; "" for a text that is no number. Traced.
std::string ToNumberStr(const std::string& text);

// The most decimal places a number format of the host shows.
inline constexpr std::int32_t kMostDecimalPlaces = 30;

// Sets the library's number format of amounts from the setting "txtDecimalPlaces" (default 2):
// "0." and that many zeros, or "0". A setting that is no whole number from 0 to
// `kMostDecimalPlaces` keeps the format as it was (through the error trap). Traced.
void GetNumberFormat();

// True when the name holds none of the 23 characters a portfolio name may not hold (space,
// @ & ! # $ * ( ) / \ ; : | " ' ? < > = + . -).
bool DopuskNameList(const std::string& name);

// Whether `name` can be a portfolio of `workbook`: its sheet and its journal sheet names are
// names the host takes for a sheet, every defined name it makes (the name and a key) is one the
// host takes, it is not "Total" in any case, and none of its defined names exists already or
// equals `LineTitleTotal` or `TotalTotal` (so X and XI, whose XIG would be one name, cannot both
// be portfolios).
bool PortfolioNameUsable(platform::host::Workbook& workbook, const std::string& name);

// ---- Functions and the help file ----
// The Saturday after the third Friday of the date's month (the day a monthly option expires),
// at midnight. Traced ("Hdvo4.Functions.ThirdFriday").
double ThirdFriday(double date);
// The transposed copy of a two-dimensional array, each dimension keeping its bounds; Empty for
// what is no array, and through the error trap for a one-dimensional one. Traced.
platform::automation::Variant TransMatrix(const platform::automation::Variant& matrix);
// Opens the help file "Holdivo.CHM" in the library's folder at the topic ("Support.htm" when
// none is given). Traced.
void RunHelpHoldivo(const platform::automation::Variant& topic = platform::automation::Variant::Missing());
// The expiry date to propose: 0 while the expiry picker is hidden; `myExperation` when it is a
// date other than 0 and the expiry shown is not before the deal date; else the first monthly
// expiry (`ThirdFriday`) not before the deal picker's date and time (0 without a deal date).
// Traced.
double DTPThirdFriday(platform::ui::DTPicker& DTPExperation,
                      const platform::automation::Variant& myExperation, platform::ui::DTPicker& DTPDate);

// The keys that follow a portfolio's name in its defined names on its own sheet, in the order
// they are defined.
inline constexpr const char* kSheetNameKeys[] = {"LineTitle",
                                                 "Total",
                                                 "Commission",
                                                 "Currency",
                                                 "OpeningBalance",
                                                 "IM",
                                                 "IG",
                                                 "E",
                                                 "OE",
                                                 "I",
                                                 "MR",
                                                 "PMV",
                                                 "CV",
                                                 "G",
                                                 "PG",
                                                 "LineMoney",
                                                 "LineParam",
                                                 "Total_CurrentValue"};
// The journal's title row: the portfolio's name and this key.
inline constexpr const char* kJournalKey = "_Transactions";
// The keys of the ten value cells of row 3, which columns D to M of the Total sheet mirror.
inline constexpr const char* kValueKeys[] = {"IM", "IG", "E", "OE", "I", "MR", "PMV", "CV", "G", "PG"};

}  // namespace hdvo
