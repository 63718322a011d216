#include "common/handler_hold.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace common {
namespace {

// A hold whose factory counts the handlers it made.
struct CountingHold {
  int made = 0;
  CountedHandlerHold hold{[this] {
    ++made;
    return std::make_unique<CErrorHandler>(profiles::Portfolio());
  }};
};

TEST(CountedHandlerHold, KeepsTheHandlerWhileAnyControllerLives) {
  CountingHold h;
  h.hold.Attach();
  CErrorHandler* first = &h.hold.Installed();
  h.hold.Attach();
  CErrorHandler* second = &h.hold.Installed();
  EXPECT_NE(first, second);
  EXPECT_EQ(h.made, 2);

  std::vector<int> order;
  h.hold.Detach([&] { order.push_back(1); });
  EXPECT_TRUE(order.empty());              // one controller still lives
  EXPECT_EQ(&h.hold.Installed(), second);  // and traces into the handler it had
  EXPECT_EQ(h.hold.Live(), 1);

  h.hold.Detach([&] { order.push_back(h.hold.Live()); });
  EXPECT_EQ(order, std::vector<int>{0});  // the last one's clean-up ran, once
  h.hold.Installed();                     // a later use sets one up anew
  EXPECT_EQ(h.made, 3);
  h.hold.Attach();
  EXPECT_EQ(h.made, 4);
  EXPECT_EQ(h.hold.Live(), 1);
}

TEST(CountedHandlerHold, DetachWithoutControllersStaysAtZero) {
  CountingHold h;
  h.hold.Detach();
  EXPECT_EQ(h.hold.Live(), 0);
  h.hold.Attach();
  h.hold.Reset();
  EXPECT_EQ(h.hold.Live(), 0);
}

}  // namespace
}  // namespace common
