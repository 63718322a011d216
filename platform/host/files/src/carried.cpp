// Carrying what a workbook file holds beyond the object model into the file saved. Reading
// takes the parts and elements the model has no place for, with the namespaces they need and
// the parts they refer to; writing completes the package the writer made with them: elements
// go into the sheet parts in the order the format requires, parts keep their names where the
// writer did not take them, relationships get ids of their own.
#include "carried.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "charts.h"
#include "files_internal.h"
#include "platform/automation/convert.h"
#include "platform/host/address.h"
#include "platform/host/chart.h"
#include "platform/host/detail/formula.h"
#include "platform/host/workbook_files.h"
#include "platform/system/paths.h"

namespace platform::host {
namespace files {
namespace {

constexpr std::string_view kRelationshipNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kDrawingType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr const char* kDrawingContent = "application/vnd.openxmlformats-officedocument.drawing+xml";
constexpr const char* kVbaType = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";

std::string_view Local(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A relationship target as a part name, relative to the part holding the relationship.
std::string Resolve(const std::string& from, const std::string& target) {
  if (target.empty()) return {};
  std::string path = target.front() == '/' ? target.substr(1) : std::string(FolderName(from)) + "/" + target;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    const std::string piece =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (piece == "..") {
      if (!pieces.empty()) pieces.pop_back();
    } else if (!piece.empty() && piece != ".") {
      pieces.push_back(piece);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : pieces) out += (out.empty() ? "" : "/") + p;
  return out;
}

std::string RelsName(const std::string& part) {
  const auto folder = FolderName(part);
  return (folder.empty() ? std::string() : std::string(folder) + "/") + "_rels/" +
         std::string(BaseName(part)) + ".rels";
}

struct Relation {
  std::string id, type, target;  // target: resolved part name, or the external address
  bool external = false;
};

std::vector<Relation> RelationsOf(PackageReader& pkg, const std::string& part) {
  std::vector<Relation> out;
  const auto text = pkg.Read(part.empty() ? std::string("_rels/.rels") : RelsName(part));
  pugi::xml_document doc;
  if (!text || !doc.load_buffer(text->data(), text->size())) return out;
  for (auto r : doc.document_element().children()) {
    if (Local(r.name()) != "Relationship") continue;
    Relation rel;
    rel.id = r.attribute("Id").value();
    rel.type = r.attribute("Type").value();
    rel.external = std::string_view(r.attribute("TargetMode").value()) == "External";
    rel.target = rel.external ? r.attribute("Target").value() : Resolve(part, r.attribute("Target").value());
    out.push_back(std::move(rel));
  }
  return out;
}

std::string_view TypeTail(std::string_view type) {
  const auto slash = type.rfind('/');
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// The name of what a relationship of an unknown kind brings, for the loss line.
CarriedLoss LossOf(std::string_view type) {
  static const std::pair<std::string_view, std::pair<const char*, const char*>> kinds[] = {
      {"pivotTable", {"pivot table", "pivot tables"}},
      {"pivotCacheDefinition", {"pivot cache", "pivot caches"}},
      {"externalLink", {"link to another workbook", "links to other workbooks"}},
      {"customXml", {"custom XML part", "custom XML parts"}},
      {"connections", {"list of data connections", "lists of data connections"}},
      {"queryTable", {"query table", "query tables"}},
      {"slicer", {"slicer", "slicers"}},
      {"slicerCache", {"slicer cache", "slicer caches"}},
      {"timeline", {"timeline", "timelines"}},
      {"timelineCache", {"timeline cache", "timeline caches"}},
      {"threadedComment", {"set of threaded comments", "sets of threaded comments"}},
      {"person", {"list of comment authors", "lists of comment authors"}},
      {"thumbnail", {"thumbnail picture", "thumbnail pictures"}},
      {"sheetMetadata", {"cell metadata part", "cell metadata parts"}},
      {"digital-signature/origin", {"digital signature", "digital signatures"}},
      {"origin", {"digital signature", "digital signatures"}},
      {"model", {"data model", "data models"}},
      {"powerPivotData", {"data model", "data models"}},
  };
  const std::string_view tail = TypeTail(type);
  for (const auto& [name, words] : kinds)
    if (tail == name) return {words.first, words.second, 1};
  const std::string t(tail);
  return {"part of kind " + t, "parts of kind " + t, 1};
}

void AddLoss(std::vector<CarriedLoss>& list, CarriedLoss loss) {
  for (auto& l : list)
    if (l.one == loss.one) {
      l.count += loss.count;
      return;
    }
  list.push_back(std::move(loss));
}

// Namespace declarations of a root element, and what they say.
struct Scope {
  std::vector<std::pair<std::string, std::string>> declarations;  // (attribute name, URI)
  std::set<std::string> relationPrefixes;  // prefixes bound to the relationships namespace
  std::set<std::string> ignorable;         // prefixes readers may ignore (mc:Ignorable)

  explicit Scope(const pugi::xml_node& root) {
    for (auto a : root.attributes()) {
      const std::string_view n = a.name();
      if (n == "xmlns" || n.substr(0, 6) == "xmlns:") {
        declarations.emplace_back(a.name(), a.value());
        if (n.size() > 6 && a.value() == kRelationshipNs) relationPrefixes.insert(std::string(n.substr(6)));
      } else if (Local(n) == "Ignorable") {
        std::string_view v = a.value();
        for (std::size_t s = 0; s < v.size();) {
          std::size_t e = v.find(' ', s);
          if (e == std::string_view::npos) e = v.size();
          if (e > s) ignorable.insert(std::string(v.substr(s, e - s)));
          s = e + 1;
        }
      }
    }
  }
};

std::string Prefix(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon));
}

// The element as text that stands on its own: the root's namespace declarations added, the
// attributes of ignorable namespaces left out (outside extension lists), and every
// relationship id given to `remap`, which returns the id to write ("" leaves it out).
template <typename Remap>
std::string SelfContained(const pugi::xml_node& element, const Scope& scope, Remap&& remap) {
  pugi::xml_document doc;
  pugi::xml_node copy = doc.append_copy(element);
  for (const auto& [name, uri] : scope.declarations)
    if (!copy.attribute(name.c_str())) copy.append_attribute(name.c_str()) = uri.c_str();
  // Walked with a stack of its own: a part may nest elements far deeper than the call stack
  // could follow. A level shares its parent's set of relationship prefixes unless it declares
  // one of its own.
  struct Level {
    pugi::xml_node node;
    bool inExtension;
    std::shared_ptr<const std::set<std::string>> relations;
  };
  std::vector<Level> stack{
      {copy, false, std::make_shared<const std::set<std::string>>(scope.relationPrefixes)}};
  while (!stack.empty()) {
    Level level = std::move(stack.back());
    stack.pop_back();
    pugi::xml_node n = level.node;
    if (Local(n.name()) == "extLst") level.inExtension = true;
    // Declarations on the element itself (writers often declare r: where they use it).
    for (auto a : n.attributes())
      if (std::string_view(a.name()).substr(0, 6) == "xmlns:" && a.value() == kRelationshipNs &&
          !level.relations->count(a.name() + 6)) {
        auto more = std::make_shared<std::set<std::string>>(*level.relations);
        more->insert(std::string(a.name() + 6));
        level.relations = std::move(more);
      }
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
      pugi::xml_attribute next = a.next_attribute();
      const std::string prefix = Prefix(a.name());
      if (!prefix.empty() && prefix != "xmlns") {
        if (level.relations->count(prefix)) {
          const std::string id = remap(std::string(a.value()));
          if (id.empty())
            n.remove_attribute(a);
          else
            a.set_value(id.c_str());
        } else if (!level.inExtension && scope.ignorable.count(prefix)) {
          n.remove_attribute(a);
        }
      }
      a = next;
    }
    // Children in reverse, so that they are taken in document order (remap numbers ids as met).
    for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) stack.push_back({c, level.inExtension, level.relations});
  }
  struct Out : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
      text.append(static_cast<const char*>(data), size);
    }
  } out;
  copy.print(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.text;
}

// The span of the sheetData element in a sheet part ([begin, end)), or nullopt.
std::optional<std::pair<std::size_t, std::size_t>> SheetDataSpan(std::string_view part) {
  for (std::size_t at = part.find("sheetData"); at != std::string_view::npos;
       at = part.find("sheetData", at + 9)) {
    const std::size_t open = part.rfind('<', at);
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view prefix = part.substr(open + 1, at - open - 1);
    if (!prefix.empty() &&
        (prefix.back() != ':' || prefix.find_first_of("/<> \t\r\n") != std::string_view::npos))
      continue;
    const std::size_t after = at + 9;
    if (after >= part.size() || (part[after] != '>' && part[after] != '/' && part[after] != ' ')) continue;
    const std::size_t gt = part.find('>', after);
    if (gt == std::string_view::npos) return std::nullopt;
    if (part[gt - 1] == '/') return std::make_pair(open, gt + 1);
    const std::string close = "</" + std::string(prefix) + "sheetData>";
    const std::size_t end = part.find(close, gt);
    if (end == std::string_view::npos) return std::nullopt;
    return std::make_pair(open, end + close.size());
  }
  return std::nullopt;
}

CarriedSheet::Outline OutlineOf(std::string_view level, std::string_view collapsed) {
  CarriedSheet::Outline o;
  const long l = std::strtol(std::string(level).c_str(), nullptr, 10);
  o.level = static_cast<std::uint8_t>(std::clamp<long>(l, 0, 7));
  o.collapsed = collapsed == "1" || collapsed == "true";
  return o;
}

// Row outline levels, from the row start tags of the cells.
void ReadRowOutlines(std::string_view data, CarriedSheet& c) {
  for (std::size_t pos = data.find("row "); pos != std::string_view::npos; pos = data.find("row ", pos + 4)) {
    if (pos == 0 || (data[pos - 1] != '<' && data[pos - 1] != ':')) continue;
    const std::size_t end = data.find('>', pos);
    if (end == std::string_view::npos) return;
    const std::string_view tag = data.substr(pos + 3, end - pos - 3);
    const std::string_view level = TagAttribute(tag, "outlineLevel"),
                           collapsed = TagAttribute(tag, "collapsed");
    if (level.empty() && collapsed.empty()) continue;
    const long row = std::strtol(std::string(TagAttribute(tag, "r")).c_str(), nullptr, 10);
    if (row < 1 || row > MaxRows) continue;
    const auto o = OutlineOf(level, collapsed);
    if (o.level || o.collapsed) c.rows[static_cast<std::int32_t>(row)] = o;
  }
}

// Elements that refer to cells by their position.
bool Placed(std::string_view name) {
  static const std::string_view names[] = {"autoFilter",    "mergeCells",    "dataValidations", "hyperlinks",
                                           "rowBreaks",     "colBreaks",     "protectedRanges", "sortState",
                                           "ignoredErrors", "legacyDrawing", "tableParts",      "scenarios",
                                           "cellWatches",   "smartTags",     "dataConsolidate", "extLst",
                                           "oleObjects",    "controls",      "AlternateContent"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// What a carried element is, for the loss line when cells moved.
CarriedLoss PlacedLoss(std::string_view name) {
  if (name == "mergeCells") return {"set of merged cells", "sets of merged cells"};
  if (name == "hyperlinks") return {"set of hyperlinks", "sets of hyperlinks"};
  if (name == "dataValidations") return {"set of data validation rules", "sets of data validation rules"};
  if (name == "legacyDrawing") return {"set of comments", "sets of comments"};
  if (name == "tableParts") return {"set of tables", "sets of tables"};
  if (name == "rowBreaks" || name == "colBreaks") return {"set of page breaks", "sets of page breaks"};
  if (name == "autoFilter") return {"autofilter", "autofilters"};
  return {std::string("'") + std::string(name) + "' element",
          std::string("'") + std::string(name) + "' elements"};
}

constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// A block as a sheet part's ref names it: both corners, even for whole lines ("A1:B1048576").
std::string CellsRef(const Rect& r) {
  // Letters of a column of the file format's grid, which may be wider than the host's.
  auto letters = [](std::int32_t column) {
    std::string out;
    for (; column > 0; column = (column - 1) / 26)
      out.insert(out.begin(), static_cast<char>('A' + (column - 1) % 26));
    return out;
  };
  const std::string first = letters(r.left) + std::to_string(r.top);
  if (r.top == r.bottom && r.left == r.right) return first;
  return first + ":" + letters(r.right) + std::to_string(r.bottom);
}

// A cell or block as a sheet part names it ("B2", "$A$1:C3"), on the file format's grid, which
// may be larger than the host's; corners in either order. Nullopt for anything else.
std::optional<Rect> FileRef(std::string_view text) {
  auto corner = [&](std::int64_t& row, std::int64_t& column) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    column = 0;
    std::size_t letters = 0;
    while (!text.empty() && std::isalpha(static_cast<unsigned char>(text.front())) && letters < 4) {
      column = column * 26 + (std::toupper(static_cast<unsigned char>(text.front())) - 'A' + 1);
      text.remove_prefix(1);
      ++letters;
    }
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    row = 0;
    std::size_t digits = 0;
    while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.front())) && digits < 8) {
      row = row * 10 + (text.front() - '0');
      text.remove_prefix(1);
      ++digits;
    }
    return letters && digits && column <= LargeGridColumns && row >= 1 && row <= LargeGridRows;
  };
  std::int64_t r1, c1, r2, c2;
  if (!corner(r1, c1)) return std::nullopt;
  r2 = r1, c2 = c1;
  if (!text.empty() && text.front() == ':') {
    text.remove_prefix(1);
    if (!corner(r2, c2)) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  return Rect{static_cast<std::int32_t>(std::min(r1, r2)), static_cast<std::int32_t>(std::min(c1, c2)),
              static_cast<std::int32_t>(std::max(r1, r2)), static_cast<std::int32_t>(std::max(c1, c2))};
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}

// The merged ranges of a mergeCells element that a reader accepts: one block of more than one
// cell on the grid, overlapping no other. Returns how many were left out.
std::size_t ReadMerges(const pugi::xml_node& e, std::vector<Rect>& merges) {
  std::vector<Rect> found;
  std::size_t damaged = 0;
  for (auto m : e.children()) {
    if (m.type() != pugi::node_element || Local(m.name()) != "mergeCell") continue;
    const auto ref = FileRef(m.attribute("ref").value());
    if (!ref || (ref->top == ref->bottom && ref->left == ref->right)) {
      ++damaged;
      continue;
    }
    found.push_back(*ref);
  }
  // Of two that overlap, the one higher up (then further left) is kept. The blocks still open
  // at a row are few next to all the sheet's.
  std::sort(found.begin(), found.end(),
            [](const Rect& a, const Rect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
  std::vector<Rect> open, kept;
  for (const Rect& r : found) {
    open.erase(std::remove_if(open.begin(), open.end(), [&](const Rect& k) { return k.bottom < r.top; }),
               open.end());
    const bool overlaps =
        std::any_of(open.begin(), open.end(), [&](const Rect& k) { return Overlap(k, r); }) ||
        std::any_of(merges.begin(), merges.end(), [&](const Rect& k) { return Overlap(k, r); });
    if (overlaps) {
      ++damaged;
      continue;
    }
    open.push_back(r);
    kept.push_back(r);
  }
  merges.insert(merges.end(), kept.begin(), kept.end());
  return damaged;
}

// The sheet's mergeCells element as its merged ranges say (none without a merged range).
void SetMergesElement(CarriedSheet& c) {
  auto& list = c.elements;
  const auto at =
      std::find_if(list.begin(), list.end(), [](const auto& e) { return e.name == "mergeCells"; });
  if (c.merges.empty()) {
    if (at != list.end()) list.erase(at);
    return;
  }
  std::string xml =
      "<mergeCells xmlns=\"" + std::string(kMainNs) + "\" count=\"" + std::to_string(c.merges.size()) + "\">";
  for (const Rect& r : c.merges) xml += "<mergeCell ref=\"" + CellsRef(r) + "\"/>";
  xml += "</mergeCells>";
  if (at != list.end())
    at->xml = std::move(xml);
  else
    list.push_back({"mergeCells", std::move(xml), true, true});
}

class Carrier {
 public:
  Carrier(PackageReader& pkg, CarriedBook& book) : pkg_(pkg), book_(book) {
    pugi::xml_document types;
    const auto text = pkg.Read("[Content_Types].xml");
    if (text && types.load_buffer(text->data(), text->size()))
      for (auto t : types.document_element().children()) {
        if (Local(t.name()) == "Default")
          defaults_[Lower(t.attribute("Extension").value())] = t.attribute("ContentType").value();
        else if (Local(t.name()) == "Override") {
          std::string name = t.attribute("PartName").value();
          if (!name.empty() && name.front() == '/') name.erase(0, 1);
          overrides_[name] = t.attribute("ContentType").value();
        }
      }
  }

  // The part as a carried part (with the parts it refers to); nullopt when the package lacks it.
  std::optional<std::size_t> Collect(const std::string& name) {
    if (auto it = index_.find(name); it != index_.end()) return it->second;
    auto bytes = pkg_.Read(name);
    if (!bytes) return std::nullopt;
    const std::size_t at = book_.parts.size();
    index_[name] = at;
    book_.parts.push_back({name, ContentType(name), std::move(*bytes), {}});
    std::vector<CarriedRelation> rels;
    for (const auto& r : RelationsOf(pkg_, name)) {
      if (r.external) {
        rels.push_back({r.id, r.type, r.target, true, 0});
        continue;
      }
      if (const auto sub = Collect(r.target)) rels.push_back({r.id, r.type, {}, false, *sub});
    }
    book_.parts[at].relations = std::move(rels);
    return at;
  }

  std::string ContentType(const std::string& name) const {
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
      if (auto it = defaults_.find(Lower(name.substr(dot + 1))); it != defaults_.end()) return it->second;
    return "application/octet-stream";
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  PackageReader& pkg_;
  CarriedBook& book_;
  std::map<std::string, std::size_t> index_;
  std::map<std::string, std::string> defaults_, overrides_;
};

// A remapper of relationship ids of one source part into new ids of a carried list.
struct Remapper {
  Carrier& carrier;
  const std::vector<Relation>& source;
  std::vector<CarriedRelation>& into;
  std::string stem;
  std::map<std::string, std::string> done;
  std::set<std::string> referenced;

  std::string operator()(const std::string& id) {
    if (auto it = done.find(id); it != done.end()) return it->second;
    referenced.insert(id);
    for (const auto& r : source) {
      if (r.id != id) continue;
      CarriedRelation c{stem + std::to_string(into.size() + 1), r.type, r.target, r.external, 0};
      if (!r.external) {
        const auto part = carrier.Collect(r.target);
        if (!part) break;
        c.target.clear();
        c.part = *part;
      }
      into.push_back(c);
      return done[id] = c.id;
    }
    return done[id] = std::string();
  }
};

void CarryDrawing(Carrier& carrier, PackageReader& pkg, const std::string& drawing, const ReadAnchors& read,
                  CarriedSheet& c) {
  const auto text = pkg.Read(drawing);
  pugi::xml_document doc;
  if (!text || !doc.load_buffer(text->data(), text->size())) return;
  const auto root = doc.document_element();
  const Scope scope(root);
  std::string start = std::string("<") + root.name();
  for (const auto& [name, uri] : scope.declarations) start += " " + name + "=\"" + Escape(uri) + "\"";
  c.drawingNamespaces = start + ">";
  const auto rels = RelationsOf(pkg, drawing);
  Remapper remap{carrier, rels, c.anchorRelations, "rIdMbA", {}, {}};
  std::size_t i = 0;
  for (auto anchor : root.children()) {
    if (anchor.type() != pugi::node_element) continue;
    const auto it = read.find({drawing, i++});
    if (it == read.end())
      c.anchors.push_back({SelfContained(anchor, scope, remap), nullptr});
    else if (it->second)
      c.anchors.push_back({SelfContained(anchor, scope, remap), it->second});
  }
}

void CarrySheet(Carrier& carrier, PackageReader& pkg, Worksheet& ws, const std::string& part,
                const ReadAnchors& read, const SheetOutside* outside) {
  std::optional<SheetOutside> split;
  if (!outside) {
    const auto text = pkg.Read(part);
    if (!text) return;
    split = SplitSheetPart(*text);
    outside = &*split;
  }
  if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
  CarriedSheet& c = *ws.carried;
  for (const auto& [row, o] : outside->rows) c.rows[row] = o;
  const std::string& rest = outside->text;
  pugi::xml_document doc;
  if (!doc.load_buffer(rest.data(), rest.size())) return;
  const auto root = doc.document_element();
  const Scope scope(root);
  const auto rels = RelationsOf(pkg, part);
  Remapper remap{carrier, rels, c.relations, "rIdMb", {}, {}};
  std::set<std::string> drawings;
  for (auto e : root.children()) {
    if (e.type() != pugi::node_element) continue;
    const std::string name(Local(e.name()));
    if (name == "dimension" || name == "sheetViews" || name == "sheetData" || name == "conditionalFormatting")
      continue;
    if (name == "cols") {
      for (auto col : e.children()) {
        const auto o = OutlineOf(col.attribute("outlineLevel").value(), col.attribute("collapsed").value());
        if (!o.level && !o.collapsed) continue;
        const long lo = std::strtol(col.attribute("min").value(), nullptr, 10);
        const long hi = std::strtol(col.attribute("max").value(), nullptr, 10);
        for (long k = std::max(1L, lo); k <= std::min<long>(hi, MaxColumns); ++k)
          c.columns[static_cast<std::int32_t>(k)] = o;
      }
      continue;
    }
    if (name == "drawing") {
      // The relationships prefix may be declared on the element itself (as openpyxl writes it).
      std::set<std::string> prefixes = scope.relationPrefixes;
      for (auto a : e.attributes())
        if (std::string_view(a.name()).substr(0, 6) == "xmlns:" && a.value() == kRelationshipNs)
          prefixes.insert(std::string(a.name() + 6));
      for (auto a : e.attributes())
        if (prefixes.count(Prefix(a.name())))
          for (const auto& r : rels)
            if (r.id == a.value() && !r.external) {
              drawings.insert(r.id);
              CarryDrawing(carrier, pkg, r.target, read, c);
            }
      continue;
    }
    if (name == "autoFilter" && !ws.AutoFilterRange()) {
      const auto ref = ParseReference(e.attribute("ref").value(), xl::A1);
      if (ref && ref->sheet.empty() && ref->areas.size() == 1) ws.AutoFilterRange() = ref->areas[0];
    }
    if (name == "mergeCells") {
      if (const std::size_t damaged = ReadMerges(e, c.merges))
        AddLoss(c.lost, {"damaged merged range", "damaged merged ranges", damaged});
      SetMergesElement(c);
      continue;
    }
    c.elements.push_back({name, SelfContained(e, scope, remap), Placed(name), name == "hyperlinks"});
  }
  for (const auto& r : rels) {
    if (remap.referenced.count(r.id) || drawings.count(r.id)) continue;
    if (EndsWith(r.type, "/comments")) {
      remap(r.id);
      continue;
    }
    if (EndsWith(r.type, "/drawing") || EndsWith(r.type, "/printerSettings")) continue;
    AddLoss(c.lost, LossOf(r.type));
  }
}

}  // namespace

// The value of attribute `name` in a start tag's text, "" when missing.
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

SheetOutside SplitSheetPart(std::string_view part) {
  SheetOutside out;
  const auto span = SheetDataSpan(part);
  if (!span) {
    out.text = std::string(part);
    return out;
  }
  CarriedSheet rows;
  ReadRowOutlines(part.substr(span->first, span->second - span->first), rows);
  out.rows = std::move(rows.rows);
  out.text.reserve(part.size() - (span->second - span->first));
  out.text.append(part.substr(0, span->first));
  out.text.append(part.substr(span->second));
  return out;
}

void KeepFormula(Worksheet& ws, std::int32_t row, std::int32_t column, std::string text,
                 const platform::automation::Variant& value) {
  if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
  ws.carried->formulas[{row, column}] = {std::move(text), value};
}

void NoteSheetLoss(Worksheet& ws, CarriedLoss loss) {
  if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
  AddLoss(ws.carried->lost, std::move(loss));
}

namespace {

// What a sheet carries that stands on it for the user: drawings the model did not read
// (pictures, shapes), comments, merged cells, hyperlinks and tables.
bool SheetCarriesItems(const Worksheet& ws) {
  const CarriedSheet& sheet = *ws.carried;
  if (!sheet.anchors.empty()) return true;
  for (const auto& e : sheet.elements)
    if (e.name == "mergeCells" || e.name == "hyperlinks" || e.name == "tableParts" ||
        e.name == "legacyDrawing" || e.name == "oleObjects" || e.name == "controls" || e.name == "picture")
      return true;
  for (const auto& r : sheet.relations)
    if (EndsWith(r.type, "/comments")) return true;
  return false;
}

// Merged ranges move with their cells; one the shift cuts in two (the band of cells that move
// holds part of it across) is left out, as is one pushed off the grid, and a save names them.
// One that lost its cells, or all but one, is gone with them.
void ShiftMerges(CarriedSheet& c, const detail::CellShift& s) {
  if (c.merges.empty()) return;
  std::vector<Rect> kept;
  std::size_t cut = 0;
  for (Rect r : c.merges) {
    const std::int32_t across_lo = s.vertical ? r.left : r.top, across_hi = s.vertical ? r.right : r.bottom;
    const std::int32_t along_hi = s.vertical ? r.bottom : r.right;
    const bool crosses = across_lo <= s.bandHi && across_hi >= s.bandLo;
    const bool inside = across_lo >= s.bandLo && across_hi <= s.bandHi;
    if (crosses && !inside && along_hi >= s.at) {
      ++cut;
      continue;
    }
    if (!detail::AdjustRect(r, s)) {
      if (s.insert) ++cut;
      continue;
    }
    if (r.top != r.bottom || r.left != r.right) kept.push_back(r);
  }
  if (cut) AddLoss(c.lost, {"merged range cut by moved cells", "merged ranges cut by moved cells", cut});
  c.merges = std::move(kept);
  SetMergesElement(c);
}

// Hyperlinks move with their cells and go with deleted ones; the element is left empty when
// none is left.
void ShiftHyperlinks(CarriedSheet::Element& e, const detail::CellShift& s) {
  pugi::xml_document doc;
  if (!doc.load_buffer(e.xml.data(), e.xml.size())) return;
  auto root = doc.document_element();
  bool any = false;
  for (auto h = root.first_child(); h;) {
    const auto next = h.next_sibling();
    if (h.type() == pugi::node_element && Local(h.name()) == "hyperlink") {
      auto ref_attr = h.attribute("ref");
      if (const auto ref = FileRef(ref_attr.value())) {
        Rect r = *ref;
        if (!detail::AdjustRect(r, s)) {
          root.remove_child(h);
          h = next;
          continue;
        }
        ref_attr.set_value(CellsRef(r).c_str());
      }
      any = true;
    }
    h = next;
  }
  if (!any) {
    e.xml.clear();
    return;
  }
  struct Out : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
      text.append(static_cast<const char*>(data), size);
    }
  } out;
  root.print(out, "", pugi::format_raw);
  e.xml = std::move(out.text);
}

// Outline levels of whole lines move with the lines; a deleted line's goes with it.
void ShiftOutlines(std::map<std::int32_t, CarriedSheet::Outline>& lines, const detail::CellShift& s,
                   std::int32_t max) {
  if (lines.empty()) return;
  std::map<std::int32_t, CarriedSheet::Outline> moved;
  for (const auto& [line, outline] : lines) {
    std::int64_t to = line;
    if (line >= s.at) {
      if (s.insert)
        to += s.count;
      else if (line < std::int64_t{s.at} + s.count)
        continue;
      else
        to -= s.count;
    }
    if (to <= max) moved.emplace(static_cast<std::int32_t>(to), outline);
  }
  lines = std::move(moved);
}

// Moves what a sheet carries by cell or column with an insert or delete: the value metadata
// of cells (a deleted cell's goes with it), and the widths of columns beyond the grid, which
// whole columns inserted or deleted push along as a grid of the file format's width would. A
// width pushed past the format's last column is lost, and a save names it; one pulled back
// into the grid becomes the column's width.
void ShiftCarriedItems(Worksheet& ws, const detail::CellShift& s) {
  CarriedSheet& c = *ws.carried;
  ShiftMerges(c, s);
  for (auto& e : c.elements)
    if (e.name == "hyperlinks") ShiftHyperlinks(e, s);
  c.elements.erase(std::remove_if(c.elements.begin(), c.elements.end(),
                                  [](const auto& e) { return e.name == "hyperlinks" && e.xml.empty(); }),
                   c.elements.end());
  const bool whole = s.bandLo == 1 && s.bandHi == (s.vertical ? MaxColumns : MaxRows);
  if (whole) ShiftOutlines(s.vertical ? c.rows : c.columns, s, s.vertical ? MaxRows : MaxColumns);
  if (!c.valueMetadata.empty()) {
    std::map<std::pair<std::int32_t, std::int32_t>, CarriedSheet::ValueMetadata> moved;
    for (auto& [at, meta] : c.valueMetadata) {
      Rect r{at.first, at.second, at.first, at.second};
      if (detail::AdjustRect(r, s)) moved.emplace(std::pair{r.top, r.left}, std::move(meta));
    }
    c.valueMetadata = std::move(moved);
  }
  if (s.vertical || s.bandLo != 1 || s.bandHi != MaxRows || c.wideColumns.empty()) return;
  // Every column beyond the grid lies past the columns inserted or deleted.
  std::map<std::int32_t, double> moved;
  std::size_t lost = 0;
  for (const auto& [column, width] : c.wideColumns) {
    const std::int64_t to = std::int64_t{column} + (s.insert ? s.count : -s.count);
    if (to > LargeGridColumns)
      ++lost;
    else if (to <= MaxColumns)
      ws.SetColumnWidth(static_cast<std::int32_t>(to), width);
    else
      moved.emplace(static_cast<std::int32_t>(to), width);
  }
  c.wideColumns = std::move(moved);
  if (lost) AddLoss(c.lost, {"column width beyond the grid", "column widths beyond the grid", lost});
}

}  // namespace

void CarryFromPackage(PackageReader& pkg, Workbook& wb,
                      const std::vector<std::pair<std::string, std::string>>& sheetParts,
                      const ReadAnchors& readAnchors, const std::string& source,
                      const std::map<std::string, SheetOutside>* outside) {
  detail::SetCarriedItemsQuery(SheetCarriesItems);
  detail::SetCarriedShiftHook(ShiftCarriedItems);
  auto book = std::make_shared<CarriedBook>();
  book->source = source;
  Carrier carrier(pkg, *book);
  // The package's own relationships: document properties and the workbook.
  for (const auto& r : RelationsOf(pkg, "")) {
    if (EndsWith(r.type, "/officeDocument") || EndsWith(r.type, "/custom-properties")) continue;
    if (r.external) {
      AddLoss(book->lost, LossOf(r.type));
      continue;
    }
    if (EndsWith(r.type, "/core-properties")) {
      book->core = pkg.Read(r.target);
    } else if (EndsWith(r.type, "/extended-properties")) {
      const auto text = pkg.Read(r.target);
      pugi::xml_document doc;
      if (text && doc.load_buffer(text->data(), text->size()))
        for (auto e : doc.document_element().children()) {
          const std::string_view n = Local(e.name());
          if (n == "Company")
            book->company = e.text().get();
          else if (n == "Manager")
            book->manager = e.text().get();
          else if (n == "HyperlinkBase")
            book->hyperlinkBase = e.text().get();
        }
    } else {
      AddLoss(book->lost, LossOf(r.type));
    }
  }
  const std::string workbook_part = "xl/workbook.xml";
  for (const auto& r : RelationsOf(pkg, workbook_part)) {
    const std::string_view tail = TypeTail(r.type);
    if (tail == "worksheet" || tail == "chartsheet" || tail == "styles" || tail == "sharedStrings" ||
        tail == "calcChain")
      continue;
    if (tail == "theme" && !r.external)
      book->theme = pkg.Read(r.target);
    else if (tail == "vbaProject" && !r.external)
      book->vba = carrier.Collect(r.target);
    else if (!r.external &&
             (tail == "sheetMetadata" || tail == "rdRichValue" || tail == "rdRichValueStructure" ||
              tail == "rdRichValueTypes" || tail == "richValueRel" || tail == "rdArray" ||
              tail == "rdSupportingPropertyBag" || tail == "rdSupportingPropertyBagStructure" ||
              tail == "rdRichValueWebImage")) {
      if (const auto part = carrier.Collect(r.target)) book->cellParts.emplace_back(r.type, *part);
    } else
      AddLoss(book->lost, LossOf(r.type));
  }
  // The workbook part: protection and sharing, the code name, names the model cannot hold.
  if (const auto text = pkg.Read(workbook_part)) {
    pugi::xml_document doc;
    if (doc.load_buffer(text->data(), text->size())) {
      const auto root = doc.document_element();
      const Scope scope(root);
      auto none = [](const std::string&) { return std::string(); };
      for (auto e : root.children()) {
        const std::string name(Local(e.name()));
        if (name == "workbookProtection" || name == "fileSharing") {
          book->elements.emplace_back(name, SelfContained(e, scope, none));
        } else if (name == "workbookPr") {
          book->codeName = e.attribute("codeName").value();
        } else if (name == "definedNames") {
          for (auto d : e.children()) {
            if (Local(d.name()) != "definedName") continue;
            const std::string local = d.attribute("localSheetId").value();
            Worksheet* scope_sheet = nullptr;
            if (!local.empty()) {
              const auto i = static_cast<std::size_t>(std::strtoul(local.c_str(), nullptr, 10));
              if (i < sheetParts.size()) scope_sheet = wb.FindSheet(sheetParts[i].first).get();
              if (!scope_sheet) continue;
            }
            if (wb.FindName(d.attribute("name").value(), scope_sheet)) continue;
            d.remove_attribute("localSheetId");
            const std::string xml = SelfContained(d, scope, none);
            if (scope_sheet) {
              if (!scope_sheet->carried) scope_sheet->carried = std::make_shared<CarriedSheet>();
              scope_sheet->carried->names.push_back(xml);
            } else {
              book->names.push_back(xml);
            }
          }
        }
      }
    }
  }
  for (const auto& [name, part] : sheetParts) {
    if (part.find("chartsheets/") != std::string::npos) {
      bool kept = false;
      for (const auto& slot : wb.ChartSheetList())
        if (slot.chart && slot.chart->Name() == name) kept = true;
      if (!kept && !wb.FindSheet(name))
        AddLoss(book->lost, {"chart sheet the host cannot read", "chart sheets the host cannot read"});
      continue;
    }
    if (Ref<Worksheet> ws = wb.FindSheet(name)) {
      const SheetOutside* given = nullptr;
      if (outside)
        if (auto it = outside->find(part); it != outside->end()) given = &it->second;
      CarrySheet(carrier, pkg, *ws, part, readAnchors, given);
      // Kept formulas hold the cells' values as the model has them (dates converted).
      for (auto& [at, kept] : ws->carried->formulas)
        if (const Cell* cell = ws->Store().Find(at.first, at.second)) kept.value = cell->value;
    }
  }
  wb.carried = std::move(book);
}

namespace {

bool SameValue(const platform::automation::Variant& a, const platform::automation::Variant& b) {
  using platform::automation::VarType;
  if (a.IsNumber() && b.IsNumber())
    return a.Type() == b.Type() && platform::automation::CDbl(a) == platform::automation::CDbl(b);
  if (a.Type() != b.Type()) return false;
  if (a.IsString()) return a.AsString() == b.AsString();
  if (a.Type() == VarType::Boolean) return a.AsBoolean() == b.AsBoolean();
  if (a.IsError()) return a.AsErrorCode() == b.AsErrorCode();
  return a.IsEmpty() && b.IsEmpty();
}

std::string Phrase(const CarriedLoss& l) {
  if (l.count != 1) return std::to_string(l.count) + " " + l.many;
  if (l.one.rfind("the ", 0) == 0) return l.one;
  const char c = l.one.empty() ? 'x' : l.one.front();
  return (std::strchr("aeiou", c) ? "an " : "a ") + l.one;
}

}  // namespace

bool KeepsMacros(const std::string& target) {
  auto ends = [&](std::string_view tail) {
    if (target.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(target[target.size() - tail.size() + i])) != tail[i])
        return false;
    return true;
  };
  return !ends(".xlsx");
}

namespace {

// Whether a carried anchor is written for the shape's chart, which the model cannot write.
bool StandsIn(const Worksheet& ws, const Shape* shape) {
  if (!ws.carried || ws.cellsShifted) return false;
  for (const auto& a : ws.carried->anchors)
    if (a.standsFor == shape) return true;
  return false;
}

// Whether the anchor goes into the saved drawing: it is none of the model's, or it stands for a
// chart of the model that is still there and still cannot be written.
bool Written(const Worksheet& ws, const CarriedSheet::Anchor& a) {
  if (!a.standsFor) return true;
  for (const auto& shape : ws.shapes)
    if (shape.get() == a.standsFor) return shape->HasChart() && !ChartWritable(*shape->ChartRef());
  return false;
}

// Whether every series of the chart is on the secondary axis, which the file cannot draw
// without a series on the primary one: such a chart is saved on the primary axis.
bool AllSecondary(Chart& chart) {
  const auto& list = chart.SeriesList();
  return !list.empty() &&
         std::all_of(list.begin(), list.end(), [](const auto& s) { return s->AxisGroup() == 2; });
}

}  // namespace

std::vector<std::string> SaveLossPhrases(Workbook& wb, const std::string& target) {
  std::vector<std::string> out;
  // One phrase per sheet: "a pivot table and 2 sets of merged cells of Data".
  auto add = [&](const std::vector<CarriedLoss>& list, const std::string& where) {
    if (list.empty()) return;
    if (where.empty()) {
      for (const auto& l : list) out.push_back(Phrase(l));
      return;
    }
    std::string one;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i) one += i + 1 == list.size() ? " and " : ", ";
      one += Phrase(list[i]);
    }
    out.push_back(one + where);
  };
  if (wb.carried) {
    add(wb.carried->lost, "");
    if (wb.carried->vba && !KeepsMacros(target))
      out.push_back("the VBA project (a .xlsx file holds no macros; save as .xlsm)");
  }
  for (const auto& ws : wb.SheetList()) {
    const std::string where = " of " + ws->Name();
    std::vector<CarriedLoss> list;
    if (ws->carried) {
      list = ws->carried->lost;
      if (ws->cellsShifted) {
        for (const auto& e : ws->carried->elements)
          if (e.placed && !e.moves && !(e.name == "autoFilter" && !ws->AutoFilterRange()))
            AddLoss(list, PlacedLoss(e.name));
        const auto drawn =
            static_cast<std::size_t>(std::count_if(ws->carried->anchors.begin(), ws->carried->anchors.end(),
                                                   [](const auto& a) { return !a.standsFor; }));
        if (drawn) AddLoss(list, {"picture, shape or chart", "pictures, shapes and charts", drawn});
        if (!ws->carried->formulas.empty())
          AddLoss(list, {"unreadable formula", "unreadable formulas", ws->carried->formulas.size()});
        if (!ws->carried->names.empty())
          AddLoss(list, {"defined name the host cannot hold", "defined names the host cannot hold",
                         ws->carried->names.size()});
      }
    }
    for (const auto& shape : ws->shapes) {
      if (shape->HasChart() && !ChartWritable(*shape->ChartRef()) && !StandsIn(*ws, shape.get()))
        AddLoss(list, {"chart without a series drawn from the sheets",
                       "charts without a series drawn from the sheets"});
      if (shape->HasChart() && ChartWritable(*shape->ChartRef()) && AllSecondary(*shape->ChartRef()))
        AddLoss(list, {"secondary axis of a chart with no series on the primary one",
                       "secondary axes of charts with no series on the primary one"});
    }
    add(list, where);
  }
  for (const auto& slot : wb.ChartSheetList())
    if (slot.chart && !ChartWritable(*slot.chart))
      out.push_back("the chart sheet " + slot.chart->Name() + " (no series drawn from the sheets)");
  return out;
}

const std::string* KeptFormula(const Worksheet& ws, std::int32_t row, std::int32_t column,
                               const platform::automation::Variant& value) {
  if (!ws.carried || ws.cellsShifted || ws.carried->formulas.empty()) return nullptr;
  const auto it = ws.carried->formulas.find({row, column});
  return it != ws.carried->formulas.end() && SameValue(it->second.value, value) ? &it->second.text : nullptr;
}

const CarriedSheet::Outline* LineOutline(const Worksheet& ws, bool row, std::int32_t line) {
  if (!ws.carried) return nullptr;
  const auto& lines = row ? ws.carried->rows : ws.carried->columns;
  const auto it = lines.find(line);
  return it == lines.end() ? nullptr : &it->second;
}

bool CarriesElement(const Worksheet& ws, std::string_view name) {
  if (!ws.carried) return false;
  for (const auto& e : ws.carried->elements)
    if (e.name == name) return true;
  return false;
}

bool CarriesAnything(Workbook& wb) {
  if (wb.carried) return true;
  for (const auto& ws : wb.SheetList())
    if (ws->carried) return true;
  return false;
}

namespace {

// Top-level elements of a sheet part in the order the format requires.
int SheetOrder(std::string_view name) {
  static const std::string_view order[] = {"sheetPr",
                                           "dimension",
                                           "sheetViews",
                                           "sheetFormatPr",
                                           "cols",
                                           "sheetData",
                                           "sheetCalcPr",
                                           "sheetProtection",
                                           "protectedRanges",
                                           "scenarios",
                                           "autoFilter",
                                           "sortState",
                                           "dataConsolidate",
                                           "customSheetViews",
                                           "mergeCells",
                                           "phoneticPr",
                                           "conditionalFormatting",
                                           "dataValidations",
                                           "hyperlinks",
                                           "printOptions",
                                           "pageMargins",
                                           "pageSetup",
                                           "headerFooter",
                                           "rowBreaks",
                                           "colBreaks",
                                           "customProperties",
                                           "cellWatches",
                                           "ignoredErrors",
                                           "smartTags",
                                           "drawing",
                                           "legacyDrawing",
                                           "legacyDrawingHF",
                                           "drawingHF",
                                           "picture",
                                           "oleObjects",
                                           "controls",
                                           "webPublishItems",
                                           "tableParts",
                                           "extLst"};
  for (std::size_t i = 0; i < std::size(order); ++i)
    if (order[i] == name) return static_cast<int>(i) * 2;
  if (name == "AlternateContent") return 35 * 2 + 1;  // wraps controls and embedded objects
  return 37 * 2 + 1;                                  // before the extension list
}

struct Piece {
  std::string name;  // local name
  std::string_view text;
  std::string owned;
};

// The top-level elements of a written part between `from` and `to`: the writer puts each on
// its own, with no element nested in one of its own name.
std::vector<Piece> WrittenElements(std::string_view part, std::size_t from, std::size_t to) {
  std::vector<Piece> out;
  std::size_t pos = from;
  while (pos < to) {
    const std::size_t open = part.find('<', pos);
    if (open == std::string_view::npos || open >= to) break;
    const std::size_t name_end = part.find_first_of(" />\t\r\n", open + 1);
    if (name_end == std::string_view::npos) break;
    const std::string qname(part.substr(open + 1, name_end - open - 1));
    const std::size_t gt = part.find('>', name_end);
    if (gt == std::string_view::npos) break;
    std::size_t end = gt + 1;
    if (part[gt - 1] != '/') {
      const std::string close = "</" + qname + ">";
      const std::size_t c = part.find(close, gt);
      if (c == std::string_view::npos) break;
      end = c + close.size();
    }
    out.push_back({std::string(Local(qname)), part.substr(open, end - open), {}});
    pos = end;
  }
  return out;
}

// An element's text without its namespace declarations.
std::string WithoutDeclarations(std::string_view xml) {
  std::string out;
  const std::size_t gt = xml.find('>');
  std::size_t pos = 0;
  for (std::size_t at = xml.find(" xmlns", pos); at != std::string_view::npos && at < gt;
       at = xml.find(" xmlns", pos)) {
    const std::size_t q1 = xml.find('"', at);
    const std::size_t q2 = q1 == std::string_view::npos ? q1 : xml.find('"', q1 + 1);
    if (q2 == std::string_view::npos || q2 > gt) break;
    out.append(xml, pos, at - pos);
    pos = q2 + 1;
  }
  out.append(xml, pos, std::string_view::npos);
  return out;
}

// The written sheet part with the carried elements in their places; nullopt when it holds them
// already as they are (a file this writer wrote), so that the part is copied as written.
std::optional<std::string> SpliceSheet(const std::string& part, std::vector<Piece> add) {
  const auto span = SheetDataSpan(part);
  const std::size_t root_open = part.find("<worksheet");
  if (!span || root_open == std::string::npos) return std::nullopt;
  const std::size_t root_end = part.find('>', root_open);
  const std::size_t close = part.rfind("</worksheet>");
  if (root_end == std::string::npos || close == std::string::npos || close < span->second)
    return std::nullopt;
  std::vector<Piece> pieces = WrittenElements(part, root_end + 1, span->first);
  pieces.push_back({"sheetData", std::string_view(part).substr(span->first, span->second - span->first), {}});
  for (auto& p : WrittenElements(part, span->second, close)) pieces.push_back(std::move(p));
  add.erase(std::remove_if(add.begin(), add.end(),
                           [&](const Piece& a) {
                             const std::string bare = WithoutDeclarations(a.owned);
                             return std::any_of(pieces.begin(), pieces.end(),
                                                [&](const Piece& p) { return p.text == bare; });
                           }),
            add.end());
  if (add.empty()) return std::nullopt;
  // A carried element takes the place of a written one of its name.
  for (const auto& a : add)
    pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                [&](const Piece& p) { return p.name == a.name && p.name != "sheetData"; }),
                 pieces.end());
  for (auto& a : add) pieces.push_back(std::move(a));
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return SheetOrder(a.name) < SheetOrder(b.name); });
  std::string out;
  out.reserve(part.size() + 1024);
  out.append(part, 0, root_end + 1);
  for (const auto& p : pieces) {
    if (p.owned.empty())
      out.append(p.text);
    else
      out += p.owned;
  }
  out.append(part, close, std::string::npos);
  return out;
}

std::string RelationXml(const std::string& id, const std::string& type, const std::string& target,
                        bool external) {
  return "<Relationship Id=\"" + Escape(id) + "\" Type=\"" + Escape(type) + "\" Target=\"" + Escape(target) +
         "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string WithRelations(const std::optional<std::string>& rels, const std::string& add) {
  if (add.empty() && rels) return *rels;
  static const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  if (!rels) return head + add + "</Relationships>";
  const auto end = rels->rfind("</Relationships>");
  if (end == std::string::npos) return *rels;
  return rels->substr(0, end) + add + rels->substr(end);
}

// Gives each carried relationship id a new number in `xml` (cNvPr ids of drawing anchors), so
// that shapes added to a written drawing stay unique.
std::string RenumberShapes(const std::string& xml, unsigned& next) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = xml.find("cNvPr ", pos);
    if (at == std::string::npos) break;
    const std::size_t gt = xml.find('>', at);
    const std::size_t id = xml.find(" id=\"", at);
    if (gt == std::string::npos || id == std::string::npos || id > gt) {
      out.append(xml, pos, at + 6 - pos);
      pos = at + 6;
      continue;
    }
    const std::size_t end = xml.find('"', id + 5);
    out.append(xml, pos, id + 5 - pos);
    out += std::to_string(next++);
    pos = end;
  }
  out.append(xml, pos, std::string::npos);
  return out;
}

class Emitter {
 public:
  Emitter(PackageReader& written, const CarriedBook& book, std::map<std::string, std::string>& entries)
      : written_(written), book_(book), entries_(entries) {
    for (const auto& n : written.Names()) used_.insert(n);
    names_.resize(book.parts.size());
  }

  std::optional<std::string> Current(const std::string& name) {
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    return written_.Read(name);
  }

  // A free part name like `wanted`.
  std::string Fresh(const std::string& wanted) {
    std::string name = wanted;
    const auto dot = wanted.rfind('.');
    const std::string stem = dot == std::string::npos ? wanted : wanted.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : wanted.substr(dot);
    for (int k = 1; used_.count(name) || used_.count(RelsName(name)); ++k)
      name = stem + "_" + std::to_string(k) + ext;
    used_.insert(name);
    return name;
  }

  // The part (and what it refers to) in the package; its name there.
  std::string Emit(std::size_t index) {
    if (!names_[index].empty()) return names_[index];
    const CarriedPart& p = book_.parts[index];
    const std::string name = names_[index] = Fresh(p.name);
    entries_[name] = p.bytes;
    overrides_.emplace_back(name, p.contentType);
    std::string rels;
    for (const auto& r : p.relations) rels += Xml(r);
    if (!p.relations.empty()) entries_[RelsName(name)] = WithRelations(std::nullopt, rels);
    return name;
  }

  std::string Xml(const CarriedRelation& r) {
    return RelationXml(r.id, r.type, r.external ? r.target : "/" + Emit(r.part), r.external);
  }

  void Override(const std::string& name, const std::string& type) { overrides_.emplace_back(name, type); }

  void Finish(const std::optional<std::string>& workbookType) {
    if (overrides_.empty() && !workbookType) return;
    auto types = Current("[Content_Types].xml");
    if (!types) return;
    std::string t = *types;
    if (workbookType) {
      const std::string plain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
      if (const auto at = t.find(plain); at != std::string::npos) t.replace(at, plain.size(), *workbookType);
    }
    std::string add;
    for (const auto& [name, type] : overrides_)
      add += "<Override PartName=\"/" + Escape(name) + "\" ContentType=\"" + Escape(type) + "\"/>";
    const auto end = t.rfind("</Types>");
    if (end != std::string::npos) t.insert(end, add);
    entries_["[Content_Types].xml"] = t;
  }

 private:
  PackageReader& written_;
  const CarriedBook& book_;
  std::map<std::string, std::string>& entries_;
  std::set<std::string> used_;
  std::vector<std::string> names_;
  std::vector<std::pair<std::string, std::string>> overrides_;
};

bool Mentions(const std::string& xml, const std::string& id) {
  return xml.find("\"" + id + "\"") != std::string::npos;
}

// The written workbook part with the carried elements, names and code name.
std::string PatchWorkbook(const std::string& part, const CarriedBook* book,
                          const std::vector<std::pair<std::string, std::size_t>>& names,
                          const std::string& vbaId) {
  pugi::xml_document doc;
  if (!doc.load_buffer(part.data(), part.size())) return part;
  auto root = doc.document_element();
  auto child = [&](std::string_view name) {
    for (auto c : root.children())
      if (Local(c.name()) == name) return c;
    return pugi::xml_node();
  };
  if (book && !book->codeName.empty()) {
    auto pr = child("workbookPr");
    if (!pr) pr = root.prepend_child("workbookPr");
    if (!pr.attribute("codeName")) pr.append_attribute("codeName") = book->codeName.c_str();
  }
  if (book)
    for (const auto& [name, xml] : book->elements) {
      pugi::xml_document e;
      if (!e.load_buffer(xml.data(), xml.size())) continue;
      // fileSharing stands first, workbookProtection after the workbook properties.
      pugi::xml_node at = name == "fileSharing" ? root.first_child() : child("bookViews");
      if (!at) at = child("sheets");
      if (at)
        root.insert_copy_before(e.document_element(), at);
      else
        root.append_copy(e.document_element());
    }
  if (!names.empty()) {
    auto defined = child("definedNames");
    if (!defined) {
      const auto after = child("sheets");
      defined = after ? root.insert_child_after("definedNames", after) : root.append_child("definedNames");
    }
    for (const auto& [xml, sheet] : names) {
      pugi::xml_document e;
      if (!e.load_buffer(xml.data(), xml.size())) continue;
      auto n = defined.append_copy(e.document_element());
      if (sheet != static_cast<std::size_t>(-1))
        n.append_attribute("localSheetId") = static_cast<unsigned>(sheet);
    }
  }
  (void)vbaId;
  struct Out : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override {
      text.append(static_cast<const char*>(data), size);
    }
  } out;
  doc.save(out, "", pugi::format_raw);
  return out.text;
}

// The written sheet part with each cell's value metadata where the cell still holds the value
// read with it. An error constant goes as the value alone, as it was read (the writer gives
// it a formula of that error).
std::string PatchValueMetadata(std::string part, const Worksheet& ws) {
  for (const auto& [at, meta] : ws.carried->valueMetadata) {
    const Cell* cell = ws.Store().Get(at.first, at.second);
    if (!cell || !cell->formula.empty() || !SameValue(cell->value, meta.value)) continue;
    const std::string start = "<c r=\"" + ColumnLetters(at.second) + std::to_string(at.first) + "\"";
    std::size_t open = part.find(start);
    while (open != std::string::npos && part[open + start.size()] != ' ' &&
           part[open + start.size()] != '>' && part[open + start.size()] != '/')
      open = part.find(start, open + 1);
    if (open == std::string::npos) continue;
    const std::size_t tag_end = part.find('>', open);
    if (tag_end == std::string::npos) continue;
    const bool empty = part[tag_end - 1] == '/';
    const std::size_t insert_at = empty ? tag_end - 1 : tag_end;
    part.insert(insert_at, " vm=\"" + meta.index + "\"");
    if (empty || !cell->value.IsError()) continue;
    const std::size_t close = part.find("</c>", insert_at);
    const std::size_t f = part.find("<f>", insert_at);
    if (close == std::string::npos || f == std::string::npos || f > close) continue;
    const std::size_t f_end = part.find("</f>", f);
    if (f_end != std::string::npos && f_end < close) part.erase(f, f_end + 4 - f);
  }
  return part;
}

}  // namespace

void CarryInto(PackageReader& written, Workbook& wb, bool macros,
               std::map<std::string, std::string>& entries) {
  static const CarriedBook none;
  const CarriedBook& book = wb.carried ? *wb.carried : none;
  Emitter em(written, book, entries);
  std::vector<std::pair<std::string, std::size_t>> names;
  for (const auto& n : book.names) names.emplace_back(n, static_cast<std::size_t>(-1));
  unsigned shape_id = 10000;
  const auto& sheets = wb.SheetList();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Worksheet& ws = *sheets[i];
    if (!ws.carried) continue;
    const CarriedSheet& c = *ws.carried;
    const bool shifted = ws.cellsShifted;
    const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const std::string rels_name = RelsName(part);
    auto text = em.Current(part);
    if (!text) continue;
    if (!c.valueMetadata.empty()) {
      *text = PatchValueMetadata(std::move(*text), ws);
      entries[part] = *text;
    }
    std::vector<Piece> add;
    for (const auto& e : c.elements) {
      if (shifted && e.placed && !e.moves) continue;
      if (e.name == "autoFilter" && !ws.AutoFilterRange()) continue;  // the filter was turned off
      add.push_back({e.name, {}, e.xml});
    }
    if (!shifted)
      for (const auto& n : c.names) names.emplace_back(n, i);
    std::string rels;
    for (const auto& r : c.relations) {
      bool wanted = EndsWith(r.type, "/comments") && !shifted;
      for (const auto& a : add) wanted = wanted || Mentions(a.owned, r.id);
      if (wanted) rels += em.Xml(r);
    }
    if (!shifted &&
        std::any_of(c.anchors.begin(), c.anchors.end(), [&](const auto& a) { return Written(ws, a); })) {
      std::optional<std::string> drawing;
      const auto sheet_rels = em.Current(rels_name);
      if (sheet_rels) {
        pugi::xml_document doc;
        if (doc.load_buffer(sheet_rels->data(), sheet_rels->size()))
          for (auto r : doc.document_element().children())
            if (std::string_view(r.attribute("Type").value()) == kDrawingType)
              drawing = Resolve(part, r.attribute("Target").value());
      }
      std::string anchors, anchor_rels;
      for (const auto& a : c.anchors)
        if (Written(ws, a)) anchors += RenumberShapes(a.xml, shape_id);
      for (const auto& r : c.anchorRelations)
        if (Mentions(anchors, r.id)) anchor_rels += em.Xml(r);
      if (drawing) {
        if (auto d = em.Current(*drawing)) {
          const auto end = d->rfind("</");
          if (end != std::string::npos) d->insert(end, anchors);
          entries[*drawing] = *d;
          entries[RelsName(*drawing)] = WithRelations(em.Current(RelsName(*drawing)), anchor_rels);
        }
      } else {
        const std::string name = em.Fresh("xl/drawings/drawing1.xml");
        std::string root = c.drawingNamespaces;
        const std::string qname = root.substr(1, root.find_first_of(" >") - 1);
        entries[name] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + root + anchors +
                        "</" + qname + ">";
        if (!anchor_rels.empty()) entries[RelsName(name)] = WithRelations(std::nullopt, anchor_rels);
        em.Override(name, kDrawingContent);
        rels += RelationXml("rIdMbDrawing", kDrawingType, "/" + name, false);
        add.push_back({"drawing",
                       {},
                       std::string("<drawing xmlns:r=\"") + std::string(kRelationshipNs) +
                           "\" r:id=\"rIdMbDrawing\"/>"});
      }
    }
    if (!rels.empty()) entries[rels_name] = WithRelations(em.Current(rels_name), rels);
    if (!add.empty())
      if (auto spliced = SpliceSheet(*text, std::move(add))) entries[part] = std::move(*spliced);
  }
  (void)kDrawingNs;
  std::optional<std::string> workbook_type;
  if (wb.carried) {
    if (book.core && written.Read("docProps/core.xml")) entries["docProps/core.xml"] = *book.core;
    if (book.theme && written.Read("xl/theme/theme1.xml")) entries["xl/theme/theme1.xml"] = *book.theme;
    std::string vba_id;
    if (book.vba && macros) {
      vba_id = "rIdMbVba";
      const std::string rels = RelsName("xl/workbook.xml");
      entries[rels] =
          WithRelations(em.Current(rels), RelationXml(vba_id, kVbaType, "/" + em.Emit(*book.vba), false));
      workbook_type = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
    }
    std::string cell_rels;
    for (std::size_t k = 0; k < book.cellParts.size(); ++k)
      cell_rels += RelationXml("rIdMbCell" + std::to_string(k + 1), book.cellParts[k].first,
                               "/" + em.Emit(book.cellParts[k].second), false);
    if (!cell_rels.empty()) {
      const std::string rels = RelsName("xl/workbook.xml");
      entries[rels] = WithRelations(em.Current(rels), cell_rels);
    }
    if (!book.elements.empty() || !names.empty() || !book.codeName.empty())
      if (auto part = em.Current("xl/workbook.xml"))
        entries["xl/workbook.xml"] = PatchWorkbook(*part, &book, names, vba_id);
  } else if (!names.empty()) {
    if (auto part = em.Current("xl/workbook.xml"))
      entries["xl/workbook.xml"] = PatchWorkbook(*part, nullptr, names, {});
  }
  em.Finish(workbook_type);
}

}  // namespace files
}  // namespace platform::host

namespace platform::host {

std::string SaveLosses(Workbook& workbook, const std::string& fileName) {
  const std::vector<std::string> phrases =
      files::SaveLossPhrases(workbook, platform::system::MapPath(fileName));
  if (phrases.empty()) return {};
  std::string out = "drops ";
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    if (i) out += i + 1 == phrases.size() ? " and " : ", ";
    out += phrases[i];
  }
  return out;
}

bool IsSourceFile(const Workbook& workbook, const std::string& fileName) {
  if (!workbook.carried || workbook.carried->source.empty()) return false;
  const std::string mapped = platform::system::MapPath(fileName);
  struct stat a {
  }, b{};
  if (::stat(mapped.c_str(), &a) == 0 && ::stat(workbook.carried->source.c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  return mapped == workbook.carried->source;
}

}  // namespace platform::host
