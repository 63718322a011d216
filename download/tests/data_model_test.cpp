/*
 * Exercises the in-memory data model: keyed lists of fields and sources, parameter items, the
 * progress interface, the update lock counter, the decimal separator and class creation by name.
 * The fixture answers message boxes from a script and collects their texts, so a test that
 * provokes failures queues one answer for each before making the calls, then counts the texts in
 * Reports(). Typed calls are checked first, and the last test reaches the same classes through
 * late-bound calls. The lock counter and the separator belong to no object, so their tests depend
 * on the order of the calls inside them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvdl/cdata.h"
#include "cvdl/cdata_source.h"
#include "cvdl/cdata_sources.h"
#include "cvdl/classes.h"
#include "cvdl/cparameters.h"
#include "cvdl/iprogress_callback.h"
#include "cvdl/library.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/safearray.h"
#include "platform/runtime/regional.h"
#include "platform/ui/msgbox.h"
#include "support/library_test.h"

namespace cvdl {
namespace {

namespace pa = platform::automation;
using pa::MakeRef;
using pa::Ref;
using pa::Variant;

// Errors are reported through a message box, so each scripted answer is one report.
class DataModelTest : public test_support::LibraryTest {
 protected:
  // The returned reference keeps the field alive until a list has taken it. The type is a plain
  // number, which lets tests pass values such as 99 or 0.
  static Ref<CDataField> Field(const std::string& name, std::int32_t type) {
    auto field = MakeRef<CDataField>();
    field->Name(name);
    field->DataType(type);
    return field;
  }
};

TEST_F(DataModelTest, DataFieldsByNameAndPositionAndMissingKeysReported) {
  CDataFields fields;
  EXPECT_FALSE(fields.Exists(Variant(std::int32_t{1})));  // empty: no look-up
  auto date = Field("DATE", cvdlDataTypeDate);
  auto open = Field("OPEN", cvdlDataTypeDecimal);
  fields.Add(date.get(), Variant("DATE"));
  fields.Add(open.get(), Variant("OPEN"));

  // Text is looked up as a key without regard to case, while a number is a position counted from
  // 1, so 2 is the second field added.
  EXPECT_EQ(fields.Item(Variant("date")).get(), date.get());
  EXPECT_EQ(fields.Item(Variant(std::int32_t{2})).get(), open.get());
  EXPECT_EQ(*fields.NewEnum()->KeyOf(1), "DATE");  // keys unchanged
  // With two fields in the list, position 3 is the first one out of range.
  const struct {
    Variant index;
    bool exists;
  } cases[] = {{Variant("open"), true},
               {Variant(std::int32_t{1}), true},
               {Variant(std::int32_t{3}), false},
               {Variant("CLOSE"), false}};
  for (const auto& c : cases) EXPECT_EQ(fields.Exists(c.index), c.exists) << pa::CStr(c.index);
  // Exists answers false for a missing key without a report, whereas Item below reports the same
  // key.
  EXPECT_TRUE(Reports().empty());

  // A missing key or position reaches the error handler; nothing is created.
  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbIgnore).Answer(platform::ui::vbAbort);
  // The queued answers are used in call order: Abort for the missing key, Ignore for the position,
  // Abort for the duplicate. Item gives a null reference after either answer.
  EXPECT_FALSE(fields.Item(Variant("CLOSE")));
  EXPECT_FALSE(fields.Item(Variant(std::int32_t{9})));
  fields.Add(Field("x", 0).get(), Variant("Date"));  // a key in another case is a duplicate
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_NE(Reports()[0].find("cvdl.CDataFields.Item"), std::string::npos);
  // 457 is the error number reported for a key that is already in use.
  EXPECT_NE(Reports()[2].find("457"), std::string::npos);
  // The refused duplicate neither replaced the DATE field nor was appended.
  EXPECT_EQ(fields.Count(), 2);

  fields.Remove(Variant("OPEN"));
  EXPECT_EQ(fields.Count(), 1);
  fields.Clear();
  EXPECT_EQ(fields.Count(), 0);
}

TEST_F(DataModelTest, DataFieldKeepsCopiesOfItsData) {
  auto field = Field("CLOSE", 99);  // any type number is accepted
  EXPECT_EQ(field->DataType(), 99);
  // Indexes run from 1 to 3 and hold 1.5, 3.0 and 4.5.
  pa::SafeArray column = pa::SafeArray::Vector(1, 3, pa::VarType::Double);
  for (std::int32_t i = 1; i <= 3; ++i) column.Set(i, Variant(i * 1.5));
  field->Data(Variant(column));
  column.Set(1, Variant(100.0));  // the caller's array is not the field's
  Variant read = field->Data();
  read.Array().Set(2, Variant(200.0));  // nor is the copy handed out
  const Variant again = field->Data();
  // Index 1 still reads 1 * 1.5 and not 100, and index 2 reads 2 * 1.5 and not 200, so data is
  // copied on the way in and on the way out.
  EXPECT_EQ(pa::CDbl(again.Array().Get(1)), 1.5);
  EXPECT_EQ(pa::CDbl(again.Array().Get(2)), 3.0);
  // The lower bound of 1 survives both copies; a reader that assumed 0 would be off by one.
  EXPECT_EQ(again.Array().LBound(), 1);
}

TEST_F(DataModelTest, ResultItemsHoldDataFieldsAndLockedOnesStay) {
  CData data;
  Ref<CParameters> values = data.Values();
  ASSERT_TRUE(values);
  EXPECT_EQ(values->Count(), 0);
  EXPECT_EQ(data.Values().get(), values.get());

  // How a history source hands over its table.
  auto fields = MakeRef<CDataFields>();
  fields->Add(Field("DATE", cvdlDataTypeDate).get(), Variant("DATE"));
  // No Add is needed, because asking for an unknown name creates its item.
  auto item = values->Item(Variant("HISTORICAL"));
  item->SetValue(Variant(fields));
  item->ParameterType(cvdlParameterTypeDataFields);
  // Locking has to come last. Once Editable is false, SetValue leaves the stored value alone, so
  // locking first would keep the table out.
  item->Editable(false);
  EXPECT_EQ(values->Count(), 1);

  item->SetValue(Variant(MakeRef<CDataFields>()));  // from outside: no effect
  // Value hands back a general object, so the cast both recovers the list type and gives null for
  // anything else.
  auto* held = dynamic_cast<CDataFields*>(values->Item(Variant("historical"))->Value().AsObject());
  ASSERT_EQ(held, fields.get());
  EXPECT_EQ(held->Item(Variant("date"))->DataType(), cvdlDataTypeDate);

  values->Item(Variant("anything"));  // reading any name adds an empty item
  EXPECT_EQ(values->Count(), 2);
}

TEST_F(DataModelTest, ProgressCallBackClassMembersRaiseTheirFailure) {
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  Ref<pa::Object> object = registry.CreateObject("cvdl.IProgressCallBack");
  auto* callback_object = dynamic_cast<IProgressCallBack*>(object.get());
  ASSERT_NE(callback_object, nullptr);
  IProgressCallBack& callback = *callback_object;
  CDataSource caller;
  // Pairs each call with the source text its error must carry.
  const struct {
    const char* source;
    std::function<void()> call;
  } cases[] = {
      {"cvdl.IProgressCallBack.Start", [&] { callback.Start(&caller); }},
      {"cvdl.IProgressCallBack.Progress", [&] { callback.Progress(&caller, 50, ""); }},
      {"cvdl.IProgressCallBack.DataReady", [&] { callback.DataReady(&caller); }},
      {"cvdl.IProgressCallBack.Done", [&] { callback.Done(&caller, 0); }},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << c.source << " raised nothing";
    } catch (const pa::Error& e) {
      // The number is held signed and is negative here, so it is cast before being compared with
      // the unsigned literal.
      EXPECT_EQ(static_cast<std::uint32_t>(e.Number()), 0x80040064u) << c.source;
      EXPECT_EQ(e.Description(), "IProgressCallBack component failure");
      EXPECT_EQ(e.Source(), c.source);
    }
  }
  EXPECT_TRUE(Reports().empty());  // not through the error handler
}

// A source that notes its destruction.
class ProbeSource : public CDataSource {
 public:
  // The counter is borrowed, not owned, and must outlive the source because the destructor writes
  // to it.
  ProbeSource(std::string name, int* destroyed) : name_(std::move(name)), destroyed_(destroyed) {}
  ~ProbeSource() override { ++*destroyed_; }
  std::string Name() override { return name_; }

 private:
  std::string name_;
  int* destroyed_;
};

TEST_F(DataModelTest, DataSourcesFindKeysInAnyCaseAndRefuseCaseDuplicates) {
  // Declared before the list and the sources, so it is destroyed after them and their destructors
  // can still count into it.
  int destroyed = 0;
  CDataSources sources;
  auto yahoo = MakeRef<ProbeSource>("YAHOOHIST", &destroyed);
  auto pifin = MakeRef<ProbeSource>("Pifin", &destroyed);
  sources.Add(yahoo.get(), Variant(yahoo->Name()));
  sources.Add(pifin.get(), Variant(pifin->Name()));
  EXPECT_EQ(sources.Item(Variant("yahoohist")).get(), yahoo.get());
  EXPECT_EQ(sources.Item(Variant("PIFIN")).get(), pifin.get());
  EXPECT_EQ(sources.Item(Variant(std::int16_t{1})).get(), yahoo.get());
  EXPECT_TRUE(Reports().empty());

  script_.Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort).Answer(platform::ui::vbAbort);
  // Differs from YAHOOHIST only in case, so adding it is refused as a duplicate key.
  auto twin = MakeRef<ProbeSource>("yahooHist", &destroyed);
  sources.Add(twin.get(), Variant(twin->Name()));
  EXPECT_FALSE(sources.Item(Variant("DDE")));
  EXPECT_FALSE(sources.Item(Variant("1")));  // digits as text are a key
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_NE(Reports()[0].find("457"), std::string::npos);
  EXPECT_EQ(sources.Count(), 2);

  // Dropping the local references leaves the list as the holder of both sources.
  yahoo = nullptr;
  pifin = nullptr;
  EXPECT_EQ(destroyed, 0);  // still registered
  sources.Clear();
  EXPECT_EQ(sources.Count(), 0);
  // The refused twin is still held by its own reference, so the count is 2 and not 3.
  EXPECT_EQ(destroyed, 2);  // released with the list
}

TEST_F(DataModelTest, InterfaceSourceAnswersAsATestSource) {
  CDataSource source;
  EXPECT_EQ(source.PriceDataType(), cvdlPriceDataTypeNone);
  EXPECT_EQ(source.Name(), "");
  EXPECT_EQ(source.Description(), "");
  // Callers have to allow for null Parameters here, while DataFields gives an empty list.
  EXPECT_FALSE(source.Parameters());
  ASSERT_TRUE(source.DataFields());
  EXPECT_EQ(source.DataFields()->Count(), 0);
  EXPECT_NE(source.Clone().get(), nullptr);

  script_.Answer(platform::ui::vbAbort);
  EXPECT_EQ(source.Search(nullptr), "");
  ASSERT_EQ(Reports().size(), 1u);
  // The report carries the error number as decimal text, hence the conversion.
  EXPECT_NE(Reports()[0].find(std::to_string(pa::errnum::NotImplemented)), std::string::npos);
}

TEST_F(DataModelTest, UpdateLockCounterSequences) {
  // Raise, raise, lower keeps the lock; a second lower clears it.
  RaiseUpdateLock();
  // The counter goes 1, 2, 1, 0 through these calls, and the lock holds while it is above zero.
  RaiseUpdateLock();
  LowerUpdateLock();
  EXPECT_TRUE(UpdateLocked());
  LowerUpdateLock();
  EXPECT_FALSE(UpdateLocked());
  EXPECT_EQ(UpdateLockCounter(), 0);

  // Lowers below zero are counted; the next raise starts again at 1.
  for (int i = 0; i < 3; ++i) LowerUpdateLock();
  EXPECT_EQ(UpdateLockCounter(), -3);
  EXPECT_FALSE(UpdateLocked());
  // From -3 a raise gives 1 and not -2, so surplus lowers cannot cancel a later lock.
  RaiseUpdateLock();
  EXPECT_EQ(UpdateLockCounter(), 1);
  EXPECT_TRUE(UpdateLocked());
  LowerUpdateLock();
  EXPECT_FALSE(UpdateLocked());
}

TEST_F(DataModelTest, DecimalSeparatorIsKnownBeforeAnyManager) {
  {
    // The German settings apply inside this block; the separator must not have been determined
    // before it.
    platform::runtime::ScopedRegional german(platform::runtime::RegionalSettings::German());
    EXPECT_EQ(DecimalSeparator(), ",");  // determined on first use
  }
  EXPECT_EQ(DecimalSeparator(), ",");  // kept until a manager determines it again
  // Determining it again reads the settings now in force, which the end of the block has restored.
  SetDecimalSeparator();
  EXPECT_EQ(DecimalSeparator(), ".");
}

TEST_F(DataModelTest, OneSharedSettingsObject) {
  CXMLSettings* settings = Settings();
  ASSERT_NE(settings, nullptr);
  // Both calls give the same pointer, so a change made through one is seen through the other.
  EXPECT_EQ(Settings(), settings);
}

TEST_F(DataModelTest, ModelClassesAreCreatableAndCallableByName) {
  pa::ClassRegistry registry;
  RegisterClasses(registry);
  for (const char* prog_id : {"cvdl.CDataField", "cvdl.CDataFields", "cvdl.CData", "cvdl.IProgressCallBack",
                              "cvdl.CDataSource", "cvdl.CDataSources", "cvdl.CSession", "cvdl.CSessions"})
    EXPECT_TRUE(registry.IsRegistered(prog_id)) << prog_id;

  Ref<pa::Object> field = registry.CreateObject("cvdl.CDataField");
  pa::CallByName(*field, "Name", pa::MemberKind::PropertyLet, Variant("VOLUME"));
  Ref<pa::Object> fields = registry.CreateObject("cvdl.CDataFields");
  pa::CallByName(*fields, "Add", pa::MemberKind::Method, Variant(field), Variant("VOLUME"));
  // Invokes the default member, which for this list is the look-up by key.
  const Variant found = pa::Invoke(*fields, pa::DispIdValue, pa::MemberKind::Method, {Variant("volume")});
  // The list holds the very object that was added, not a copy.
  EXPECT_EQ(found.AsObject(), field.get());
  EXPECT_EQ(pa::CStr(pa::CallByName(*found.AsObject(), "Name", pa::MemberKind::PropertyGet)), "VOLUME");

  Ref<pa::Object> callback = registry.CreateObject("cvdl.IProgressCallBack");
  try {
    // The late-bound call lets the member's own error through with its source text unchanged.
    pa::CallByName(*callback, "Done", pa::MemberKind::Method, Variant(field), Variant(std::int32_t{0}));
    ADD_FAILURE() << "Done raised nothing";
  } catch (const pa::Error& e) {
    EXPECT_EQ(e.Source(), "cvdl.IProgressCallBack.Done");
  }

  Ref<pa::Object> source = registry.CreateObject("cvdl.CDataSource");
  const Variant session = pa::CallByName(*source, "CreateSession", pa::MemberKind::Method);
  ASSERT_TRUE(session.IsObject());
  EXPECT_EQ(pa::CallByName(*session.AsObject(), "DataSource", pa::MemberKind::PropertyGet).AsObject(),
            source.get());
  // A session of the base source reports 1 here, whereas a new DDE session reports 0.
  EXPECT_EQ(pa::CLng(pa::CallByName(*session.AsObject(), "Status", pa::MemberKind::PropertyGet)), 1);
}

}  // namespace
}  // namespace cvdl
