// frmMaster: the ticker record editor's own part: its Data rows, the data fields each source
// can deliver, the direction list, and the check that turns the list into a ticker record.
#include "massivo/frm_master.h"

#include <string>
#include <utility>
#include <vector>

#include "common/traced_procedure.h"
#include "cvdl/interface.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using common::kDataCategory;
using common::kSourceCategory;
using pa::Variant;

namespace {

// Rows get this category in InitPropertyList and AddSourceRows, and CheckField finds them by it,
// so the three must share the text.
constexpr const char* kDataFields = ".Data Fields";

// The data fields each source can deliver, by its name in lower case; any other source (the
// no-source entry too) gets the last list.
struct SourceFields {
  // Must be written in lower case, because AddSourceRows compares it with the lowered name of the
  // source.
  const char* source;
  // Each caption needs an entry in FieldCode; without one a ticked field would add an empty code
  // to the record.
  std::vector<const char*> captions;
};

// The table is static, so AddSourceRows can keep a pointer into it while it fills the rows.
const std::vector<SourceFields>& FieldsBySource() {
  static const std::vector<SourceFields> table = {
      {"inosnapshot",
       {"Data", "Time", "Open Price", "High Price", "Low Price", "Open Interest", "Last", "Prev.Close",
        "Change", "Change%", "Bid", "Ask"}},
      {"inofutureslist", {"Data", "Time", "Open Price", "High Price", "Low Price", "Last", "Change"}},
      {"yahoorealtime",
       {"Data", "Time", "Open Price", "High Price", "Low Price", "Volume", "Last", "Change"}},
      {"yahoohist",
       {"Data", "Open Price", "High Price", "Low Price", "Close Price", "Volume", "Adjusted Close"}},
      {"pifin", {"Data", "Open Price", "High Price", "Low Price", "Close Price", "Volume", "Open Interest"}},
      {"yahoodividends", {"Data", "Dividends"}},
  };
  return table;
}

const std::vector<const char*>& DefaultFields() {
  static const std::vector<const char*> fields = {"Data",       "Time",          "Open Price",
                                                  "High Price", "Low Price",     "Close Price",
                                                  "Volume",     "Open Interest", "Adjusted Close"};
  return fields;
}

// The ticker table's code of a data-field caption; empty for none.
std::string FieldCode(const std::string& caption) {
  // Whole captions are compared, case included, so "Change" gives "CH" and "Change%" gives "CHP"
  // whatever their order here.
  static const std::pair<const char*, const char*> codes[] = {
      {"Data", "D"},           {"Time", "T"},        {"Open Price", "O"},  {"High Price", "H"},
      {"Low Price", "L"},      {"Close Price", "C"}, {"Volume", "V"},      {"Open Interest", "OI"},
      {"Adjusted Close", "A"}, {"Last", "LS"},       {"Prev.Close", "PC"}, {"Change", "CH"},
      {"Change%", "CHP"},      {"Bid", "BID"},       {"Ask", "ASK"},       {"Dividends", "DI"}};
  for (const auto& [name, code] : codes)
    if (caption == name) return code;
  return {};
}

}  // namespace

// The error handler is passed as a function and so is fetched when it is needed, not while the
// form is being constructed.
frmMaster::frmMaster()
    : RecordEditorForm({[]() -> common::CErrorHandler& { return ErrHandler(); }, "Massivo.frmMaster.",
                        "Massivon Wizard", cvdl::kCManagerProgId}) {}

frmMaster::~frmMaster() = default;

pu::Picture frmMaster::RangeChoicePicture() { return common::PropertyGridEditor::RangeChoicePicture(); }

// Must be called before the property list is built or checked: InitPropertyList, ListOf and
// CheckField raise ObjectNotSet without an owner.
void frmMaster::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<CMassivo>(owner); });
  frame.Exit();
}

void frmMaster::ReleaseOwner() { m_Owner = nullptr; }

std::string frmMaster::NoSourceText() { return m_Owner->TWP("E53"); }

// One shared bit is enough, so a source that delivers stocks along with other kinds of data is
// offered too.
bool frmMaster::Offers(std::int32_t price_data_type) const {
  return price_data_type & (cvdl::cvdlPriceDataTypeStocks | cvdl::cvdlPriceDataTypeDividends |
                            cvdl::cvdlPriceDataTypeCommodities);
}

std::string frmMaster::ListOf(const PropertyRecord& record) {
  if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
  return record.Kind == kKindDirection ? m_Owner->TWP("D3") : RecordEditorForm::ListOf(record);
}

void frmMaster::InitPropertyList(const std::string& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("InitPropertyList"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    // The list is built aside and moved into m_Props at the end, so an error halfway leaves the
    // old list in place.
    std::vector<PropertyRecord> props;
    // CheckField asks the owner for AR5 and AR11 again to recognise the location and direction
    // rows, so the captions must come from the same keys. The AR6 row is recognised by its kind
    // instead.
    props.push_back({kDataCategory, m_Owner->TWP("AR5"), kKindText, Variant(""), true});
    props.push_back({kDataCategory, m_Owner->TWP("AR6"), kKindRange, Variant(""), true});
    props.push_back({kDataCategory, m_Owner->TWP("AR11"), kKindDirection, Variant(""), true});
    for (const char* caption : DefaultFields())
      props.push_back({kDataFields, caption, kKindBool, Variant(true), false});
    props.push_back({kSourceCategory, "", kKindNone, Variant(source), false});
    m_Props = std::move(props);
  });
  frame.Exit();
}

// Appends to rows without clearing them. The data fields start out ticked, and a source that is
// not in the table gets the default list.
void frmMaster::AddSourceRows(const std::string& source, std::vector<PropertyRecord>& rows) {
  const std::string lower = pr::LCase(source);
  const std::vector<const char*>* fields = &DefaultFields();
  for (const SourceFields& row : FieldsBySource())
    if (lower == row.source) fields = &row.captions;
  for (const char* caption : *fields) rows.push_back({kDataFields, caption, kKindBool, Variant(true), false});
}

// Returns true only after the record was handed to the owner. The first bad row ends the check
// with its message, and nothing is added.
bool frmMaster::CheckField() {
  common::TracedProcedure frame(ErrHandler(), Trace("CheckField"));
  bool result = false;
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    CMassivo& owner = *m_Owner;
    std::string ticker, start_date, end_date, periodicity, direction, location, beginning, fields;
    std::string exchange, service, topic, period, type, adjust;
    const std::string location_caption = owner.TWP("AR5");
    const std::string direction_caption = owner.TWP("AR11");
    // Row 0 holds the column titles, so the check starts at 1; category headings are passed over
    // by the next test.
    for (int row = 1; row < VSFlexGrid1.Rows(); ++row) {
      if (!grid_.IsPropertyRow(row)) continue;
      const PropertyRecord& record = grid_.RecordOf(row);
      const std::string value = pa::CStr(record.Value);
      int failure = 0;
      if (record.Category == kSourceCategory) {
        // Numbers have a test and a message of their own, so an empty text is refused here just
        // for the other kinds.
        if (record.Kind != kKindNumber && value.empty()) {
          failure = 61;
        } else if (record.Kind == kKindNumber && !pa::IsNumeric(record.Value)) {
          failure = 67;
        } else {
          // ITEM and TICKER both fill the ticker, since sources differ in what they call it. A
          // parameter with another name is checked for a value but does not enter the record.
          const std::pair<const char*, std::string*> names[] = {
              {"EXCHANGE", &exchange},   {"ITEM", &ticker},
              {"TICKER", &ticker},       {"SERVICE", &service},
              {"TOPIC", &topic},         {"PERIOD", &period},
              {"TYPE", &type},           {"STARTDATE", &start_date},
              {"ENDDATE", &end_date},    {"PERIODICITY", &periodicity},
              {"ADJUST VALUES", &adjust}};
          for (const auto& [name, target] : names)
            if (record.Name == name) *target = value;
        }
      } else if (record.Category == kDataFields) {
        if (pr::LCase(value) == "true") {
          // Joins the codes in row order: with Data, Open Price and Close Price ticked the result
          // is "D;O;C".
          if (!fields.empty()) fields += ";";
          fields += FieldCode(record.Name);
        }
      } else if (record.Category == kDataCategory) {
        // An empty range is allowed and leaves the beginning empty; a filled one must be an
        // address the owner accepts.
        if (record.Kind == kKindRange && !value.empty()) {
          if (owner.ErrorAddress(value)) {
            failure = 11;
          } else {
            beginning = value;
          }
        }
        if (record.Name == location_caption) location = value;
        if (record.Name == direction_caption) direction = value;
      }
      if (failure) {
        // The cell is selected before the message appears, so the user sees which value is meant.
        SelectValueCell(row);
        owner.myBreak(static_cast<std::int16_t>(failure), record.Name, "", "");
        return;
      }
    }
    const std::string combo = ComDataSource.Text();
    std::string source;
    // The order of these tests decides the form of the source. The no-source entry wins, then a
    // service, then the adjust setting, then an exchange; a source with none of these is written
    // by its bare name.
    if (combo == owner.TWP("E53")) {
      source.clear();
    } else if (!service.empty()) {
      source = combo + "(" + service + ";" + topic + ";" + ticker + ";" + period + ";" + type + ")";
    } else if (!adjust.empty()) {
      // The same form the converter writes: for "YAHOOHIST" and a value of "True" this gives
      // "YAHOOHIST(ADJUST VALUES)".
      source = combo + (pr::LCase(adjust) == "true" ? "(ADJUST VALUES)" : "(NO ADJUST VALUES)");
    } else if (!exchange.empty()) {
      source = combo + "(" + exchange + ")";
    } else {
      source = combo;
    }
    // Reached only when no row failed, so the owner gets a record whose values have passed the
    // checks above.
    owner.AddNewRecord(ticker, start_date, end_date, periodicity, direction, location, beginning, source,
                       fields);
    result = true;
  });
  return frame.Result(result);
}

void frmMaster::ShowHelp() { RunHelpMassivon(Variant(kMasterHelpTopic)); }

}  // namespace massivo
