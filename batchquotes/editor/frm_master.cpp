// frmMaster: its controls, its loading and closing, the property list built from a data source,
// and the check that turns the list into a ticker record.
#include "massivo/frm_master.h"

#include <string>
#include <utility>
#include <vector>

#include "common/traced_procedure.h"
#include "download_objects.h"
#include "massivo/cmassivo.h"
#include "massivo/library.h"
#include "massivo/modules.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/runtime/strings.h"

namespace massivo {

namespace pa = platform::automation;
namespace pr = platform::runtime;
namespace pu = platform::ui;
using pa::Variant;

namespace {

std::string Trace(const char* procedure) { return std::string("Massivo.frmMaster.") + procedure; }

constexpr const char* kSource = " Source";
constexpr const char* kData = ".Data";
constexpr const char* kDataFields = ".Data Fields";

// The data fields each source can deliver, by its name in lower case; any other source (the
// no-source entry too) gets the last list.
struct SourceFields {
  const char* source;
  std::vector<const char*> captions;
};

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
  static const std::pair<const char*, const char*> codes[] = {
      {"Data", "D"},           {"Time", "T"},        {"Open Price", "O"},  {"High Price", "H"},
      {"Low Price", "L"},      {"Close Price", "C"}, {"Volume", "V"},      {"Open Interest", "OI"},
      {"Adjusted Close", "A"}, {"Last", "LS"},       {"Prev.Close", "PC"}, {"Change", "CH"},
      {"Change%", "CHP"},      {"Bid", "BID"},       {"Ask", "ASK"},       {"Dividends", "DI"}};
  for (const auto& [name, code] : codes)
    if (caption == name) return code;
  return {};
}

// A date parameter's text without its time: the part before the first blank when that blank
// stands at the seventh character or later.
std::string DateText(const Variant& value) {
  const std::string text = pa::CStr(value);
  const std::size_t blank = text.find(' ');
  if (blank != std::string::npos && blank + 1 >= 7) return text.substr(0, blank);
  return text;
}

}  // namespace

frmMaster::frmMaster()
    : Form("frmMaster"),
      grid_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Massivo.frmMaster.", VSFlexGrid1, DatePicker,
            imgfpChoice, m_Props,
            {[this](const PropertyRecord& record) {
               if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
               return record.Kind == kKindDirection ? m_Owner->TWP("D3")
                                                    : ReturnList(ComDataSource.Text(), record.Name);
             },
             [this](int row) { RangeButton(row); }}) {
  Caption("Massivon Wizard");
  Width(5595);
  Height(5670);
  lblDadaSource.Left(120);
  lblDadaSource.Top(165);
  lblDadaSource.Width(1215);
  lblDadaSource.Height(255);
  lblDadaSource.Caption("Dada Source:");
  ComDataSource.Style(pu::vbComboDropdownList);
  ComDataSource.Left(1320);
  ComDataSource.Top(120);
  ComDataSource.Width(2535);
  VSFlexGrid1.Left(120);
  VSFlexGrid1.Top(600);
  VSFlexGrid1.Width(3735);
  VSFlexGrid1.Height(4935);
  const std::pair<pu::CommandButton*, std::pair<float, const char*>> buttons[] = {
      {&cmdInsert, {120, "Insert"}},
      {&cmdInsertNew, {600, "Insert && New"}},
      {&cmdCancel, {1800, "Cancel"}},
      {&cmdHelp, {2280, "Help"}}};
  for (const auto& [button, place] : buttons) {
    button->Left(4080);
    button->Top(place.first);
    button->Width(1335);
    button->Height(375);
    button->Caption(place.second);
  }
  DatePicker.Visible(false);
  DatePicker.Width(1695);
  DatePicker.Height(375);
  imgfpChoice.Visible(false);
  imgfpChoice.Left(4560);
  imgfpChoice.Top(4680);
  imgfpChoice.Width(240);
  imgfpChoice.Height(240);
  imgfpChoice.Picture(RangeChoicePicture());

  ComDataSource.Click = [this] { ComDataSource_Click(); };
  cmdInsert.Click = [this] { cmdInsert_Click(); };
  cmdInsertNew.Click = [this] { cmdInsertNew_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
}

frmMaster::~frmMaster() = default;

pu::Picture frmMaster::RangeChoicePicture() { return common::PropertyGridEditor::RangeChoicePicture(); }

void frmMaster::Owner(CMassivo* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<CMassivo>(owner); });
  frame.Exit();
}

void frmMaster::DataBeginning(const std::string& address) {
  common::TracedProcedure frame(ErrHandler(), Trace("DataBeginning"));
  frame.Step([&] {
    picked_ = address;
    // No pick under way since the form loaded: the row would be the header's.
    if (!IsLoaded() || m_RowFlexGrid < VSFlexGrid1.FixedRows() || m_RowFlexGrid >= VSFlexGrid1.Rows()) return;
    if (!IsPropertyRow(m_RowFlexGrid)) return;
    RecordOf(m_RowFlexGrid).Value = Variant(address);
    VSFlexGrid1.TextMatrix(m_RowFlexGrid, VSFlexGrid1.Cols() - 1, address);
  });
  frame.Exit();
}

void frmMaster::RangeButton(int Row) {
  m_DataBeginning = pa::CStr(RecordOf(Row).Value);
  RowFlexGrid(Row);
  Tag(kTagDataBeginning);
  Hide();
}

void frmMaster::Form_Load() {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Load"));
  std::string none;
  frame.Step([&] {
    m_RowFlexGrid = 0;
    m_DataBeginning.clear();
    m_Manager = pa::CreateObject("cvdl.CManager");
  });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    none = m_Owner->TWP("E53");
    ComDataSource.AddItem(none);
  });
  frame.Step([&] {
    const Variant sources = editor::Get(*m_Manager, "DataSources");
    editor::ForEach(editor::ObjectIn(sources), [&](const Variant& item) {
      pa::Object& source = editor::ObjectIn(item);
      const std::int32_t flags = pa::CLng(editor::Get(source, "PriceDataType"));
      if (flags & (editor::kStocks | editor::kDividends | editor::kCommodities))
        ComDataSource.AddItem(pa::CStr(editor::Get(source, "Name")));
    });
  });
  frame.Step([&] { InitPropertyList(none); });
  frame.Step([&] {
    grid_.SetUpGrid();
    grid_.AddFlexGrid();
    grid_.DisplayCategorized();
  });
  frame.Step([&] { ComDataSource.ListIndex(0); });
  frame.Exit();
}

void frmMaster::Form_QueryUnload(int& Cancel, int UnloadMode) {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_QueryUnload"));
  frame.Step([&] {
    Tag(kTagClose);
    Hide();
  });
  // Only the owner's own unload ends the form; the close box acts as Cancel.
  frame.Step([&] {
    if (UnloadMode != pu::vbFormCode) Cancel = 1;
  });
  frame.Exit();
}

void frmMaster::Form_Unload(int& /*Cancel*/) {
  common::TracedProcedure frame(ErrHandler(), Trace("Form_Unload"));
  frame.Step([&] {
    m_Manager = nullptr;
    m_Owner = nullptr;
    m_RowFlexGrid = 0;
  });
  frame.Exit();
}

void frmMaster::InitPropertyList(const std::string& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("InitPropertyList"));
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    std::vector<PropertyRecord> props;
    props.push_back({kData, m_Owner->TWP("AR5"), kKindText, Variant(""), true});
    props.push_back({kData, m_Owner->TWP("AR6"), kKindRange, Variant(""), true});
    props.push_back({kData, m_Owner->TWP("AR11"), kKindDirection, Variant(""), true});
    for (const char* caption : DefaultFields())
      props.push_back({kDataFields, caption, kKindBool, Variant(true), false});
    props.push_back({kSource, "", kKindNone, Variant(source), false});
    m_Props = std::move(props);
  });
  frame.Exit();
}

void frmMaster::AddPropertyList(const std::string& source) {
  common::TracedProcedure frame(ErrHandler(), Trace("AddPropertyList"));
  std::vector<PropertyRecord> props;
  frame.Step([&] {
    for (const PropertyRecord& kept : m_Props)
      if (kept.Keep) props.push_back(kept);
  });
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    if (source == m_Owner->TWP("E53")) {
      props.push_back({kSource, "", kKindNone, Variant(source), false});
      return;
    }
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    Variant session = editor::SessionOf(*m_Manager, source);
    const Variant parameters = editor::Get(editor::ObjectIn(session), "Parameters");
    editor::ForEach(editor::ObjectIn(parameters), [&](const Variant& item) {
      pa::Object& parameter = editor::ObjectIn(item);
      PropertyRecord record{kSource, pa::CStr(editor::Get(parameter, "Name")), kKindNone, Variant(""), false};
      const Variant value = editor::Get(parameter, "Value");
      switch (pa::CLng(editor::Get(parameter, "ParameterType"))) {
        case editor::kParameterNumber:
          record.Kind = kKindNumber;
          record.Value = value;
          break;
        case editor::kParameterString:
          record.Kind = kKindText;
          record.Value = value;
          break;
        case editor::kParameterList:
          record.Kind = kKindList;
          record.Value = value;
          break;
        case editor::kParameterDate:
          record.Kind = kKindDate;
          record.Value = Variant(DateText(value));
          break;
        case editor::kParameterBool:
          record.Kind = kKindBool;
          record.Value = Variant(pa::CStr(Variant(pa::CBool(value))));
          break;
        default:
          break;
      }
      props.push_back(std::move(record));
    });
    session = Variant();
  });
  frame.Step([&] {
    const std::string lower = pr::LCase(source);
    const std::vector<const char*>* fields = &DefaultFields();
    for (const SourceFields& row : FieldsBySource())
      if (lower == row.source) fields = &row.captions;
    for (const char* caption : *fields)
      props.push_back({kDataFields, caption, kKindBool, Variant(true), false});
  });
  frame.Step([&] { m_Props = std::move(props); });
  frame.Exit();
}

std::string frmMaster::ReturnList(const std::string& source, const std::string& name) {
  common::TracedProcedure frame(ErrHandler(), Trace("ReturnList"));
  std::string list;
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    Variant session = editor::SessionOf(*m_Manager, source);
    const Variant parameters = editor::Get(editor::ObjectIn(session), "Parameters");
    editor::ForEach(editor::ObjectIn(parameters), [&](const Variant& item) {
      pa::Object& parameter = editor::ObjectIn(item);
      if (pa::CStr(editor::Get(parameter, "Name")) != name) return;
      if (pa::CLng(editor::Get(parameter, "ParameterType")) != editor::kParameterList) return;
      const Variant values = editor::Get(parameter, "AvailableValues");
      if (!values.IsArray()) return;
      for (const Variant& value : values.Array().Elements()) list += pa::CStr(value) + "|";
    });
    if (!list.empty()) list.pop_back();
  });
  return frame.Result(list);
}

void frmMaster::ComDataSource_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("ComDataSource_Click"));
  std::vector<int> states;
  frame.Step([&] { states = grid_.HeadingStates(); });
  frame.Step([&] { AddPropertyList(ComDataSource.Text()); });
  frame.Step([&] { grid_.RemoveRows(); });
  frame.Step([&] {
    grid_.AddFlexGrid();
    grid_.DisplayCategorized();
  });
  // The Source group stays expanded; the others get their states back, in order.
  frame.Step([&] { grid_.RestoreHeadingStates(states); });
  frame.Exit();
}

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
    const int value_col = VSFlexGrid1.Cols() - 1;
    for (int row = 1; row < VSFlexGrid1.Rows(); ++row) {
      if (!IsPropertyRow(row)) continue;
      const PropertyRecord& record = RecordOf(row);
      const std::string value = pa::CStr(record.Value);
      int failure = 0;
      if (record.Category == kSource) {
        if (record.Kind != kKindNumber && value.empty()) {
          failure = 61;
        } else if (record.Kind == kKindNumber && !pa::IsNumeric(record.Value)) {
          failure = 67;
        } else {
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
          if (!fields.empty()) fields += ";";
          fields += FieldCode(record.Name);
        }
      } else if (record.Category == kData) {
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
        VSFlexGrid1.SetFocus();
        VSFlexGrid1.Select(row, value_col);
        owner.myBreak(static_cast<std::int16_t>(failure), record.Name, "", "");
        return;
      }
    }
    const std::string combo = ComDataSource.Text();
    std::string source;
    if (combo == owner.TWP("E53")) {
      source.clear();
    } else if (!service.empty()) {
      source = combo + "(" + service + ";" + topic + ";" + ticker + ";" + period + ";" + type + ")";
    } else if (!adjust.empty()) {
      source = combo + (pr::LCase(adjust) == "true" ? "(ADJUST VALUES)" : "(NO ADJUST VALUES)");
    } else if (!exchange.empty()) {
      source = combo + "(" + exchange + ")";
    } else {
      source = combo;
    }
    owner.AddNewRecord(ticker, start_date, end_date, periodicity, direction, location, beginning, source,
                       fields);
    result = true;
  });
  return frame.Result(result);
}

void frmMaster::cmdInsert_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdInsert_Click"));
  frame.Step([&] {
    if (!CheckField()) return;
    Tag(kTagClose);
    Hide();
  });
  frame.Exit();
}

void frmMaster::cmdInsertNew_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdInsertNew_Click"));
  frame.Step([&] { CheckField(); });
  frame.Exit();
}

void frmMaster::cmdCancel_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdCancel_Click"));
  frame.Step([&] {
    Tag(kTagClose);
    Hide();
  });
  frame.Exit();
}

void frmMaster::cmdHelp_Click() {
  common::TracedProcedure frame(ErrHandler(), Trace("cmdHelp_Click"));
  frame.Step([&] { RunHelpMassivon(Variant(kMasterHelpTopic)); });
  frame.Exit();
}

}  // namespace massivo
