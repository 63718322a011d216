// frmMaster: its controls, loading and closing, the property list built from an option-chain
// source, and the check that turns the list into a table row.
#include "options/frm_master.h"

#include <string>
#include <utility>
#include <vector>

#include "common/late_bound.h"
#include "common/traced_procedure.h"
#include "options/coptions.h"
#include "options/library.h"
#include "options/modules.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace options {

namespace pa = platform::automation;
namespace pu = platform::ui;
using common::ForEach;
using common::Get;
using common::ObjectIn;
using pa::Variant;

namespace {

std::string Trace(const char* procedure) { return std::string("Options.frmMaster.") + procedure; }

constexpr const char* kSource = " Source";
constexpr const char* kData = ".Data";

// cvdlPriceDataTypeOptions
constexpr std::int32_t kOptions = 4;
// cvdlParameterType.
constexpr std::int32_t kParameterNumber = 1;
constexpr std::int32_t kParameterString = 2;
constexpr std::int32_t kParameterList = 3;
constexpr std::int32_t kParameterDate = 4;
constexpr std::int32_t kParameterBool = 5;

// A new session of the manager's source of that name.
Variant SessionOf(pa::Object& manager, const std::string& source) {
  const Variant sources = Get(manager, "DataSources");
  const Variant found = pa::CallByName(ObjectIn(sources), "Item", pa::MemberKind::Method, source);
  return pa::CallByName(ObjectIn(found), "CreateSession", pa::MemberKind::Method);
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
      grid_([]() -> common::CErrorHandler& { return ErrHandler(); }, "Options.frmMaster.", VSFlexGrid1, DatePicker,
            imgfpChoice, m_Props,
            {[this](const PropertyRecord& record) { return ReturnList(ComDataSource.Text(), record.Name); },
             [this](int row) { RangeButton(row); }}) {
  Caption("Strikivo Wizard");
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
  imgfpChoice.Picture(common::PropertyGridEditor::RangeChoicePicture());

  ComDataSource.Click = [this] { ComDataSource_Click(); };
  cmdInsert.Click = [this] { cmdInsert_Click(); };
  cmdInsertNew.Click = [this] { cmdInsertNew_Click(); };
  cmdCancel.Click = [this] { cmdCancel_Click(); };
  cmdHelp.Click = [this] { cmdHelp_Click(); };
}

frmMaster::~frmMaster() = default;

void frmMaster::Owner(COptions* owner) {
  common::TracedProcedure frame(ErrHandler(), Trace("Owner"));
  frame.Step([&] { m_Owner = Ref<COptions>(owner); });
  frame.Exit();
}

void frmMaster::DataBeginning(const std::string& address) {
  common::TracedProcedure frame(ErrHandler(), Trace("DataBeginning"));
  frame.Step([&] {
    // No range button pressed since loading: there is no row to write into.
    if (!IsLoaded() || m_RowFlexGrid < VSFlexGrid1.FixedRows() || m_RowFlexGrid >= VSFlexGrid1.Rows()) return;
    if (!grid_.IsPropertyRow(m_RowFlexGrid)) return;
    grid_.RecordOf(m_RowFlexGrid).Value = Variant(address);
    VSFlexGrid1.TextMatrix(m_RowFlexGrid, VSFlexGrid1.Cols() - 1, address);
  });
  frame.Exit();
}

void frmMaster::RangeButton(int Row) {
  m_DataBeginning = pa::CStr(grid_.RecordOf(Row).Value);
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
    none = m_Owner->TWP("C2");
    ComDataSource.AddItem(none);
  });
  frame.Step([&] {
    const Variant sources = Get(*m_Manager, "DataSources");
    ForEach(ObjectIn(sources), [&](const Variant& item) {
      pa::Object& source = ObjectIn(item);
      if (pa::CLng(Get(source, "PriceDataType")) & kOptions) ComDataSource.AddItem(pa::CStr(Get(source, "Name")));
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
  // Only the owner's unload ends the form; the close box acts as Cancel.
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
    props.push_back({kData, m_Owner->TWP("T5"), common::kKindText, Variant(""), true});
    props.push_back({kData, m_Owner->TWP("T6"), common::kKindRange, Variant(""), true});
    props.push_back({kSource, "", common::kKindNone, Variant(source), false});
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
    if (source == m_Owner->TWP("C2")) {
      props.push_back({kSource, "", common::kKindNone, Variant(source), false});
      return;
    }
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    Variant session = SessionOf(*m_Manager, source);
    const Variant parameters = Get(ObjectIn(session), "Parameters");
    ForEach(ObjectIn(parameters), [&](const Variant& item) {
      pa::Object& parameter = ObjectIn(item);
      PropertyRecord record{kSource, pa::CStr(Get(parameter, "Name")), common::kKindNone, Variant(""), false};
      const Variant value = Get(parameter, "Value");
      switch (pa::CLng(Get(parameter, "ParameterType"))) {
        case kParameterNumber:
          record.Kind = common::kKindNumber;
          record.Value = value;
          break;
        case kParameterString:
          record.Kind = common::kKindText;
          record.Value = value;
          break;
        case kParameterList:
          record.Kind = common::kKindList;
          record.Value = value;
          break;
        case kParameterDate:
          record.Kind = common::kKindDate;
          record.Value = Variant(DateText(value));
          break;
        case kParameterBool:
          record.Kind = common::kKindBool;
          record.Value = Variant(pa::CStr(Variant(pa::CBool(value))));
          break;
        default:  // Text and DataFields: read-only, without a value
          break;
      }
      props.push_back(std::move(record));
    });
    session = Variant();
  });
  frame.Step([&] { m_Props = std::move(props); });
  frame.Exit();
}

std::string frmMaster::ReturnList(const std::string& source, const std::string& name) {
  common::TracedProcedure frame(ErrHandler(), Trace("ReturnList"));
  std::string list;
  frame.Step([&] {
    if (!m_Manager) pa::RaiseError(pa::errnum::ObjectNotSet);
    Variant session = SessionOf(*m_Manager, source);
    const Variant parameters = Get(ObjectIn(session), "Parameters");
    ForEach(ObjectIn(parameters), [&](const Variant& item) {
      pa::Object& parameter = ObjectIn(item);
      if (pa::CStr(Get(parameter, "Name")) != name) return;
      if (pa::CLng(Get(parameter, "ParameterType")) != kParameterList) return;
      const Variant values = Get(parameter, "AvailableValues");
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
  frame.Step([&] { grid_.RestoreHeadingStates(states); });
  frame.Exit();
}

bool frmMaster::CheckField() {
  common::TracedProcedure frame(ErrHandler(), Trace("CheckField"));
  bool result = false;
  frame.Step([&] {
    if (!m_Owner) pa::RaiseError(pa::errnum::ObjectNotSet);
    COptions& owner = *m_Owner;
    std::string ticker, location, beginning, exchange, service, topic, period, type;
    const std::string location_caption = owner.TWP("T5");
    const int value_col = VSFlexGrid1.Cols() - 1;
    auto fail = [&](int row, std::int16_t message, const std::string& name) {
      VSFlexGrid1.SetFocus();
      VSFlexGrid1.Select(row, value_col);
      owner.myBreak(message, name, "", "");
    };
    for (int row = 1; row < VSFlexGrid1.Rows(); ++row) {
      if (!grid_.IsPropertyRow(row)) continue;
      const PropertyRecord& record = grid_.RecordOf(row);
      const std::string value = pa::CStr(record.Value);
      if (record.Category == kSource) {
        if (record.Kind == common::kKindNumber) {
          if (!pa::IsNumeric(Variant(value))) return fail(row, 17, record.Name);
        } else if (value.empty()) {
          return fail(row, 11, record.Name);
        }
        const std::pair<const char*, std::string*> names[] = {
            {"EXCHANGE", &exchange}, {"ITEM", &ticker},   {"TICKER", &ticker}, {"SERVICE", &service},
            {"TOPIC", &topic},       {"PERIOD", &period}, {"TYPE", &type}};
        for (const auto& [name, target] : names)
          if (record.Name == name) *target = value;
      } else if (record.Category == kData) {
        if (record.Kind == common::kKindRange && !value.empty()) {
          if (owner.ErrorAddress(value)) return fail(row, 11, record.Name);
          beginning = value;
        }
        if (record.Name == location_caption) location = value;
      }
    }
    const std::string combo = ComDataSource.Text();
    std::string source;
    if (combo == owner.TWP("C2")) {
      source.clear();
    } else if (!service.empty()) {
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
  frame.Step([&] { RunHelpStrikivo(Variant(kMasterHelpTopic)); });
  frame.Exit();
}

}  // namespace options
