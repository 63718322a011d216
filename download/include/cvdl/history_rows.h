// What the readers of the history replies (Yahoo prices and dividends, Google, Pifin) share:
// blank lines, the header's column names, the rows that cannot be read, and the row order.
// Real replies end with a blank line, hold rows of "null", "nan" or "-" for a day without
// prices, and put their columns in either order; a reader skips the blank lines, leaves the
// rows it cannot read out, reports them once per download, and delivers the rest.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cvdl {

// Whether a line holds nothing but blanks (spaces, tabs, a carriage return).
bool IsBlankLine(std::string_view line);

// The fields of a header or row split at every `separators` character; an empty line gives one
// empty field.
void SplitRow(std::string_view line, std::string_view separators, std::vector<std::string_view>& fields);

// The place of each of `names` among the header's fields, the names compared without regard
// to letter case and to blanks at the fields' ends (a UTF-8 byte-order mark before the first
// field is passed over); no value when any name is missing. The first equal field counts.
std::optional<std::vector<std::size_t>> ColumnsByName(const std::vector<std::string_view>& header,
                                                      std::initializer_list<std::string_view> names);

// The rows of one download that could not be read: how many, and the first of them.
class LeftOutRows {
 public:
  void Add(std::string_view line);
  void Add(const LeftOutRows& other);
  std::size_t Count() const noexcept { return count_; }
  // The first row left out, as the reply had it (without a final carriage return).
  const std::string& First() const noexcept { return first_; }
  // The one line the log gets: "<source>, <ticker>: <n> rows that could not be read were left
  // out; the first: <row>". The row is cut to 200 characters and control characters become
  // spaces, so a reply cannot add lines to the log.
  std::string Text(std::string_view source, std::string_view ticker) const;
  // Writes that line to the event log as a warning under the library's title; nothing when
  // no row was left out.
  void Report(std::string_view source, std::string_view ticker) const;

 private:
  std::size_t count_ = 0;
  std::string first_;
};

// Rows in the order of their dates, oldest first: reversed when the first row's date is later
// than the last row's (the service's own order, newest first); kept as they are otherwise.
template <class Row, class DateOf>
void OldestFirst(std::vector<Row>& rows, DateOf&& date_of) {
  if (rows.size() > 1 && date_of(rows.front()) > date_of(rows.back())) {
    for (std::size_t i = 0, j = rows.size() - 1; i < j; ++i, --j) std::swap(rows[i], rows[j]);
  }
}

}  // namespace cvdl
