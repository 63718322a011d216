// The user guide's control tables: each portfolio dialog's page lists, in a table headed
// "`<form>` control", the controls a dialog script can act on, in the order the form creates
// them and with their kind. The lists are read from the forms themselves, so a control added,
// renamed or removed fails here until its page follows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/frm_color.h"
#include "deals/frm_message.h"
#include "dialogs.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/frm_converter.h"
#include "hdvo/frm_select_ds.h"
#include "hdvo/frm_split.h"
#include "hdvo/library.h"
#include "layout/frm_settings.h"
#include "platform/automation/object.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/grid.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/property_grid.h"
#include "update/update_window.h"

namespace hdvo::testing {
namespace {

namespace pu = platform::ui;

// The pages that hold the portfolio dialogs' control tables.
const char* const kPages[] = {"docs/portfolio-dialogs.md", "docs/portfolio-deal-dialogs.md"};

// The kind of a control as the guide names it; empty for what a script cannot act on (lines,
// pictures, frames, progress bars, labels without a click handler).
std::string Kind(pu::Control& control) {
  if (auto* label = dynamic_cast<pu::Label*>(&control)) return label->Click ? "label" : "";
  if (dynamic_cast<pu::TextBox*>(&control)) return "text box";
  if (dynamic_cast<pu::CommandButton*>(&control)) return "button";
  if (dynamic_cast<pu::CheckBox*>(&control)) return "check box";
  if (dynamic_cast<pu::ComboBox*>(&control)) return "combo box";
  if (dynamic_cast<pu::ListBox*>(&control)) return "list box";
  if (dynamic_cast<pu::DTPicker*>(&control)) return "date picker";
  if (dynamic_cast<pu::PropertyGrid*>(&control)) return "property grid";
  if (dynamic_cast<pu::Grid*>(&control)) return "grid";
  if (dynamic_cast<pu::TabControl*>(&control)) return "tabs";
  return "";
}

// "name (kind)" for each control a script can act on, an array once under its name.
std::vector<std::string> FormControls(const pu::Form& form) {
  std::vector<std::string> out;
  std::string last;
  for (pu::Control* control : form.Controls()) {
    const std::string kind = Kind(*control);
    if (kind.empty() || control->Name() == last) continue;
    last = control->Name();
    out.push_back(control->Name() + " (" + kind + ")");
  }
  return out;
}

std::string Cell(const std::string& row, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= column; ++i) {
    start = row.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = row.find('|', start);
  std::string cell = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
  cell.erase(0, cell.find_first_not_of(' '));
  cell.erase(cell.find_last_not_of(' ') + 1);
  if (cell.size() > 1 && cell.front() == '`' && cell.back() == '`') cell = cell.substr(1, cell.size() - 2);
  return cell;
}

// The rows of the table headed "| `form` control | kind |" on the pages, as "name (kind)";
// `found` says whether the table is there at all.
std::vector<std::string> PageControls(const std::string& form, bool& found) {
  std::vector<std::string> out;
  found = false;
  const std::string header = "| `" + form + "` control |";
  for (const char* page : kPages) {
    std::ifstream in(std::string(MARKETBOOK_SOURCE_DIR) + "/" + page);
    EXPECT_TRUE(in.good()) << page;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(header, 0) != 0) continue;
      found = true;
      std::getline(in, line);  // the separator row
      while (std::getline(in, line) && line.rfind('|', 0) == 0)
        out.push_back(Cell(line, 0) + " (" + Cell(line, 1) + ")");
    }
  }
  return out;
}

std::string Joined(const std::vector<std::string>& names) {
  std::ostringstream out;
  for (const auto& name : names) out << "\n  " << name;
  return out.str();
}

TEST(GuideControls, EachDialogPageListsTheControlsOfItsForm) {
  std::vector<platform::automation::Ref<pu::Form>> forms;
  forms.push_back(platform::automation::MakeRef<frmCreate>());
  forms.push_back(platform::automation::MakeRef<frmDel>());
  forms.push_back(platform::automation::MakeRef<frmMessage>());
  forms.push_back(platform::automation::MakeRef<frmSettings>());
  forms.push_back(
      platform::automation::MakeRef<common::frmColor>(kSettingsApplication, "Hdvo4", &ErrHandler));
  forms.push_back(platform::automation::MakeRef<frmConverter>());
  forms.push_back(platform::automation::MakeRef<frmDividend>());
  forms.push_back(platform::automation::MakeRef<ProgressBarWindow>());
  forms.push_back(platform::automation::MakeRef<frmBuy>());
  forms.push_back(platform::automation::MakeRef<frmSelectDS_EX>());
  forms.push_back(platform::automation::MakeRef<frmTransfer>());
  forms.push_back(platform::automation::MakeRef<frmSplit>());
  for (const auto& form : forms) {
    bool found = false;
    const std::vector<std::string> page = PageControls(form->Name(), found);
    EXPECT_TRUE(found) << "no page has the table \"| `" << form->Name() << "` control | kind |\"";
    EXPECT_EQ(page, FormControls(*form))
        << form->Name() << " creates, in this order:" << Joined(FormControls(*form))
        << "\nits table lists:" << Joined(page);
  }
}

}  // namespace
}  // namespace hdvo::testing
