// Fixture of the update-window tests: the portfolios Growth and Income in the test workbook,
// and a stand-in download manager whose sources answer each session from replies keyed by the
// request (TICKER, or ITEM for a DDE session): result items of data fields, or an error.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/testing/fake_download.h"
#include "platform/runtime/strings.h"
#include "sheet_builders.h"
#include "update/update_window.h"

namespace hdvo::testing {

namespace cdt = common::testing;

// The data fields, their collection and the session's data are read by name through class info, so
// these doubles register "Data", "Exists", "Item" and "Values" under those names instead of
// offering C++ methods.
class FakeField : public pa::Object {
 public:
  explicit FakeField(Variant data) : data_(std::move(data)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    // Built once and shared by every instance, which is why the getter takes the object as its
    // argument and captures nothing.
    static const pa::ClassInfo info = pa::ClassInfo::Builder<FakeField>("CDataField")
                                          .PropertyGet("Data", 1, [](FakeField& o) { return o.data_; })
                                          .Build();
    return &info;
  }

 private:
  Variant data_;
};

using Fields = std::vector<std::pair<std::string, Variant>>;

// Data fields by name (case ignored): `Exists` and `Item`.
class FakeFields : public pa::Object {
 public:
  explicit FakeFields(Fields fields) : fields_(std::move(fields)) {}
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeFields>("CDataFields")
            .Method("Exists", 1, {pa::P("name")},
                    [](FakeFields& o, pa::Args& a) { return Variant(o.Find(pa::CStr(a[0])) != nullptr); })
            .Method("Item", 2, {pa::P("name")},
                    [](FakeFields& o, pa::Args& a) {
                      // An unknown name yields Nothing and raises no error. A known one is wrapped
                      // in a new field object on each call, so two calls for the same name do not
                      // return the same object.
                      const Variant* data = o.Find(pa::CStr(a[0]));
                      if (!data) return Variant::Nothing();
                      return Variant(Ref<pa::Object>(pa::MakeRef<FakeField>(*data)));
                    })
            .Build();
    return &info;
  }

 private:
  // Compares both names in upper case, so "last trade" finds "LAST TRADE"; with duplicate names
  // the first entry wins. The pointer leads into `fields_` and lives no longer than this object.
  const Variant* Find(const std::string& name) const {
    for (const auto& [n, v] : fields_)
      if (platform::runtime::UCase(n) == platform::runtime::UCase(name)) return &v;
    return nullptr;
  }
  Fields fields_;
};

class FakeData : public pa::Object {
 public:
  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info =
        pa::ClassInfo::Builder<FakeData>("CData")
            .PropertyGet("Values", 1, [](FakeData& o) { return Variant(o.values); })
            .Build();
    return &info;
  }
  // Public so that Result can fill it directly; the getter hands out this same list.
  Ref<cdt::FakeParameters> values = pa::MakeRef<cdt::FakeParameters>();
};

// A result of items, each of data fields.
inline Ref<pa::Object> Result(const std::vector<std::pair<std::string, Fields>>& items) {
  // Result({{"TICKER", {{"LAST TRADE", 110}}}}) gives Values one item "TICKER", whose value is a
  // field collection answering Item("LAST TRADE") with Data 110. Result({}) still gives a data
  // object, only without items, which differs from a reply whose data is null.
  auto data = pa::MakeRef<FakeData>();
  for (const auto& [name, fields] : items) {
    Variant value(Ref<pa::Object>(pa::MakeRef<FakeFields>(fields)));
    data->values->Add(
        Variant(Ref<pa::Object>(pa::MakeRef<cdt::FakeParameter>(cdt::FakeParameterDef{name, 7, value, {}}))),
        Variant(name));
  }
  return data;
}

// A one-dimensional array from 1.
inline Variant Column(const std::vector<Variant>& values) {
  pa::SafeArray a = pa::SafeArray::Vector(1, static_cast<std::int32_t>(values.size()));
  // Shifts the index by one: values[0] lands at position 1, the last value at position size().
  for (std::size_t i = 0; i < values.size(); ++i) a.Set(static_cast<std::int32_t>(i) + 1, values[i]);
  return Variant(std::move(a));
}

// What a source answers a request.
struct Reply {
  // Needed by the map's operator[], which creates an empty reply before a test assigns to it.
  Reply() = default;
  // Not explicit, so a test can write {Quote(110)} for a finished reply with data and no error.
  Reply(Ref<pa::Object> d, std::int32_t type = 0, std::string description = {}, bool finished = true)
      : data(std::move(d)), error_type(type), error_description(std::move(description)), done(finished) {}
  Ref<pa::Object> data;
  std::int32_t error_type = 0;
  std::string error_description;
  bool done = true;  // False: the session stays Busy until it is ended (a hot link)
};

// A source whose sessions are answered from `replies` by their request; an unknown request
// gets no data.
struct AnsweringSource {
  Ref<cdt::FakeSource> source;
  // Shared with the source's start callback, so replies added after Answering has returned, or
  // through a copy of this struct, still reach the sessions.
  std::shared_ptr<std::map<std::string, Reply>> replies = std::make_shared<std::map<std::string, Reply>>();
  // The value of a parameter of each session made, in order.
  std::vector<std::string> Sent(const std::string& parameter) const {
    std::vector<std::string> sent;
    for (const auto& s : source->made) sent.push_back(pa::CStr(s->Value(parameter)));
    return sent;
  }
};

// Builds a source that looks up its reply at the moment a session starts, by that session's value
// of the parameter `key`. Changing a reply therefore affects only sessions started later.
inline AnsweringSource Answering(const std::string& name, std::int32_t flags,
                                 const std::vector<std::string>& parameters,
                                 const std::string& key = "TICKER") {
  std::vector<cdt::FakeParameterDef> defs;
  for (const std::string& p : parameters) defs.push_back({p, cdt::kString, Variant(""), {}});
  AnsweringSource answering{pa::MakeRef<cdt::FakeSource>(name, flags, defs)};
  // A plain pointer, because the callback is stored in the source itself: a counted reference
  // there would keep the source alive for good.
  cdt::FakeSource* raw = answering.source.get();
  auto replies = answering.replies;
  answering.source->outcome.started = [raw, replies, key] {
    // Takes the newest session as the one being started, so a session must be started before the
    // next one is made.
    cdt::FakeSession& s = *raw->made.back();
    // The match is exact, letter case included: a reply under "AAPL" does not answer "aapl".
    const auto it = replies->find(pa::CStr(s.Value(key)));
    if (it == replies->end()) return;
    s.outcome.data = it->second.data;
    s.outcome.error_type = it->second.error_type;
    s.outcome.error_description = it->second.error_description;
    s.outcome.done = it->second.done;
  };
  return answering;
}

class UpdateWindowTest : public PortfolioTest {
 protected:
  void SetUp() override {
    quotes_ = Answering("YAHOOREALTIME", 512 | 1, {"TICKER", "PERIOD", "EXCHANGE"});
    chains_ = Answering("INOOPTIONS", 4, {"TICKER", "EXCHANGE"});
    yahoo_chains_ = Answering("YAHOOOPTIONS", 4, {"TICKER"});
    option_quotes_ = Answering("OPTIONQUOTE", 4, {"TICKER", "PERIOD"});
    dde_ = Answering("DDE", 512, {"SERVICE", "TOPIC", "ITEM", "PERIOD", "TYPE"}, "ITEM");
    dividends_ = Answering("YAHOODIVIDENDS", 256 | 32, {"TICKER", "STARTDATE", "ENDDATE"});
    manager_ = std::make_unique<cdt::FakeManagerRegistration>(
        std::vector<Ref<cdt::FakeSource>>{quotes_.source, chains_.source, yahoo_chains_.source,
                                          option_quotes_.source, dde_.source, dividends_.source});
    // The manager is registered before the base fixture sets up and released after it has torn
    // down, so the portfolio code has its sources for its whole life.
    PortfolioTest::SetUp();
  }
  void TearDown() override {
    // Only a test that has already failed reports its message boxes, so tests that expect boxes
    // still pass.
    if (HasFailure())
      for (const pu::Shown& box : Boxes()) ADD_FAILURE() << "message box: " << box.prompt;
    PortfolioTest::TearDown();
    manager_.reset();
  }

  std::string Kind(const char* cell) { return Param(cell); }
  // Message n with its three markers replaced.
  std::string Message3(int n, const std::string& a1, const std::string& a2, const std::string& a3) {
    std::string text = Param(("E" + std::to_string(n)).c_str());
    const std::pair<const char*, std::string> markers[] = {
        {"AdditionalInformation1", a1}, {"AdditionalInformation2", a2}, {"AdditionalInformation3", a3}};
    // The search resumes behind the inserted text, so a replacement that contains its own marker
    // cannot loop forever. Markers are handled in turn: an `a1` holding "AdditionalInformation2"
    // would have that part replaced by `a2`.
    for (const auto& [marker, with] : markers)
      for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + with.size()))
        text.replace(at, std::string(marker).size(), with);
    return text;
  }
  // A cell of a sheet as text, dates as serial numbers.
  std::string T(const std::string& sheet, const std::string& address) {
    return pa::CStr(Sheet(sheet).Range(Variant(address))->Value2());
  }
  std::string Prompts() {
    // Joins the prompts in the order shown, as "first|second"; comparing with an empty text checks
    // that nothing was prompted and prints the prompts if something was.
    std::string out;
    for (const pu::Shown& box : Boxes()) out += (out.empty() ? "" : "|") + box.prompt;
    return out;
  }

  AnsweringSource quotes_, chains_, yahoo_chains_, option_quotes_, dde_, dividends_;
  std::unique_ptr<cdt::FakeManagerRegistration> manager_;
};

}  // namespace hdvo::testing
