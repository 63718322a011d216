// The 2-D chart control: two chart groups of series, each series with one Y (and X) value per
// point, and a header text. Series and points count from 1; every series of a group has the
// group's number of points, new points reading 0.
//
// Repainting: every change paints the chart at once, unless painting is suspended
// (`IsBatched` True); then the changes collect and the chart paints once when the suspension
// ends. `Repaints` counts the paintings and `Repainted` is raised after each.
//
// Events: the form's code assigns a handler to `Repainted`; automation objects (and C++
// callbacks) connect through `Events()`, whose interface names the same events. Each painting
// calls the handler first, then the connected sinks in the order they connected.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/automation/event_source.h"
#include "platform/ui/controls.h"

namespace platform::ui {

class ChartControl;

class ChartGroup {
 public:
  // Negative counts raise 380.
  int SeriesCount() const;
  void SeriesCount(int series);
  int PointsCount() const;
  void PointsCount(int points);
  // A series or point outside the group raises 381.
  double Y(int series, int point) const;
  void Y(int series, int point, double value);
  double X(int series, int point) const;
  void X(int series, int point, double value);
  // Sets the first values of a series from `values` (at most the group's points).
  void SetY(int series, const std::vector<double>& values);

 private:
  friend class ChartControl;
  struct Series {
    std::vector<double> x;
    std::vector<double> y;
  };
  void Check(int series, int point) const;

  ChartControl* chart_ = nullptr;
  std::vector<Series> series_;
  int points_ = 0;
};

class ChartControl : public Control {
 public:
  ChartControl(Form& form, std::string name, int index = kNoIndex);

  // Group 1 or 2; another number raises 381.
  ChartGroup& ChartGroups(int group);
  const ChartGroup& ChartGroups(int group) const;
  std::string HeaderText() const;
  void HeaderText(std::string text);
  bool IsBatched() const;
  void IsBatched(bool batched);

  int Repaints() const noexcept { return repaints_; }
  Event<> Repainted;

  // The chart's outgoing interface "__ChartControl": Repainted (DISPID 1, no arguments).
  static const automation::EventInterface& EventsInterface();
  // The chart's connection point. A sink handles an event through a method of the event's name;
  // an error it raises reaches the code whose change painted the chart.
  automation::EventSource& Events() noexcept { return events_; }

  std::string DisplayText() const override { return header_; }

 protected:
  void SaveDesign() override;
  void RestoreDesign() override;
  void CopyFrom(const Control& other) override;

 private:
  friend class ChartGroup;
  void Changed();
  void Paint();
  void Adopt();

  std::array<ChartGroup, 2> groups_;
  std::string header_;
  bool batched_ = false;
  bool pending_ = false;
  int repaints_ = 0;
  automation::EventSource events_{EventsInterface()};
  struct Design {
    std::array<ChartGroup, 2> groups;
    std::string header;
  } design_;
};

}  // namespace platform::ui
