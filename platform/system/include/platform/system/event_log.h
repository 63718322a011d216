// The application event log: on Linux, syslog. The sink is replaceable so tests can see the
// entries.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform::system {

enum class EventType { Error, Warning, Information };

class EventLogSink {
 public:
  virtual ~EventLogSink() = default;
  // `source` is the name of the library writing the entry.
  virtual void Write(EventType type, std::string_view source, std::string_view text) = 0;
};

// Writes to syslog (facility user) under the source's name: error entries at LOG_ERR.
class SyslogSink : public EventLogSink {
 public:
  void Write(EventType type, std::string_view source, std::string_view text) override;
};

// Writes one entry of type error under `source`, through the current sink.
void ReportErrorEvent(std::string_view source, std::string_view text);
void ReportEvent(EventType type, std::string_view source, std::string_view text);

// Installs a sink; nullptr restores syslog.
void SetEventLogSink(std::shared_ptr<EventLogSink> sink);

}  // namespace platform::system
