// Fixture of the record editor's tests: a project in the active workbook, and either the real
// download manager or a stand-in manager ("cvdl.CManager" registered in-process for the test,
// common/testing) whose sources and session parameters a test lays down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/testing/fake_download.h"
#include "common/testing/record_editor_test.h"
#include "massivo/frm_master.h"
#include "massivo_test_support.h"
#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/safearray.h"
#include "platform/ui/form.h"

namespace massivo::testing {

using common::testing::FakeManager;
using common::testing::FakeParameter;
using common::testing::FakeParameterDef;
using common::testing::FakeSession;
using common::testing::FakeSource;
using common::testing::kBool;
using common::testing::kDate;
using common::testing::kList;
using common::testing::kNumber;
using common::testing::kString;

class EditorTest : public common::testing::RecordEditorTest<MassivoTest, frmMaster, &TheRecordEditor> {
 protected:
  void TearDown() override {
    fake_manager_.reset();
    RecordEditorTest::TearDown();
  }

  // The editor's manager becomes a stand-in with these sources.
  void UseFakeSources(std::vector<Ref<FakeSource>> sources) {
    fake_manager_.reset();
    fake_manager_ = std::make_unique<common::testing::FakeManagerRegistration>(std::move(sources));
  }

  // A ticker-table row of the project, columns 1 to 9, as the cells' values in text.
  std::vector<std::string> TableRow(ph::Worksheet& settings, int row) {
    std::vector<std::string> cells;
    for (int c = 1; c <= 9; ++c) cells.push_back(pa::CStr(settings.Cells(row, c)->Value()));
    return cells;
  }

  std::unique_ptr<common::testing::FakeManagerRegistration> fake_manager_;
};

}  // namespace massivo::testing
