// A downloaded option chain laid onto its sheet by the run's writer, from whole replies: either a
// CBOE quote table as the source parses it, or a result built field by field (item names, field
// names, arrays of any bounds, lengths and element types, plain values where arrays belong).
// Input: a byte of settings (the source kind, which, the start cell, one option asked for), then
// the reply. Either the row's status is an error with its text, or the chain is laid out whole:
// every field name of the quote stands in its title row and every option symbol of the calls and
// the puts (every one, or the one asked for) stands on the sheet, as the text it is. The symbols
// of a CBOE table are read from the reply's own lines, not from what the source made of them:
// a side holds an option when its description is more than spaces, and the symbol is what
// stands between the first "(" and the first ")" after the description's 7th character. An item
// whose first option row holds no value at all is passed over, as the writer does.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "addins/addins.h"
#include "common/error_handler.h"
#include "cvdl/cdata.h"
#include "cvdl/cparameter.h"
#include "cvdl/cparameters.h"
#include "cvdl/library.h"
#include "cvdl/source_helpers.h"
#include "cvdl/sources_web.h"
#include "fuzz_support.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/windows.h"
#include "platform/automation/collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/host/application.h"
#include "platform/host/range.h"
#include "platform/host/workbook.h"
#include "platform/host/worksheet.h"
#include "platform/runtime/strings.h"
#include "platform/ui/form.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/msgbox.h"

namespace {

namespace pa = platform::automation;
namespace ph = platform::host;
namespace pu = platform::ui;
namespace rt = platform::runtime;
using pa::Ref;
using pa::Variant;

// Error reports answered Abort, every other box its default.
struct Answers : pu::ModalDriver {
  void RunModal(pu::Form& form) override { form.CloseByFrame(); }
  int MessageBox(const pu::MessageBoxRequest& box) override {
    return box.Offers(pu::vbAbort) ? pu::vbAbort : box.DefaultResult();
  }
};

struct Host : fuzz::AddinHost {
  Ref<options::COptions> controller;
  Host() : AddinHost("Strikivo.xla") {
    app->SetThisWorkbook(addin);
    controller = Attach(pa::MakeRef<options::COptions>());
    controller->Path(addin->Path());
    options::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
    // The source's own reports of a reply it cannot read go nowhere.
    fuzz::ReportsIntoNothing(cvdl::ErrHandler());
  }
};

const char* const kItemNames[] = {"TICKER", "CALLS", "PUTS", "DATA", "calls"};
const char* const kFieldNames[] = {"TICKER", "SYMBOL", "STATUS", "EXPIRATION", "DATE",  "STRIKE",
                                   "LAST",   "BID",    "",       "date",       "TICKER"};
const char* const kTexts[] = {"IBM AA-E", " ", "", "1.5", "1,5", "-0", "1e308", "1e999", "=1+1", "ZZ", "0"};

Variant Element(fuzz::Input& in) {
  const std::uint8_t b = in.Byte();
  switch (b % 8) {
    case 0:
      return Variant();
    case 1:
      return Variant(static_cast<double>(static_cast<std::int8_t>(in.Byte())) / 4);
    case 2:
      return Variant(static_cast<std::int32_t>(static_cast<std::int8_t>(in.Byte())));
    case 3:
      return Variant::Date(b & 8 ? 0.0 : 38000.0 + in.Byte());
    case 4:
      return Variant(0.0);
    case 5:
      return Variant(std::string(in.Until('\x01')));
    default:
      return Variant(kTexts[in.Byte() % std::size(kTexts)]);
  }
}

// A result built from the input: up to four items of up to six fields each.
Ref<cvdl::CData> Built(fuzz::Input& in) {
  auto data = pa::MakeRef<cvdl::CData>();
  const int items = 1 + in.Byte() % 4;
  for (int i = 0; i < items && !in.Empty(); ++i) {
    const char* item_name = kItemNames[in.Byte() % std::size(kItemNames)];
    auto fields = pa::MakeRef<cvdl::CDataFields>();
    const int count = in.Byte() % 7;
    std::set<std::string> names;
    for (int f = 0; f < count; ++f) {
      std::string name = kFieldNames[in.Byte() % std::size(kFieldNames)];
      if (!names.insert(rt::UCase(name)).second) name += std::to_string(f);
      names.insert(rt::UCase(name));
      const std::uint8_t shape = in.Byte();
      Variant value;
      if (shape % 5 == 0) {
        value = Element(in);
      } else {
        const std::int32_t low = shape % 11 == 1 ? 1 : shape % 13 == 2 ? -1 : 0;
        const std::int32_t length = in.Byte() % 7;
        auto array = pa::SafeArray::Vector(low, low + length - 1);
        for (std::int32_t k = 0; k < length; ++k) array.Set(low + k, Element(in));
        value = Variant(std::move(array));
      }
      cvdl::AddDataField(fields.get(), name, value);
    }
    data->Values()->Item(Variant(item_name))->SetValue(Variant(fields));
  }
  return data;
}

// The fields of the item of the result named exactly `name`, or null. The writer lays out the
// items by their names as the sources write them ("CALLS", not "calls"), while the collection
// finds a key without regard to case: look the item up by its own name.
cvdl::CDataFields* Fields(cvdl::CData& data, const char* name) {
  Ref<pa::Collection> items = data.Values()->NewEnum();
  for (const Variant& element : *items) {
    auto* item = element.IsObject() ? dynamic_cast<cvdl::CParameter*>(element.AsObject()) : nullptr;
    if (!item || item->Name() != name) continue;
    const Variant value = item->Value();
    return value.IsObject() ? dynamic_cast<cvdl::CDataFields*>(value.AsObject()) : nullptr;
  }
  return nullptr;
}

// The texts the sheet shows, from the start cell to the sheet's used corner.
std::set<std::string> SheetTexts(ph::Worksheet& sheet) {
  std::set<std::string> texts;
  Ref<ph::Range> used = sheet.UsedRange();
  const Variant values = used->Value();
  if (!values.IsArray()) {
    texts.insert(pa::CStr(values));
    return texts;
  }
  for (const Variant& v : values.Array().Elements())
    if (!v.IsError()) texts.insert(pa::CStr(v));
  return texts;
}

// The option symbols of a CBOE quote table's data lines (from the fourth line on, up to the
// first line of fewer than 14 fields; a side's description in field 0 or 7).
std::vector<std::string> TableSymbols(std::string_view reply) {
  const std::size_t last = reply.rfind("\r\n");
  if (last != std::string_view::npos) reply = reply.substr(0, last);
  std::vector<std::string_view> lines;
  for (std::size_t from = 0;;) {
    const std::size_t at = reply.find("\r\n", from);
    lines.push_back(reply.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 2;
  }
  std::vector<std::string> symbols;
  for (std::size_t i = 3; i < lines.size(); ++i) {
    std::vector<std::string_view> fields;
    if (!lines[i].empty())
      for (std::size_t from = 0;;) {
        const std::size_t at = lines[i].find(',', from);
        fields.push_back(
            lines[i].substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
      }
    if (fields.size() < 14) break;
    for (const std::size_t side : {0, 7}) {
      const std::string_view description = fields[side];
      if (description.find_first_not_of(' ') == std::string_view::npos) continue;
      const std::string_view rest = description.size() > 7 ? description.substr(7) : std::string_view();
      const std::size_t open = rest.find('('), close = rest.find(')');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
      const std::string symbol(rest.substr(open + 1, close - open - 1));
      if (!rt::Trim(symbol).empty()) symbols.push_back(symbol);
    }
  }
  return symbols;
}

// Whether the first option row of a whole chain holds no value at all, which the writer passes
// over as an empty item: no array field has an element at index 0 (the first row's), or each
// such element is Empty.
bool FirstRowEmpty(cvdl::CDataFields& fields) {
  for (std::int32_t i = 1; i <= fields.Count(); ++i) {
    const Variant data = fields.Item(Variant(i))->Data();
    if (!data.IsArray()) continue;
    const pa::SafeArray& values = data.Array();
    if (values.LBound(1) <= 0 && values.UBound(1) >= 0 && !values.Get(0).IsEmpty()) return false;
  }
  return true;
}

// The sheet's texts, one a line, for a report.
std::string Joined(const std::set<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += text + "\n";
  return out;
}

// A downloaded text as the sheet shows it.
std::string Shown(const Variant& element) {
  const Variant written = options::ProgressBarWindow::OutMasValue(element);
  return written.IsError() ? std::string() : pa::CStr(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Host host;
  if (size < 1 || size > 2048) return 0;
  fuzz::Input in(data, size);
  const std::uint8_t settings = in.Byte();
  const std::int16_t kind = static_cast<std::int16_t>(1 + settings % 3);
  const bool cboe = (settings & 4) != 0;
  static const char* const kStarts[] = {"A1", "B3", "A1", "IU1", "A65534", "C2"};
  std::string start = kStarts[(settings >> 3) % std::size(kStarts)];
  const bool one_option = (settings & 0x40) != 0 && kind != options::kSourceKindPeriod;

  Ref<cvdl::CData> reply;
  std::vector<std::string> table_symbols;
  if (cboe) {
    auto source = pa::MakeRef<cvdl::CDataSourceCBOE>();
    const std::string text(in.Rest());
    table_symbols = TableSymbols(text);
    try {
      reply = source->ParseReply(text);
    } catch (const pa::Error&) {
      pa::Err().Clear();
    }
    // A reply the source itself refuses never reaches the writer.
    if (!reply) return 0;
  } else {
    reply = Built(in);
  }

  // The symbols the sheet must show: those of the table's lines, or of a built result each
  // item's TICKER field, else its SYMBOL field.
  std::vector<std::string> symbols;
  std::string asked;
  if (cboe) {
    for (const std::string& symbol : table_symbols) symbols.push_back(Shown(Variant(symbol)));
    if (!table_symbols.empty()) asked = table_symbols.front();
  }
  for (const char* side : {"CALLS", "PUTS"}) {
    if (cboe) break;
    cvdl::CDataFields* fields = Fields(*reply, side);
    if (!fields) continue;
    if (!one_option && FirstRowEmpty(*fields)) continue;
    const char* symbol = fields->Exists(Variant("TICKER")) ? "TICKER" : "SYMBOL";
    if (!fields->Exists(Variant(symbol))) continue;
    const Variant values = fields->Item(Variant(symbol))->Data();
    if (!values.IsArray()) continue;
    for (const Variant& v : values.Array().Elements())
      if (v.IsString() && !rt::Trim(v.AsString()).empty()) {
        symbols.push_back(Shown(v));
        if (asked.empty()) asked = v.AsString();
      }
  }
  const std::string ticker = one_option ? (asked.empty() ? std::string("NONE") : asked) : std::string();
  std::vector<std::string> quote_names;
  bool quote_values = false;
  if (cvdl::CDataFields* quote = Fields(*reply, "TICKER"))
    for (std::int32_t i = 1; i <= quote->Count(); ++i) {
      Ref<cvdl::CDataField> field = quote->Item(Variant(i));
      if (!field->Data().IsArray() && field->Name() != "STATUS") {
        quote_names.push_back(Shown(Variant(field->Name())));
        quote_values = quote_values || !field->Data().IsEmpty();
      }
    }
  // A quote of nothing but empty values is no quote to lay out.
  if (!quote_values) quote_names.clear();

  Answers answers;
  pu::ScopedModalDriver use(answers);
  options::ResetLibraryState();
  options::ErrHandler().ErrorHandlerActions(common::ehaMessageBox);
  Ref<ph::Workbook> book = host.app->Workbooks()->Add();
  Ref<ph::Worksheet> sheet = book->Worksheets()->Item(Variant(1));
  sheet->SetName("Chain");
  std::string name = "Chain";
  options::LibraryState& state = options::State();
  state.StatusMessage = "OK";
  state.StatusIsError = false;
  options::ProgressBarWindow& window = options::TheProgressWindow();
  window.Owner(host.controller.get());
  window.Data(Ref<pa::Object>(reply.get()));
  window.UpdateSheet(name, start, kind, "IBM", ticker);
  window.ReleaseSessions();

  if (state.StatusIsError) {
    FUZZ_CHECK(state.StatusMessage.size() > std::string("Error: ").size(),
               "a failed layout's status says why", "status", state.StatusMessage);
  } else {
    FUZZ_CHECK(state.StatusMessage == "OK", "a laid-out chain leaves the status alone", "status",
               state.StatusMessage);
    const std::set<std::string> texts = SheetTexts(*sheet);
    for (const std::string& title : quote_names)
      FUZZ_CHECK(texts.count(title) == 1, "a quote field's name is missing from the sheet", "name", title);
    for (const std::string& symbol : symbols)
      if (ticker.empty() || rt::UCase(symbol) == rt::UCase(Shown(Variant(ticker))))
        FUZZ_CHECK(texts.count(symbol) == 1, "an option of the chain is missing from the sheet", "symbol",
                   symbol, "sheet", Joined(texts));
  }
  window.Owner(nullptr);
  book->Close(Variant(false));
  return 0;
}
