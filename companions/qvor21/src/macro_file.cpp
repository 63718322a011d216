/*
 * Turns macro names and definitions into quoted, comma separated lines and reads them back. Quotes
 * inside a field are doubled on writing and halved on reading, so commas, quotes and line breaks
 * survive the round trip. The reader sees the text as one run of fields taken two at a time, and
 * it hands over each pair at once, so pairs ahead of a broken one have already reached the
 * callback when the result is false.
 */
#include "qvor/macro_file.h"

#include <optional>

namespace qvor {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  void SkipBlankLines() {
    while (!AtEnd() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  }

  // The next field; nullopt at the end of the text or for a quoted field left open.
  std::optional<std::string> Next() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
    if (AtEnd()) return std::nullopt;
    std::string field;
    if (text_[pos_] == '"') {
      ++pos_;
      for (;;) {
        if (AtEnd()) return std::nullopt;
        const char c = text_[pos_++];
        if (c != '"') {
          field += c;
        } else if (!AtEnd() && text_[pos_] == '"') {
          // A doubled quote stands for one: "a""b" in the file reads as a"b.
          field += '"';
          ++pos_;
        } else {
          break;
        }
      }
      while (!AtEnd() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    } else {
      while (!AtEnd() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) field += text_[pos_++];
      while (!field.empty() && IsBlank(field.back())) field.pop_back();
    }
    SkipDelimiter();
    return field;
  }

 private:
  void SkipDelimiter() {
    if (AtEnd()) return;
    if (text_[pos_] == ',' || text_[pos_] == '\n') {
      ++pos_;
    } else if (text_[pos_] == '\r') {
      ++pos_;
      // CR LF counts as one delimiter; otherwise the LF would read as an extra empty field.
      if (!AtEnd() && text_[pos_] == '\n') ++pos_;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string MacroFileLine(std::string_view name, std::string_view definition) {
  std::string line;
  // The 7 covers four quotes, the comma and CR LF; doubled quotes come on top.
  line.reserve(name.size() + definition.size() + 7);
  AppendQuoted(line, name);
  line += ',';
  AppendQuoted(line, definition);
  line += "\r\n";
  return line;
}

bool ReadMacroFile(std::string_view text,
                   const std::function<void(std::string name, std::string definition)>& pair) {
  FieldReader reader(text);
  for (;;) {
    reader.SkipBlankLines();
    if (reader.AtEnd()) return true;
    std::optional<std::string> name = reader.Next();
    if (!name) return false;
    // A line end separates fields just as a comma does, so the definition may stand on the line
    // after its name.
    std::optional<std::string> definition = reader.Next();
    if (!definition) return false;
    pair(std::move(*name), std::move(*definition));
  }
}

}  // namespace qvor
