/*
 * Describes the events a class can raise and delivers them to connected sinks, which are either
 * automation objects or callbacks. Advise adds a sink and returns a cookie, Unadvise removes it by
 * that cookie, and both Raise overloads look the event up and hand over to RaiseEvent. Sinks may
 * connect and disconnect while an event is being delivered, and much of the ordering here exists
 * for that.
 */
#include "platform/automation/event_source.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/automation/error.h"

namespace platform::automation {

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  // The form of std::equal with both ends also compares lengths, so a prefix does not match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return fold(x) == fold(y);
  });
}

}  // namespace

// Compares each event with those before it, so a later Find has at most one match by name or id.
// The parameters are already moved from here, so the body reads the members.
EventInterface::EventInterface(std::string name, std::vector<EventInfo> events)
    : name_(std::move(name)), events_(std::move(events)) {
  for (std::size_t i = 0; i < events_.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (SameNameIgnoringCase(events_[i].name, events_[j].name) || events_[i].id == events_[j].id) {
        throw std::logic_error("the event " + events_[i].name + " of " + name_ + " is declared twice");
      }
    }
  }
}

// The result points into events_ and is null for an unknown name.
const EventInfo* EventInterface::Find(std::string_view name) const noexcept {
  for (const EventInfo& e : events_) {
    if (SameNameIgnoringCase(e.name, name)) return &e;
  }
  return nullptr;
}

const EventInfo* EventInterface::Find(DispId id) const noexcept {
  for (const EventInfo& e : events_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

EventSource::Cookie EventSource::Advise(Ref<Object> sink) {
  if (!sink) RaiseError(errnum::ObjectNotSet);
  // Both overloads draw on one counter, and a disconnect does not give its number back, so an old
  // cookie does not come to mean a newer sink. Connecting the same object twice makes two sinks,
  // each called.
  const Cookie cookie = next_++;
  sinks_.push_back(Sink{cookie, std::move(sink), {}});
  return cookie;
}

EventSource::Cookie EventSource::Advise(Callback sink) {
  if (!sink) RaiseError(errnum::InvalidProcedureCall);
  const Cookie cookie = next_++;
  sinks_.push_back(Sink{cookie, {}, std::move(sink)});
  return cookie;
}

// Returns false for an unknown or already removed cookie, so disconnecting twice does no harm.
bool EventSource::Unadvise(Cookie cookie) {
  const auto found =
      std::find_if(sinks_.begin(), sinks_.end(), [&](const Sink& s) { return s.cookie == cookie; });
  if (found == sinks_.end()) return false;
  // The reference goes after the sink has left the list: releasing it may run a destructor that
  // disconnects other sinks.
  Sink gone = std::move(*found);
  sinks_.erase(found);
  return true;
}

void EventSource::UnadviseAll() noexcept {
  std::vector<Sink> gone;
  // The list is empty before any sink is destroyed at the end of scope; a destructor that calls
  // back into Unadvise finds nothing and gets false.
  gone.swap(sinks_);
}

std::size_t EventSource::SinkCount() const noexcept { return sinks_.size(); }

bool EventSource::Connected(Cookie cookie) const noexcept {
  return std::any_of(sinks_.begin(), sinks_.end(), [&](const Sink& s) { return s.cookie == cookie; });
}

void EventSource::Raise(std::string_view event, std::vector<Variant>& args) {
  const EventInfo* info = events_->Find(event);
  if (info == nullptr) RaiseError(errnum::InvalidProcedureCall);
  RaiseEvent(*info, args);
}

void EventSource::Raise(DispId event, std::vector<Variant>& args) {
  const EventInfo* info = events_->Find(event);
  if (info == nullptr) RaiseError(errnum::InvalidProcedureCall);
  RaiseEvent(*info, args);
}

// Pads args in the caller's own vector with Missing up to the declared count. An error from a sink
// ends the delivery, and the sinks after it are not called.
void EventSource::RaiseEvent(const EventInfo& event, std::vector<Variant>& args) {
  if (args.size() > event.params.size()) RaiseError(errnum::WrongArguments);
  while (args.size() < event.params.size()) args.push_back(Variant::Missing());

  // The sinks connected now; each still connected when its turn comes is called.
  const std::vector<Sink> sinks = sinks_;
  for (const Sink& sink : sinks) {
    // The copied list keeps each sink alive, but one disconnected by an earlier sink is skipped. A
    // sink added during delivery waits for the next event.
    if (!Connected(sink.cookie)) continue;
    if (sink.object) {
      const ClassInfo* info = sink.object->GetClassInfo();
      // An object that does not handle this event is passed over without an error. Objects are
      // matched by event name, not by id.
      if (info == nullptr || info->Find(event.name, MemberKind::Method) == nullptr) continue;
    }
    // Each sink works on its own copy, so what it does to by-value arguments stays hidden from the
    // next one.
    std::vector<Variant> call = args;
    if (sink.object) {
      Invoke(*sink.object, event.name, MemberKind::Method, call);
    } else {
      sink.callback(event, call);
    }
    for (std::size_t i = 0; i < event.params.size(); ++i) {
      // By-reference results go back into args, so the next sink and finally the caller see them.
      if (event.params[i].byRef) args[i] = std::move(call[i]);
    }
  }
}

}  // namespace platform::automation
