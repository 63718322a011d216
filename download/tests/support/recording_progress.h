// A progress call-back for tests: records every report as text, in order ("Start",
// "Progress 25", "DataReady", "Done 0"), and counts the reports whose Caller is not
// `expected_caller`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cvdl/iprogress_callback.h"
#include "platform/automation/object.h"

namespace cvdl::test_support {

class RecordingProgress : public IProgressCallBack {
 public:
  // With `with_status_text`, a non-empty status text follows the percentage ("Progress 50 x").
  explicit RecordingProgress(bool with_status_text = false) : with_status_text_(with_status_text) {}

  void Start(platform::automation::Object* caller) override { Note(caller, "Start"); }
  void Progress(platform::automation::Object* caller, std::int32_t percent,
                const std::string& text) override {
    std::string event = "Progress " + std::to_string(percent);
    if (with_status_text_ && !text.empty()) event += " " + text;
    Note(caller, std::move(event));
  }
  void DataReady(platform::automation::Object* caller) override { Note(caller, "DataReady"); }
  void Done(platform::automation::Object* caller, std::int32_t number) override {
    Note(caller, "Done " + std::to_string(number));
  }

  platform::automation::Object* expected_caller = nullptr;
  std::vector<std::string> events;
  int foreign_callers = 0;

 private:
  void Note(platform::automation::Object* caller, std::string event) {
    if (caller != expected_caller) ++foreign_callers;
    events.push_back(std::move(event));
  }

  bool with_status_text_;
};

}  // namespace cvdl::test_support
