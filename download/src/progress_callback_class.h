// The library's creatable class of IProgressCallBack ("cvdl.IProgressCallBack"): it implements
// none of the interface's members, each raising its component failure, untraced.
#pragma once

#include <cstdint>
#include <string>

#include "cvdl/iprogress_callback.h"

namespace cvdl {

class ProgressCallBackClass final : public IProgressCallBack {
 public:
  void Start(platform::automation::Object* Caller) override;
  void Progress(platform::automation::Object* Caller, std::int32_t lPercent,
                const std::string& sStatusText) override;
  void DataReady(platform::automation::Object* Caller) override;
  void Done(platform::automation::Object* Caller, std::int32_t ErrNumber) override;

  // The interface's members under the ProgID "cvdl.IProgressCallBack".
  const platform::automation::ClassInfo* GetClassInfo() const override;
};

}  // namespace cvdl
