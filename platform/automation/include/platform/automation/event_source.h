// Automation events. A class declares the events it raises (its outgoing interface: names,
// DISPIDs and parameters) and keeps an `EventSource`; objects that handle them connect as
// sinks. Raising an event calls each connected sink's method of the event's name, in the order
// they connected, as a connection point calls its sinks:
//
//   static const EventInterface events("__Classifier3",
//       {{"NextEpoch", 1, {P("epoch"), P("CurrentLearningRate"), P("CurrentRadius")}}});
//   EventSource source{events};
//   std::vector<Variant> args{epoch, rate, radius};
//   source.Raise("NextEpoch", args);   // a sink that changed `epoch` changed args[0]
//
// A sink is an automation object whose member table has a method named after the event (letter
// case ignored); a sink without one is skipped, as a handler object that does not handle every
// event. A C++ function may connect as well. By-reference parameters of the event hand every
// change a sink makes back to the raiser and on to the next sink; by-value ones give each sink a
// copy. An error raised by a sink reaches the raiser and ends the event there.
//
// Sinks may connect and disconnect while an event runs: the event goes on to the sinks that
// were connected when it was raised and are still connected.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::automation {

struct EventInfo {
  std::string name;
  DispId id = DispIdUnknown;
  std::vector<ParamInfo> params;  // by reference unless `.ByVal()`
};

// The events a class raises. Raises std::logic_error for a name or DISPID declared twice.
class EventInterface {
 public:
  EventInterface(std::string name, std::vector<EventInfo> events);

  const std::string& Name() const noexcept { return name_; }
  const std::vector<EventInfo>& Events() const noexcept { return events_; }
  // Letter case ignored; nullptr for an event the interface has not.
  const EventInfo* Find(std::string_view name) const noexcept;
  const EventInfo* Find(DispId id) const noexcept;

 private:
  std::string name_;
  std::vector<EventInfo> events_;
};

class EventSource {
 public:
  // A C++ sink: the event and its arguments, by-reference ones changeable.
  using Callback = std::function<void(const EventInfo& event, std::vector<Variant>& args)>;
  using Cookie = std::uint32_t;

  // `events` must outlive the source (a class's interface is a static object).
  explicit EventSource(const EventInterface& events) : events_(&events) {}
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  const EventInterface& Interface() const noexcept { return *events_; }

  // Connects a sink and returns the cookie that disconnects it (never 0). The source holds a
  // reference to the object until it is disconnected. Nothing connects an empty reference or
  // callback: error 91 and 5 respectively.
  Cookie Advise(Ref<Object> sink);
  Cookie Advise(Callback sink);
  // False for a cookie that is not connected.
  bool Unadvise(Cookie cookie);
  void UnadviseAll() noexcept;
  std::size_t SinkCount() const noexcept;

  // Raises an event of the interface by name or DISPID with its arguments in parameter order
  // (fewer than declared are filled with Missing, more raise 450; an unknown event raises 5).
  // After the call, by-reference arguments hold what the sinks left in them.
  void Raise(std::string_view event, std::vector<Variant>& args);
  void Raise(DispId event, std::vector<Variant>& args);

 private:
  struct Sink {
    Cookie cookie;
    Ref<Object> object;
    Callback callback;
  };
  void RaiseEvent(const EventInfo& event, std::vector<Variant>& args);
  bool Connected(Cookie cookie) const noexcept;

  const EventInterface* events_;
  std::vector<Sink> sinks_;
  Cookie next_ = 1;
};

}  // namespace platform::automation
