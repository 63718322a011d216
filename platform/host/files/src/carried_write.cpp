// Writing what a workbook carries into the package the writer made: elements go into the sheet
// parts in the order the format requires, parts keep their names where the writer did not take
// them, relationships get ids of their own.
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

#include "carried.h"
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

bool CarriesAnything(Workbook& wb) {
  // Having the carried structure is enough, even if it is empty; the answer may thus be yes where
  // CarryInto then adds nothing.
  if (wb.carried) return true;
  for (const auto& ws : wb.SheetList())
    if (ws->carried) return true;
  return false;
}

namespace {

// Top-level elements of a sheet part in the order the format requires.
int SheetOrder(std::string_view name) {
  // The position in this list is the rank SpliceSheet sorts by. Ranks are doubled so that odd
  // numbers are free for elements that stand between two listed ones: mergeCells at index 14 has
  // rank 28. The two odd ranks below are built from the indexes 35 (controls) and 37 (tableParts)
  // and must follow when an entry is inserted or removed.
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
  // Rank 75 lies between tableParts (74) and extLst (76), so an element the list does not know
  // still comes ahead of the extension list.
  return 37 * 2 + 1;                                  // before the extension list
}

// One element on its way into a sheet part. A written one is a view into the part's text, which
// must outlive the piece; a carried one has its text in `owned`, and SpliceSheet writes that
// whenever it is not empty.
struct Piece {
  std::string name;  // local name
  std::string_view text;
  std::string owned;
};

// The top-level elements of a written part between `from` and `to`: the writer puts each on
// its own, with no element nested in one of its own name.
std::vector<Piece> WrittenElements(std::string_view part, std::size_t from, std::size_t to) {
  // Works on the text instead of parsing it, so that what the writer made is copied byte for byte.
  // Text between the elements is skipped, and the scan ends with what it has found as soon as a
  // tag is incomplete.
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
    // A tag ending in "/>" is the whole element; otherwise the element runs to the first closing
    // tag of the same qualified name.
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
  // Declarations are taken out of the first start tag alone; those of nested elements stay.
  const std::size_t gt = xml.find('>');
  std::size_t pos = 0;
  for (std::size_t at = xml.find(" xmlns", pos); at != std::string_view::npos && at < gt;
       at = xml.find(" xmlns", pos)) {
    const std::size_t q1 = xml.find('"', at);
    const std::size_t q2 = q1 == std::string_view::npos ? q1 : xml.find('"', q1 + 1);
    // Without a quoted value inside the tag there is nothing to cut, and the rest is copied
    // unchanged.
    if (q2 == std::string_view::npos || q2 > gt) break;
    // Copies up to the space before the declaration and goes on after its closing quote: <drawing
    // xmlns:r="u" r:id="x"/> becomes <drawing r:id="x"/>.
    out.append(xml, pos, at - pos);
    pos = q2 + 1;
  }
  out.append(xml, pos, std::string_view::npos);
  return out;
}

// The written sheet part with the carried elements in their places; nullopt when it holds them
// already as they are (a file this writer wrote), so that the part is copied as written.
std::optional<std::string> SpliceSheet(const std::string& part, std::vector<Piece> add) {
  // The part is cut into the elements before sheetData, sheetData itself and those after it. The
  // carried elements are added, and all of them are sorted into the format's order and joined
  // again between the unchanged start and end of the part.
  const auto span = SheetDataSpan(part);
  const std::size_t root_open = part.find("<worksheet");
  if (!span || root_open == std::string::npos) return std::nullopt;
  const std::size_t root_end = part.find('>', root_open);
  const std::size_t close = part.rfind("</worksheet>");
  if (root_end == std::string::npos || close == std::string::npos || close < span->second)
    return std::nullopt;
  std::vector<Piece> pieces = WrittenElements(part, root_end + 1, span->first);
  // The cells stay one piece, so their rows are neither scanned for elements nor copied before the
  // final text is put together.
  pieces.push_back({"sheetData", std::string_view(part).substr(span->first, span->second - span->first), {}});
  for (auto& p : WrittenElements(part, span->second, close)) pieces.push_back(std::move(p));
  // Drops a carried element the writer has already written in the same form, so that the written
  // one stays.
  add.erase(std::remove_if(add.begin(), add.end(),
                           [&](const Piece& a) {
                             // A carried element brings the namespace declarations it needs, where
                             // a written one may rely on those of the root; the two can be
                             // compared once the declarations are gone.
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
  // Joined after the removal above, so that several carried elements of one name do not displace
  // each other.
  for (auto& a : add) pieces.push_back(std::move(a));
  // The sort must be stable: elements of the same name have equal rank and keep their order among
  // themselves.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return SheetOrder(a.name) < SheetOrder(b.name); });
  std::string out;
  out.reserve(part.size() + 1024);
  // Everything up to the end of the root's start tag is kept as written, with the XML declaration
  // and the root's namespaces.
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
  // An external target is an address and needs the TargetMode; without it the target would be
  // taken for a part of the package.
  return "<Relationship Id=\"" + Escape(id) + "\" Type=\"" + Escape(type) + "\" Target=\"" + Escape(target) +
         "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

std::string WithRelations(const std::optional<std::string>& rels, const std::string& add) {
  // With nothing to add, an existing relationships part is given back unchanged.
  if (add.empty() && rels) return *rels;
  static const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // A part without relationships so far gets a new relationships part holding the additions.
  if (!rels) return head + add + "</Relationships>";
  const auto end = rels->rfind("</Relationships>");
  if (end == std::string::npos) return *rels;
  // The additions go in just before the closing tag, behind the existing entries, whose ids they
  // must not repeat.
  return rels->substr(0, end) + add + rels->substr(end);
}

// Gives each carried relationship id a new number in `xml` (cNvPr ids of drawing anchors), so
// that shapes added to a written drawing stay unique.
std::string RenumberShapes(const std::string& xml, unsigned& next) {
  // Replaces the id of each cNvPr element by the next number. The caller's counter goes on from
  // call to call, so anchors from different sheets do not share a number: with `next` at 10000,
  // id="2" becomes id="10000" and `next` becomes 10001. References to relationships are left
  // alone, since the anchors still need the ids they were read with.
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t at = xml.find("cNvPr ", pos);
    if (at == std::string::npos) break;
    const std::size_t gt = xml.find('>', at);
    // The space in front keeps attributes such as r:id from matching.
    const std::size_t id = xml.find(" id=\"", at);
    // An element without an id, where the match lies beyond its own tag, is copied as it is, and
    // the search goes on after its name.
    if (gt == std::string::npos || id == std::string::npos || id > gt) {
      out.append(xml, pos, at + 6 - pos);
      pos = at + 6;
      continue;
    }
    const std::size_t end = xml.find('"', id + 5);
    out.append(xml, pos, id + 5 - pos);
    out += std::to_string(next++);
    // Goes on at the closing quote, which is copied with the text that follows.
    pos = end;
  }
  out.append(xml, pos, std::string::npos);
  return out;
}

// Puts carried parts into `entries` and remembers what the package must declare for them. A part
// enters when a relationship to it is written, along with whatever it refers to, and its content
// type is noted until Finish writes them all. The references it holds to the package, the book and
// the entries must outlive it.
class Emitter {
 public:
  Emitter(PackageReader& written, const CarriedBook& book, std::map<std::string, std::string>& entries)
      : written_(written), book_(book), entries_(entries) {
    // Names of the written package count as taken from the start, so a carried part does not
    // replace one the writer made.
    for (const auto& n : written.Names()) used_.insert(n);
    // One slot per carried part, empty until Emit has put the part into the package.
    names_.resize(book.parts.size());
  }

  std::optional<std::string> Current(const std::string& name) {
    // A part changed earlier in this save is found in `entries` first; reading the written package
    // again would lose that change when a second one is made.
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    return written_.Read(name);
  }

  // A free part name like `wanted`.
  std::string Fresh(const std::string& wanted) {
    std::string name = wanted;
    const auto dot = wanted.rfind('.');
    const std::string stem = dot == std::string::npos ? wanted : wanted.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : wanted.substr(dot);
    // A name is also passed over when its relationships part is taken, as the new part would
    // otherwise inherit relationships that are not its own. Numbers are put on the original stem:
    // if drawing1.xml is taken, drawing1_1.xml is tried, then drawing1_2.xml.
    for (int k = 1; used_.count(name) || used_.count(RelsName(name)); ++k)
      name = std::string(stem).append("_").append(std::to_string(k)).append(ext);
    used_.insert(name);
    return name;
  }

  // The part (and what it refers to) in the package; its name there.
  std::string Emit(std::size_t index) {
    // A part that several relationships refer to is written once and shared under the same name.
    if (!names_[index].empty()) return names_[index];
    const CarriedPart& p = book_.parts[index];
    // The name is noted before the relationships are followed, so that parts referring to each
    // other in a circle end at the check above instead of recursing without end.
    std::string name = names_[index] = Fresh(p.name);
    entries_[name] = p.bytes;
    overrides_.emplace_back(name, p.contentType);
    std::string rels;
    // The relationships keep the ids they were read with, because the part's bytes are copied
    // unchanged and refer to those ids.
    for (const auto& r : p.relations) rels += Xml(r);
    if (!p.relations.empty()) entries_[RelsName(name)] = WithRelations(std::nullopt, rels);
    return name;
  }

  std::string Xml(const CarriedRelation& r) {
    // Writing an internal relationship also emits its part, so this is called just for
    // relationships that are wanted. The leading slash makes the target count from the package
    // root, whatever folder the referring part lies in.
    return RelationXml(r.id, r.type, r.external ? r.target : "/" + Emit(r.part), r.external);
  }

  void Override(const std::string& name, const std::string& type) { overrides_.emplace_back(name, type); }

  // Has to run after the last Emit and Override, as it writes the content types collected up to
  // then in one go.
  void Finish(const std::optional<std::string>& workbookType) {
    if (overrides_.empty() && !workbookType) return;
    auto types = Current("[Content_Types].xml");
    if (!types) return;
    std::string t = *types;
    if (workbookType) {
      const std::string plain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
      // A workbook with a VBA project is declared by a content type of its own, put in place of
      // the plain one.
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
  // Part names taken in the package, by the writer or by Fresh.
  std::set<std::string> used_;
  // The package name of each carried part by its index in the book.
  std::vector<std::string> names_;
  // Part name and content type of each added part, for Finish.
  std::vector<std::pair<std::string, std::string>> overrides_;
};

bool Mentions(const std::string& xml, const std::string& id) {
  // The quotes are part of the search, so that rId1 is not found in "rId10".
  return xml.find("\"" + id + "\"") != std::string::npos;
}

// The written workbook part with the carried elements, names and code name.
std::string PatchWorkbook(const std::string& part, const CarriedBook* book,
                          const std::vector<std::pair<std::string, std::size_t>>& names,
                          const std::string& vbaId) {
  pugi::xml_document doc;
  // A workbook part that cannot be parsed is given back as written.
  if (!doc.load_buffer(part.data(), part.size())) return part;
  auto root = doc.document_element();
  auto child = [&](std::string_view name) {
    // Compares local names, so an element is found whatever prefix it has; a null node means there
    // is none.
    for (auto c : root.children())
      if (Local(c.name()) == name) return c;
    return pugi::xml_node();
  };
  if (book && !book->codeName.empty()) {
    auto pr = child("workbookPr");
    if (!pr) pr = root.prepend_child("workbookPr");
    // A code name already written by the writer stays.
    if (!pr.attribute("codeName")) pr.append_attribute("codeName") = book->codeName.c_str();
  }
  if (book)
    for (const auto& [name, xml] : book->elements) {
      pugi::xml_document e;
      if (!e.load_buffer(xml.data(), xml.size())) continue;
      // fileSharing stands first, workbookProtection after the workbook properties.
      pugi::xml_node at = name == "fileSharing" ? root.first_child() : child("bookViews");
      // Without bookViews the element goes before the sheets, and without those at the end of the
      // root.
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
      // The list of names is made right after the sheets if the writer wrote none.
      defined = after ? root.insert_child_after("definedNames", after) : root.append_child("definedNames");
    }
    for (const auto& [xml, sheet] : names) {
      pugi::xml_document e;
      if (!e.load_buffer(xml.data(), xml.size())) continue;
      auto n = defined.append_copy(e.document_element());
      // The index -1 marks a name of the whole workbook; another index makes the name local to
      // that sheet, counted from 0.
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
  // Raw format adds no indentation or line breaks to what the writer made.
  doc.save(out, "", pugi::format_raw);
  return out.text;
}

// The written sheet part with each cell's value metadata where the cell still holds the value
// read with it. An error constant goes as the value alone, as it was read (the writer gives
// it a formula of that error).
std::string PatchValueMetadata(std::string part, const Worksheet& ws) {
  // Works on the part's text, cell by cell, so that the rest of the part stays as written.
  for (const auto& [at, meta] : ws.carried->valueMetadata) {
    const Cell* cell = ws.Store().Get(at.first, at.second);
    // Metadata describes the value it was read with. A cell that is gone, has a formula now or
    // holds another value is left without it.
    if (!cell || !cell->formula.empty() || !SameValue(cell->value, meta.value)) continue;
    // The closing quote ends the reference, so that row 3, column 2 gives <c r="B3" and does not
    // match B30.
    const std::string start = "<c r=\"" + ColumnLetters(at.second) + std::to_string(at.first) + "\"";
    std::size_t open = part.find(start);
    while (open != std::string::npos && part[open + start.size()] != ' ' &&
           part[open + start.size()] != '>' && part[open + start.size()] != '/')
      open = part.find(start, open + 1);
    if (open == std::string::npos) continue;
    const std::size_t tag_end = part.find('>', open);
    if (tag_end == std::string::npos) continue;
    // In a cell without content the attribute has to go before the slash of "/>", otherwise before
    // the ">".
    const bool empty = part[tag_end - 1] == '/';
    const std::size_t insert_at = empty ? tag_end - 1 : tag_end;
    part.insert(insert_at, " vm=\"" + meta.index + "\"");
    if (empty || !cell->value.IsError()) continue;
    const std::size_t close = part.find("</c>", insert_at);
    const std::size_t f = part.find("<f>", insert_at);
    // A formula found beyond this cell's closing tag belongs to a later cell and must stay.
    if (close == std::string::npos || f == std::string::npos || f > close) continue;
    const std::size_t f_end = part.find("</f>", f);
    // The 4 is the length of "</f>". With index 1, <c r="B3"
    // t="e"><f>#VALUE!</f><v>#VALUE!</v></c> becomes <c r="B3" t="e" vm="1"><v>#VALUE!</v></c>.
    if (f_end != std::string::npos && f_end < close) part.erase(f, f_end + 4 - f);
  }
  return part;
}

}  // namespace

void CarryInto(PackageReader& written, Workbook& wb, bool macros,
               std::map<std::string, std::string>& entries) {
  // An empty book for a workbook where just sheets carry something; it is static because the
  // emitter keeps a reference to it.
  static const CarriedBook none;
  const CarriedBook& book = wb.carried ? *wb.carried : none;
  Emitter em(written, book, entries);
  std::vector<std::pair<std::string, std::size_t>> names;
  // Names of the whole workbook are marked with -1; those of a sheet join below with the sheet's
  // index.
  for (const auto& n : book.names) names.emplace_back(n, static_cast<std::size_t>(-1));
  // Counts on through all sheets, so that added shapes get different ids across the drawings.
  unsigned shape_id = 10000;
  const auto& sheets = wb.SheetList();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Worksheet& ws = *sheets[i];
    if (!ws.carried) continue;
    const CarriedSheet& c = *ws.carried;
    const bool shifted = ws.cellsShifted;
    // Relies on the writer numbering the sheet parts in the workbook's order, starting with 1.
    const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    const std::string rels_name = RelsName(part);
    auto text = em.Current(part);
    if (!text) continue;
    // Done before the elements are spliced in, since SpliceSheet below starts from this text and
    // its result replaces the entry.
    if (!c.valueMetadata.empty()) {
      *text = PatchValueMetadata(std::move(*text), ws);
      entries[part] = *text;
    }
    std::vector<Piece> add;
    for (const auto& e : c.elements) {
      // After cells have moved, an element that refers to cells by position and was not moved
      // along would point at the wrong ones. SaveLossPhrases names it as lost.
      if (shifted && e.placed && !e.moves) continue;
      if (e.name == "autoFilter" && !ws.AutoFilterRange()) continue;  // the filter was turned off
      add.push_back({e.name, {}, e.xml});
    }
    if (!shifted)
      for (const auto& n : c.names) names.emplace_back(n, i);
    std::string rels;
    for (const auto& r : c.relations) {
      // No element refers to the comments, so they are wanted by their type as long as the cells
      // have not moved; any other relationship is written if an element that stays mentions its
      // id. The part of an unwanted relationship is not emitted from here.
      bool wanted = EndsWith(r.type, "/comments") && !shifted;
      for (const auto& a : add) wanted = wanted || Mentions(a.owned, r.id);
      if (wanted) rels += em.Xml(r);
    }
    if (!shifted &&
        std::any_of(c.anchors.begin(), c.anchors.end(), [&](const auto& a) { return Written(ws, a); })) {
      std::optional<std::string> drawing;
      // The writer may have made a drawing for the sheet's own charts. A sheet part takes one
      // drawing element, so the anchors then have to join that drawing.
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
      // Checked against the anchors actually written, so that pictures of omitted anchors do not
      // enter the package.
      for (const auto& r : c.anchorRelations)
        if (Mentions(anchors, r.id)) anchor_rels += em.Xml(r);
      if (drawing) {
        if (auto d = em.Current(*drawing)) {
          // The last closing tag is that of the drawing's root, and the anchors go in just before
          // it.
          const auto end = d->rfind("</");
          if (end != std::string::npos) d->insert(end, anchors);
          entries[*drawing] = *d;
          entries[RelsName(*drawing)] = WithRelations(em.Current(RelsName(*drawing)), anchor_rels);
        }
      } else {
        const std::string name = em.Fresh("xl/drawings/drawing1.xml");
        std::string root = c.drawingNamespaces;
        // The stored text is used as the root's start tag, and its name is needed again to close
        // it: from <xdr:wsDr xmlns:xdr=...> the 8 characters "xdr:wsDr" are taken.
        const std::string qname = root.substr(1, root.find_first_of(" >") - 1);
        entries[name] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")
                            .append(root)
                            .append(anchors)
                            .append("</")
                            .append(qname)
                            .append(">");
        if (!anchor_rels.empty()) entries[RelsName(name)] = WithRelations(std::nullopt, anchor_rels);
        em.Override(name, kDrawingContent);
        // A new drawing needs both this relationship and the element added next, tied together by
        // the same id; hence both come before the relationships and the elements are written
        // below.
        rels += RelationXml("rIdMbDrawing", kDrawingType, "/" + name, false);
        add.push_back({"drawing",
                       {},
                       std::string("<drawing xmlns:r=\"") + std::string(kRelationshipNs) +
                           "\" r:id=\"rIdMbDrawing\"/>"});
      }
    }
    // Starts from the current relationships, so those the writer made for the sheet are kept.
    if (!rels.empty()) entries[rels_name] = WithRelations(em.Current(rels_name), rels);
    if (!add.empty())
      if (auto spliced = SpliceSheet(*text, std::move(add))) entries[part] = std::move(*spliced);
  }
  (void)kDrawingNs;
  std::optional<std::string> workbook_type;
  if (wb.carried) {
    // The part is replaced where the writer made one. It is not added otherwise, as neither a
    // relationship nor a content type would be written for it here.
    if (book.core && written.Read("docProps/core.xml")) entries["docProps/core.xml"] = *book.core;
    if (book.theme && written.Read("xl/theme/theme1.xml")) entries["xl/theme/theme1.xml"] = *book.theme;
    std::string vba_id;
    // The project goes along when the target keeps macros; the workbook's content type must then
    // change with it, which Finish does.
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
      // Reads the relationships again through the emitter, so that the one just added for the VBA
      // project is kept.
      const std::string rels = RelsName("xl/workbook.xml");
      entries[rels] = WithRelations(em.Current(rels), cell_rels);
    }
    // Done after the loop over the sheets, which has added the names of the sheets to `names`.
    if (!book.elements.empty() || !names.empty() || !book.codeName.empty())
      if (auto part = em.Current("xl/workbook.xml"))
        entries["xl/workbook.xml"] = PatchWorkbook(*part, &book, names, vba_id);
  } else if (!names.empty()) {
    if (auto part = em.Current("xl/workbook.xml"))
      entries["xl/workbook.xml"] = PatchWorkbook(*part, nullptr, names, {});
  }
  // Last, when every added part and its content type is known.
  em.Finish(workbook_type);
}

}  // namespace files
}  // namespace platform::host
