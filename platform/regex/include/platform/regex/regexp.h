// Regular expressions with the object model and matching rules of the scripting runtime's
// RegExp object, over PCRE2:
//
//   RegExp re;
//   re.Pattern("^(\\w+)=(\\d+)$");
//   re.Global(true);
//   re.Multiline(true);
//   MatchCollection matches = re.Execute(text);   // every match, left to right
//   for (const Match& m : matches) use(m.Value(), m.FirstIndex(), m.SubMatches().Item(0));
//   std::string swapped = re.Replace(text, "$2=$1");
//
// Rules kept from that runtime:
// - Without `Global`, `Execute` finds the first match only and `Replace` replaces it only.
// - After an empty match the search goes on one character further, so every position is tried
//   once ("x*" on "abc" matches four times).
// - With `Multiline`, "^" matches at the start and after every line feed or carriage return,
//   "$" at the end and before every line feed or carriage return. Without it they match at the
//   very start and the very end of the text only (a final line feed is not skipped).
// - "." matches any character but a line feed.
// - `IgnoreCase` compares letters without regard to case.
// - `Replace` reads "$1" to "$99" as the text of a group (two digits when that group exists,
//   else one), "$&" as the whole match, "$`" and "$'" as the text before and after it and "$$"
//   as one "$"; any other "$" stays as it is.
// - A pattern that does not compile raises a run-time error when it is first used (`Execute`,
//   `Test`, `Replace`): 5017 "Syntax error in regular expression", or the closer texts 5018
//   "Unexpected quantifier", 5019 "Expected ']' in regular expression", 5020 "Expected ')' in
//   regular expression", 5021 "Invalid range in character set"; source
//   "Microsoft VBScript runtime error".
//
// Texts are UTF-8; positions and lengths count bytes. Bytes that do not form UTF-8 are
// matched as text that no character class or letter matches, never rejected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

// Run-time error numbers of patterns.
inline constexpr std::int32_t kSyntaxError = 5017;
inline constexpr std::int32_t kUnexpectedQuantifier = 5018;
inline constexpr std::int32_t kExpectedBracket = 5019;
inline constexpr std::int32_t kExpectedParen = 5020;
inline constexpr std::int32_t kInvalidRange = 5021;
inline constexpr const char kErrorSource[] = "Microsoft VBScript runtime error";

// The groups of one match, numbered from 0 (the pattern's first group). A group that took no
// part in the match reads as the empty text (the runtime's Empty).
class SubMatches {
 public:
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(values_.size()); }
  // Raises 5 (invalid procedure call) outside 0 to Count - 1.
  const std::string& Item(std::int32_t index) const;
  // Whether the group took part in the match.
  bool Matched(std::int32_t index) const;

 private:
  friend class RegExp;
  std::vector<std::string> values_;
  std::vector<bool> matched_;
};

class Match {
 public:
  const std::string& Value() const noexcept { return value_; }
  // Offset of the match in the text, from 0.
  std::int32_t FirstIndex() const noexcept { return first_index_; }
  std::int32_t Length() const noexcept { return static_cast<std::int32_t>(value_.size()); }
  const class SubMatches& SubMatches() const noexcept { return sub_matches_; }

 private:
  friend class RegExp;
  std::string value_;
  std::int32_t first_index_ = 0;
  class SubMatches sub_matches_;
};

class MatchCollection {
 public:
  std::int32_t Count() const noexcept { return static_cast<std::int32_t>(matches_.size()); }
  // Raises 5 (invalid procedure call) outside 0 to Count - 1.
  const Match& Item(std::int32_t index) const;
  std::vector<Match>::const_iterator begin() const noexcept { return matches_.begin(); }
  std::vector<Match>::const_iterator end() const noexcept { return matches_.end(); }

 private:
  friend class RegExp;
  std::vector<Match> matches_;
};

class RegExp {
 public:
  RegExp();
  ~RegExp();
  RegExp(const RegExp&) = delete;
  RegExp& operator=(const RegExp&) = delete;

  const std::string& Pattern() const noexcept { return pattern_; }
  void Pattern(std::string pattern);
  bool Global() const noexcept { return global_; }
  void Global(bool value) noexcept { global_ = value; }
  bool Multiline() const noexcept { return multiline_; }
  void Multiline(bool value);
  bool IgnoreCase() const noexcept { return ignore_case_; }
  void IgnoreCase(bool value);

  MatchCollection Execute(std::string_view text);
  bool Test(std::string_view text);
  std::string Replace(std::string_view text, std::string_view replacement);

 private:
  struct Compiled;
  Compiled& Compile();
  // Calls `found(start, end, ovector)` for each match; stops after the first without Global.
  template <class Found>
  void ForEachMatch(std::string_view text, Found&& found);

  std::string pattern_;
  bool global_ = false;
  bool multiline_ = false;
  bool ignore_case_ = false;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace platform::regex
