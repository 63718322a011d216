/*
 * Implements a list of keyed option items, such as headings, check boxes, option buttons, text
 * fields and drop-downs, grouped by the headings between them. Program code builds and reads the
 * list by key or position. The User methods act as a person would: they find the item through
 * UserItem, which rejects those that can't be reached, then change it and raise the matching
 * event. The order of the items matters, since a heading governs what follows it up to the next
 * heading.
 */
#include "platform/ui/option_list.h"

#include <algorithm>
#include <utility>

#include "platform/automation/convert.h"
#include "platform/ui/errors.h"
#include "ui_state.h"

namespace platform::ui {

namespace {

[[noreturn]] void Mismatch(std::string text) { RaiseUi(errnum::ScriptMismatch, std::move(text)); }

constexpr std::int32_t kKeyInUse =
    457;  // "This key is already associated with an element of this collection"

}  // namespace

OptionItem::OptionItem(std::string key, std::string caption, OptionKind kind)
    : Caption(std::move(caption)), key_(std::move(key)), kind_(kind) {
  // A separator is only a thin line; Height can still change this afterwards.
  if (kind_ == OptionKind::Separator) height_ = 2;
  if (kind_ == OptionKind::Heading) Bold = true;
}

void OptionItem::Width(float twips) {
  if (twips < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  width_ = twips;
}

void OptionItem::Height(int pixels) {
  if (pixels < 0) RaiseUi(errnum::InvalidPropertyValue, "Invalid property value");
  height_ = pixels;
}

OptionList::OptionList(Form& form, std::string name, int index) : Control(form, std::move(name), index) {
  DefaultColors(vbWindowText, vbWindowBackground);
}

// Keys are compared exactly, including letter case. A missing key gives null, and the callers
// decide which error that becomes.
OptionItem* OptionList::Find(std::string_view key) {
  for (OptionItem& item : items_)
    if (item.Key() == key) return &item;
  return nullptr;
}

OptionItem& OptionList::Add(std::string key, std::string caption, OptionKind kind) {
  Touch();
  if (key.empty()) {
    if (kind != OptionKind::Separator)
      RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
    // Separators may come without a key and get "~1", "~2" and so on. Neither Remove nor Clear
    // resets the counter, so a generated number isn't handed out twice.
    key = "~" + std::to_string(++separators_);
  }
  if (Find(key) != nullptr) {
    RaiseUi(kKeyInUse, "This key is already associated with an element of this collection");
  }
  return items_.emplace_back(std::move(key), std::move(caption), kind);
}

OptionItem& OptionList::Item(std::string_view key) {
  Touch();
  OptionItem* item = Find(key);
  if (item == nullptr) RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  return *item;
}

const OptionItem& OptionList::Item(std::string_view key) const {
  return const_cast<OptionList*>(this)->Item(key);
}

OptionItem& OptionList::Item(int position) {
  Touch();
  // Positions count from 1, so 0 is an error and the last valid position equals the count.
  if (position < 1 || position > static_cast<int>(items_.size())) {
    RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  }
  return *std::next(items_.begin(), position - 1);
}

bool OptionList::Exists(std::string_view key) const {
  Touch();
  return const_cast<OptionList*>(this)->Find(key) != nullptr;
}

int OptionList::Count() const {
  Touch();
  return static_cast<int>(items_.size());
}

void OptionList::Remove(std::string_view key) {
  Touch();
  const auto it =
      std::find_if(items_.begin(), items_.end(), [&](const OptionItem& i) { return i.Key() == key; });
  if (it == items_.end()) RaiseUi(errnum::InvalidProcedureCall, "Invalid procedure call or argument");
  items_.erase(it);
}

void OptionList::Clear() {
  Touch();
  items_.clear();
}

std::string OptionList::DisplayText() const {
  std::string text;
  bool shown = true;
  for (const OptionItem& item : items_) {
    // Each heading starts a new group, so it is shown itself even when the group before it is
    // collapsed.
    if (item.Kind() == OptionKind::Heading) shown = true;
    if (!shown || !item.Visible || item.Kind() == OptionKind::Separator) continue;
    std::string part = item.Caption;
    switch (item.Kind()) {
      case OptionKind::Text:
      case OptionKind::TextBrowse:
      case OptionKind::DropDown: {
        std::string value;
        try {
          value = automation::CStr(item.Value);
        } catch (const automation::Error&) {
        }
        part += " " + value;
        break;
      }
      case OptionKind::CheckBox:
      case OptionKind::OptionButton:
        part.insert(0, item.Ticked ? "[x] " : "[ ] ");
        break;
      default:
        break;
    }
    if (!text.empty()) text += "; ";
    text += part;
    // Cleared only after the heading's own text was added: a collapsed heading is listed, and the
    // items below it are skipped until the next heading.
    if (item.Kind() == OptionKind::Heading && !item.Expanded) shown = false;
  }
  return text;
}

OptionItem& OptionList::UserItem(std::string_view key) {
  OptionItem* found = nullptr;
  bool shown = true;
  for (OptionItem& item : items_) {
    // Done before the key is compared, so a collapsed heading can itself be reached and clicked
    // open again.
    if (item.Kind() == OptionKind::Heading) shown = true;
    if (item.Key() == key) {
      found = &item;
      break;
    }
    if (item.Kind() == OptionKind::Heading && !item.Expanded) shown = false;
  }
  if (found == nullptr) Mismatch("The option list " + DisplayName() + " has no item " + std::string(key));
  // An item in a collapsed group counts as hidden even if it is visible and enabled itself.
  if (!shown || !found->Enabled || !found->Visible) {
    Mismatch("The item " + std::string(key) + " of " + DisplayName() + " is hidden or disabled");
  }
  return *found;
}

void OptionList::UserClickItem(std::string_view key) {
  OptionItem& item = UserItem(key);
  switch (item.Kind()) {
    case OptionKind::Separator:
      Mismatch("A separator of " + DisplayName() + " takes no click");
    case OptionKind::CheckBox:
      item.Ticked = !item.Ticked;
      break;
    case OptionKind::Heading:
      item.Expanded = !item.Expanded;
      break;
    case OptionKind::OptionButton: {
      // The option buttons of one group: the run between the neighbouring headings.
      auto at = std::find_if(items_.begin(), items_.end(), [&](const OptionItem& i) { return &i == &item; });
      // Goes back to the first item after the preceding heading, or to the start of the list if
      // there is none.
      auto first = at;
      while (first != items_.begin() && std::prev(first)->Kind() != OptionKind::Heading) --first;
      for (auto it = first; it != items_.end() && (it == first || it->Kind() != OptionKind::Heading); ++it) {
        // Ticks the clicked button and clears the others of its group. With heading, A, B,
        // heading, C, a click on B clears A and leaves C alone; a second click on B keeps it
        // ticked.
        if (it->Kind() == OptionKind::OptionButton) it->Ticked = &*it == &item;
      }
      break;
    }
    default:
      break;
  }
  // Raised after the item has changed, so a handler reads the new tick or the new expanded state.
  Click.Raise(Index(), item);
}

void OptionList::UserEditItem(std::string_view key, const std::string& text) {
  OptionItem& item = UserItem(key);
  if (item.Kind() != OptionKind::Text && item.Kind() != OptionKind::TextBrowse) {
    Mismatch("The item " + std::string(key) + " of " + DisplayName() + " takes no typing");
  }
  // The new text is already in place when AfterEdit is raised, so the old value is kept aside and
  // put back if the edit is cancelled.
  automation::Variant previous = item.Value;
  item.Value = text;
  bool cancel = false;
  AfterEdit.Raise(Index(), item, cancel);
  if (cancel) item.Value = std::move(previous);
}

void OptionList::UserBrowseItem(std::string_view key) {
  OptionItem& item = UserItem(key);
  if (item.Kind() != OptionKind::TextBrowse) {
    Mismatch("The item " + std::string(key) + " of " + DisplayName() + " has no browse button");
  }
  Browse.Raise(Index(), item);
}

void OptionList::UserChooseEntry(std::string_view key, std::string_view caption) {
  OptionItem& item = UserItem(key);
  if (item.Kind() != OptionKind::DropDown) {
    Mismatch("The item " + std::string(key) + " of " + DisplayName() + " has no drop-down list");
  }
  const auto entry = std::find_if(item.Entries.begin(), item.Entries.end(),
                                  [&](const OptionEntry& e) { return e.caption == caption; });
  if (entry == item.Entries.end()) {
    Mismatch("The list of " + std::string(key) + " in " + DisplayName() + " has no \"" +
             std::string(caption) + "\"");
  }
  // The item's value becomes the caption of the chosen entry, which had to match exactly.
  item.Value = entry->caption;
  AfterDropDown.Raise(Index(), item);
}

void OptionList::SaveDesign() {
  Control::SaveDesign();
  // The items are copied whole, so RestoreDesign brings back captions, values and ticks as well as
  // the set of items.
  design_ = items_;
}
void OptionList::RestoreDesign() {
  Control::RestoreDesign();
  items_ = design_;
}
void OptionList::CopyFrom(const Control& other) {
  Control::CopyFrom(other);
  // The cast is unchecked: other must really be an OptionList.
  items_ = static_cast<const OptionList&>(other).items_;
}

}  // namespace platform::ui
