#include "platform/automation/event_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/error.h"
#include "test_support.h"

namespace platform::automation {
namespace {

using testing::ErrorOf;

const EventInterface& TrainerEvents() {
  static const EventInterface events("__Trainer",
                                     {{"NextEpoch", 1, {P("epoch"), P("rate"), P("radius")}},
                                      {"OnEpochEnd", 2, {P("epoch").ByVal(), P("Error").ByVal()}}});
  return events;
}

// A training loop that raises NextEpoch with its own counter by reference, as the clustering
// class does: a handler that changes the counter changes where the loop goes on.
class Trainer {
 public:
  EventSource events{TrainerEvents()};
  std::vector<std::int32_t> visited;

  void Train(std::int32_t epochs) {
    for (std::int32_t epoch = 1; epoch <= epochs; ++epoch) {
      visited.push_back(epoch);
      std::vector<Variant> args{epoch, 0.5, std::int32_t{3}};
      events.Raise("NextEpoch", args);
      epoch = CLng(args[0]);
    }
  }
};

// A handler object, as a form declares one `WithEvents`: it stops the loop after epoch 2 by
// moving the counter on, and notes what it saw.
class StopAfterTwo : public Object {
 public:
  std::string seen;

  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info = ClassInfo::Builder<StopAfterTwo>("StopAfterTwo")
                                      .Method("NextEpoch", 1, {P("epoch"), P("rate"), P("radius")},
                                              [](StopAfterTwo& self, Args& a) {
                                                self.seen += CStr(a[0]) + ";";
                                                if (CLng(a[0]) == 2) a[0] = std::int32_t{100};
                                              })
                                      .Build();
    return &info;
  }
};

// Handles no event of the interface.
class Bystander : public Object {
 public:
  const ClassInfo* GetClassInfo() const override {
    static const ClassInfo info =
        ClassInfo::Builder<Bystander>("Bystander").Method("Other", 1, [](Bystander&) {}).Build();
    return &info;
  }
};

TEST(EventSource, ASinkThatChangesAByReferenceArgumentSteersTheRaiser) {
  Trainer trainer;
  const Ref<StopAfterTwo> sink = MakeRef<StopAfterTwo>();
  trainer.events.Advise(sink);
  trainer.events.Advise(MakeRef<Bystander>());  // skipped: it has no NextEpoch
  trainer.Train(10);
  EXPECT_EQ(trainer.visited, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(sink->seen, "1;2;");
}

TEST(EventSource, SinksRunInOrderAndSeeEachOthersChangesOfByReferenceArguments) {
  Trainer trainer;
  std::string log;
  trainer.events.Advise([&](const EventInfo& e, std::vector<Variant>& a) {
    log += e.name + "(" + CStr(a[0]) + ");";
    a[0] = CLng(a[0]) * 10;
    a[1] = 99.0;  // by value in OnEpochEnd: the raiser keeps its own
  });
  trainer.events.Advise(
      [&](const EventInfo&, std::vector<Variant>& a) { log += "second(" + CStr(a[0]) + ");"; });

  std::vector<Variant> by_ref{std::int32_t{4}, 0.5, std::int32_t{3}};
  trainer.events.Raise(1, by_ref);
  EXPECT_EQ(CLng(by_ref[0]), 40);
  EXPECT_EQ(CDbl(by_ref[1]), 99.0);

  std::vector<Variant> by_val{std::int32_t{4}, 0.25};
  trainer.events.Raise("onepochend", by_val);
  EXPECT_EQ(CLng(by_val[0]), 4);
  EXPECT_EQ(CDbl(by_val[1]), 0.25);
  EXPECT_EQ(log, "NextEpoch(4);second(40);OnEpochEnd(4);second(4);");
}

TEST(EventSource, ConnectingAndDisconnectingWhileAnEventRuns) {
  Trainer trainer;
  std::string log;
  EventSource::Cookie second = 0;
  const EventSource::Cookie first = trainer.events.Advise([&](const EventInfo&, std::vector<Variant>&) {
    log += "first;";
    trainer.events.Unadvise(second);  // the later sink is not called any more
    trainer.events.Advise([&](const EventInfo&, std::vector<Variant>&) { log += "late;"; });
  });
  second = trainer.events.Advise([&](const EventInfo&, std::vector<Variant>&) { log += "second;"; });
  std::vector<Variant> args;
  trainer.events.Raise("NextEpoch", args);
  EXPECT_EQ(log, "first;");  // the sink connected during the event waits for the next one
  EXPECT_EQ(args.size(), 3u);
  EXPECT_TRUE(args[0].IsMissing());

  EXPECT_TRUE(trainer.events.Unadvise(first));
  EXPECT_FALSE(trainer.events.Unadvise(first));
  trainer.events.Raise("NextEpoch", args);
  EXPECT_EQ(log, "first;late;");
}

TEST(EventSource, TheSourceHoldsItsSinksUntilTheyDisconnect) {
  Trainer trainer;
  Ref<StopAfterTwo> sink = MakeRef<StopAfterTwo>();
  const EventSource::Cookie cookie = trainer.events.Advise(sink);
  EXPECT_EQ(sink->RefCount(), 2);
  trainer.events.Unadvise(cookie);
  EXPECT_EQ(sink->RefCount(), 1);
  trainer.events.Advise(sink);
  trainer.events.UnadviseAll();
  EXPECT_EQ(sink->RefCount(), 1);
  EXPECT_EQ(trainer.events.SinkCount(), 0u);
}

TEST(EventSource, Errors) {
  Trainer trainer;
  std::vector<Variant> args;
  EXPECT_EQ(ErrorOf([&] { trainer.events.Raise("NoSuchEvent", args); }), errnum::InvalidProcedureCall);
  std::vector<Variant> too_many{1, 2, 3, 4};
  EXPECT_EQ(ErrorOf([&] { trainer.events.Raise("NextEpoch", too_many); }), errnum::WrongArguments);
  EXPECT_EQ(ErrorOf([&] { trainer.events.Advise(Ref<Object>()); }), errnum::ObjectNotSet);
  EXPECT_EQ(ErrorOf([&] { trainer.events.Advise(EventSource::Callback()); }), errnum::InvalidProcedureCall);

  // A sink's error reaches the raiser and the sinks after it are not called.
  bool later = false;
  trainer.events.Advise([](const EventInfo&, std::vector<Variant>&) { RaiseError(errnum::Overflow); });
  trainer.events.Advise([&](const EventInfo&, std::vector<Variant>&) { later = true; });
  EXPECT_EQ(ErrorOf([&] { trainer.events.Raise("NextEpoch", args); }), errnum::Overflow);
  EXPECT_FALSE(later);

  EXPECT_THROW(EventInterface("Twice", {{"A", 1, {}}, {"a", 2, {}}}), std::logic_error);
  EXPECT_THROW(EventInterface("Twice", {{"A", 1, {}}, {"B", 1, {}}}), std::logic_error);
}

}  // namespace
}  // namespace platform::automation
