// IProgressCallBack: the call-back contract through which a download reports its start, its
// progress, its data and its end. The sessions implement it towards the sources, the callers'
// progress windows towards the sessions. `Caller` is the reporting object (a source or a
// session).
//
// A pure interface: a class of another loaded library implements it from this header alone,
// without any of the download library's code, and hands it to a session (`Progressor`), which
// finds the interface on the object it is given. The member table below is the interface's own
// and serves calls by name on any implementation that does not give one of its own; an
// implementation with further members builds its table with `ProgressCallBackMembers`.
//
// The download library's creatable class "cvdl.IProgressCallBack" implements none of the
// members: each raises 0x80040064 "IProgressCallBack component failure" with the source
// "cvdl.IProgressCallBack.<member>", untraced.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

inline constexpr std::int32_t kProgressCallBackFailure = static_cast<std::int32_t>(0x80040064u);

// The dispatch identifier of Start; Progress, DataReady and Done follow it.
inline constexpr platform::automation::DispId kProgressCallBackFirstDispId = 0x60030000;

class IProgressCallBack : public platform::automation::Object {
 public:
  // The transfer has begun (connected to the host).
  virtual void Start(platform::automation::Object* Caller) = 0;
  // The transfer has reached lPercent percent; sStatusText may be empty.
  virtual void Progress(platform::automation::Object* Caller, std::int32_t lPercent,
                        const std::string& sStatusText) = 0;
  // The result has been handed over.
  virtual void DataReady(platform::automation::Object* Caller) = 0;
  // The request has ended: 0 without error, else the error number.
  virtual void Done(platform::automation::Object* Caller, std::int32_t ErrNumber) = 0;

  // The interface's member table (class name "IProgressCallBack").
  const platform::automation::ClassInfo* GetClassInfo() const override;
};

// Adds the four members, under their dispatch identifiers, to the member table of a class that
// implements the interface. A Caller that is no object reaches the member as nullptr.
template <class C>
platform::automation::ClassInfo::Builder<C>& ProgressCallBackMembers(
    platform::automation::ClassInfo::Builder<C>& builder) {
  namespace pa = platform::automation;
  static_assert(std::is_base_of_v<IProgressCallBack, C>, "the class must implement IProgressCallBack");
  constexpr pa::DispId first = kProgressCallBackFirstDispId;
  const auto caller = [](const pa::Variant& v) { return v.IsObject() ? v.AsObject() : nullptr; };
  return builder
      .Method("start", first, {pa::P("Caller")}, [caller](C& o, pa::Args& a) { o.Start(caller(a[0])); })
      .Method("Progress", first + 1, {pa::P("Caller"), pa::P("lPercent").ByVal(), pa::P("sStatusText")},
              [caller](C& o, pa::Args& a) { o.Progress(caller(a[0]), pa::CLng(a[1]), pa::CStr(a[2])); })
      .Method("DataReady", first + 2, {pa::P("Caller")},
              [caller](C& o, pa::Args& a) { o.DataReady(caller(a[0])); })
      .Method("Done", first + 3, {pa::P("Caller"), pa::P("ErrNumber").ByVal()},
              [caller](C& o, pa::Args& a) { o.Done(caller(a[0]), pa::CLng(a[1])); });
}

inline const platform::automation::ClassInfo* IProgressCallBack::GetClassInfo() const {
  static const platform::automation::ClassInfo info = [] {
    platform::automation::ClassInfo::Builder<IProgressCallBack> builder("IProgressCallBack");
    return ProgressCallBackMembers(builder).Build();
  }();
  return &info;
}

}  // namespace cvdl
