/*
 * Implements the RegExp object on PCRE2. Setters only store values and drop the compiled form
 * where it depends on them; the first Execute, Test or Replace compiles the pattern, and so raises
 * its syntax errors, and later calls reuse the result. Execute and Replace share one loop,
 * ForEachMatch, which hands each match to a callback as byte offsets. The match data lives in the
 * compiled form and is overwritten by each match, so offsets must be used before the next one, and
 * one object must not run two matches at once.
 */
#include "platform/regex/regexp.h"

// Must come before the include: it makes the plain pcre2_ names stand for the 8-bit library, which
// fits UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <utility>

#include "platform/automation/error.h"

namespace platform::regex {

namespace {

namespace pa = platform::automation;

// Groups PCRE2's many compile errors under the few numbers of the scripting runtime; whatever has
// no closer text becomes 5017. The cases need no break because RaiseError does not return.
[[noreturn]] void RaiseSyntax(int pcre_error) {
  switch (pcre_error) {
    case PCRE2_ERROR_QUANTIFIER_INVALID:
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
      pa::RaiseError(kUnexpectedQuantifier, "Unexpected quantifier", kErrorSource);
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
      pa::RaiseError(kExpectedBracket, "Expected ']' in regular expression", kErrorSource);
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
      pa::RaiseError(kExpectedParen, "Expected ')' in regular expression", kErrorSource);
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE:
      pa::RaiseError(kInvalidRange, "Invalid range in character set", kErrorSource);
    default:
      pa::RaiseError(kSyntaxError, "Syntax error in regular expression", kErrorSource);
  }
}

// PCRE2 ends lines at line feeds only; in multiline mode "^" and "$" must also stop at a
// carriage return, so each anchor outside a character class gets that alternative.
std::string WithCarriageReturnAnchors(const std::string& pattern) {
  // For example, "^a$" becomes "(?:^|(?<=\r))a(?:$|(?=\r))". The groups take no number, so "$1"
  // and back references keep their meaning, and a look-around consumes nothing, so the carriage
  // return does not become part of the match.
  std::string out;
  out.reserve(pattern.size() + 16);
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // An escape is copied as a pair, so "\^" and "\$" stay literal, "\[" opens no class and "\]"
    // closes none.
    if (c == '\\') {
      out += c;
      if (i + 1 < pattern.size()) out += pattern[++i];
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      out += c;
      continue;
    }
    if (c == '[') {
      in_class = true;
      out += c;
      // An empty class "[]" or "[^]" closes at once; nothing to look past.
      if (i + 1 < pattern.size() && pattern[i + 1] == '^') out += pattern[++i];
      // This agrees with PCRE2_ALLOW_EMPTY_CLASS in Compile. If "]" were taken as a member here,
      // the class would seem to go on and the anchors after it would be left unchanged.
      if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
        out += pattern[++i];
        in_class = false;
      }
      continue;
    }
    if (c == '^') {
      out += "(?:^|(?<=\\r))";
    } else if (c == '$') {
      out += "(?:$|(?=\\r))";
    } else {
      out += c;
    }
  }
  return out;
}

[[noreturn]] void RaiseIndex() { pa::RaiseError(pa::errnum::InvalidProcedureCall); }

}  // namespace

const std::string& SubMatches::Item(std::int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndex();
  return values_[static_cast<std::size_t>(index)];
}

bool SubMatches::Matched(std::int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndex();
  return matched_[static_cast<std::size_t>(index)];
}

const Match& MatchCollection::Item(std::int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndex();
  return matches_[static_cast<std::size_t>(index)];
}

// Owns the compiled pattern and its match data. The checks in the destructor matter when Compile
// raises after the code was made but the match data was not.
struct RegExp::Compiled {
  pcre2_code* code = nullptr;
  pcre2_match_data* data = nullptr;
  std::uint32_t groups = 0;
  ~Compiled() {
    if (data) pcre2_match_data_free(data);
    if (code) pcre2_code_free(code);
  }
};

// Defined here rather than in the header because the unique_ptr member needs the complete Compiled
// type to delete it.
RegExp::RegExp() = default;
RegExp::~RegExp() = default;

void RegExp::Pattern(std::string pattern) {
  pattern_ = std::move(pattern);
  compiled_.reset();
}

void RegExp::Multiline(bool value) {
  // Only a real change costs a new compilation. Global has no such check because it steers the
  // match loop and not the compiled code.
  if (value != multiline_) compiled_.reset();
  multiline_ = value;
}

void RegExp::IgnoreCase(bool value) {
  if (value != ignore_case_) compiled_.reset();
  ignore_case_ = value;
}

// Returns the cached form or builds it. The result is stored only after each allocation has
// succeeded, so a pattern that fails leaves nothing behind and raises again on the next use.
RegExp::Compiled& RegExp::Compile() {
  if (compiled_) return *compiled_;
  std::uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX |
                          PCRE2_MATCH_UNSET_BACKREF;
  if (ignore_case_) options |= PCRE2_CASELESS;
  // The rewritten text is used for compiling only; pattern_ keeps what the caller set, and Pattern
  // returns that.
  const std::string source = multiline_ ? WithCarriageReturnAnchors(pattern_) : pattern_;
  if (multiline_) {
    options |= PCRE2_MULTILINE;
  } else {
    // Without this, "$" would also match before a final line feed.
    options |= PCRE2_DOLLAR_ENDONLY;
  }
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  if (!context) pa::RaiseError(pa::errnum::OutOfMemory);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), options,
                                   &error, &offset, context);
  // Freed before the error check, since RaiseSyntax leaves by an exception.
  pcre2_compile_context_free(context);
  if (!code) RaiseSyntax(error);
  auto compiled = std::make_unique<Compiled>();
  compiled->code = code;
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // an interpreter run when JIT is not available
  // Sized from the pattern, so there is room for the offsets of each group.
  compiled->data = pcre2_match_data_create_from_pattern(code, nullptr);
  if (!compiled->data) pa::RaiseError(pa::errnum::OutOfMemory);
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
  compiled_ = std::move(compiled);
  return *compiled_;
}

template <class Found>
void RegExp::ForEachMatch(std::string_view text, Found&& found) {
  Compiled& compiled = Compile();
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::size_t start = 0;
  // The end of the text is a valid start too: "x*" can match empty there, and an empty text is
  // tried once.
  while (start <= text.size()) {
    // The whole text is passed with a start offset, not the remaining part, so look-behinds see
    // what came before and "^" does not match at each new start. With Global, "^a" on "aa" matches
    // once.
    const int rc = pcre2_match(compiled.code, subject, text.size(), start, 0, compiled.data, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return;
    if (rc < 0) {
      if (rc == PCRE2_ERROR_NOMEMORY) pa::RaiseError(pa::errnum::OutOfMemory);
      // A match limit reached by a pathological pattern: no further match is reported.
      return;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled.data);
    const std::size_t begin = ovector[0];
    std::size_t end = ovector[1];
    // "\K" in a lookahead can report an end before the start; such a match is read as empty.
    if (end < begin) end = begin;
    found(begin, end, ovector, compiled.groups);
    if (!global_) return;
    if (end > begin) {
      start = end;
    } else {
      // One character further: past a whole UTF-8 sequence.
      start = end + 1;
      while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    }
  }
}

MatchCollection RegExp::Execute(std::string_view text) {
  MatchCollection matches;
  // Copies each match out of the shared offsets, so the collection stays valid when the object
  // matches again or its pattern changes.
  ForEachMatch(text,
               [&](std::size_t begin, std::size_t end, const PCRE2_SIZE* ovector, std::uint32_t groups) {
                 Match& match = matches.matches_.emplace_back();
                 match.value_.assign(text.substr(begin, end - begin));
                 match.first_index_ = static_cast<std::int32_t>(begin);
                 match.sub_matches_.values_.resize(groups);
                 match.sub_matches_.matched_.resize(groups);
                 for (std::uint32_t g = 0; g < groups; ++g) {
                   // Pair 0 is the whole match, so group g counted from 0 is found at pair g + 1.
                   const PCRE2_SIZE a = ovector[std::size_t{2} * (g + 1)];
                   const PCRE2_SIZE b = ovector[std::size_t{2} * (g + 1) + 1];
                   // A group that took no part keeps the empty text and false from the resize. For
                   // "(a)|(b)" on "b", item 0 is empty and unmatched and item 1 is "b".
                   if (a == PCRE2_UNSET || b < a) continue;
                   match.sub_matches_.values_[g].assign(text.substr(a, b - a));
                   match.sub_matches_.matched_[g] = true;
                 }
               });
  return matches;
}

// Makes a single attempt from the start, whatever Global says. A match stopped by a limit counts
// as no match, as it does in ForEachMatch.
bool RegExp::Test(std::string_view text) {
  Compiled& compiled = Compile();
  const int rc = pcre2_match(compiled.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             compiled.data, nullptr);
  if (rc == PCRE2_ERROR_NOMEMORY) pa::RaiseError(pa::errnum::OutOfMemory);
  return rc >= 0;
}

std::string RegExp::Replace(std::string_view text, std::string_view replacement) {
  std::string out;
  // End of the last match already handled; the text from here to the next match is copied
  // unchanged.
  std::size_t copied = 0;
  ForEachMatch(text,
               [&](std::size_t begin, std::size_t end, const PCRE2_SIZE* ovector, std::uint32_t groups) {
                 out.append(text.substr(copied, begin - copied));
                 auto group_text = [&](std::uint32_t g) {
                   const PCRE2_SIZE a = ovector[std::size_t{2} * g];
                   const PCRE2_SIZE b = ovector[std::size_t{2} * g + 1];
                   if (a != PCRE2_UNSET && b >= a) out.append(text.substr(a, b - a));
                 };
                 for (std::size_t i = 0; i < replacement.size(); ++i) {
                   const char c = replacement[i];
                   // A "$" at the very end has nothing after it to read and is copied as it is.
                   if (c != '$' || i + 1 == replacement.size()) {
                     out += c;
                     continue;
                   }
                   const char next = replacement[i + 1];
                   if (next == '$') {
                     out += '$';
                     ++i;
                   } else if (next == '&') {
                     out.append(text.substr(begin, end - begin));
                     ++i;
                   } else if (next == '`') {
                     out.append(text.substr(0, begin));
                     ++i;
                   } else if (next == '\'') {
                     out.append(text.substr(end));
                     ++i;
                   } else if (next >= '0' && next <= '9') {
                     const std::uint32_t one = static_cast<std::uint32_t>(next - '0');
                     const bool has_two =
                         i + 2 < replacement.size() && replacement[i + 2] >= '0' && replacement[i + 2] <= '9';
                     const std::uint32_t two =
                         has_two ? one * 10 + static_cast<std::uint32_t>(replacement[i + 2] - '0') : 0;
                     // Two digits are tried first. With 3 groups, "$12" is no group 12, so it
                     // falls to group 1 followed by a literal "2"; with 12 groups it is group 12.
                     // "$01" means group 1 and uses up both digits.
                     if (has_two && two >= 1 && two <= groups) {
                       group_text(two);
                       i += 2;
                     } else if (one >= 1 && one <= groups) {
                       group_text(one);
                       i += 1;
                     } else {
                       // No such group: only the "$" is written here, and the digit follows as
                       // plain text on the next turn, so "$0" stays "$0".
                       out += c;
                     }
                   } else {
                     out += c;
                   }
                 }
                 copied = end;
               });
  // The rest after the last match, or the whole text when nothing matched.
  out.append(text.substr(copied));
  return out;
}

}  // namespace platform::regex
