// The progress windows of the project add-ins as their sessions' progress receiver: a run waits
// by polling its session and stops at a new data report, so the reports are counted and
// otherwise left alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/error_handler.h"
#include "cvdl/iprogress_callback.h"

namespace common {

class ProgressReceiver final : public cvdl::IProgressCallBack {
 public:
  // Reports are counted only.
  ProgressReceiver() = default;
  // Each data report also traces `trace_name` with the library's handler.
  ProgressReceiver(std::function<CErrorHandler&()> handler, std::string trace_name);

  void Start(platform::automation::Object* Caller) override;
  void Progress(platform::automation::Object* Caller, std::int32_t lPercent,
                const std::string& sStatusText) override;
  void DataReady(platform::automation::Object* Caller) override;
  void Done(platform::automation::Object* Caller, std::int32_t ErrNumber) override;

  // How many `DataReady` reports came in; a download's wait stops at a new one.
  std::int64_t DataReadyReports() const noexcept { return data_ready_; }

 private:
  std::function<CErrorHandler&()> handler_;
  std::string trace_name_;
  std::int64_t data_ready_ = 0;
};

}  // namespace common
