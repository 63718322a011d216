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

#include "carried_xml.h"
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
using namespace carrying;

namespace {

// One entry of a relationships part. An internal target is already resolved against the part it
// came from, so it can be passed to PackageReader::Read or Carrier::Collect as it stands.
struct Relation {
  std::string id, type, target;  // target: resolved part name, or the external address
  bool external = false;
};

// An empty part name stands for the package itself and reads _rels/.rels. A missing or unparsable
// relationships part gives an empty list, so callers treat it like a part that refers to nothing.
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
    // Relative targets only have meaning next to the part that holds them, so they are resolved
    // here. External addresses are not package names and stay as written.
    rel.target = rel.external ? r.attribute("Target").value() : Resolve(part, r.attribute("Target").value());
    out.push_back(std::move(rel));
  }
  return out;
}

// The last segment of a relationship type, so that types with different leading URIs compare
// equal: ".../relationships/theme" gives "theme". A type without a slash is returned whole. The
// result is a view into the argument and lives no longer than it.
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
  // A kind outside the table is still reported, under its own type name, so that nothing reaching
  // this point is dropped without a loss line.
  const std::string t(tail);
  return {"part of kind " + t, "parts of kind " + t, 1};
}

// Namespace declarations of a root element, and what they say.
struct Scope {
  std::vector<std::pair<std::string, std::string>> declarations;  // (attribute name, URI)
  std::set<std::string> relationPrefixes;  // prefixes bound to the relationships namespace
  std::set<std::string> ignorable;         // prefixes readers may ignore (mc:Ignorable)

  // Gathers what an element loses when it is cut out of its document: the root's declarations, the
  // prefixes that mark relationship ids, and the prefixes listed as ignorable. Only the root's
  // attributes are looked at; SelfContained handles relationship prefixes declared further down.
  explicit Scope(const pugi::xml_node& root) {
    for (auto a : root.attributes()) {
      const std::string_view n = a.name();
      if (n == "xmlns" || n.substr(0, 6) == "xmlns:") {
        declarations.emplace_back(a.name(), a.value());
        // Only a prefixed declaration counts here, as "xmlns:" takes six characters and the prefix
        // follows. The default namespace does not apply to attributes, so it can never mark a
        // relationship id.
        if (n.size() > 6 && a.value() == kRelationshipNs) relationPrefixes.insert(std::string(n.substr(6)));
      } else if (Local(n) == "Ignorable") {
        std::string_view v = a.value();
        // Splits the list at spaces, where e > s skips the empty pieces that doubled spaces leave.
        // "x14ac xr" gives the two entries x14ac and xr.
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
  // Works on a copy in a document of its own, so the added declarations and changed ids leave the
  // tree being read untouched.
  pugi::xml_document doc;
  pugi::xml_node copy = doc.append_copy(element);
  // A declaration the element already has wins over the root's of the same name, as the inner one
  // is what applied in the source.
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
        // The set may be shared with siblings still on the stack, so it is copied before the
        // prefix is added. The wider set then reaches this element and its descendants only.
        auto more = std::make_shared<std::set<std::string>>(*level.relations);
        more->insert(std::string(a.name() + 6));
        level.relations = std::move(more);
      }
    for (pugi::xml_attribute a = n.first_attribute(); a;) {
      // Fetched before the attribute may be removed, since the loop could not step on from a
      // removed one.
      pugi::xml_attribute next = a.next_attribute();
      const std::string prefix = Prefix(a.name());
      if (!prefix.empty() && prefix != "xmlns") {
        // Tested before the ignorable prefixes, so a relationship id goes to remap even if its
        // prefix is also listed as ignorable. Namespace declarations were passed over by the
        // condition above and stay in place.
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
  // Raw output adds no indentation or line breaks, and no XML declaration is written because the
  // text is placed inside another document.
  copy.print(out, "", pugi::format_raw | pugi::format_no_declaration);
  return out.text;
}

// Levels are held to 0 through 7, so "9" becomes 7, and a missing or non-numeric level becomes 0.
// The view is copied to a string first because strtol needs a terminating null.
CarriedSheet::Outline OutlineOf(std::string_view level, std::string_view collapsed) {
  CarriedSheet::Outline o;
  const long l = std::strtol(std::string(level).c_str(), nullptr, 10);
  o.level = static_cast<std::uint8_t>(std::clamp<long>(l, 0, 7));
  o.collapsed = collapsed == "1" || collapsed == "true";
  return o;
}

// Row outline levels, from the row start tags of the cells.
void ReadRowOutlines(std::string_view data, CarriedSheet& c) {
  // Scans the text instead of building a tree of all the cells. The space after "row" leaves out
  // end tags, and the character before it must be '<' or ':', which lets prefixed names such as
  // x:row through.
  for (std::size_t pos = data.find("row "); pos != std::string_view::npos; pos = data.find("row ", pos + 4)) {
    if (pos == 0 || (data[pos - 1] != '<' && data[pos - 1] != ':')) continue;
    const std::size_t end = data.find('>', pos);
    if (end == std::string_view::npos) return;
    // Starts right after "row", so the tag text begins with a space. TagAttribute accepts a name
    // only after whitespace and would miss the first attribute without it.
    const std::string_view tag = data.substr(pos + 3, end - pos - 3);
    const std::string_view level = TagAttribute(tag, "outlineLevel"),
                           collapsed = TagAttribute(tag, "collapsed");
    if (level.empty() && collapsed.empty()) continue;
    const long row = std::strtol(std::string(TagAttribute(tag, "r")).c_str(), nullptr, 10);
    // A row tag without an r attribute gives 0 here and is skipped, as is a number beyond the
    // grid.
    if (row < 1 || row > MaxRows) continue;
    const auto o = OutlineOf(level, collapsed);
    // Plain rows are not stored, so a row absent from the map means level 0 and not collapsed.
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

// Edges are inclusive, so blocks that share a single cell overlap: A1:B2 and B2:C3 meet in B2.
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
    // Unreadable references and single cells count as damaged, since a merge needs at least two
    // cells.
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
    // Works only because the blocks are sorted by top row: one that ends above this row cannot
    // touch any later block either, so it can leave the open list for good.
    open.erase(std::remove_if(open.begin(), open.end(), [&](const Rect& k) { return k.bottom < r.top; }),
               open.end());
    const bool overlaps =
        std::any_of(open.begin(), open.end(), [&](const Rect& k) { return Overlap(k, r); }) ||
        std::any_of(merges.begin(), merges.end(), [&](const Rect& k) { return Overlap(k, r); });
    // A rejected block never enters the open list, so it cannot push out others. Of A1:B2, B2:C3
    // and C3:D4, the second clashes with the first and is dropped, the third is kept, and one
    // damaged range is counted.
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

// Copies parts with everything they refer to into the book, each name once, and gives back its
// index in book.parts. It holds references to the package and the book, so both must outlive it.
// The content types are read once, on construction.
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
          // Overrides name parts with a leading slash, while lookups here use names without one,
          // as in "xl/workbook.xml".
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
    // Entered before the relationships are followed, which ends cycles: if A refers to B and B
    // back to A, the inner call for A returns this index at once. It also lets several referrers
    // share one stored copy.
    index_[name] = at;
    book_.parts.push_back({name, ContentType(name), std::move(*bytes), {}});
    std::vector<CarriedRelation> rels;
    for (const auto& r : RelationsOf(pkg_, name)) {
      if (r.external) {
        rels.push_back({r.id, r.type, r.target, true, 0});
        continue;
      }
      // A target the package lacks loses its relationship here, while the part that refers to it
      // is still carried.
      if (const auto sub = Collect(r.target)) rels.push_back({r.id, r.type, {}, false, *sub});
    }
    // Reached by index, not by a reference kept from above, because the nested calls append to the
    // same vector and may move its elements.
    book_.parts[at].relations = std::move(rels);
    return at;
  }

  // An override for the exact name comes before the default for its extension. Extensions are
  // compared in lower case, so "image1.PNG" finds the entry for png; a part with neither gets the
  // generic binary type.
  std::string ContentType(const std::string& name) const {
    if (auto it = overrides_.find(name); it != overrides_.end()) return it->second;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
      if (auto it = defaults_.find(Lower(name.substr(dot + 1))); it != defaults_.end()) return it->second;
    return "application/octet-stream";
  }

 private:
  static std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can hold.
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
    // Noted even when the lookup below fails, so CarrySheet can tell ids that an element used from
    // relationships no element named.
    referenced.insert(id);
    for (const auto& r : source) {
      if (r.id != id) continue;
      // The number follows the length of the target list: with stem "rIdMb" and two entries
      // already there, the next id is rIdMb3. This keeps ids distinct as long as entries are only
      // appended.
      CarriedRelation c{stem + std::to_string(into.size() + 1), r.type, r.target, r.external, 0};
      if (!r.external) {
        const auto part = carrier.Collect(r.target);
        // The part is not in the package, so the id maps to the empty string below and no
        // relationship is written for it.
        if (!part) break;
        // For an internal part the index takes the place of the name, and target keeps a value
        // only for external addresses.
        c.target.clear();
        c.part = *part;
      }
      into.push_back(c);
      return done[id] = c.id;
    }
    return done[id] = std::string();
  }
};

// Keeps the anchors of a drawing that the model did not take over in full. Each is stored as text
// of its own, with its relationship ids renumbered into c.anchorRelations.
void CarryDrawing(Carrier& carrier, PackageReader& pkg, const std::string& drawing, const ReadAnchors& read,
                  CarriedSheet& c) {
  const auto text = pkg.Read(drawing);
  pugi::xml_document doc;
  if (!text || !doc.load_buffer(text->data(), text->size())) return;
  const auto root = doc.document_element();
  const Scope scope(root);
  // Rebuilds the root's start tag with its namespace declarations only; other root attributes are
  // not taken. The values are escaped again because the parser has already decoded them.
  std::string start = std::string("<") + root.name();
  for (const auto& [name, uri] : scope.declarations) start += " " + name + "=\"" + Escape(uri) + "\"";
  c.drawingNamespaces = start + ">";
  const auto rels = RelationsOf(pkg, drawing);
  Remapper remap{carrier, rels, c.anchorRelations, "rIdMbA", {}, {}};
  std::size_t i = 0;
  for (auto anchor : root.children()) {
    if (anchor.type() != pugi::node_element) continue;
    // The key is the drawing's name and the anchor's position among element children, so i must
    // count exactly as the code that filled the map did. An anchor absent from the map is carried
    // alone, one with an object is carried together with it, and one mapped to null is not
    // carried.
    const auto it = read.find({drawing, i++});
    if (it == read.end())
      c.anchors.push_back({SelfContained(anchor, scope, remap), nullptr});
    else if (it->second)
      c.anchors.push_back({SelfContained(anchor, scope, remap), it->second});
  }
}

// Takes over what the model has no place for in one sheet part. Elements are stored as text with
// new relationship ids, outlines and merges go into fields of their own, and relationships left
// unused at the end are carried or reported as lost.
void CarrySheet(Carrier& carrier, PackageReader& pkg, Worksheet& ws, const std::string& part,
                const ReadAnchors& read, const SheetOutside* outside) {
  std::optional<SheetOutside> split;
  // The caller may have split the part already; if not, it is read and split here. The optional
  // lives in the function's scope so that the pointer to it stays valid until the end.
  if (!outside) {
    const auto text = pkg.Read(part);
    if (!text) return;
    split = SplitSheetPart(*text);
    outside = &*split;
  }
  if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
  CarriedSheet& c = *ws.carried;
  // Done before parsing, so row outlines are kept even if the remaining text turns out not to be
  // XML.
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
        // One col element covers a span, and each column gets its own entry: min 3 and max 5 fill
        // columns 3, 4 and 5. Both ends are held to the grid, so a huge max cannot make the loop
        // run on.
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
      // The drawing element itself is not stored. Its id is looked up to reach the drawing part,
      // and remembering it keeps the relationship off the loss list below.
      for (auto a : e.attributes())
        if (prefixes.count(Prefix(a.name())))
          for (const auto& r : rels)
            if (r.id == a.value() && !r.external) {
              drawings.insert(r.id);
              CarryDrawing(carrier, pkg, r.target, read, c);
            }
      continue;
    }
    // Sets the model's filter range only where it has none and the reference is one plain area.
    // There is no continue, so the element itself is still stored below with its criteria.
    if (name == "autoFilter" && !ws.AutoFilterRange()) {
      const auto ref = ParseReference(e.attribute("ref").value(), xl::A1);
      if (ref && ref->sheet.empty() && ref->areas.size() == 1) ws.AutoFilterRange() = ref->areas[0];
    }
    if (name == "mergeCells") {
      if (const std::size_t damaged = ReadMerges(e, c.merges))
        AddLoss(c.lost, {"damaged merged range", "damaged merged ranges", damaged});
      // The source element is not stored as it stands, since it may hold ranges that ReadMerges
      // rejected; c.merges holds the accepted ones.
      SetMergesElement(c);
      continue;
    }
    // SelfContained calls remap as it goes, so storing an element also adds the relationships it
    // uses to c.relations.
    c.elements.push_back({name, SelfContained(e, scope, remap), Placed(name), name == "hyperlinks"});
  }
  // Must follow the loop over the elements, because only then is it known which relationships were
  // used.
  for (const auto& r : rels) {
    if (remap.referenced.count(r.id) || drawings.count(r.id)) continue;
    if (EndsWith(r.type, "/comments")) {
      // No element names the comments part by id, so it is asked for explicitly. The call is made
      // for its effect of collecting the part and adding a relationship; the returned id is not
      // needed.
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
  // Every place where the name occurs is tried until one is a whole attribute name. In
  // customFormat="1" r="5", a search for "r" passes over the one inside customFormat, as no
  // whitespace precedes it, and returns 5.
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const std::size_t eq = at + name.size();
    if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n' && tag[at - 1] != '\r'))
      continue;
    // The equals sign and the quote must follow the name directly. The length test comes first so
    // that neither index can run past the end of the tag.
    if (eq + 1 >= tag.size() || tag[eq] != '=' || (tag[eq + 1] != '"' && tag[eq + 1] != '\'')) continue;
    const std::size_t end = tag.find(tag[eq + 1], eq + 2);
    if (end == std::string_view::npos) return {};
    return tag.substr(eq + 2, end - eq - 2);
  }
  return {};
}

// Separates the bulky cell data from the rest of the sheet part, so that the rest can be parsed as
// a small document. Row outlines are picked out of the cell data on the way. Without a cell data
// span, the whole text is kept and there are no outlines.
SheetOutside SplitSheetPart(std::string_view part) {
  SheetOutside out;
  const auto span = SheetDataSpan(part);
  if (!span) {
    out.text = std::string(part);
    return out;
  }
  // Serves only as a place for ReadRowOutlines to write into; its rows are moved out and the rest
  // is discarded.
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
  // A second call for the same cell replaces the first. The value is stored with the text so that
  // KeptFormula can later tell whether the cell has changed.
  ws.carried->formulas[{row, column}] = {std::move(text), value};
}

void NoteSheetLoss(Worksheet& ws, CarriedLoss loss) {
  if (!ws.carried) ws.carried = std::make_shared<CarriedSheet>();
  AddLoss(ws.carried->lost, std::move(loss));
}

// Runs after the sheets and names have been read into the workbook, because it asks the model what
// it already holds. It goes from the package's relationships to those of the workbook part, then
// the workbook's own elements, then each sheet, and attaches the result to the workbook last.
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
    // These kinds are passed over without a loss line; the worksheets and chart sheets among them
    // are taken up from sheetParts further down.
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
      // Gives the empty string for every id, so elements of the workbook part are stored without
      // relationship ids.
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
              // localSheetId is a zero-based position in the sheet list, so "1" means
              // sheetParts[1]. If it is out of range or the sheet is not in the model, the name is
              // skipped and not turned into a workbook-wide one.
              const auto i = static_cast<std::size_t>(std::strtoul(local.c_str(), nullptr, 10));
              if (i < sheetParts.size()) scope_sheet = wb.FindSheet(sheetParts[i].first).get();
              if (!scope_sheet) continue;
            }
            // A name the model already holds in this scope is not carried, which would otherwise
            // define it twice.
            if (wb.FindName(d.attribute("name").value(), scope_sheet)) continue;
            // The position may no longer fit once sheets are moved or removed. The scope is told
            // instead by which list holds the text: the sheet's or the book's.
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
      // Reported as lost only if the name is found neither among the chart sheets nor among the
      // ordinary sheets.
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
  // Attached only once complete, replacing whatever the workbook carried before.
  wb.carried = std::move(book);
}

// The formula text kept for a cell, or null if it no longer applies: the value differs from the
// one stored with it, or cells have shifted so that the stored positions are out of date. The
// pointer leads into the sheet's carried data and is valid only while that entry exists.
const std::string* KeptFormula(const Worksheet& ws, std::int32_t row, std::int32_t column,
                               const platform::automation::Variant& value) {
  if (!ws.carried || ws.cellsShifted || ws.carried->formulas.empty()) return nullptr;
  const auto it = ws.carried->formulas.find({row, column});
  return it != ws.carried->formulas.end() && SameValue(it->second.value, value) ? &it->second.text : nullptr;
}

// Null means the line has no entry, which is also the case for lines read with level 0 and not
// collapsed.
const CarriedSheet::Outline* LineOutline(const Worksheet& ws, bool row, std::int32_t line) {
  if (!ws.carried) return nullptr;
  const auto& lines = row ? ws.carried->rows : ws.carried->columns;
  const auto it = lines.find(line);
  return it == lines.end() ? nullptr : &it->second;
}

// Compares names without a namespace prefix, as CarrySheet stores them.
bool CarriesElement(const Worksheet& ws, std::string_view name) {
  if (!ws.carried) return false;
  for (const auto& e : ws.carried->elements)
    if (e.name == name) return true;
  return false;
}

}  // namespace files
}  // namespace platform::host
