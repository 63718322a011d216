// The package's pre-read: every XML part checked before liborcus reads it, the budgets of
// what reading may cost, and what the parts say beyond what liborcus passes on (sheet states,
// hidden names, views, wrap text and protection of cell formats, custom document properties).
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files_internal.h"
#include "package.h"
#include "platform/host/address.h"
#include "platform/host/constants.h"
#include "platform/xml/document.h"
#include "read_internal.h"
#include "read_limits.h"
#include "xml_scan.h"

namespace platform::host::files::reading {

namespace {

void ReadColumnStyles(const std::string& head, const std::string& sheet, Extras& x);

// The sheetViews element at the head of a sheet part, without reading the cells after it.
void ReadSheetHead(const std::optional<std::string>& head, const std::string& sheet, Extras& x) {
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
  } else if (pane && (Attr(pane, "state").empty() || Attr(pane, "state") == "split")) {
    // A split at a place in twips, which the model does not hold: kept as its attributes.
    std::string element = "<pane";
    for (const char* name : {"xSplit", "ySplit", "topLeftCell", "activePane"}) {
      const std::string value = Attr(pane, name);
      const bool number = name[1] == 'S';
      if (value.empty() || value.size() > 16 ||
          value.find_first_not_of(
              number ? "0123456789." : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
              std::string::npos)
        continue;
      element += std::string(" ") + name + "=\"" + value + "\"";
    }
    element += " state=\"split\"/>";
    if (element.find("Split=") != std::string::npos) x.splitPane[sheet] = element;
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

// The local name of an element or attribute, after its prefix.
std::string_view Local(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Character data as a tree of the part holds it: line ends as "\n", references replaced
// (in a CDATA section only the line ends).
std::string CharacterData(std::string_view raw, bool cdata) {
  std::string text;
  if (raw.find('\r') == std::string_view::npos) {
    text = std::string(raw);
  } else {
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\r') {
        text += raw[i];
        continue;
      }
      text += '\n';
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
  }
  return cdata ? text : XmlText(text);
}

// The value of the first attribute with a local name (references replaced), or nullopt.
std::optional<std::string> AttributeByLocalName(const std::vector<files::XmlAttribute>& attributes,
                                                std::string_view local) {
  for (const auto& a : attributes)
    if (Local(a.name) == local) return XmlText(a.value);
  return std::nullopt;
}

// What the check of a part sees on the way. In a sheet part (`limits` given) the array
// formulas' blocks are counted from their decoded attributes, in every spelling XML allows,
// before the part reader makes room for them; in a listed sheet part (`facts` given) the cells
// of inline text are gathered: the first sheetData of the root, its rows, their cells of type
// inlineStr and the texts of a cell's first <is> (its <t>, or the first <t> of each run <r>).
class PartScan : public files::XmlHandler {
 public:
  PartScan(const std::string& part, files::ReadLimits* limits, SheetFacts* facts)
      : part_(part), limits_(limits), facts_(facts && facts->hasInlineTexts ? facts : nullptr) {}

  void Start(std::string_view name, const std::vector<files::XmlAttribute>& attributes) {
    ++depth_;
    const std::string_view local = Local(name);
    if (limits_ && local == "f") {
      // Attributes by their local names, whatever prefix binds them to the cell's namespace:
      // the part reader takes `x:t` for `t`. Of several blocks named, the largest counts.
      bool array = false;
      for (const auto& a : attributes)
        if (Local(a.name) == "t" && XmlText(a.value) == "array") array = true;
      if (array) {
        std::uint64_t largest = 0;
        std::string widest;
        for (const auto& a : attributes) {
          if (Local(a.name) != "ref") continue;
          std::string ref = XmlText(a.value);
          Rect area;
          if (!files::PackageRange(ref, area)) continue;
          if (const auto cells = static_cast<std::uint64_t>(area.CellCount()); cells >= largest) {
            largest = cells;
            widest = std::move(ref);
          }
        }
        if (!widest.empty()) limits_->CountArray(part_, widest);
      }
    }
    if (!facts_) return;
    if (collect_) {
      MarkChild();
      childSeen_.push_back(false);
      return;
    }
    switch (depth_) {
      case 2:
        if (local == "sheetData" && !dataSeen_) dataSeen_ = inData_ = true;
        break;
      case 3:
        inRow_ = inData_ && local == "row";
        break;
      case 4:
        if (inRow_ && local == "c" &&
            AttributeByLocalName(attributes, "t") == std::optional<std::string>("inlineStr")) {
          cell_ = SheetFacts::InlineText{};
          cell_.blank = true;
          inCell_ = true;
          const auto r = AttributeByLocalName(attributes, "r");
          const auto ref = ParseReference(r ? *r : std::string(), xl::A1);
          if (!ref || !ref->sheet.empty() || ref->areas.size() != 1 || ref->areas[0].CellCount() != 1) {
            cell_.noReference = true;
          } else {
            cell_.row = ref->areas[0].top;
            cell_.column = ref->areas[0].left;
          }
        }
        break;
      case 5:
        if (inCell_ && cell_.blank && local == "is") {
          cell_.blank = false;
          inItem_ = true;
        }
        break;
      case 6:
        if (inItem_ && local == "t") Collect();
        inRun_ = inItem_ && local == "r";
        runText_ = false;
        break;
      case 7:
        if (inRun_ && !runText_ && local == "t") {
          runText_ = true;
          Collect();
        }
        break;
      default:
        break;
    }
  }

  void End(std::string_view) {
    if (facts_) {
      if (collect_) {
        // Blank character data counts only as the one child of its element.
        if (!pendingBlank_.empty()) {
          if (!childSeen_.back()) text_ += CharacterData(pendingBlank_, false);
          pendingBlank_ = {};
        }
        childSeen_.pop_back();
        if (depth_ == collect_) collect_ = 0;
      } else {
        switch (depth_) {
          case 2:
            inData_ = false;
            break;
          case 3:
            inRow_ = false;
            break;
          case 4:
            if (inCell_) {
              cell_.text = DecodeEscapes(text_);
              text_.clear();
              facts_->inlineTexts.push_back(std::move(cell_));
              inCell_ = false;
            }
            break;
          case 5:
            inItem_ = false;
            break;
          case 6:
            inRun_ = false;
            break;
          default:
            break;
        }
      }
    }
    --depth_;
  }

  void Text(std::string_view text, bool cdata) {
    if (!collect_) return;
    if (!pendingBlank_.empty()) {
      pendingBlank_ = {};
      childSeen_.back() = true;
    }
    if (!cdata && Blank(text)) {
      pendingBlank_ = text;
      return;
    }
    MarkChild();
    text_ += CharacterData(text, cdata);
  }

 private:
  void Collect() {
    collect_ = depth_;
    childSeen_.assign(1, false);
  }
  void MarkChild() {
    if (!pendingBlank_.empty()) pendingBlank_ = {};
    childSeen_.back() = true;
  }

  const std::string& part_;
  files::ReadLimits* limits_;
  SheetFacts* facts_;
  int depth_ = 0;
  bool dataSeen_ = false, inData_ = false, inRow_ = false, inCell_ = false, inItem_ = false, inRun_ = false,
       runText_ = false;
  int collect_ = 0;                // the depth of the element whose texts are taken, 0 when none
  std::vector<bool> childSeen_;    // per element open inside it: a child met
  std::string_view pendingBlank_;  // blank character data, kept when it is its element's one child
  std::string text_;
  SheetFacts::InlineText cell_;
};

// Whether a part is well-formed XML as liborcus needs it (see xml_scan.h), checked in place on
// the part's own text in one pass, with what PartScan gathers on the way.
bool WellFormed(const std::string& text, const std::string& part, files::ReadLimits* limits,
                SheetFacts* facts) {
  if (facts) facts->hasInlineTexts = text.find("inlineStr") != std::string::npos;
  PartScan scan(part, limits, facts);
  return files::ScanXml(text, scan);
}

// A sheet's part as the workbook's relationships name it.
std::string SheetPartOf(const std::string& target) {
  return target.front() == '/' ? target.substr(1) : "xl/" + target;
}

// The workbook part's facts: its date system, active tab, sheets (each with its part, which must
// be there, and its view) and hidden names.
void ReadBookFacts(files::PackageReader& pkg, const platform::xml::Document& book,
                   const std::map<std::string, std::string>& targets, const std::set<std::string>& present,
                   const std::map<std::string, std::string>& heads, Extras& x) {
  const std::string system = Attr(Child(book.DocumentElement(), "workbookPr"), "date1904");
  x.date1904 = system == "1" || system == "true";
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
    const std::string part = SheetPartOf(t->second);
    if (!present.count(part))
      throw files::PackageError(std::string("the sheet '")
                                    .append(name)
                                    .append("' that the workbook lists is missing: the package has no part ")
                                    .append(part));
    x.sheetPart[name] = part;
    x.sheetOrder.emplace_back(name, part);
    if (auto head = heads.find(part); head != heads.end())
      ReadSheetHead(head->second, name, x);
    else
      ReadSheetHead(pkg.Read(part, 1 << 16), name, x);
  }
  for (const auto& d : Children(Child(book.DocumentElement(), "definedNames"), "definedName")) {
    const std::string hidden = Attr(d, "hidden");
    if (hidden != "1" && hidden != "true") continue;
    const std::string local = Attr(d, "localSheetId");
    x.hiddenNames.insert({Attr(d, "name"), local.empty() ? -1L : std::strtol(local.c_str(), nullptr, 10)});
  }
}

// The styles part's cell formats (alignment, quote prefix, protection), fonts' marks and the
// differential formats.
void ReadStyleFacts(files::PackageReader& pkg, Extras& x) {
  platform::xml::Document styles;
  if (Load(styles, pkg.Read("xl/styles.xml")))
    for (const auto& xf : Children(Child(styles.DocumentElement(), "cellXfs"), "xf")) {
      Extras::Alignment a;
      const std::string quoted = Attr(xf, "quotePrefix");
      a.quotePrefix = quoted == "1" || quoted == "true";
      if (const auto al = Child(xf, "alignment")) {
        const std::string wrap = Attr(al, "wrapText");
        a.wrap = wrap == "1" || wrap == "true";
        a.horizontal = Attr(al, "horizontal");
        const long rotation = std::strtol(Attr(al, "textRotation").c_str(), nullptr, 10);
        a.rotation =
            (rotation > 0 && rotation <= 180) || rotation == 255 ? static_cast<std::int32_t>(rotation) : 0;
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
}

// The document's custom properties.
void ReadCustomProperties(files::PackageReader& pkg, Extras& x) {
  platform::xml::Document custom;
  if (Load(custom, pkg.Read("docProps/custom.xml")))
    for (const auto& p : Children(custom.DocumentElement(), "property")) {
      for (const auto& v : p.ChildNodes()) {
        if (v.Kind() != platform::xml::NodeKind::Element) continue;
        x.properties.push_back({Attr(p, "name"), LocalName(v.Name()), v.Text()});
        break;
      }
    }
}

}  // namespace

Extras ReadExtras(const std::string& bytes) {
  Extras x;
  files::PackageReader pkg(bytes);
  const std::vector<std::string> names = pkg.Names();
  const std::set<std::string> present(names.begin(), names.end());
  // The workbook's list of sheets is read first, so that each sheet part is read once, for its
  // check and what liborcus does not pass on together; faults of the list are told after the
  // parts are checked. Parts larger than the budget of bytes a workbook has before it counts
  // any cell are listed only once they are counted (their sheet parts then read again).
  platform::xml::Document book;
  bool listed = false;
  std::map<std::string, std::string> targets;
  std::set<std::string> sheetParts;
  auto list = [&](const std::optional<std::string>& bookText, const std::optional<std::string>& relsText) {
    listed = Load(book, bookText);
    if (!listed) return;
    platform::xml::Document rels;
    if (Load(rels, relsText))
      for (const auto& r : Children(rels.DocumentElement(), "Relationship"))
        targets[Attr(r, "Id")] = Attr(r, "Target");
    for (const auto& s : Children(Child(book.DocumentElement(), "sheets"), "sheet"))
      if (const auto t = targets.find(Attr(s, "id")); t != targets.end() && !t->second.empty())
        sheetParts.insert(SheetPartOf(t->second));
  };
  bool early = false;
  {
    const std::optional<std::string> bookText = pkg.Read("xl/workbook.xml");
    const std::optional<std::string> relsText = pkg.Read("xl/_rels/workbook.xml.rels");
    early = (bookText ? bookText->size() : 0) + (relsText ? relsText->size() : 0) <=
            files::ReadLimits::kFreeBytes;
    if (early) list(bookText, relsText);
  }
  // The part reader trusts its input to be well-formed (a damaged part can stop the process), so
  // every XML part is checked here first.
  // What the parts may cost is counted on the way: cells, unpacked bytes and array formulas.
  files::ReadLimits limits;
  std::map<std::string, std::string> heads;  // the first 64 KiB of each sheet part, for its views
  for (const std::string& name : names) {
    const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                         (name.size() > 5 && name.compare(name.size() - 5, 5, ".rels") == 0));
    if (!xml) continue;
    std::optional<std::string> text = pkg.Read(name);
    if (!text) continue;
    limits.CountPart(name, *text);
    const bool sheet = name.compare(0, 14, "xl/worksheets/") == 0;
    if (EndsWith(name, "sharedStrings.xml")) x.emptySharedStrings = EmptySharedStrings(*text);
    SheetFacts* facts = sheetParts.count(name) ? &x.sheetFacts[name] : nullptr;
    if (!WellFormed(*text, name, sheet ? &limits : nullptr, facts))
      throw files::PackageError("its part " + name + " is no well-formed XML");
    if (facts) {
      CollectSheetFacts(*text, *facts);
      x.sheetOutside[name] = files::SplitSheetPart(*text);
      heads[name] = text->substr(0, 1 << 16);
    }
  }
  if (!early) list(pkg.Read("xl/workbook.xml"), pkg.Read("xl/_rels/workbook.xml.rels"));
  // A sheet part named otherwise is not checked, but what it holds beyond its cells is found
  // as in any other (its inline texts only where it reads as XML).
  for (const std::string& part : sheetParts) {
    if (x.sheetFacts.count(part) || !present.count(part)) continue;
    const std::optional<std::string> text = pkg.Read(part);
    if (!text) continue;
    SheetFacts& facts = x.sheetFacts[part];
    if (!WellFormed(*text, part, nullptr, &facts)) facts.inlineTexts.clear();
    CollectSheetFacts(*text, facts);
    x.sheetOutside[part] = files::SplitSheetPart(*text);
    heads[part] = text->substr(0, 1 << 16);
  }
  if (listed) ReadBookFacts(pkg, book, targets, present, heads, x);
  ReadStyleFacts(pkg, x);
  ReadCustomProperties(pkg, x);
  return x;
}

}  // namespace platform::host::files::reading
