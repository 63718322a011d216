// The controller's texts of the add-in workbook, the address test and the range pick handed to
// the record editor.
#include <gtest/gtest.h>

#include "massivo/windows.h"
#include "massivo_test_support.h"

namespace massivo::testing {
namespace {

// Checks the small controller members that read texts from the add-in's parameter sheet, show them
// in boxes, or pass values between the host, the record editor and the library. Tests of boxes
// write a template into column E, queue the button in script_ and compare the recorded prompt.
// State() and the record editor are reached without going through the controller, so they show
// side effects that return values don't. The last test pins the names and numbers by which
// automation callers reach the class.
class TextsTest : public MassivoTest {};

// An unused cell such as Z100 gives an empty string rather than an error.
TEST_F(TextsTest, TwpGivesACellsText) {
  EXPECT_EQ(controller_->TWP("G2"), "Download Progress");
  EXPECT_EQ(controller_->TWP("D3"), "FTB|FBT");
  EXPECT_EQ(controller_->TWP("B6"), "1");
  EXPECT_EQ(controller_->TWP("Z100"), "");
}

TEST_F(TextsTest, MyBreakReplacesTheMarkersAndAlwaysAnswersFalse) {
  // The message number is the row in column E: 40 reads E40 and 41 reads E41.
  Parameters()
      .Range(Variant("E40"))
      ->SetValue(Variant("[AdditionalInformation1|AdditionalInformation2|AdditionalInformation3]"));
  Parameters().Range(Variant("E41"))->SetValue(Variant("AdditionalInformation1 and AdditionalInformation3"));
  struct Case {
    std::int16_t id;
    const char* a1;
    const char* a2;
    const char* a3;
    const char* shown;
  };
  // The markers are replaced one after the other over the whole text. In the last case the first
  // step gives "[AdditionalInformation2|AdditionalInformation2|AdditionalInformation3]", the
  // second turns both copies into "y", and the empty third text leaves "[y|y|]". A text that
  // contains a later marker is thus changed again.
  const Case cases[] = {
      {41, "x", "", "ABC", "x and ABC"},
      {40, "x", "", "ABC", "[x||ABC]"},
      {40, "", "", "", "[||]"},
      {40, "AdditionalInformation2", "y", "", "[y|y|]"},  // replaced in order
  };
  for (const Case& c : cases) {
    script_.Answer(pu::vbOK);
    // Cleared for each case, so that the flag found afterwards was set by this very call and not
    // by an earlier one.
    State().BreakRaised = false;
    EXPECT_FALSE(controller_->myBreak(c.id, c.a1, c.a2, c.a3));
    EXPECT_TRUE(State().BreakRaised);
    const pu::Shown& box = script_.History().back();
    EXPECT_EQ(box.prompt, c.shown);
    EXPECT_EQ(box.caption, "Massivon");
    EXPECT_EQ(box.buttons, pu::vbExclamation);
  }
}

TEST_F(TextsTest, ContinueExecutionAnswersTrueOrFalseAsText) {
  Parameters().Range(Variant("E42"))->SetValue(Variant("Go on with AdditionalInformation1?"));
  // The answers are used up in order: the first question gets Yes, the second No.
  script_.Answer(pu::vbYes).Answer(pu::vbNo);
  EXPECT_EQ(controller_->ContinueExecution(42, "IBM"), "True");
  EXPECT_EQ(controller_->ContinueExecution(42), "False");
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].prompt, "Go on with IBM?");
  EXPECT_EQ(Boxes()[0].buttons, pu::vbYesNo);
  EXPECT_EQ(Boxes()[0].caption, ErrHandler().Profile().ApplicationTitle);
  // The omitted text counts as empty, so its marker vanishes and doesn't show up in the question.
  EXPECT_EQ(Boxes()[1].prompt, "Go on with ?");
}

// True means that the address is wrong. An empty text and a half-written range such as "A1:" count
// as wrong, while a sheet prefix and dollar signs are accepted.
TEST_F(TextsTest, ErrorAddressTellsWhatTheHostCannotResolve) {
  const std::pair<const char*, bool> cases[] = {
      {"A1", false}, {"$C$5:$D$9", false}, {"Sheet2!B3", false}, {"", true}, {"junk", true}, {"A1:", true},
  };
  for (const auto& [address, wrong] : cases) EXPECT_EQ(controller_->ErrorAddress(address), wrong) << address;
  EXPECT_TRUE(script_.History().empty());  // a failed look-up is the answer, not an error
}

TEST_F(TextsTest, RefEditInputsHandsTheTopLeftCellToTheEditor) {
  // The text is cut at its first colon, so "$A$1:$D$20:x" gives "$A$1". The sheet prefix stands
  // before the colon and survives, and a text without a colon is handed on whole.
  const std::pair<const char*, const char*> cases[] = {
      {"Sheet1!$B$3:$E$40", "Sheet1!$B$3"}, {"$B$3", "$B$3"}, {"$A$1:$D$20:x", "$A$1"}, {"", ""}};
  for (const auto& [picked, handed] : cases) {
    controller_->RefEditInputs(picked);
    EXPECT_EQ(TheRecordEditor().PickedDataBeginning(), handed) << picked;
  }
  EXPECT_EQ(controller_->RefEditInputs(), "");  // the editor's own DataBeginning
}

TEST_F(TextsTest, HostObjectsGoInAndOutAsVariants) {
  EXPECT_EQ(controller_->ExcelApplication().AsObject(), app_.get());
  EXPECT_EQ(controller_->ThisWorkbookApplication().AsObject(), addin_.get());
  controller_->Path("C:\\Addins");
  EXPECT_EQ(controller_->Path(), "C:\\Addins");
  EXPECT_EQ(State().Path, "C:\\Addins");
  // A second controller shows which state is shared: its host application is still Nothing, but it
  // sees the path set through the first one.
  auto other = pa::MakeRef<CMassivo>();
  EXPECT_TRUE(other->ExcelApplication().IsNothing());
  EXPECT_EQ(other->Path(), "C:\\Addins");  // library-wide
}

TEST_F(TextsTest, MembersAnswerByNameAndDispatchIdentifier) {
  std::vector<Variant> args{Variant("G3")};
  // 0x6003000f is the identifier of TWP in the table below, so this call reads cell G3 without
  // using the member's name.
  EXPECT_EQ(pa::CStr(pa::Invoke(*controller_, 0x6003000f, pa::MemberKind::Method, args)), "Cancel");
  std::vector<Variant> address{Variant("junk")};
  EXPECT_TRUE(pa::CBool(pa::Invoke(*controller_, "ErrorAddress", pa::MemberKind::Method, address)));
  const pa::ClassInfo* info = controller_->GetClassInfo();
  EXPECT_EQ(info->ProgId(), "Massivo.CMassivo");
  EXPECT_EQ(info->Clsid(), "{81040739-E3B2-441D-9E82-61D3297DA312}");
  // Callers bound early keep these numbers instead of the names, so renumbering a member would
  // make them reach a different one or none.
  const std::pair<const char*, pa::DispId> ids[] = {{"m_ObjExcelApplication", 0x40030000},
                                                    {"Path", 0x68030004},
                                                    {"ExcelApplication", 0x68030002},
                                                    {"ThisWorkbookApplication", 0x68030001},
                                                    {"RefEditInputs", 0x68030000},
                                                    {"CreateNewDownloaderProject", 0x60030007},
                                                    {"RefreshData", 0x60030009},
                                                    {"UpdateData", 0x6003000a},
                                                    {"RunOnlyMacros", 0x6003000b},
                                                    {"UpdateMyData", 0x6003000d},
                                                    {"ContinueExecution", 0x6003000e},
                                                    {"TWP", 0x6003000f},
                                                    {"SetCorrectDateFormat", 0x60030010},
                                                    {"Successor", 0x60030011},
                                                    {"myBreak", 0x60030012},
                                                    {"ActivatePrefferedSheet", 0x60030013},
                                                    {"ErrorAddress", 0x60030016},
                                                    {"FetchivoSettingsAreOk", 0x60030017},
                                                    {"SettingsValue", 0x60030018},
                                                    {"ConsistFrom", 0x60030019},
                                                    {"GotoLastCell", 0x60030021}};
  for (const auto& [name, id] : ids) EXPECT_EQ(info->IdOfName(name), id) << name;
}

}  // namespace
}  // namespace massivo::testing
