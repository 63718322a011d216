// Marketbook.ProgressLog: a progress call-back of the download library's interface that keeps
// every report it gets, one line each, shows the progress through the host, and keeps the data
// a session hands it. Its members, by name:
//   Log    the reports so far, a one-dimensional array of texts from 1 (Empty before any)
//   Count  how many reports it got
//   Data   the data last handed over (the session's Data), Nothing before any
//   Clear  forgets the reports and the data
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cvdl/iprogress_callback.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/safearray.h"
#include "platform/system/server_module.h"
#include "platform/ui/modal_driver.h"

namespace {

namespace pa = platform::automation;
using pa::Variant;

class ProgressLog final : public cvdl::IProgressCallBack {
 public:
  void Start(pa::Object* Caller) override {
    Add("Start", Caller);
    platform::ui::ReportProgress("Download", 0, "");
  }
  void Progress(pa::Object* Caller, std::int32_t lPercent, const std::string& sStatusText) override {
    Add("Progress " + std::to_string(lPercent) + "%" + (sStatusText.empty() ? "" : " " + sStatusText),
        Caller);
    platform::ui::ReportProgress("Download", lPercent, sStatusText);
  }
  void DataReady(pa::Object* Caller) override {
    data_ = Caller ? pa::CallByName(*Caller, "Data", pa::MemberKind::PropertyGet) : Variant::Nothing();
    Add("DataReady", Caller);
  }
  void Done(pa::Object* Caller, std::int32_t ErrNumber) override {
    Add("Done " + std::to_string(ErrNumber), Caller);
    platform::ui::ReportProgress("Download", 100, ErrNumber ? "failed" : "done");
  }

  const pa::ClassInfo* GetClassInfo() const override {
    static const pa::ClassInfo info = [] {
      pa::ClassInfo::Builder<ProgressLog> builder("ProgressLog");
      builder.ProgId("Marketbook.ProgressLog");
      return cvdl::ProgressCallBackMembers(builder)
          .PropertyGet("Log", 1, [](ProgressLog& o) { return o.LogLines(); })
          .PropertyGet("Count", 2, [](ProgressLog& o) { return static_cast<std::int32_t>(o.lines_.size()); })
          .PropertyGet("Data", 3, [](ProgressLog& o) { return o.data_; })
          .Method("Clear", 4,
                  [](ProgressLog& o) {
                    o.lines_.clear();
                    o.data_ = Variant::Nothing();
                  })
          .Build();
    }();
    return &info;
  }

 private:
  // One line a report, naming the class of the object that reported it.
  void Add(std::string line, pa::Object* caller) {
    if (caller) line += " (" + pa::TypeName(Variant(pa::Ref<pa::Object>(caller))) + ")";
    lines_.push_back(std::move(line));
  }

  Variant LogLines() const {
    if (lines_.empty()) return Variant();
    pa::SafeArray lines = pa::SafeArray::Vector(1, static_cast<std::int32_t>(lines_.size()));
    for (std::size_t i = 0; i < lines_.size(); ++i)
      lines.Set(static_cast<std::int32_t>(i + 1), Variant(lines_[i]));
    return Variant(std::move(lines));
  }

  std::vector<std::string> lines_;
  Variant data_ = Variant::Nothing();
};

platform::system::ServerModule& Module() {
  static platform::system::ServerModule module([] {
    platform::system::ServerClass c;
    c.progId = "Marketbook.ProgressLog";
    c.factory = [] { return pa::Ref<pa::Object>(pa::MakeRef<ProgressLog>()); };
    return std::vector<platform::system::ServerClass>{std::move(c)};
  }());
  return module;
}

}  // namespace

MARKETBOOK_SERVER_EXPORTS(Module)
