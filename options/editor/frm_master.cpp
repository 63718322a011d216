// frmMaster: the option-chain record editor's own part: its Data rows and the check that turns
// the list into a table row.
#include "options/frm_master.h"

#include <string>
#include <utility>
#include <vector>

#include "common/traced_procedure.h"
#include "cvdl/interface.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/convert.h"
#include "platform/automation/error.h"

namespace options {

namespace pa = platform::automation;
using common::kDataCategory;
using common::kSourceCategory;
using pa::Variant;

// Turns the editor's property rows into one row of the workbook's ticker table. InitPropertyList
// lays down the Data rows and a source row, the grid holds what the user typed, and CheckField
// reads the grid back, refuses a bad record or hands the pieces to the controller's AddNewRecord.
// Texts, address checks and messages come from the controller in m_Owner, so Owner must be called
// before InitPropertyList or CheckField; both raise ObjectNotSet without it.
frmMaster::frmMaster()
    : RecordEditorForm({[]() -> common::CErrorHandler& { return ErrHandler(); }, "Options.frmMaster.",
                        "Strikivo Wizard", cvdl::kCManagerProgId}) {}

frmMaster::~frmMaster() = default;

void frmMaster::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<COptions>(owner); });
  frame.Exit();
}

void frmMaster::ReleaseOwner() { m_Owner = nullptr; }

std::string frmMaster::NoSourceText() { return m_Owner->TWP("C2"); }

// A bit test, so a source that carries other price data types besides options is offered too.
bool frmMaster::Offers(std::int32_t price_data_type) const {
  return price_data_type & cvdl::cvdlPriceDataTypeOptions;
}

void frmMaster::InitPropertyList(const std::string& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("InitPropertyList"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::vector<PropertyRecord> props;
    props.push_back({kDataCategory, m_Owner->TWP("T5"), common::kKindText, Variant(""), true});
    props.push_back({kDataCategory, m_Owner->TWP("T6"), common::kKindRange, Variant(""), true});
    props.push_back({kSourceCategory, "", common::kKindNone, Variant(source), false});
    // Replaced only after the captions have been read, so a failing TWP leaves the earlier rows in
    // place.
    m_Props = std::move(props);
  });
  frame.Exit();
}

bool frmMaster::CheckField() {
  common::TracedProcedure frame(ErrHandler(), Trace("CheckField"));
  // Becomes true only once AddNewRecord has returned; a refusal's early return from the lambda
  // leaves it false.
  bool result = false;
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    COptions& owner = *m_Owner;
    std::string ticker, location, beginning, exchange, service, topic, period, type;
    const std::string location_caption = owner.TWP("T5");
    auto fail = [&](int row, std::int16_t message, const std::string& name) {
      SelectValueCell(row);
      owner.myBreak(message, name, "", "");
    };
    for (int row = 1; row < VSFlexGrid1.Rows(); ++row) {
      if (!grid_.IsPropertyRow(row)) continue;
      const PropertyRecord& record = grid_.RecordOf(row);
      const std::string value = pa::CStr(record.Value);
      if (record.Category == kSourceCategory) {
        if (record.Kind == common::kKindNumber) {
          if (!pa::IsNumeric(Variant(value))) return fail(row, 17, record.Name);
        } else if (value.empty()) {
          return fail(row, 11, record.Name);
        }
        // ITEM and TICKER both fill the underlying, so a DDE item "I" ends up in the table's first
        // column. Names outside this list are checked above but not stored.
        const std::pair<const char*, std::string*> names[] = {
            {"EXCHANGE", &exchange}, {"ITEM", &ticker},   {"TICKER", &ticker}, {"SERVICE", &service},
            {"TOPIC", &topic},       {"PERIOD", &period}, {"TYPE", &type}};
        for (const auto& [name, target] : names)
          if (record.Name == name) *target = value;
      } else if (record.Category == kDataCategory) {
        // An empty beginning is allowed and stored blank; only a typed address has to resolve.
        if (record.Kind == common::kKindRange && !value.empty()) {
          if (owner.ErrorAddress(value)) return fail(row, 11, record.Name);
          beginning = value;
        }
        // The location row is known by its caption, which must be the same "T5" text
        // InitPropertyList used.
        if (record.Name == location_caption) location = value;
      }
    }
    const std::string combo = ComDataSource.Text();
    std::string source;
    if (combo == owner.TWP("C2")) {
      source.clear();
    } else if (!service.empty()) {
      // Service is tested before exchange. S, T, I, 0 and REQUEST give "DDE(S;T;I;0;REQUEST)",
      // while exchange NYMEX alone gives "INOOPTIONS(NYMEX)".
      source = combo + "(" + service + ";" + topic + ";" + ticker + ";" + period + ";" + type + ")";
    } else if (!exchange.empty()) {
      source = combo + "(" + exchange + ")";
    } else {
      source = combo;
    }
    // A row without an underlying would stand below the table's end, never checked or run.
    if (ticker.empty()) {
      owner.myBreak(11, "Underline Ticker", "", "");
      return;
    }
    owner.AddNewRecord(ticker, "", location, beginning, source);
    result = true;
  });
  return frame.Result(result);
}

void frmMaster::ShowHelp() { RunHelpStrikivo(Variant(kMasterHelpTopic)); }

}  // namespace options
