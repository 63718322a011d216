/*
 * Builds the About window in code, fills it from the texts an About object holds, and describes
 * that object's members to automation callers. The texts arrive one by one through the property
 * setters and wait in the object; they reach the labels only when ShowFrmAbout runs. That method
 * works on the default instance of frmAbout, whose OK button unloads it and so ends the modal
 * call. The member table built at the end is created once and serves both late-bound calls and
 * registration.
 */
#include "ambrel/about.h"

#include <vector>

#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/strings.h"
#include "platform/ui/default_instance.h"
#include "platform/ui/msgbox.h"

namespace ambrel {

namespace pa = platform::automation;
namespace pu = platform::ui;
namespace rt = platform::runtime;

namespace {

void Place(pu::Control& c, float left, float top, float width, float height) {
  c.Left(left);
  c.Top(top);
  c.Width(width);
  c.Height(height);
}

}  // namespace

frmAbout::frmAbout() : Form("frmAbout") {
  // A client area of 6000 by 2670 twips inside a fixed single border.
  Width(6090);
  Height(3045);
  // Each row holds a reference to a label member, which already exists because members are
  // constructed before this body runs. The captions of the t... labels are placeholders that
  // ShowFrmAbout overwrites.
  struct LabelDesign {
    pu::Label& label;
    const char* text;
    float left, top, width, height;
  };
  const LabelDesign labels[] = {
      {lblAuthor, "Author:", 240, 120, 855, 255},
      {tAuthor, "Author", 1320, 120, 4455, 255},
      {lblCompany, "Company:", 240, 375, 855, 255},
      {tCompany, "Company", 1320, 375, 4455, 255},
      {lblTitle, "Title:", 240, 630, 855, 255},
      {tTitle, "Title", 1320, 630, 4455, 255},
      {lblComments, "Comments:", 240, 885, 855, 255},
      {tComments, "Comments", 1320, 885, 4455, 495},
      {lblName, "Name:", 240, 1560, 855, 255},
      {tName, "Name", 1560, 1560, 4215, 255},
      {lblcDate, "Creation date:", 240, 1815, 1095, 255},
      {tcDate, "date", 1560, 1815, 4215, 255},
  };
  for (const LabelDesign& l : labels) {
    l.label.Caption(l.text);
    Place(l.label, l.left, l.top, l.width, l.height);
  }
  // The line at 1440 runs between the comments, which end at 885 + 495 = 1380, and the name row,
  // which starts at 1560.
  Line1.X1(240);
  Line1.Y1(1440);
  Line1.X2(5880);
  Line1.Y2(1440);
  cmdOK.Caption("OK");
  Place(cmdOK, 2280, 2160, 1095, 375);
  cmdOK.Click = [this] { pu::Unload(*this); };
}

void About::ShowFrmAbout() {
  try {
    frmAbout& form = pu::DefaultInstance<frmAbout>();
    pu::Load(form);
    form.tTitle.Caption(title_);
    form.tComments.Caption(comments_);
    form.tAuthor.Caption(author_);
    form.tCompany.Caption(company_);
    form.tName.Caption(name_);
    form.tcDate.Caption(creation_date_);
    // "Chartivo.2.1" gives "Chartivo", "2", "1". An empty name gives no element, so parts[0] must
    // not be read before the check below.
    const std::vector<std::string> parts = rt::Split(form.tName.Caption(), ".");
    if (parts.empty()) {
      // Unloading comes before the raise, because the handler below has no access to the form.
      pu::Unload(form);
      pa::RaiseError(pa::errnum::SubscriptOutOfRange);
    }
    form.Caption("About " + parts[0]);
    form.Show(pu::vbModal);
  } catch (const pa::Error& e) {
    pa::Err().Set(e);
    pu::MsgBox(e.Description(), pu::vbOKOnly);
  }
}

void About::mSplit(const std::string& Expression, const std::string& Delimited, pa::Variant& mMas) {
  const std::vector<std::string> parts = rt::Split(Expression, Delimited);
  // Four parts give the bounds 0 to 3; no part gives 0 to -1, an array without elements.
  pa::SafeArray array(pa::VarType::String, {{0, static_cast<std::int32_t>(parts.size()) - 1}});
  for (std::size_t i = 0; i < parts.size(); ++i)
    array.Set(static_cast<std::int32_t>(i), pa::Variant(parts[i]));
  mMas = pa::Variant(std::move(array));
}

namespace {

pa::ClassInfo MakeClassInfo() {
  constexpr pa::DispId kFirst = 0x60030000;
  using Setter = void (About::*)(std::string);
  pa::ClassInfo::Builder<About> b("About");
  b.ProgId(kAboutProgId).Clsid(kAboutClsid).Iid(kAboutIid);
  const std::pair<const char*, Setter> texts[] = {
      {"CreationDate", &About::CreationDate}, {"Name", &About::Name},
      {"Company", &About::Company},           {"Author", &About::Author},
      {"Comments", &About::Comments},         {"Title", &About::Title}};
  // Ids follow the row order, 0x60030000 to 0x60030005. A seventh row would collide with
  // ShowFrmAbout's fixed id, and a reordering would change the ids callers may hold.
  pa::DispId id = kFirst;
  for (const auto& [name, setter] : texts)
    b.PropertyLet(name, id++, [setter = setter](About& o, pa::Variant& v) { (o.*setter)(pa::CStr(v)); });
  b.Method("ShowFrmAbout", 0x60030006, [](About& o) { o.ShowFrmAbout(); });
  b.Method("mSplit", 0x60030007, {pa::P("Expression"), pa::P("Delimited"), pa::P("mMas")},
           [](About& o, pa::Args& a) { o.mSplit(pa::CStr(a[0]), pa::CStr(a[1]), a[2]); });
  return b.Build();
}

pa::Ref<pa::Object> NewAbout() { return pa::MakeRef<About>(); }

}  // namespace

const pa::ClassInfo* About::GetClassInfo() const {
  static const pa::ClassInfo info = MakeClassInfo();
  return &info;
}

// The temporary About only gives access to the class description, which is static and outlives it.
void RegisterClasses(pa::ClassRegistry& registry) { registry.Register(*About().GetClassInfo(), NewAbout); }

}  // namespace ambrel
