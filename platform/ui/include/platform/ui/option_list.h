// The option list: a scrolling list of keyed items of several kinds (group headings, text
// fields with or without a browse button, drop-down lists whose entries carry codes, check
// boxes, option buttons, command links, buttons, separators), used as a dialog's options and
// as its button bar (a dialog lays the lists out with an elastic container, containers.h).
//
// Items are found by key (unique; letter case counts) or by position from 1. What the list
// does itself on the user's input, before it raises the event:
//  - a click on a check box toggles its tick, on an option button ticks it and unticks the
//    other option buttons up to the neighbouring headings, on a heading toggles its expanded
//    state; then Click. Links, buttons and fields raise Click alone.
//  - typing into a text field sets its value, then AfterEdit; a handler that sets Cancel
//    gives the field its previous value back.
//  - choosing a drop-down entry sets the value to the entry's caption, then AfterDropDown;
//    the item's stored code is the handler's to keep in step.
//  - the browse button of a text field raises Browse.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/ui/controls.h"

namespace platform::ui {

enum class OptionKind {
  Heading,
  Text,
  TextBrowse,
  DropDown,
  CheckBox,
  OptionButton,
  CommandLink,
  Button,
  Separator
};

// One entry of a drop-down item's list.
struct OptionEntry {
  std::string caption;
  std::string key;
  automation::Variant code;
};

class OptionItem {
 public:
  OptionItem(std::string key, std::string caption, OptionKind kind);

  const std::string& Key() const noexcept { return key_; }
  OptionKind Kind() const noexcept { return kind_; }
  std::string Caption;
  // The text shown in a field (a handler may store a number).
  automation::Variant Value;
  // The stored code of a drop-down item: a number, or a text.
  automation::Variant Code;
  bool Ticked = false;
  bool Expanded = true;
  bool Bold = false;
  bool Enabled = true;
  // A hidden item is neither shown nor takes the user's input.
  bool Visible = true;
  int Indent = 0;
  std::vector<OptionEntry> Entries;

  // The width of the item's field in twips; a negative width raises 380.
  float Width() const noexcept { return width_; }
  void Width(float twips);
  // The row's height in pixels (separators are thin rows).
  int Height() const noexcept { return height_; }
  void Height(int pixels);

 private:
  std::string key_;
  OptionKind kind_;
  float width_ = 0;
  int height_ = 20;
};

class OptionList : public Control {
 public:
  OptionList(Form& form, std::string name, int index = kNoIndex);

  // Adds an item at the end; a key in use raises 457, an empty key 5. Separators may share the
  // empty key: a separator added with an empty key gets a key of its own ("~1", "~2", ...).
  OptionItem& Add(std::string key, std::string caption, OptionKind kind);
  // The item with this key, or at this position (from 1); none raises 5.
  OptionItem& Item(std::string_view key);
  const OptionItem& Item(std::string_view key) const;
  OptionItem& Item(int position);
  bool Exists(std::string_view key) const;
  int Count() const;
  void Remove(std::string_view key);
  void Clear();

  Event<OptionItem&> Click;
  Event<OptionItem&> Browse;
  Event<OptionItem&, bool&> AfterEdit;  // Item, Cancel
  Event<OptionItem&> AfterDropDown;

  bool CanFocus() const override { return true; }
  // The captions of the items shown (under expanded headings), with values and ticks.
  std::string DisplayText() const override;

  // The user's input (see the header comment). An item that is missing, disabled, under a
  // collapsed heading or of a kind that takes no such input raises `errnum::ScriptMismatch`.
  void UserClickItem(std::string_view key);
  void UserEditItem(std::string_view key, const std::string& text);
  void UserBrowseItem(std::string_view key);
  void UserChooseEntry(std::string_view key, std::string_view caption);

 protected:
  void SaveDesign() override;
  void RestoreDesign() override;
  void CopyFrom(const Control& other) override;

 private:
  OptionItem* Find(std::string_view key);
  OptionItem& UserItem(std::string_view key);

  std::list<OptionItem> items_, design_;
  int separators_ = 0;
};

}  // namespace platform::ui
