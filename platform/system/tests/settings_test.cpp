/*
 * Checks the saved-settings calls and, for one case, the registry key beneath them. SaveSetting
 * writes text under an application, a section and a key; GetSetting reads it back or gives the
 * caller's default, and DeleteSetting removes one key or a whole section. Refusals arrive as
 * raised errors, which ErrorOf turns into numbers to compare with 5. GetAllSettings returns a
 * section as a two-column array, or an empty Variant when there is nothing to list.
 */
#include "platform/system/settings.h"

#include "platform/automation/safearray.h"
#include "platform/system/registry.h"
#include "test_support.h"

namespace platform::system {
namespace {

using SettingsTest = testing::SystemTest;
using testing::ErrorOf;

TEST_F(SettingsTest, ReadsGiveTheDefaultUntilSavedThenTheText) {
  EXPECT_EQ(GetSetting("Wemmivo", "Chartivo", "SMA"), "");
  EXPECT_EQ(GetSetting("Wemmivo", "Chartivo", "SMA", "5"), "5");
  // The blanks around 12 must come back untouched, and the next read uses other capitals to show
  // that all three names ignore case.
  SaveSetting("Wemmivo", "Chartivo", "SMA", " 12 ");
  EXPECT_EQ(GetSetting("wemmivo", "CHARTIVO", "sma", "5"), " 12 ");
  SaveSetting("Wemmivo", "Chartivo", "SMA", "");
  EXPECT_EQ(GetSetting("Wemmivo", "Chartivo", "SMA", "5"), "");  // stored empty text

  // Stored where the macro language keeps them.
  HKEY key = 0;
  // Reads past the settings calls to pin the path and the type: the application and the section
  // are keys, and the setting is a REG_SZ value.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\VB and VBA Program Settings\\Wemmivo\\Chartivo", 0,
                         KEY_READ, &key),
            ERROR_SUCCESS);
  RegValue value;
  ASSERT_EQ(RegReadValue(key, "SMA", &value), ERROR_SUCCESS);
  EXPECT_EQ(value.type, REG_SZ);
  RegCloseKey(key);
}

TEST_F(SettingsTest, DeletingWhatIsAbsentRaises5) {
  SaveSetting("Wemmivo", "Form1", "Key1", "MSFT");
  SaveSetting("Wemmivo", "Form1", "Key2", "360");
  // Each row fails at another level: application, section, key, and last a section to be removed
  // whole, which is what an empty key asks for.
  const struct {
    const char* application;
    const char* section;
    const char* key;
  } absent[] = {
      {"Nobody", "Form1", "Key1"},
      {"Wemmivo", "Form2", "Key1"},
      {"Wemmivo", "Form1", "Key3"},
      {"Wemmivo", "Form2", ""},
  };
  for (const auto& c : absent)
    EXPECT_EQ(ErrorOf([&] { DeleteSetting(c.application, c.section, c.key); }), 5)
        << c.application << "/" << c.section << "/" << c.key;

  DeleteSetting("Wemmivo", "Form1", "key1");
  // The default "gone" marks absence, which an empty result could not do because empty text can be
  // stored.
  EXPECT_EQ(GetSetting("Wemmivo", "Form1", "Key1", "gone"), "gone");
  EXPECT_EQ(ErrorOf([] { DeleteSetting("Wemmivo", "Form1", "Key1"); }), 5);
  // Without a key the whole section goes, including Key2, which is still in it.
  DeleteSetting("Wemmivo", "Form1");
  EXPECT_EQ(GetSetting("Wemmivo", "Form1", "Key2", "gone"), "gone");
  EXPECT_EQ(ErrorOf([] { DeleteSetting("Wemmivo", "Form1"); }), 5);
}

TEST_F(SettingsTest, BadNamesRaise5) {
  EXPECT_EQ(ErrorOf([] { SaveSetting("", "s", "k", "v"); }), 5);
  EXPECT_EQ(ErrorOf([] { SaveSetting("a", "", "k", "v"); }), 5);
  EXPECT_EQ(ErrorOf([] { SaveSetting("a", "s", "", "v"); }), 5);
  EXPECT_EQ(ErrorOf([] { DeleteSetting("a", ""); }), 5);
}

TEST_F(SettingsTest, GetAllSettingsListsInCreationOrder) {
  EXPECT_TRUE(GetAllSettings("Wemmivo", "Scriptivo").IsEmpty());
  SaveSetting("Wemmivo", "Scriptivo", "zMacro", "z#def");
  SaveSetting("Wemmivo", "Scriptivo", "aMacro", "a#def");
  SaveSetting("Wemmivo", "Scriptivo", "mMacro", "m#def");
  SaveSetting("Wemmivo", "Scriptivo", "ZMACRO", "z#new");  // keeps its row

  const automation::Variant all = GetAllSettings("Wemmivo", "Scriptivo");
  ASSERT_TRUE(all.IsArray());
  const automation::SafeArray& array = all.Array();
  // Rows run from 0 to 2 and columns from 0 to 1, name first and then text. Four saves give three
  // rows, because ZMACRO replaced the text of zMacro and left its name and place alone.
  ASSERT_EQ(array.Dimensions(), 2);
  EXPECT_EQ(array.LBound(1), 0);
  EXPECT_EQ(array.UBound(1), 2);
  EXPECT_EQ(array.LBound(2), 0);
  EXPECT_EQ(array.UBound(2), 1);
  const char* expected[3][2] = {{"zMacro", "z#new"}, {"aMacro", "a#def"}, {"mMacro", "m#def"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) {
      ASSERT_TRUE(array.Get(row, column).IsString());
      EXPECT_EQ(array.Get(row, column).AsString(), expected[row][column]);
    }

  DeleteSetting("Wemmivo", "Scriptivo", "zMacro");
  DeleteSetting("Wemmivo", "Scriptivo", "aMacro");
  DeleteSetting("Wemmivo", "Scriptivo", "mMacro");
  EXPECT_TRUE(GetAllSettings("Wemmivo", "Scriptivo").IsEmpty());  // section without keys
}

}  // namespace
}  // namespace platform::system
