// IProgressCallBack: the call-back contract through which a download reports its start, its
// progress, its data and its end. The sessions implement it towards the sources, the callers'
// progress windows towards the sessions. `Caller` is the reporting object (a source or a
// session).
//
// The class's own members are not meant to be called: each raises 0x80040064
// "IProgressCallBack component failure" with the source "cvdl.IProgressCallBack.<member>",
// untraced. Implementations override all four.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/object.h"

namespace cvdl {

inline constexpr std::int32_t kProgressCallBackFailure = static_cast<std::int32_t>(0x80040064u);

class IProgressCallBack : public platform::automation::Object {
 public:
  // The transfer has begun (connected to the host).
  virtual void Start(platform::automation::Object* Caller);
  // The transfer has reached lPercent percent; sStatusText may be empty.
  virtual void Progress(platform::automation::Object* Caller, std::int32_t lPercent, const std::string& sStatusText);
  // The result has been handed over.
  virtual void DataReady(platform::automation::Object* Caller);
  // The request has ended: 0 without error, else the error number.
  virtual void Done(platform::automation::Object* Caller, std::int32_t ErrNumber);

  // The member table for calls by name (ProgID "cvdl.IProgressCallBack").
  const platform::automation::ClassInfo* GetClassInfo() const override;
};

}  // namespace cvdl
