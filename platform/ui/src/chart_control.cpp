/*
 * Keeps the data of a chart's two groups and announces a repaint when something changes. A caller
 * takes a group from ChartGroups and edits it. The group reports the edit through its chart_
 * pointer to ChartControl::Changed, which paints at once or, while batched, only notes that a
 * paint is due. Paint itself just counts and raises the event.
 */
#include "platform/ui/chart_control.h"

#include <algorithm>
#include <utility>

#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

constexpr std::int32_t kSubscriptOutOfRange = 381;

[[noreturn]] void OutOfRange() { RaiseUi(kSubscriptOutOfRange, "Subscript out of range"); }

}  // namespace

int ChartGroup::SeriesCount() const { return static_cast<int>(series_.size()); }

void ChartGroup::SeriesCount(int series) {
  if (series < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  series_.resize(static_cast<std::size_t>(series));
  // Series that stay keep their values and new ones are filled with zeros. Each x and y must hold
  // exactly points_ entries, because Check compares a point with points_ and not with the vector's
  // size.
  for (Series& s : series_) {
    s.x.resize(static_cast<std::size_t>(points_));
    s.y.resize(static_cast<std::size_t>(points_));
  }
  chart_->Changed();
}

int ChartGroup::PointsCount() const { return points_; }

void ChartGroup::PointsCount(int points) {
  if (points < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  points_ = points;
  for (Series& s : series_) {
    s.x.resize(static_cast<std::size_t>(points));
    s.y.resize(static_cast<std::size_t>(points));
  }
  chart_->Changed();
}

void ChartGroup::Check(int series, int point) const {
  if (series < 1 || series > SeriesCount() || point < 1 || point > points_) OutOfRange();
}

double ChartGroup::Y(int series, int point) const {
  Check(series, point);
  // Callers count from 1: series 2, point 3 reads series_[1].y[2]. Check must run first, since an
  // index of 0 would wrap to a huge unsigned number here.
  return series_[static_cast<std::size_t>(series - 1)].y[static_cast<std::size_t>(point - 1)];
}
void ChartGroup::Y(int series, int point, double value) {
  Check(series, point);
  series_[static_cast<std::size_t>(series - 1)].y[static_cast<std::size_t>(point - 1)] = value;
  chart_->Changed();
}
double ChartGroup::X(int series, int point) const {
  Check(series, point);
  return series_[static_cast<std::size_t>(series - 1)].x[static_cast<std::size_t>(point - 1)];
}
void ChartGroup::X(int series, int point, double value) {
  Check(series, point);
  series_[static_cast<std::size_t>(series - 1)].x[static_cast<std::size_t>(point - 1)] = value;
  chart_->Changed();
}

void ChartGroup::SetY(int series, const std::vector<double>& values) {
  if (series < 1 || series > SeriesCount()) OutOfRange();
  std::vector<double>& y = series_[static_cast<std::size_t>(series - 1)].y;
  // Surplus values are ignored and missing ones leave the old points: with 3 points, 5 values fill
  // all three, 2 values leave the third. The whole vector causes one Changed.
  std::copy_n(values.begin(), std::min(values.size(), y.size()), y.begin());
  chart_->Changed();
}

ChartControl::ChartControl(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
  Adopt();
}

void ChartControl::Adopt() {
  for (ChartGroup& g : groups_) g.chart_ = this;
}

ChartGroup& ChartControl::ChartGroups(int group) {
  Touch();
  if (group < 1 || group > 2) OutOfRange();
  return groups_[static_cast<std::size_t>(group - 1)];
}
const ChartGroup& ChartControl::ChartGroups(int group) const {
  return const_cast<ChartControl*>(this)->ChartGroups(group);
}

std::string ChartControl::HeaderText() const {
  Touch();
  return header_;
}
void ChartControl::HeaderText(std::string text) {
  Touch();
  header_ = std::move(text);
  Changed();
}

bool ChartControl::IsBatched() const {
  Touch();
  return batched_;
}
void ChartControl::IsBatched(bool batched) {
  Touch();
  batched_ = batched;
  // Ending a batch gives one paint for all the changes made in it, and none if nothing changed.
  if (!batched_ && pending_) Paint();
}

void ChartControl::Changed() {
  if (batched_) {
    pending_ = true;
  } else {
    Paint();
  }
}

const automation::EventInterface& ChartControl::EventsInterface() {
  static const automation::EventInterface events("__ChartControl", {{"Repainted", 1, {}}});
  return events;
}

void ChartControl::Paint() {
  // Cleared before the events, so that a change a handler makes in a new batch stays pending.
  pending_ = false;
  ++repaints_;
  Repainted.Raise(Index());
  std::vector<automation::Variant> args;
  events_.Raise(1, args);
}

void ChartControl::SaveDesign() {
  Control::SaveDesign();
  design_.groups = groups_;
  design_.header = header_;
}
void ChartControl::RestoreDesign() {
  Control::RestoreDesign();
  groups_ = design_.groups;
  header_ = design_.header;
  // Set directly, not through IsBatched, so restoring raises no Repainted.
  batched_ = false;
  pending_ = false;
  Adopt();
}
void ChartControl::CopyFrom(const Control& other) {
  Control::CopyFrom(other);
  const auto& chart = static_cast<const ChartControl&>(other);
  groups_ = chart.groups_;
  header_ = chart.header_;
  // The copied groups may still point at the source chart; without this, editing the copy would
  // repaint the other control.
  Adopt();
}

}  // namespace platform::ui
