// About: a product's About box (ProgID "Ambrel.About"). Six texts are set, then `ShowFrmAbout`
// fills the window frmAbout with them, captions it "About " and the product name up to its
// first dot, and shows it modally. An error on the way (an empty Name among them) shows a plain
// message box with the error's description instead of the window.
#pragma once

#include <string>

#include "platform/automation/class_registry.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace ambrel {

inline constexpr const char* kAboutProgId = "Ambrel.About";
inline constexpr const char* kAboutClsid = "{032D7C32-6CFD-4AF1-879E-7FBC4D1F205D}";
inline constexpr const char* kAboutIid = "{90F63640-2DF1-4CF7-9F11-67F2AD4894F8}";

class frmAbout : public platform::ui::Form {
 public:
  frmAbout();

  platform::ui::Label lblAuthor{*this, "lblAuthor"};
  platform::ui::Label tAuthor{*this, "tAuthor"};
  platform::ui::Label lblCompany{*this, "lblCompany"};
  platform::ui::Label tCompany{*this, "tCompany"};
  platform::ui::Label lblTitle{*this, "lblTitle"};
  platform::ui::Label tTitle{*this, "tTitle"};
  platform::ui::Label lblComments{*this, "lblComments"};
  platform::ui::Label tComments{*this, "tComments"};
  platform::ui::Line Line1{*this, "Line1"};
  platform::ui::Label lblName{*this, "lblName"};
  platform::ui::Label tName{*this, "tName"};
  platform::ui::Label lblcDate{*this, "lblcDate"};
  platform::ui::Label tcDate{*this, "tcDate"};
  platform::ui::CommandButton cmdOK{*this, "cmdOK"};
};

class About : public platform::automation::Object {
 public:
  void CreationDate(std::string text) { creation_date_ = std::move(text); }
  void Name(std::string text) { name_ = std::move(text); }
  void Company(std::string text) { company_ = std::move(text); }
  void Author(std::string text) { author_ = std::move(text); }
  void Comments(std::string text) { comments_ = std::move(text); }
  void Title(std::string text) { title_ = std::move(text); }

  void ShowFrmAbout();
  // `Expression` split at every `Delimited`, as Strings from 0 (an empty expression: no element).
  void mSplit(const std::string& Expression, const std::string& Delimited,
              platform::automation::Variant& mMas);

  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  std::string creation_date_, name_, company_, author_, comments_, title_;
};

void RegisterClasses(platform::automation::ClassRegistry& registry);

}  // namespace ambrel
