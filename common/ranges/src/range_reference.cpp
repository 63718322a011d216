/*
 * Splits the text of a range reference into sheet, first cell and last cell, and checks it against
 * the workbook active in the host. ConvertToA1 brings R1C1 text into A1 style, MatchRangeReference
 * cuts text into parts with a per-thread regular expression, and PlaceRangeReference turns those
 * parts into a sheet name and two cell addresses.
 */
#include "nnaddin/range_reference.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/error_info.h"
#include "platform/automation/variant.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/regex/regexp.h"

namespace nnaddin {

namespace pa = platform::automation;

namespace {

constexpr std::int32_t kR1C1 = -4150;
constexpr std::int32_t kA1 = 1;

// One compiled grammar per thread: the pattern never changes.
platform::regex::RegExp& Grammar() {
  thread_local platform::regex::RegExp grammar;
  // The empty pattern doubles as the first-use mark, so each thread sets its grammar up once.
  if (grammar.Pattern().empty()) {
    grammar.Pattern(kRangeReferencePattern);
    grammar.IgnoreCase(true);
  }
  return grammar;
}

}  // namespace

std::optional<RangeReferenceParts> MatchRangeReference(std::string_view reference) {
  const platform::regex::MatchCollection matches = Grammar().Execute(reference);
  if (matches.Count() == 0) return std::nullopt;
  // Only the first match counts. Groups are read by position, so a change to the order of groups
  // in the pattern has to be repeated here.
  const auto& groups = matches.Item(0).SubMatches();
  RangeReferenceParts parts;
  parts.sheet_part = groups.Item(0);
  parts.sheet = groups.Item(1);
  parts.first_column = groups.Item(2);
  parts.first_row = groups.Item(3);
  parts.last_part = groups.Item(4);
  parts.last_column = groups.Item(5);
  parts.last_row = groups.Item(6);
  return parts;
}

std::int32_t RowNumberOf(const std::string& digits) { return pa::CLng(pa::Variant(digits)); }

std::string UnquoteSheetName(const std::string& name) {
  // The length test comes first: a lone quote is both front and back, and size() - 2 would wrap
  // around. A name like 'Q1''s' becomes Q1's.
  if (name.size() < 2 || name.front() != '\'' || name.back() != '\'') return name;
  return mReplace(std::string_view(name).substr(1, name.size() - 2), "''", "'");
}

std::string ConvertToA1(platform::host::Application& application, const std::string& reference) {
  std::string text = reference;
  try {
    if (application.ReferenceStyle == kR1C1) {
      text = pa::CStr(application.ConvertFormula(pa::Variant(reference), kR1C1, pa::Variant(kA1)));
      // Drops the workbook prefix: [Book1]Sheet1!$A$1 becomes Sheet1!$A$1.
      if (const auto bracket = text.find(']'); bracket != std::string::npos) text.erase(0, bracket + 1);
    }
  } catch (const std::exception&) {
    pa::ClearErrorInfo();
  }
  return text;
}

// The pattern is a regular expression, not literal text, and matches without regard to case.
std::string mReplace(std::string_view text, const std::string& pattern, std::string_view replacement) {
  platform::regex::RegExp re;
  re.Pattern(pattern);
  re.IgnoreCase(true);
  re.Global(true);
  return re.Replace(text, replacement);
}

bool PlaceRangeReference(platform::host::Application& application, const RangeReferenceParts& parts,
                         std::string& sheet, std::string& first_cell, std::string& last_cell) {
  sheet = parts.sheet;
  first_cell = parts.first_column + parts.first_row;
  last_cell = parts.last_column + parts.last_row;
  if (sheet.empty()) {
    pa::Ref<platform::host::Worksheet> active = application.ActiveSheet();
    if (!active) pa::RaiseError(pa::errnum::ObjectNotSet);
    sheet = active->Name();
    return true;
  }
  sheet = UnquoteSheetName(sheet);
  pa::Ref<platform::host::Workbook> book = application.ActiveWorkbook();
  if (!book) pa::RaiseError(pa::errnum::ObjectNotSet);
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const std::string wanted = lower(sheet);
  for (const auto& ws : book->SheetList()) {
    // The caller's spelling of the sheet name is kept, not the workbook's. When no sheet matches,
    // all three outputs come back empty.
    if (lower(ws->Name()) == wanted) return true;
  }
  sheet.clear();
  first_cell.clear();
  last_cell.clear();
  return false;
}

}  // namespace nnaddin
