// Reading a workbook: liborcus parses the package and calls our import factory, which fills
// the object model directly. What liborcus does not pass on (sheet states, hidden names, wrap
// text, zoom, custom document properties) is read from the package's parts beforehand.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <orcus/orcus_xlsx.hpp>
#include <pugixml.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "carried.h"
#include "charts.h"
#include "files_internal.h"
#include "package.h"
#include "read_limits.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/host/application.h"
#include "platform/host/constants.h"
#include "platform/host/detail/formula.h"
#include "platform/host/detail/internal.h"
#include "platform/host/formats.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/workbook_files.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/dates.h"
#include "platform/system/paths.h"
#include "platform/xml/document.h"

namespace platform::host {

using namespace platform::automation;
namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

namespace files {

double ModelColumnWidth(double packageWidth) {
  if (!(packageWidth > 0)) return 0;
  const double pixels = std::round(std::min(packageWidth, 300.0) * 7);
  const double chars = pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
  return std::min(255.0, std::round(chars * 100) / 100);
}

}  // namespace files

namespace {

// Thrown inside the reader with the reason; turned into 1004 naming the file.
struct ReadFailure {
  std::string reason;
};

[[noreturn]] void Damaged(std::string reason) { throw ReadFailure{std::move(reason)}; }

std::string LocalName(const std::string& name) {
  const auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// What the package's parts say beyond what liborcus passes on.
struct Extras {
  std::map<std::string, std::string> sheetState;                // sheet name -> "hidden" / "veryHidden"
  std::map<std::string, std::string> sheetPart;                 // sheet name -> its part in the package
  std::vector<std::pair<std::string, std::string>> sheetOrder;  // (sheet name, part) in the workbook's order
  std::set<std::pair<std::string, long>> hiddenNames;           // (name, localSheetId or -1)
  std::map<std::string, double> zoom;                           // sheet name -> percent
  std::set<std::string> noGridlines;                            // sheet names
  std::set<std::string> rightToLeft;                            // sheet names
  // Panes frozen with state="frozenSplit", which liborcus takes for a split: sheet name ->
  // (rows, columns) frozen.
  std::map<std::string, std::pair<long, long>> frozenSplit;
  struct Alignment {
    bool wrap = false;
    std::string horizontal;
    std::int32_t rotation = 0;  // textRotation
    bool unlocked = false;      // <protection locked="0">
    bool hidden = false;        // <protection hidden="1">
  };
  std::optional<long> activeTab;  // the workbook view's active sheet, by position
  std::vector<Alignment> alignments;     // by cell format (xf) index
  std::vector<std::int32_t> underlines;  // by font index
  struct FontMarks {
    bool strike = false;
    std::int32_t script = 0;  // 1 superscript, 2 subscript
  };
  std::vector<FontMarks> fontMarks;  // by font index
  struct Differential {
    std::optional<std::int32_t> fontColor, interiorColor;
    std::optional<bool> bold;
  };
  std::vector<Differential> dxfs;
  // sheet name -> (first column, last column, cell format) of <col style>, 1-based columns
  std::map<std::string, std::vector<std::array<long, 3>>> columnStyles;
  struct Property {
    std::string name, type, value;
  };
  std::vector<Property> properties;
  bool date1904 = false;  // <workbookPr date1904>
};

std::vector<platform::xml::Node> Children(const platform::xml::Node& n, std::string_view local) {
  std::vector<platform::xml::Node> out;
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && LocalName(c.Name()) == local) out.push_back(c);
  return out;
}

platform::xml::Node Child(const platform::xml::Node& n, std::string_view local) {
  for (const auto& c : n.ChildNodes())
    if (c.Kind() == platform::xml::NodeKind::Element && LocalName(c.Name()) == local) return c;
  return {};
}

std::string Attr(const platform::xml::Node& n, std::string_view local) {
  for (const auto& a : n.Attributes())
    if (LocalName(a.Name()) == local) return a.Value();
  return {};
}

bool Load(platform::xml::Document& doc, const std::optional<std::string>& text) {
  return text && doc.LoadText(*text) && doc.DocumentElement();
}

void ReadColumnStyles(const std::string& head, const std::string& sheet, Extras& x);

// The sheetViews element at the head of a sheet part, without reading the cells after it.
void ReadSheetHead(files::PackageReader& pkg, const std::string& part, const std::string& sheet, Extras& x) {
  const auto head = pkg.Read(part, 1 << 16);
  if (!head) return;
  ReadColumnStyles(*head, sheet, x);
  const auto data = head->find("sheetData");
  const auto start = head->find("sheetViews");
  if (start == std::string::npos || (data != std::string::npos && data < start)) return;
  const auto open = head->rfind('<', start);
  const auto close = head->find("sheetViews>", start + 10);
  if (open == std::string::npos || close == std::string::npos) return;
  platform::xml::Document doc;
  if (!doc.LoadText(std::string_view(*head).substr(open, close + 11 - open))) return;
  const auto view = Child(doc.DocumentElement(), "sheetView");
  if (!view) return;
  const std::string zoom = Attr(view, "zoomScale");
  if (!zoom.empty()) {
    const double z = std::strtod(zoom.c_str(), nullptr);
    if (z >= 10 && z <= 400) x.zoom[sheet] = z;
  }
  if (Attr(view, "showGridLines") == "0" || Attr(view, "showGridLines") == "false")
    x.noGridlines.insert(sheet);
  if (Attr(view, "rightToLeft") == "1" || Attr(view, "rightToLeft") == "true") x.rightToLeft.insert(sheet);
  if (const auto pane = Child(view, "pane"); pane && Attr(pane, "state") == "frozenSplit") {
    const long rows = std::strtol(Attr(pane, "ySplit").c_str(), nullptr, 10);
    const long columns = std::strtol(Attr(pane, "xSplit").c_str(), nullptr, 10);
    if (rows >= 0 && columns >= 0 && rows < MaxRows && columns < MaxColumns && rows + columns > 0)
      x.frozenSplit[sheet] = {rows, columns};
  }
}

// Column formats (<col style>), which liborcus does not pass on; they stand before the cells.
void ReadColumnStyles(const std::string& head, const std::string& sheet, Extras& x) {
  const auto data = head.find("sheetData");
  const auto start = head.find("<cols>");
  if (start == std::string::npos || (data != std::string::npos && data < start)) return;
  const auto close = head.find("</cols>", start);
  if (close == std::string::npos) return;
  platform::xml::Document doc;
  if (!doc.LoadText(std::string_view(head).substr(start, close + 7 - start))) return;
  for (const auto& col : Children(doc.DocumentElement(), "col")) {
    const std::string style = Attr(col, "style");
    if (style.empty()) continue;
    const long lo = std::strtol(Attr(col, "min").c_str(), nullptr, 10);
    const long hi = std::strtol(Attr(col, "max").c_str(), nullptr, 10);
    if (lo < 1 || hi < lo || lo > MaxColumns) continue;
    x.columnStyles[sheet].push_back(
        {lo, std::min<long>(hi, MaxColumns), std::strtol(style.c_str(), nullptr, 10)});
  }
}

// Whether a part is well-formed XML as liborcus needs it: one root element, no text beside it,
// no attribute twice on an element. Checked in place on the part's own text, with a tree of
// its elements only (texts embedded in them), as a sheet of a million cells needs.
// In a sheet part (`limits` given), the array formulas' blocks are counted from their decoded
// attributes, in every spelling XML allows, before the part reader makes room for them.
bool WellFormed(std::string& text, const std::string& part = {}, files::ReadLimits* limits = nullptr) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
      text.data(), text.size(), pugi::parse_minimal | pugi::parse_embed_pcdata | pugi::parse_escapes);
  // Running out of memory is reported as that, not as damage: the file may be sound.
  if (parsed.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!parsed) return false;
  int elements = 0;
  for (pugi::xml_node child : doc.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
  }
  if (elements != 1) return false;
  const pugi::xml_node root = doc.document_element();
  for (pugi::xml_node n = root; n;) {
    if (limits && n.type() == pugi::node_element) {
      const char* name = n.name();
      if (const char* colon = std::strrchr(name, ':')) name = colon + 1;
      if (std::strcmp(name, "f") == 0 && std::strcmp(n.attribute("t").value(), "array") == 0)
        limits->CountArray(part, n.attribute("ref").value());
    }
    if (n.type() == pugi::node_element && n.first_attribute() && n.first_attribute().next_attribute()) {
      // Pairwise for the few attributes of a usual element, through a set for many.
      std::size_t count = 0;
      for (pugi::xml_attribute a = n.first_attribute(); a && count <= 16; a = a.next_attribute()) ++count;
      if (count <= 16) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute())
            if (std::strcmp(a.name(), b.name()) == 0) return false;
      } else {
        std::set<std::string_view> seen;
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          if (!seen.insert(a.name()).second) return false;
      }
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return true;
}

Extras ReadExtras(const std::string& bytes) {
  Extras x;
  files::PackageReader pkg(bytes);
  // The part reader trusts its input to be well-formed (a damaged part can stop the process), so
  // every XML part is checked here first.
  const std::vector<std::string> names = pkg.Names();
  const std::set<std::string> present(names.begin(), names.end());
  // What the parts may cost is counted on the way: cells, unpacked bytes and array formulas.
  files::ReadLimits limits;
  for (const std::string& name : names) {
    const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                         (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0));
    if (!xml) continue;
    std::optional<std::string> text = pkg.Read(name);
    if (!text) continue;
    limits.CountPart(name, *text);
    const bool sheet = name.compare(0, 14, "xl/worksheets/") == 0;
    if (!WellFormed(*text, name, sheet ? &limits : nullptr))
      throw files::PackageError("its part " + name + " is no well-formed XML");
  }
  platform::xml::Document book;
  if (Load(book, pkg.Read("xl/workbook.xml"))) {
    const std::string system = Attr(Child(book.DocumentElement(), "workbookPr"), "date1904");
    x.date1904 = system == "1" || system == "true";
    std::map<std::string, std::string> targets;
    platform::xml::Document rels;
    if (Load(rels, pkg.Read("xl/_rels/workbook.xml.rels")))
      for (const auto& r : Children(rels.DocumentElement(), "Relationship"))
        targets[Attr(r, "Id")] = Attr(r, "Target");
    if (const auto view = Child(Child(book.DocumentElement(), "bookViews"), "workbookView")) {
      const std::string tab = Attr(view, "activeTab");
      if (!tab.empty()) x.activeTab = std::strtol(tab.c_str(), nullptr, 10);
    }
    for (const auto& s : Children(Child(book.DocumentElement(), "sheets"), "sheet")) {
      const std::string name = Attr(s, "name");
      const std::string state = Attr(s, "state");
      if (!state.empty()) x.sheetState[name] = state;
      const auto t = targets.find(Attr(s, "id"));
      if (t == targets.end() || t->second.empty())
        throw files::PackageError("the sheet '" + name + "' that the workbook lists has no part");
      const std::string part = t->second.front() == '/' ? t->second.substr(1) : "xl/" + t->second;
      if (!present.count(part))
        throw files::PackageError("the sheet '" + name +
                                  "' that the workbook lists is missing: the package has no part " + part);
      x.sheetPart[name] = part;
      x.sheetOrder.emplace_back(name, part);
      ReadSheetHead(pkg, part, name, x);
    }
    for (const auto& d : Children(Child(book.DocumentElement(), "definedNames"), "definedName")) {
      const std::string hidden = Attr(d, "hidden");
      if (hidden != "1" && hidden != "true") continue;
      const std::string local = Attr(d, "localSheetId");
      x.hiddenNames.insert({Attr(d, "name"), local.empty() ? -1L : std::strtol(local.c_str(), nullptr, 10)});
    }
  }
  platform::xml::Document styles;
  if (Load(styles, pkg.Read("xl/styles.xml")))
    for (const auto& xf : Children(Child(styles.DocumentElement(), "cellXfs"), "xf")) {
      Extras::Alignment a;
      if (const auto al = Child(xf, "alignment")) {
        const std::string wrap = Attr(al, "wrapText");
        a.wrap = wrap == "1" || wrap == "true";
        a.horizontal = Attr(al, "horizontal");
        const long rotation = std::strtol(Attr(al, "textRotation").c_str(), nullptr, 10);
        a.rotation = (rotation > 0 && rotation <= 180) || rotation == 255 ? static_cast<std::int32_t>(rotation) : 0;
      }
      if (const auto p = Child(xf, "protection")) {
        const std::string locked = Attr(p, "locked");
        a.unlocked = locked == "0" || locked == "false";
        const std::string hidden = Attr(p, "hidden");
        a.hidden = hidden == "1" || hidden == "true";
      }
      x.alignments.push_back(a);
    }
  if (styles.DocumentElement()) {
    auto rgb = [](const platform::xml::Node& color) -> std::optional<std::int32_t> {
      const std::string v = Attr(color, "rgb");
      if (v.size() != 8) return std::nullopt;
      const unsigned long argb = std::strtoul(v.c_str(), nullptr, 16);
      return files::FromRgb((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
    };
    for (const auto& font : Children(Child(styles.DocumentElement(), "fonts"), "font")) {
      std::int32_t u = xl::None;
      if (const auto e = Child(font, "u"))
        u = Attr(e, "val") == "double" || Attr(e, "val") == "doubleAccounting" ? xl::UnderlineDouble
            : Attr(e, "val") == "none"                                         ? xl::None
                                                                               : xl::UnderlineSingle;
      x.underlines.push_back(u);
      Extras::FontMarks m;
      if (const auto e = Child(font, "strike")) m.strike = Attr(e, "val") != "0" && Attr(e, "val") != "false";
      if (const auto e = Child(font, "vertAlign"))
        m.script = Attr(e, "val") == "superscript" ? 1 : Attr(e, "val") == "subscript" ? 2 : 0;
      x.fontMarks.push_back(m);
    }
    for (const auto& dxf : Children(Child(styles.DocumentElement(), "dxfs"), "dxf")) {
      Extras::Differential d;
      if (const auto font = Child(dxf, "font")) {
        if (const auto c = Child(font, "color")) d.fontColor = rgb(c);
        if (const auto b = Child(font, "b")) d.bold = Attr(b, "val") != "0" && Attr(b, "val") != "false";
      }
      if (const auto fill = Child(Child(dxf, "fill"), "patternFill")) {
        if (const auto c = Child(fill, "bgColor"))
          d.interiorColor = rgb(c);
        else if (const auto c2 = Child(fill, "fgColor"))
          d.interiorColor = rgb(c2);
      }
      x.dxfs.push_back(d);
    }
  }
  platform::xml::Document custom;
  if (Load(custom, pkg.Read("docProps/custom.xml")))
    for (const auto& p : Children(custom.DocumentElement(), "property")) {
      for (const auto& v : p.ChildNodes()) {
        if (v.Kind() != platform::xml::NodeKind::Element) continue;
        x.properties.push_back({Attr(p, "name"), LocalName(v.Name()), v.Text()});
        break;
      }
    }
  return x;
}

// Number formats the package refers to by number alone.
std::string BuiltinNumberFormat(std::size_t id) {
  switch (id) {
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "$#,##0_);($#,##0)";
    case 6:
      return "$#,##0_);[Red]($#,##0)";
    case 7:
      return "$#,##0.00_);($#,##0.00)";
    case 8:
      return "$#,##0.00_);[Red]($#,##0.00)";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";
    case 14:
      return "m/d/yyyy";
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return "h:mm AM/PM";
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    case 22:
      return "m/d/yyyy h:mm";
    case 37:
      return "#,##0_);(#,##0)";
    case 38:
      return "#,##0_);[Red](#,##0)";
    case 39:
      return "#,##0.00_);(#,##0.00)";
    case 40:
      return "#,##0.00_);[Red](#,##0.00)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mm:ss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return "General";
  }
}

// Character data as it stands in the XML text, its entity and character references replaced.
std::string XmlText(std::string_view s) {
  if (s.find('&') == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t semi = s[i] == '&' ? s.find(';', i) : std::string_view::npos;
    if (semi == std::string_view::npos || semi - i > 10) {
      out += s[i++];
      continue;
    }
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    unsigned long code = 0;
    if (ref == "amp") code = '&';
    else if (ref == "lt") code = '<';
    else if (ref == "gt") code = '>';
    else if (ref == "quot") code = '"';
    else if (ref == "apos") code = '\'';
    else if (ref.size() > 1 && ref[0] == '#')
      code = ref[1] == 'x' ? std::strtoul(std::string(ref.substr(2)).c_str(), nullptr, 16)
                           : std::strtoul(std::string(ref.substr(1)).c_str(), nullptr, 10);
    if (code == 0 || code > 0x10FFFF) {
      out += s[i++];
      continue;
    }
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
    i = semi + 1;
  }
  return out;
}

// A text as the package writes it, with characters XML cannot hold escaped as _xHHHH_ (and an
// underscore that would start such an escape written _x005F_).
std::string DecodeEscapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '_' && i + 7 <= s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                    s.begin() + static_cast<std::ptrdiff_t>(i) + 6,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      const auto code =
          static_cast<unsigned>(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16));
      if (code < 0x80) {
        out += static_cast<char>(code);
      } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
      } else if (code >= 0xD800 && code < 0xE000) {
        out += "\xEF\xBF\xBD";  // half of a surrogate pair: no character of its own
      } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 7;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// The most characters a cell's text holds; the writer holds to it too.
constexpr std::size_t kMaxCellText = 32767;

// The text cut after `most` characters (UTF-8 sequences); true when it was longer.
bool CutToCharacters(std::string& s, std::size_t most) {
  if (s.size() <= most) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (characters++ == most) {
      s.resize(i);
      return true;
    }
  }
  return false;
}

class SharedStrings : public iface::import_shared_strings {
 public:
  std::size_t append(std::string_view raw) override {
    std::string s = DecodeEscapes(raw);
    if (CutToCharacters(s, kMaxCellText)) cut.insert(strings.size());
    strings.emplace_back(s);
    if (indexed_) index_.emplace(strings.back(), strings.size() - 1);
    return strings.size() - 1;
  }
  std::size_t add(std::string_view s) override {
    if (!indexed_) {
      for (std::size_t i = 0; i < strings.size(); ++i) index_.emplace(strings[i], i);
      indexed_ = true;
    }
    if (auto it = index_.find(std::string(s)); it != index_.end()) return it->second;
    return append(s);
  }
  void set_segment_font(std::size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                              ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { segments_ += s; }
  std::size_t commit_segments() override {
    const std::size_t i = append(segments_);
    segments_.clear();
    return i;
  }

  std::vector<std::string> strings;
  std::unordered_set<std::size_t> cut;  // the texts cut to kMaxCellText

 private:
  std::string segments_;
  std::unordered_map<std::string, std::size_t> index_;
  bool indexed_ = false;
};

struct FontData {
  std::string name = "Calibri";
  double size = 11;
  bool bold = false, italic = false;
  std::int32_t underline = xl::None;
  std::optional<std::int32_t> color;
};

struct FillData {
  bool solid = false;
  std::optional<std::int32_t> fg, bg;
};

struct XfData {
  std::size_t font = 0, fill = 0, border = 0, numberFormat = 0;
  std::int32_t horizontal = xl::HAlignGeneral;
  std::int32_t vertical = xl::VAlignBottom;
};

class Styles : public iface::import_styles {
 public:
  explicit Styles(const Extras& extras) : extras_(extras) {}

  void set_font_count(std::size_t) override {}
  void set_font_bold(bool b) override { font_.bold = b; }
  void set_font_italic(bool b) override { font_.italic = b; }
  void set_font_name(std::string_view s) override { font_.name = std::string(s); }
  void set_font_size(double point) override {
    if (point > 0 && point < 1000) font_.size = point;
  }
  void set_font_underline(ss::underline_t e) override {
    switch (e) {
      case ss::underline_t::none:
        font_.underline = xl::None;
        break;
      case ss::underline_t::double_line:
      case ss::underline_t::double_accounting:
        font_.underline = xl::UnderlineDouble;
        break;
      default:
        font_.underline = xl::UnderlineSingle;
        break;
    }
  }
  void set_font_underline_width(ss::underline_width_t) override {}
  void set_font_underline_mode(ss::underline_mode_t) override {}
  void set_font_underline_type(ss::underline_type_t) override {}
  void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
  void set_font_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g, ss::color_elem_t b) override {
    font_.color = files::FromRgb(r, g, b);
  }
  void set_strikethrough_style(ss::strikethrough_style_t) override {}
  void set_strikethrough_type(ss::strikethrough_type_t) override {}
  void set_strikethrough_width(ss::strikethrough_width_t) override {}
  void set_strikethrough_text(ss::strikethrough_text_t) override {}
  std::size_t commit_font() override {
    fonts_.push_back(font_);
    font_ = FontData{};
    return fonts_.size() - 1;
  }

  void set_fill_count(std::size_t) override {}
  void set_fill_pattern_type(ss::fill_pattern_t fp) override {
    fill_.solid = fp == ss::fill_pattern_t::solid;
  }
  void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                         ss::color_elem_t b) override {
    fill_.fg = files::FromRgb(r, g, b);
  }
  void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                         ss::color_elem_t b) override {
    fill_.bg = files::FromRgb(r, g, b);
  }
  std::size_t commit_fill() override {
    fills_.push_back(fill_);
    fill_ = FillData{};
    return fills_.size() - 1;
  }

  void set_border_count(std::size_t) override {}
  void set_border_style(ss::border_direction_t dir, ss::border_style_t style) override {
    BorderLine* line = Edge(dir);
    if (!line) return;
    std::int32_t ls = xl::Continuous, w = xl::Thin;
    switch (style) {
      case ss::border_style_t::none:
      case ss::border_style_t::unknown:
        ls = xl::None;
        break;
      case ss::border_style_t::hair:
        w = xl::Hairline;
        break;
      case ss::border_style_t::medium:
        w = xl::Medium;
        break;
      case ss::border_style_t::thick:
        w = xl::Thick;
        break;
      case ss::border_style_t::dashed:
        ls = -4115;
        break;
      case ss::border_style_t::medium_dashed:
        ls = -4115, w = xl::Medium;
        break;
      case ss::border_style_t::dotted:
        ls = -4118;
        break;
      case ss::border_style_t::double_border:
      case ss::border_style_t::double_thin:
        ls = -4119, w = xl::Thick;
        break;
      case ss::border_style_t::dash_dot:
        ls = 4;
        break;
      case ss::border_style_t::medium_dash_dot:
        ls = 4, w = xl::Medium;
        break;
      case ss::border_style_t::dash_dot_dot:
        ls = 5;
        break;
      case ss::border_style_t::medium_dash_dot_dot:
        ls = 5, w = xl::Medium;
        break;
      case ss::border_style_t::slant_dash_dot:
        ls = 13, w = xl::Medium;
        break;
      default:
        break;
    }
    line->lineStyle = ls;
    line->weight = w;
  }
  void set_border_color(ss::border_direction_t dir, ss::color_elem_t, ss::color_elem_t r, ss::color_elem_t g,
                        ss::color_elem_t b) override {
    if (BorderLine* line = Edge(dir)) line->color = files::FromRgb(r, g, b);
  }
  void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
  std::size_t commit_border() override {
    borders_.push_back(border_);
    border_ = {};
    return borders_.size() - 1;
  }

  void set_cell_hidden(bool) override {}
  void set_cell_locked(bool) override {}
  void set_cell_print_content(bool) override {}
  void set_cell_formula_hidden(bool) override {}
  std::size_t commit_cell_protection() override { return 0; }

  void set_number_format_count(std::size_t) override {}
  void set_number_format_identifier(std::size_t id) override { numberFormatId_ = id; }
  void set_number_format_code(std::string_view s) override { numberFormatCode_ = std::string(s); }
  std::size_t commit_number_format() override {
    numberFormats_[numberFormatId_] = numberFormatCode_;
    numberFormatCode_.clear();
    return numberFormatId_;
  }

  void set_cell_xf_count(std::size_t) override {}
  void set_cell_style_xf_count(std::size_t) override {}
  void set_dxf_count(std::size_t) override {}
  void set_xf_font(std::size_t index) override { xf_.font = index; }
  void set_xf_fill(std::size_t index) override { xf_.fill = index; }
  void set_xf_border(std::size_t index) override { xf_.border = index; }
  void set_xf_protection(std::size_t) override {}
  void set_xf_number_format(std::size_t index) override { xf_.numberFormat = index; }
  void set_xf_style_xf(std::size_t) override {}
  void set_xf_apply_alignment(bool) override {}
  void set_xf_horizontal_alignment(ss::hor_alignment_t align) override {
    switch (align) {
      case ss::hor_alignment_t::left:
        xf_.horizontal = xl::HAlignLeft;
        break;
      case ss::hor_alignment_t::center:
        xf_.horizontal = xl::HAlignCenter;
        break;
      case ss::hor_alignment_t::right:
        xf_.horizontal = xl::HAlignRight;
        break;
      case ss::hor_alignment_t::justified:
        xf_.horizontal = -4130;
        break;
      case ss::hor_alignment_t::distributed:
        xf_.horizontal = -4117;
        break;
      default:
        xf_.horizontal = xl::HAlignGeneral;
        break;
    }
  }
  void set_xf_vertical_alignment(ss::ver_alignment_t align) override {
    switch (align) {
      case ss::ver_alignment_t::top:
        xf_.vertical = xl::VAlignTop;
        break;
      case ss::ver_alignment_t::middle:
        xf_.vertical = xl::VAlignCenter;
        break;
      case ss::ver_alignment_t::justified:
        xf_.vertical = -4130;
        break;
      case ss::ver_alignment_t::distributed:
        xf_.vertical = -4117;
        break;
      default:
        xf_.vertical = xl::VAlignBottom;
        break;
    }
  }
  std::size_t commit_cell_xf() override {
    cellXfs_.push_back(xf_);
    xf_ = XfData{};
    return cellXfs_.size() - 1;
  }
  std::size_t commit_cell_style_xf() override {
    xf_ = XfData{};
    return 0;
  }
  std::size_t commit_dxf() override {
    dxfs_.push_back(xf_);
    xf_ = XfData{};
    return dxfs_.size() - 1;
  }

  void set_cell_style_count(std::size_t) override {}
  void set_cell_style_name(std::string_view) override {}
  void set_cell_style_xf(std::size_t) override {}
  void set_cell_style_builtin(std::size_t) override {}
  void set_cell_style_parent_name(std::string_view) override {}
  std::size_t commit_cell_style() override { return 0; }

  // The model's style for a cell format of the package.
  StyleId Style(std::size_t xf) {
    if (xf >= cellXfs_.size()) return DefaultStyle;
    if (resolved_.size() < cellXfs_.size()) resolved_.resize(cellXfs_.size());
    if (resolved_[xf]) return *resolved_[xf];
    const XfData& x = cellXfs_[xf];
    CellFormat f;
    f.numberFormat = NumberFormat(x.numberFormat);
    if (x.font < fonts_.size()) {
      const FontData& font = fonts_[x.font];
      f.fontName = font.name;
      f.fontSize = font.size;
      f.bold = font.bold;
      f.italic = font.italic;
      f.underline = x.font < extras_.underlines.size() ? extras_.underlines[x.font] : font.underline;
      if (x.font < extras_.fontMarks.size()) {
        f.strikethrough = extras_.fontMarks[x.font].strike;
        f.script = extras_.fontMarks[x.font].script;
      }
      if (font.color) {
        f.fontColorAuto = false;
        f.fontColor = *font.color;
      }
    }
    if (x.fill < fills_.size()) {
      const FillData& fill = fills_[x.fill];
      if (fill.solid && (fill.fg || fill.bg)) {
        f.filled = true;
        f.pattern = xl::Solid;
        f.interiorColor = fill.fg ? *fill.fg : *fill.bg;
      }
    }
    if (x.border < borders_.size()) f.borders = borders_[x.border];
    f.horizontalAlignment = x.horizontal;
    f.verticalAlignment = x.vertical;
    if (xf < extras_.alignments.size()) {
      const auto& a = extras_.alignments[xf];
      f.wrapText = a.wrap;
      f.textRotation = a.rotation;
      f.locked = !a.unlocked;
      f.formulaHidden = a.hidden;
      if (a.horizontal == "fill")
        f.horizontalAlignment = 5;
      else if (a.horizontal == "centerContinuous")
        f.horizontalAlignment = 7;
    }
    const StyleId id = InternFormat(f);
    resolved_[xf] = id;
    return id;
  }

 private:
  BorderLine* Edge(ss::border_direction_t dir) {
    switch (dir) {
      case ss::border_direction_t::left:
        return &border_[kLeft];
      case ss::border_direction_t::top:
        return &border_[kTop];
      case ss::border_direction_t::bottom:
        return &border_[kBottom];
      case ss::border_direction_t::right:
        return &border_[kRight];
      default:
        return nullptr;
    }
  }
  std::string NumberFormat(std::size_t id) const {
    if (auto it = numberFormats_.find(id); it != numberFormats_.end() && !it->second.empty())
      return it->second;
    return BuiltinNumberFormat(id);
  }

  const Extras& extras_;
  FontData font_;
  FillData fill_;
  std::array<BorderLine, 4> border_{};
  XfData xf_;
  std::size_t numberFormatId_ = 0;
  std::string numberFormatCode_;
  std::vector<FontData> fonts_;
  std::vector<FillData> fills_;
  std::vector<std::array<BorderLine, 4>> borders_;
  std::map<std::size_t, std::string> numberFormats_;
  std::vector<XfData> cellXfs_, dxfs_;
  std::vector<std::optional<StyleId>> resolved_;
};

// Defined names, kept until every sheet exists.
struct PendingName {
  std::string name, expression;
  Worksheet* scope = nullptr;
};

class NamedExpressions : public iface::import_named_expression {
 public:
  NamedExpressions(std::vector<PendingName>& out, Worksheet* scope) : out_(out), scope_(scope) {}
  void set_base_position(const ss::src_address_t&) override {}
  void set_named_expression(std::string_view name, std::string_view expression) override {
    name_ = std::string(name);
    expression_ = std::string(expression);
  }
  void set_named_range(std::string_view name, std::string_view range) override {
    set_named_expression(name, range);
  }
  void commit() override {
    if (!name_.empty()) out_.push_back({name_, expression_, scope_});
    name_.clear();
    expression_.clear();
  }

 private:
  std::vector<PendingName>& out_;
  Worksheet* scope_;
  std::string name_, expression_;
};

class Factory;

class SheetImport;

class SheetView : public iface::import_sheet_view {
 public:
  SheetView(Factory& f, Worksheet& ws) : factory_(f), ws_(ws) {}
  void set_sheet_active() override;
  void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
  void set_frozen_pane(ss::col_t columns, ss::row_t rows, const ss::address_t&, ss::sheet_pane_t) override {
    if (columns < 0 || rows < 0 || columns >= MaxColumns || rows >= MaxRows) return;
    ws_.splitColumn = columns;
    ws_.splitRow = rows;
    ws_.freezePanes = columns > 0 || rows > 0;
  }
  void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}

 private:
  Factory& factory_;
  Worksheet& ws_;
};

class SheetProperties : public iface::import_sheet_properties {
 public:
  explicit SheetProperties(Worksheet& ws) : ws_(ws) {}
  void set_column_width(ss::col_t col, double width, orcus::length_unit_t unit) override {
    // A hidden column is stored with width 0; it keeps the standard width here.
    if (col < 0 || unit != orcus::length_unit_t::xlsx_column_digit || !(width > 0)) return;
    if (col >= MaxColumns) {
      // A width beyond this host version's grid has no column of the model: carried.
      if (col < LargeGridColumns && files::ModelColumnWidth(width) != StandardColumnWidth) {
        if (!ws_.carried) ws_.carried = std::make_shared<CarriedSheet>();
        ws_.carried->wideColumns[static_cast<std::int32_t>(col) + 1] = files::ModelColumnWidth(width);
      }
      return;
    }
    ws_.SetColumnWidth(col + 1, files::ModelColumnWidth(width));
  }
  void set_column_hidden(ss::col_t col, bool hidden) override {
    if (col >= 0 && col < MaxColumns) ws_.SetColumnHidden(col + 1, hidden);
  }
  void set_row_height(ss::row_t row, double height, orcus::length_unit_t unit) override {
    if (row < 0 || row >= MaxRows || unit != orcus::length_unit_t::point || !(height >= 0)) return;
    ws_.SetRowHeight(row + 1, std::min(height, 409.0));
  }
  void set_row_hidden(ss::row_t row, bool hidden) override {
    if (row >= 0 && row < MaxRows) ws_.SetRowHidden(row + 1, hidden);
  }
  void set_merge_cell_range(const ss::range_t&) override {}

 private:
  Worksheet& ws_;
};

class FormulaImport : public iface::import_formula {
 public:
  explicit FormulaImport(SheetImport& sheet) : sheet_(sheet) {}
  void set_position(ss::row_t row, ss::col_t col) override {
    row_ = row;
    col_ = col;
  }
  void set_formula(ss::formula_grammar_t, std::string_view formula) override { text_ = std::string(formula); }
  void set_shared_formula_index(std::size_t index) override { shared_ = index; }
  void set_result_string(std::string_view value) override { result_ = DecodeEscapes(value); }
  void set_result_value(double value) override;
  void set_result_bool(bool value) override { result_ = value; }
  void set_result_empty() override { result_ = Variant(); }
  void commit() override;

 private:
  SheetImport& sheet_;
  ss::row_t row_ = -1;
  ss::col_t col_ = -1;
  std::string text_;
  std::optional<std::size_t> shared_;
  Variant result_;
};

// An array formula: its block, its formula and the saved value of each of its cells. The host
// does not compute array formulas; the sheet keeps the formula for saving and the cells the values.
class ArrayImport : public iface::import_array_formula {
 public:
  explicit ArrayImport(SheetImport& sheet) : sheet_(sheet) {}
  void set_range(const ss::range_t& range) override { range_ = range; }
  void set_formula(ss::formula_grammar_t, std::string_view formula) override { text_ = std::string(formula); }
  void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override {
    Result(row, col) = DecodeEscapes(value);
  }
  void set_result_value(ss::row_t row, ss::col_t col, double value) override;
  void set_result_bool(ss::row_t row, ss::col_t col, bool value) override { Result(row, col) = value; }
  void set_result_empty(ss::row_t row, ss::col_t col) override { Result(row, col) = Variant(); }
  void commit() override;

 private:
  Variant& Result(ss::row_t row, ss::col_t col) { return results_[{row, col}]; }

  SheetImport& sheet_;
  ss::range_t range_{};
  std::string text_;
  std::map<std::pair<ss::row_t, ss::col_t>, Variant> results_;
};

class SheetImport : public iface::import_sheet {
 public:
  SheetImport(Factory& f, Ref<Worksheet> ws);
  iface::import_sheet_view* get_sheet_view() override { return &view_; }
  iface::import_sheet_properties* get_sheet_properties() override { return &properties_; }
  iface::import_conditional_format* get_conditional_format() override {
    hasConditions = true;
    return nullptr;
  }
  iface::import_named_expression* get_named_expression() override { return &names_; }
  iface::import_formula* get_formula() override { return &formula_; }
  iface::import_array_formula* get_array_formula() override { return &array_; }

  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
    Put(row, col) = DecodeEscapes(s);
  }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override;
  void set_value(ss::row_t row, ss::col_t col, double value) override {
    Put(row, col) = Number(row, col, value);
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override { Put(row, col) = value; }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                     double second) override;
  void set_format(ss::row_t row, ss::col_t col, std::size_t xf) override;
  void set_format(ss::row_t rs, ss::col_t cs, ss::row_t re, ss::col_t ce, std::size_t xf) override;
  void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
  ss::range_size_t get_sheet_size() const override { return {MaxRows, MaxColumns}; }

  Worksheet& Sheet() { return *ws_; }
  Factory& Owner() { return factory_; }
  // A number read for a cell; a value that is no number (NaN, infinity) makes the file damaged.
  double Number(ss::row_t row, ss::col_t col, double value) const {
    if (!std::isfinite(value)) Damaged(Where(row, col) + " holds a value that is no number");
    return value;
  }
  // "the cell A1 of sheet 'Data' (part xl/worksheets/sheet1.xml)" for a 0-based position.
  std::string Where(ss::row_t row, ss::col_t col) const;
  // The cell at a 0-based position, created; beyond the grid the file cannot be held.
  Cell& Touch(ss::row_t row, ss::col_t col) {
    if (row < 0 || col < 0 || row >= MaxRows || col >= MaxColumns)
      Damaged("the sheet '" + ws_->Name() + "' holds cells beyond row " + std::to_string(MaxRows) +
              " or column " + ColumnLetters(MaxColumns) + ", more than a sheet can hold");
    ws_->NoteUsed(row + 1, col + 1);
    return ws_->Store().Touch(row + 1, col + 1);
  }

  bool hasConditions = false;  // read after liborcus, see ReadConditions

  struct Shared {
    Formula formula;
    std::int32_t row, col;
  };
  std::map<std::size_t, Shared> shared;

 private:
  Variant& Put(ss::row_t row, ss::col_t col) {
    Cell& c = Touch(row, col);
    c.formula.clear();
    return c.value;
  }

  Factory& factory_;
  Ref<Worksheet> ws_;
  SheetView view_;
  SheetProperties properties_;
  FormulaImport formula_;
  ArrayImport array_;
  NamedExpressions names_;
};

class GlobalSettings : public iface::import_global_settings {
 public:
  void set_origin_date(int year, int, int) override { date1904 = year == 1904; }
  void set_default_formula_grammar(ss::formula_grammar_t) override {}
  ss::formula_grammar_t get_default_formula_grammar() const override { return ss::formula_grammar_t::xlsx; }
  void set_character_set(orcus::character_set_t) override {}
  bool date1904 = false;
};

// Cell and range addresses in A1 notation, as liborcus asks for them.
class ReferenceResolver : public iface::import_reference_resolver {
 public:
  ss::src_address_t resolve_address(std::string_view address) override {
    const Rect r = Parse(address);
    return {0, r.top - 1, r.left - 1};
  }
  ss::src_range_t resolve_range(std::string_view range) override {
    const Rect r = Parse(range);
    return {{0, r.top - 1, r.left - 1}, {0, r.bottom - 1, r.right - 1}};
  }

 private:
  // A place beyond this version's grid reads on the largest grid, so that the cell there is
  // told apart from a damaged reference (a format alone is left out).
  static Rect Parse(std::string_view text) {
    Rect r;
    if (!files::PackageRange(text, r)) Damaged("it holds the reference '" + std::string(text) + "' that cannot be read");
    return r;
  }
};

class Factory : public iface::import_factory {
 public:
  Factory(Ref<Workbook> wb, const Extras& extras)
      : styles(extras), wb_(std::move(wb)), extras_(extras), names_(pending, nullptr) {}

  iface::import_global_settings* get_global_settings() override { return &settings_; }
  iface::import_shared_strings* get_shared_strings() override { return &strings; }
  iface::import_named_expression* get_named_expression() override { return &names_; }
  iface::import_styles* get_styles() override { return &styles; }
  iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
    return &resolver_;
  }

  iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
    if (wb_->SheetList().size() >= 4096) Damaged("it has too many sheets");
    Ref<Worksheet> ws = MakeRef<Worksheet>(wb_.get(), std::string(name));
    wb_->CheckSheetName(name, nullptr);
    wb_->InsertSheet(ws, wb_->SheetList().size());
    sheets_.push_back(std::make_unique<SheetImport>(*this, ws));
    return sheets_.back().get();
  }
  iface::import_sheet* get_sheet(std::string_view name) override {
    for (std::size_t i = 0; i < sheets_.size(); ++i)
      if (wb_->SheetList()[i]->Name() == name) return sheets_[i].get();
    return nullptr;
  }
  iface::import_sheet* get_sheet(ss::sheet_t index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= sheets_.size()) return nullptr;
    return sheets_[static_cast<std::size_t>(index)].get();
  }
  void finalize() override {}

  Workbook& Book() { return *wb_; }
  const std::vector<std::unique_ptr<SheetImport>>& Sheets() const { return sheets_; }
  const std::map<std::string, std::string>& Parts() const { return extras_.sheetPart; }
  bool date1904() const { return settings_.date1904 || extras_.date1904; }
  Worksheet* active = nullptr;
  bool droppedFormats = false;  // cells beyond the grid with a format alone were left out
  std::string firstCutCell;     // the first cell whose text was cut, and how many were
  std::size_t cutCells = 0;
  SharedStrings strings;
  Styles styles;
  std::vector<PendingName> pending;

 private:
  Ref<Workbook> wb_;
  const Extras& extras_;
  GlobalSettings settings_;
  ReferenceResolver resolver_;
  NamedExpressions names_;
  std::vector<std::unique_ptr<SheetImport>> sheets_;
};

void SheetView::set_sheet_active() { factory_.active = &ws_; }

void SheetImport::set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                                int minute, double second) {
  // Kept as the sheet's serial, as a number cell holds it; a date format turns it back.
  double d = 0;
  if (year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31)
    d = platform::runtime::DateSerial(year, month, day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  Put(row, col) = detail::DateToSerial(d, factory_.date1904());
}

std::string SheetImport::Where(ss::row_t row, ss::col_t col) const {
  std::string where = "the cell ";
  if (row >= 0 && col >= 0 && row < MaxRows && col < MaxColumns)
    where += ColumnLetters(col + 1) + std::to_string(row + 1);
  else
    where += "at row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1);
  where += " of sheet '" + ws_->Name() + "'";
  const auto& parts = factory_.Parts();
  if (auto it = parts.find(ws_->Name()); it != parts.end()) where += " (part " + it->second + ")";
  return where;
}

SheetImport::SheetImport(Factory& f, Ref<Worksheet> ws)
    : factory_(f),
      ws_(ws),
      view_(f, *ws),
      properties_(*ws),
      formula_(*this),
      array_(*this),
      names_(f.pending, ws.get()) {}

void SheetImport::set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) {
  const auto& s = factory_.strings.strings;
  if (index >= s.size()) Damaged("a cell of sheet '" + ws_->Name() + "' refers to a text that is missing");
  Variant& v = Put(row, col);
  if (factory_.strings.cut.count(index) && factory_.cutCells++ == 0)
    factory_.firstCutCell = "'" + ws_->Name() + "'!" + ColumnLetters(col + 1) + std::to_string(row + 1);
  if (s[index].empty())
    v = Variant();
  else
    v = s[index];
}

// liborcus reads the styles after the sheets: until then cells, rows and columns hold the
// package's cell format numbers, which Complete turns into the model's styles.
void SheetImport::set_format(ss::row_t row, ss::col_t col, std::size_t xf) {
  // A cell beyond the grid that holds a format alone is left out (one with a value is not).
  if (row >= 0 && col >= 0 && (row >= MaxRows || col >= MaxColumns)) {
    factory_.droppedFormats = true;
    return;
  }
  Touch(row, col).style = static_cast<StyleId>(std::min<std::size_t>(xf, 0xffffffffu));
}

void SheetImport::set_format(ss::row_t rs, ss::col_t cs, ss::row_t re, ss::col_t ce, std::size_t xf) {
  if (rs < 0 || cs < 0 || re < rs || ce < cs) return;
  const auto style = static_cast<StyleId>(std::min<std::size_t>(xf, 0xffffffffu));
  re = std::min(re, MaxRows - 1);
  ce = std::min(ce, MaxColumns - 1);
  if (rs >= MaxRows || cs >= MaxColumns) return;
  if (rs == 0 && re == MaxRows - 1) {
    for (ss::col_t c = cs; c <= ce; ++c) ws_->Store().SetColumnStyle(c + 1, style);
    return;
  }
  if (cs == 0 && ce == MaxColumns - 1) {
    for (ss::row_t r = rs; r <= re; ++r) ws_->Store().SetRowStyle(r + 1, style);
    return;
  }
  if (static_cast<std::int64_t>(re - rs + 1) * (ce - cs + 1) > 1000000) return;
  for (ss::row_t r = rs; r <= re; ++r)
    for (ss::col_t c = cs; c <= ce; ++c) set_format(r, c, xf);
}

// A formula that is an error value alone stands for that error as a constant.
bool ErrorAlone(const Formula& f) { return f.root.kind == FormulaNode::Kind::Error && f.refs.empty(); }

void FormulaImport::commit() {
  const ss::row_t row = row_;
  const ss::col_t col = col_;
  std::string text = std::move(text_);
  const auto shared = shared_;
  Variant result = std::move(result_);
  text_.clear();
  shared_.reset();
  result_ = Variant();
  Cell& cell = sheet_.Touch(row, col);
  Worksheet& ws = sheet_.Sheet();
  std::unique_ptr<Formula> f;
  // A shared formula's follower may hold white space alone: it is the follower all the same.
  if (shared && text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
  if (!text.empty()) {
    try {
      f = detail::ParseFormula("=" + text, ws, row + 1, col + 1, xl::A1, false);
    } catch (const platform::automation::Error&) {
      // A formula the model cannot hold (table references and the like) keeps its last value,
      // and its text goes back into the file while the cell keeps that value.
      f.reset();
      files::KeepFormula(ws, static_cast<std::int32_t>(row + 1), static_cast<std::int32_t>(col + 1), text,
                         Variant());
    }
    if (f && shared) sheet_.shared[*shared] = {*f, row + 1, col + 1};
  } else if (shared) {
    if (auto it = sheet_.shared.find(*shared); it != sheet_.shared.end()) {
      f = std::make_unique<Formula>(it->second.formula);
      detail::OffsetRelative(*f, row + 1 - it->second.row, col + 1 - it->second.col);
    } else {
      files::NoteSheetLoss(ws, {"unreadable formula", "unreadable formulas"});
    }
  }
  if (f && ErrorAlone(*f)) {
    cell.formula.clear();
    cell.value = detail::ParseEntry(text, false).value;
    return;
  }
  if (f) {
    // The result saved with the formula is what the cell shows until a calculation.
    f->savedResult = !result.IsEmpty();
    if (f->savedResult && ws.Book()) ws.Book()->HasSavedResults = true;
    cell.formula = FormulaSlot(std::move(f));
  } else {
    cell.formula.clear();
  }
  cell.value = std::move(result);
}

void ArrayImport::set_result_value(ss::row_t row, ss::col_t col, double value) {
  Result(row, col) = sheet_.Number(range_.first.row + row, range_.first.column + col, value);
}

void FormulaImport::set_result_value(double value) {
  // An empty saved result (<v></v>, as openpyxl writes every formula) reaches here as no number:
  // the formula has no saved result, and a calculation gives it one.
  if (std::isnan(value)) {
    result_ = Variant();
    return;
  }
  result_ = sheet_.Number(row_, col_, value);
}

void ArrayImport::commit() {
  const ss::range_t range = range_;
  std::string text = std::move(text_);
  auto results = std::move(results_);
  text_.clear();
  results_.clear();
  const ss::address_t& a = range.first;
  const ss::address_t& b = range.last;
  if (a.row < 0 || a.column < 0 || b.row < a.row || b.column < a.column)
    Damaged("the sheet '" + sheet_.Sheet().Name() + "' holds an array formula over no cells");
  // Touching the corners checks the block against the grid.
  sheet_.Touch(a.row, a.column);
  sheet_.Touch(b.row, b.column);
  for (auto& [at, value] : results) {
    const ss::row_t row = a.row + at.first;
    const ss::col_t col = a.column + at.second;
    if (row > b.row || col > b.column) continue;
    Cell& cell = sheet_.Touch(row, col);
    cell.formula.clear();
    cell.value = std::move(value);
  }
  if (text.empty()) return;
  const Rect area{a.row + 1, a.column + 1, b.row + 1, b.column + 1};
  // Overlaps are looked for once the part is read (CheckArrayOverlaps).
  sheet_.Sheet().arrayFormulas.push_back({area, std::move(text)});
}

// Conditional formats of a sheet part. liborcus 0.17 loses its place in the sheet after a
// conditional format it passes on, so it skips them and they are read here: only the
// conditionalFormatting elements, found in the text, are parsed.
void ReadConditions(Worksheet& ws, std::string_view part, const Extras& extras) {
  std::vector<std::pair<long, Ref<FormatCondition>>> found;  // by priority
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = part.find("conditionalFormatting", pos);
    if (hit == std::string_view::npos) break;
    pos = hit + 21;
    const std::size_t open = part.rfind('<', hit);
    if (open == std::string_view::npos ||
        part.substr(open + 1, hit - open - 1).find_first_of("/> \t") != std::string_view::npos)
      continue;  // not a start tag
    const std::string prefix(part.substr(open + 1, hit - open - 1));
    const std::string end = "</" + prefix + "conditionalFormatting>";
    const std::size_t close = part.find(end, pos);
    if (close == std::string_view::npos) break;
    pos = close + end.size();
    platform::xml::Document doc;
    if (!doc.LoadText(part.substr(open, pos - open))) continue;
    const auto element = doc.DocumentElement();
    std::vector<Rect> areas;
    const std::string sqref = Attr(element, "sqref");
    for (std::size_t start = 0; start < sqref.size();) {
      std::size_t stop = sqref.find(' ', start);
      if (stop == std::string::npos) stop = sqref.size();
      if (auto ref = ParseReference(sqref.substr(start, stop - start), xl::A1); ref && ref->sheet.empty())
        areas.insert(areas.end(), ref->areas.begin(), ref->areas.end());
      start = stop + 1;
    }
    if (areas.empty()) continue;
    for (const auto& rule : Children(element, "cfRule")) {
      const std::string type = Attr(rule, "type");
      std::int32_t kind = 0, op = 0;
      if (type == "expression")
        kind = xl::Expression;
      else if (type == "cellIs") {
        kind = xl::CellValue;
        static const std::pair<const char*, std::int32_t> ops[] = {{"between", xl::Between},
                                                                   {"notBetween", xl::NotBetween},
                                                                   {"equal", xl::Equal},
                                                                   {"notEqual", xl::NotEqual},
                                                                   {"greaterThan", xl::Greater},
                                                                   {"lessThan", xl::Less},
                                                                   {"greaterThanOrEqual", xl::GreaterEqual},
                                                                   {"lessThanOrEqual", xl::LessEqual}};
        const std::string o = Attr(rule, "operator");
        for (const auto& [name, value] : ops)
          if (o == name) op = value;
        if (!op) continue;
      } else {
        // colour scales, data bars, icon sets and the like: the model has none
        files::NoteSheetLoss(ws, {"unsupported conditional format", "unsupported conditional formats"});
        continue;
      }
      const auto formulas = Children(rule, "formula");
      if (formulas.empty()) continue;
      const std::string f1 = "=" + formulas[0].Text();
      const std::string f2 = formulas.size() > 1 ? "=" + formulas[1].Text() : std::string();
      Ref<FormatCondition> fc = MakeRef<FormatCondition>(areas, kind, op, f1, f2);
      fc->sheet = &ws;
      const std::string dxf = Attr(rule, "dxfId");
      if (!dxf.empty()) {
        const auto i = static_cast<std::size_t>(std::strtoul(dxf.c_str(), nullptr, 10));
        if (i < extras.dxfs.size()) {
          fc->fontColor = extras.dxfs[i].fontColor;
          fc->fontBold = extras.dxfs[i].bold;
          fc->interiorColor = extras.dxfs[i].interiorColor;
        }
      }
      found.emplace_back(std::strtol(Attr(rule, "priority").c_str(), nullptr, 10), fc);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [priority, fc] : found) ws.Conditions().push_back(fc);
}

// The value of attribute `name` in the tag text, "" when missing.
std::string_view TagAttribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const std::size_t eq = at + name.size();
    if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r'))
      continue;
    if (eq + 1 >= tag.size() || tag[eq] != '=' || (tag[eq + 1] != '"' && tag[eq + 1] != '\'')) continue;
    const std::size_t end = tag.find(tag[eq + 1], eq + 2);
    if (end == std::string_view::npos) return {};
    return tag.substr(eq + 2, end - eq - 2);
  }
  return {};
}

// Whole-row formats (<row s customFormat>), which liborcus does not pass on.
// Error and logical results of formula cells (t="e", t="b"), which liborcus 0.17 passes on as
// no result: found in the text, they become the saved results of the formulas read, whatever
// the function, so that the cell shows them until a calculation.
// A text cell without a formula (t="str", as some writers store every text) is passed on as
// nothing at all: found the same way, it gets its text.
void ReadTypedResults(Worksheet& ws, std::string_view part, std::string_view type) {
  const std::string marker = " t=\"" + std::string(type) + "\"";
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = part.find(marker, pos);
    if (hit == std::string_view::npos) break;
    pos = hit + marker.size();
    const std::size_t open = part.rfind('<', hit);
    const std::size_t tag_end = part.find('>', hit);
    if (open == std::string_view::npos || tag_end == std::string_view::npos) break;
    const std::string_view tag = part.substr(open + 1, hit - open - 1);
    const std::size_t space = tag.find_first_of(" \t\r\n");
    const std::string_view name = tag.substr(0, space);
    if (!(name == "c" || (name.size() > 2 && name.substr(name.size() - 2) == ":c")) ||
        part[tag_end - 1] == '/')
      continue;
    const std::string prefix(name.substr(0, name.size() - 1));
    const std::size_t close = part.find("</" + prefix + "c>", tag_end);
    if (close == std::string_view::npos) break;
    const std::string_view body = part.substr(tag_end + 1, close - tag_end - 1);
    const std::size_t v = body.find("<" + prefix + "v>");
    const bool formula = body.find("<" + prefix + "f") != std::string_view::npos;
    if (v == std::string_view::npos || (!formula && type == "b")) continue;
    const std::size_t v_end = body.find('<', v + prefix.size() + 3);
    const std::string text(body.substr(v + prefix.size() + 3,
                                       v_end == std::string_view::npos ? 0 : v_end - v - prefix.size() - 3));
    // The cell's reference may stand after its type (as some writers order them).
    const std::string_view reference = TagAttribute(part.substr(open + 1, tag_end - open - 1), "r");
    const auto at = ParseReference(reference, xl::A1);
    if (!at || at->areas.size() != 1) continue;
    if (!formula) {
      // A constant: a text, or an error value (as a cell holding a picture shows #VALUE!).
      Variant constant;
      if (type == "str") {
        constant = DecodeEscapes(XmlText(text));
      } else {
        constant = detail::ParseEntry(text, false).value;
        if (!constant.IsError()) continue;
      }
      Cell& cell = ws.Store().Touch(at->areas[0].top, at->areas[0].left);
      if (cell.formula.empty() && cell.value.IsEmpty()) {
        cell.value = std::move(constant);
        ws.NoteUsed(at->areas[0].top, at->areas[0].left);
      }
      continue;
    }
    Cell* cell = ws.Store().Find(at->areas[0].top, at->areas[0].left);
    Formula* f = cell ? cell->formula.get() : nullptr;
    if (!f || f->savedResult || !cell->value.IsEmpty()) continue;
    Variant saved;
    if (type == "b") {
      if (text != "0" && text != "1" && text != "true" && text != "false") continue;
      saved = text == "1" || text == "true";
    } else {
      saved = detail::ParseEntry(text, false).value;
      if (!saved.IsError()) continue;
    }
    cell->value = std::move(saved);
    f->savedResult = true;
    if (ws.Book()) ws.Book()->HasSavedResults = true;
  }
}

void ReadRowStyles(Worksheet& ws, std::string_view part, Styles& styles) {
  for (std::size_t pos = part.find("row "); pos != std::string_view::npos; pos = part.find("row ", pos + 4)) {
    if (pos == 0 || (part[pos - 1] != '<' && part[pos - 1] != ':')) continue;
    const std::size_t end = part.find('>', pos);
    if (end == std::string_view::npos) return;
    const std::string_view tag = part.substr(pos + 3, end - pos - 3);
    const std::string_view custom = TagAttribute(tag, "customFormat");
    if (custom != "1" && custom != "true") continue;
    const std::string r(TagAttribute(tag, "r")), st(TagAttribute(tag, "s"));
    const long row = std::strtol(r.c_str(), nullptr, 10);
    if (row < 1 || row > MaxRows || st.empty()) continue;
    ws.Store().SetRowStyle(static_cast<std::int32_t>(row),
                           styles.Style(std::strtoul(st.c_str(), nullptr, 10)));
  }
}

Variant PropertyValue(const Extras::Property& p, std::int32_t& type) {
  const std::string& t = p.type;
  if (t == "i1" || t == "i2" || t == "i4" || t == "int" || t == "ui1" || t == "ui2" || t == "ui4" ||
      t == "uint") {
    type = xl::PropertyTypeNumber;
    const double d = std::strtod(p.value.c_str(), nullptr);
    return static_cast<std::int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
  }
  if (t == "r4" || t == "r8" || t == "decimal" || t == "i8" || t == "ui8") {
    type = xl::PropertyTypeFloat;
    return std::strtod(p.value.c_str(), nullptr);
  }
  if (t == "bool") {
    type = xl::PropertyTypeBoolean;
    return p.value == "1" || p.value == "true";
  }
  if (t == "filetime" || t == "date") {
    type = xl::PropertyTypeDate;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(p.value.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3 && y >= 100 &&
        y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 &&
        s >= 0 && s < 62)
      return Variant::Date(platform::runtime::DateSerial(y, mo, d) + (h * 3600.0 + mi * 60.0 + s) / 86400.0);
    return Variant::Date(0);
  }
  type = xl::PropertyTypeString;
  return p.value;
}

// The text of a string item (<si>, <is>): its own <t> or those of its runs (<r>), without the
// phonetic runs (<rPh>), which are a reading of the text and no part of it.
std::string ItemText(const platform::xml::Node& item) {
  std::string text;
  for (const auto& c : item.ChildNodes()) {
    if (c.Kind() != platform::xml::NodeKind::Element) continue;
    const std::string name = LocalName(c.Name());
    if (name == "t")
      text += c.Text();
    else if (name == "r")
      if (const auto t = Child(c, "t")) text += t.Text();
  }
  return DecodeEscapes(text);
}

// Cells of inline text (t="inlineStr"), which liborcus does not pass on.
void ReadInlineStrings(SheetImport& sheet, const std::string& part) {
  platform::xml::Document doc;
  if (!doc.LoadText(part, platform::xml::BlankText::KeepValues)) return;
  for (const auto& row : Children(Child(doc.DocumentElement(), "sheetData"), "row"))
    for (const auto& c : Children(row, "c")) {
      if (Attr(c, "t") != "inlineStr") continue;
      const auto ref = ParseReference(Attr(c, "r"), xl::A1);
      if (!ref || !ref->sheet.empty() || ref->areas.size() != 1 || ref->areas[0].CellCount() != 1)
        Damaged("the sheet '" + sheet.Sheet().Name() + "' holds a text cell without a cell reference");
      const Rect& at = ref->areas[0];
      // Without an <is> (<c t="inlineStr"/>, what pandas writes for a missing value) the cell is blank.
      const auto item = Child(c, "is");
      if (!item) continue;
      const std::string text = ItemText(item);
      Cell& cell = sheet.Touch(at.top - 1, at.left - 1);
      cell.formula.clear();
      cell.value = text;  // an empty text too: the cell holds it, as the file does
    }
}

// Everything after liborcus: conditional formats, visibility, the active sheet, names,
// properties, view settings.
void Complete(Factory& f, const Extras& x, const std::string& bytes) {
  Workbook& wb = f.Book();
  auto& sheets = wb.SheetList();
  if (sheets.empty()) Damaged("it holds no sheet");
  for (const auto& ws : sheets) {
    CellStore& store = ws->Store();
    for (std::int32_t c = 1; c <= MaxColumns; ++c) {
      if (c <= store.LastColumnHeld())
        for (auto&& [row, cell] : store.ColumnCells(c)) cell.style = f.styles.Style(cell.style);
      store.SetColumnStyle(c, f.styles.Style(store.ColumnStyle(c)));
    }
    const auto rows = store.RowStyles();
    for (const auto& [row, style] : rows) store.SetRowStyle(row, f.styles.Style(style));
    if (auto it = x.columnStyles.find(ws->Name()); it != x.columnStyles.end())
      for (const auto& [lo, hi, xf] : it->second)
        for (long c = lo; c <= hi; ++c)
          store.SetColumnStyle(static_cast<std::int32_t>(c),
                               f.styles.Style(static_cast<std::size_t>(std::max(0L, xf))));
  }
  // The cells hold the sheet's date serials of the 1900 date system; a file of the 1904 system
  // has its dates moved there.
  wb.date1904 = f.date1904();
  std::map<StyleId, bool> dated;
  for (const auto& ws : sheets) {
    if (!wb.date1904) break;
    CellStore& store = ws->Store();
    for (std::int32_t c = 1; c <= std::min(MaxColumns, store.LastColumnHeld()); ++c)
      for (auto&& [row, cell] : store.ColumnCells(c)) {
        if (cell.value.Type() != VarType::Double) continue;
        auto it = dated.find(cell.style);
        if (it == dated.end())
          it = dated.emplace(cell.style, KindOfFormat(FormatOf(cell.style).numberFormat) == FormatKind::Date)
                   .first;
        if (it->second) cell.value = detail::FileToCellSerial(cell.value.AsDouble(), true);
      }
  }
  files::PackageReader pkg(bytes);
  for (const auto& s : f.Sheets()) {
    const auto part = x.sheetPart.find(s->Sheet().Name());
    if (part == x.sheetPart.end()) continue;
    const auto text = pkg.Read(part->second);
    if (!text) continue;
    if (text->find("inlineStr") != std::string::npos) ReadInlineStrings(*s, *text);
    ReadRowStyles(s->Sheet(), *text, f.styles);
    ReadTypedResults(s->Sheet(), *text, "e");
    ReadTypedResults(s->Sheet(), *text, "b");
    if (text->find(" t=\"str\"") != std::string::npos) ReadTypedResults(s->Sheet(), *text, "str");
    // A cell's value metadata (vm, the picture a cell holds) has no place in the model: carried
    // with the value the cell holds.
    for (std::size_t at = text->find(" vm=\""); at != std::string::npos; at = text->find(" vm=\"", at + 5)) {
      const std::size_t open = text->rfind('<', at), close = text->find('>', at);
      if (open == std::string::npos || close == std::string::npos) break;
      const std::string_view tag = std::string_view(*text).substr(open, close - open);
      const auto ref = ParseReference(TagAttribute(tag, "r"), xl::A1);
      if (!ref || !ref->sheet.empty() || ref->areas.size() != 1 || ref->areas[0].CellCount() != 1) continue;
      Worksheet& ws = s->Sheet();
      const Cell* cell = ws.Store().Find(ref->areas[0].top, ref->areas[0].left);
      if (!cell) continue;
      if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
      ws.carried->valueMetadata[{ref->areas[0].top, ref->areas[0].left}] = {std::string(TagAttribute(tag, "vm")),
                                                                          cell->value};
    }
    // A sheet part the workbook lists whose cells liborcus could not take is refused, never
    // opened empty (a save over the file would write it so).
    if (s->Sheet().Store().Size() == 0 &&
        (text->find("<v>") != std::string::npos || text->find(":v>") != std::string::npos))
      Damaged("the cells of the sheet '" + s->Sheet().Name() + "' cannot be read");
    if (s->hasConditions) ReadConditions(s->Sheet(), *text, x);
  }
  for (const auto& ws : sheets) {
    if (auto it = x.zoom.find(ws->Name()); it != x.zoom.end()) ws->zoom = it->second;
    if (x.noGridlines.count(ws->Name())) ws->displayGridlines = false;
    if (x.rightToLeft.count(ws->Name())) ws->displayRightToLeft = true;
    if (auto it = x.frozenSplit.find(ws->Name()); it != x.frozenSplit.end()) {
      ws->splitRow = static_cast<std::int32_t>(it->second.first);
      ws->splitColumn = static_cast<std::int32_t>(it->second.second);
      ws->freezePanes = true;
    }
  }
  // Hidden sheets, as long as one stays visible.
  for (const auto& ws : sheets) {
    const auto it = x.sheetState.find(ws->Name());
    if (it == x.sheetState.end()) continue;
    const std::int32_t v = it->second == "veryHidden" ? xl::SheetVeryHidden
                           : it->second == "hidden"   ? xl::SheetHidden
                                                      : xl::SheetVisible;
    if (v == xl::SheetVisible) continue;
    try {
      ws->SetVisible(v);
    } catch (const platform::automation::Error&) {
      // the last visible sheet stays visible
    }
  }
  Worksheet* active = f.active && f.active->Visible() == xl::SheetVisible ? f.active : nullptr;
  // The workbook view names the active sheet where no sheet view is marked selected.
  if (!active && x.activeTab && *x.activeTab >= 0 && static_cast<std::size_t>(*x.activeTab) < x.sheetOrder.size())
    if (Ref<Worksheet> ws = wb.FindSheet(x.sheetOrder[static_cast<std::size_t>(*x.activeTab)].first);
        ws && ws->Visible() == xl::SheetVisible)
      active = ws.get();
  for (const auto& ws : sheets)
    if (!active && ws->Visible() == xl::SheetVisible) active = ws.get();
  wb.SetActiveSheet(active);

  std::vector<CarriedBook::NameText> nameTexts;
  for (const PendingName& n : f.pending) {
    std::string name = n.name;
    if (n.scope) name = QuoteSheetName(n.scope->Name()) + "!" + name;
    try {
      Ref<Name> made = wb.Names()->Add(name, "=" + n.expression);
      made->SetStoredRefersTo("=" + n.expression);  // relative references stay relative
      if (std::string refers = made->RefersTo(); refers != "=" + n.expression)
        nameTexts.push_back({made->BareName(), n.scope, std::move(refers), n.expression});
      long local = -1;
      if (n.scope)
        for (std::size_t i = 0; i < sheets.size(); ++i)
          if (sheets[i].get() == n.scope) local = static_cast<long>(i);
      if (x.hiddenNames.count({n.name, local})) made->Visible = false;
    } catch (const platform::automation::Error&) {
      // a name the model cannot hold (built-in print areas and the like) is left out
    }
  }
  files::ReadAnchors charted;
  files::ReadCharts(pkg, wb, x.sheetOrder, &charted);
  files::CarryFromPackage(pkg, wb, x.sheetOrder, charted, {});
  wb.carried->nameTexts = std::move(nameTexts);
  for (const auto& p : x.properties) {
    std::int32_t type = 0;
    const Variant value = PropertyValue(p, type);
    try {
      wb.CustomDocumentProperties()->Add(p.name, false, type, value);
    } catch (const platform::automation::Error&) {
      // an empty or repeated property name
    }
  }
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A target written as an absolute path in the package ("/xl/worksheets/sheet1.xml") as a path
// relative to the folder of the part whose relationships `rels` holds ("worksheets/sheet1.xml").
std::string RelativeTarget(const std::string& rels, std::string_view target) {
  target.remove_prefix(1);
  // "xl/_rels/workbook.xml.rels" describes "xl/workbook.xml", whose folder is "xl/".
  const auto marker = rels.rfind("_rels/");
  const std::string folder = marker == std::string::npos ? std::string() : rels.substr(0, marker);
  if (target.substr(0, folder.size()) == folder) return std::string(target.substr(folder.size()));
  std::string up;
  for (char c : folder)
    if (c == '/') up += "../";
  return up + std::string(target);
}

// Phonetic runs (<rPh>) taken out of a part's text: they are readings of the text beside it,
// which liborcus would take for the text itself.
// The text with each character reference to a carriage return (&#13;, &#xD; ...) as the escape
// _x000D_, which the reading of texts decodes: liborcus drops the character from the text.
std::string CarriageReturnsAsEscapes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    unsigned long code = 0;
    while (i < text.size() && i - digits < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(text[i])) : std::isdigit(static_cast<unsigned char>(text[i])))) {
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(text[i]))
                                                                     ? text[i] - '0'
                                                                     : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10);
      ++i;
    }
    if (i == digits || i >= text.size() || text[i] != ';' || code != 13) continue;
    out.append(text, pos, at - pos);
    out += "_x000D_";
    pos = i + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string WithoutPhoneticRuns(std::string text) {
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find("rPh", pos);
    if (hit == std::string::npos) return text;
    pos = hit + 3;
    const std::size_t open = text.rfind('<', hit);
    if (open == std::string::npos || pos >= text.size() ||
        (text[pos] != ' ' && text[pos] != '>' && text[pos] != '/'))
      continue;
    const std::string prefix = text.substr(open + 1, hit - open - 1);
    if (!prefix.empty() && (prefix.back() != ':' || prefix.find_first_of("/<> \t\r\n") != std::string::npos))
      continue;
    const std::size_t gt = text.find('>', pos);
    if (gt == std::string::npos) return text;
    std::size_t end = gt + 1;
    if (text[gt - 1] != '/') {
      const std::string close = "</" + prefix + "rPh>";
      const std::size_t at = text.find(close, gt);
      if (at == std::string::npos) return text;
      end = at + close.size();
    }
    text.erase(open, end - open);
    pos = open;
  }
}

// The part's text with the namespace declarations of each start tag before its other
// attributes: liborcus resolves a prefixed attribute (r:id) by the declarations it has met, so
// `r:id` written before `xmlns:r` on the same element reads as no id. Empty when nothing moves.
std::string DeclarationsFirst(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  for (std::size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
    if (lt + 1 >= text.size() || text[lt + 1] == '/' || text[lt + 1] == '?' || text[lt + 1] == '!') continue;
    // The attributes of the tag, as spans of its text.
    std::vector<std::pair<std::size_t, std::size_t>> attrs;
    std::size_t i = lt + 1;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' && text[i] != '/')
      ++i;
    bool moved = false, other = false;
    // Where the tag's text ends at the latest; an attribute's name never reaches past it, so no
    // search below runs beyond the tag it reads.
    std::size_t stop = text.find_first_of("<>", i);
    for (;;) {
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      if (i >= text.size() || text[i] == '>' || text[i] == '/') break;
      if (stop != std::string_view::npos && stop < i) stop = text.find_first_of("<>", i);
      const std::size_t start = i;
      const std::size_t eq = text.substr(0, stop == std::string_view::npos ? text.size() : stop).find('=', i);
      if (eq == std::string_view::npos) {
        if (stop == std::string_view::npos) return {};
        break;
      }
      std::size_t q = eq + 1;
      while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q]))) ++q;
      if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) return {};
      const std::size_t end = text.find(text[q], q + 1);
      if (end == std::string_view::npos) return {};
      const bool declaration = text.substr(start, 5) == "xmlns";
      if (declaration && other) moved = true;
      if (!declaration) other = true;
      attrs.emplace_back(start, end + 1);
      i = end + 1;
    }
    lt = i - 1;  // the next tag starts after this one's attributes
    if (!moved) continue;
    out.append(text.substr(copied, attrs.front().first - copied));
    std::string list;
    for (const bool declarations : {true, false})
      for (const auto& [a, b] : attrs)
        if ((text.substr(a, 5) == "xmlns") == declarations) {
          if (!list.empty()) list += ' ';
          list.append(text.substr(a, b - a));
        }
    out += list;
    copied = attrs.back().second;
  }
  if (copied == 0) return {};
  out.append(text.substr(copied));
  return out;
}

// The package as liborcus can read it, copied entry by entry: relationship targets written as
// absolute paths made relative (liborcus resolves only those), phonetic runs taken out of the
// shared texts.
std::string Mended(const std::string& bytes) {
  files::PackageReader pkg(bytes);
  std::map<std::string, std::string> replace;
  for (const std::string& name : pkg.Names()) {
    if (EndsWith(name, ".rels")) {
      const auto text = pkg.Read(name);
      if (!text ||
          (text->find("Target=\"/") == std::string::npos && text->find("Target='/") == std::string::npos))
        continue;
      platform::xml::Document doc;
      if (!doc.LoadText(*text) || !doc.DocumentElement()) continue;
      bool changed = false;
      for (auto r : doc.DocumentElement().SelectNodes("*[local-name()='Relationship']")) {
        const std::string target = r.GetAttribute("Target").Value();
        if (target.size() < 2 || target.front() != '/' || target[1] == '/' ||
            Attr(r, "TargetMode") == "External")
          continue;
        r.SetAttribute("Target", RelativeTarget(name, target));
        changed = true;
      }
      if (changed) replace[name] = doc.ToString();
    } else if (name == "xl/workbook.xml") {
      const auto text = pkg.Read(name);
      if (text) {
        std::string mended = DeclarationsFirst(*text);
        if (!mended.empty()) replace[name] = std::move(mended);
      }
    } else if (EndsWith(name, "sharedStrings.xml")) {
      auto text = pkg.Read(name);
      if (!text) continue;
      bool changed = false;
      if (text->find("rPh") != std::string::npos) {
        text = WithoutPhoneticRuns(*text);
        changed = true;
      }
      if (text->find("&#") != std::string::npos) {
        std::string escaped = CarriageReturnsAsEscapes(*text);
        changed = changed || escaped != *text;
        text = std::move(escaped);
      }
      if (changed) replace[name] = std::move(*text);
    }
  }
  // Always a copy: liborcus has a zip reader of its own, which could find other entries in a
  // damaged archive than those checked here (and stops the process on some of them).
  return pkg.Rebuilt(replace);
}

// An encrypted workbook is a compound file holding the encrypted package and its key data.
bool IsEncryptedWorkbook(const std::string& bytes) {
  static const std::string k_compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (bytes.compare(0, k_compound.size(), k_compound) != 0) return false;
  std::string name;
  for (char c : std::string("EncryptionInfo")) name += std::string{c, '\0'};
  return bytes.find(name) != std::string::npos;
}

// No two array formulas of a sheet share a cell.
void CheckArrayOverlaps(Factory& factory) {
  for (const auto& sheet : factory.Sheets()) {
    const auto& arrays = sheet->Sheet().arrayFormulas;
    if (arrays.size() < 2) continue;
    std::vector<Rect> areas;
    areas.reserve(arrays.size());
    for (const auto& a : arrays) areas.push_back(a.area);
    if (files::AnyOverlap(std::move(areas)))
      Damaged("the sheet '" + sheet->Sheet().Name() + "' holds array formulas that overlap");
  }
}

Ref<Workbook> ReadPackage(Application& app, const std::string& given, const std::string& name) {
  if (given.empty()) Damaged("the file is empty");
  if (IsEncryptedWorkbook(given))
    Damaged("it is protected by a password, and the host opens no encrypted workbook");
  if (given.size() < 4 || given.compare(0, 2, "PK") != 0) Damaged("it is no workbook file");
  Extras extras;
  std::string bytes;
  try {
    bytes = Mended(given);
    extras = ReadExtras(bytes);
  } catch (const files::PackageError& e) {
    Damaged(std::string("the file is damaged (") + e.what() + ")");
  }
  Ref<Workbook> wb = MakeRef<Workbook>(&app, name, false);
  for (auto& s : wb->SheetList()) s->DetachFromWorkbook();
  wb->SheetList().clear();
  wb->SetActiveSheet(nullptr);
  struct Detach {
    Workbook& wb;
    bool keep = false;
    ~Detach() {
      if (!keep) wb.DetachFromApplication();
    }
  } guard{*wb};
  Factory factory(wb, extras);
  try {
    orcus::orcus_xlsx loader(&factory);
    loader.read_stream(bytes);
    CheckArrayOverlaps(factory);
  } catch (const ReadFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const platform::automation::Error& e) {
    Damaged(e.Description());
  } catch (const std::exception& e) {
    Damaged(std::string("the file is damaged (") + e.what() + ")");
  }
  try {
    Complete(factory, extras, bytes);
  } catch (const files::PackageError& e) {
    Damaged(std::string("the file is damaged (") + e.what() + ")");
  }
  if (factory.droppedFormats)
    wb->openNotice = "'" + name + "': cell formats beyond row " + std::to_string(MaxRows) + " or column " +
                     ColumnLetters(MaxColumns) + " were left out; the grid of this host version ends there";
  if (factory.cutCells) {
    const std::string more =
        factory.cutCells > 1 ? " and " + std::to_string(factory.cutCells - 1) + " more cells" : std::string();
    wb->openNotice += (wb->openNotice.empty() ? "'" + name + "': " : std::string("; ")) + "the text of cell " +
                      factory.firstCutCell + more + " was cut to " + std::to_string(kMaxCellText) +
                      " characters, the most a cell holds";
  }
  wb->Saved = true;
  guard.keep = true;
  return wb;
}

std::string Reason(const ReadFailure& f) { return f.reason; }

// Reading that ran out of memory is reported as that, not as damage: the file may be sound.
const char* const kTooLarge = "there is not enough memory to open it";

}  // namespace

Ref<Workbook> ReadWorkbookBytes(Application& app, const std::string& bytes, const std::string& name) {
  try {
    return ReadPackage(app, bytes, name);
  } catch (const ReadFailure& e) {
    detail::Fail("'" + name + "' cannot be opened: " + Reason(e) + ".");
  } catch (const std::bad_alloc&) {
    detail::Fail("'" + name + "' cannot be opened: " + kTooLarge + ".");
  }
}

Ref<Workbook> ReadWorkbookFile(Application& app, const std::string& fileName) {
  const std::string path = platform::system::MapPath(fileName);
  const std::string shown = fileName;
  // Opened without waiting: a FIFO or a device named like a workbook would hold the open until
  // a writer came. Only regular files are read.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = path.empty() ? ENOENT : errno;
    if (err == ENOENT || err == ENOTDIR)
      detail::Fail("'" + shown +
                   "' could not be found. Check the spelling of the file name, and verify that the file "
                   "location is correct.");
    detail::Fail("'" + shown + "' cannot be opened: " + std::strerror(err) + ".");
  }
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    detail::Fail("'" + shown + "' cannot be opened: it is no file.");
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    detail::Fail("'" + shown + "' is locked by another program and cannot be opened now.");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::Fail("'" + shown + "' cannot be opened: " + std::strerror(errno) + ".");
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  Ref<Workbook> wb;
  try {
    wb = ReadPackage(app, bytes, std::string(files::BaseName(fileName)));
  } catch (const ReadFailure& e) {
    detail::Fail("'" + shown + "' cannot be opened: " + Reason(e) + ".");
  } catch (const std::bad_alloc&) {
    bytes = std::string();
    detail::Fail("'" + shown + "' cannot be opened: " + kTooLarge + ".");
  }
  wb->SetPath(files::ShownFolder(fileName, path));
  if (wb->carried) wb->carried->source = path;
  wb->Saved = true;
  app.WorkbookList().push_back(wb);
  app.Activate(wb.get());
  return wb;
}

}  // namespace platform::host
