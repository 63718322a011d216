/*
 * Passes each event to one process-wide sink, which is syslog until another is installed.
 * SinkMutex guards the choice of sink, not the writing.
 */
#include "platform/system/event_log.h"

#include <syslog.h>

#include <mutex>

namespace platform::system {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<EventLogSink>& Installed() {
  static std::shared_ptr<EventLogSink> sink;
  return sink;
}

std::shared_ptr<EventLogSink> Current() {
  std::lock_guard lock(SinkMutex());
  // Made on first use, so after a null sink is installed the next report goes to syslog again.
  if (!Installed()) Installed() = std::make_shared<SyslogSink>();
  return Installed();
}

}  // namespace

void SyslogSink::Write(EventType type, std::string_view source, std::string_view text) {
  // Shared by all SyslogSink objects, since the name and the syslog connection are process-wide.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // openlog keeps the pointer it is given: the name must outlive the call to syslog.
  static std::string ident;
  ident.assign(source);
  const int priority = type == EventType::Error     ? LOG_ERR
                       : type == EventType::Warning ? LOG_WARNING
                                                    : LOG_INFO;
  ::openlog(ident.c_str(), LOG_PID, LOG_USER);
  // The text is data, never a format.
  ::syslog(priority, "%.*s", static_cast<int>(text.size()), text.data());
  ::closelog();
}

void ReportErrorEvent(std::string_view source, std::string_view text) {
  ReportEvent(EventType::Error, source, text);
}

void ReportEvent(EventType type, std::string_view source, std::string_view text) {
  // The returned pointer keeps the sink alive if another thread replaces it meanwhile, and no lock
  // is held during Write.
  Current()->Write(type, source, text);
}

void SetEventLogSink(std::shared_ptr<EventLogSink> sink) {
  std::lock_guard lock(SinkMutex());
  Installed() = std::move(sink);
}

}  // namespace platform::system
