// The fixture of a project add-in's tests: every built server registered, the add-in's workbook
// opened from its shipped text, a user's workbook beside it and a scripted modal driver.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "addins/addins.h"
#include "marketbook/built_servers.h"
#include "platform/host/application.h"
#include "platform/host/workbook.h"
#include "platform/system/paths.h"
#include "platform/system/servers.h"
#include "platform/ui/modal_driver.h"
#include "platform/ui/scripted_driver.h"

class ShippedAddinTest : public ::testing::Test {
 protected:
  // `file`: the add-in's name as addins::FindAddin knows it ("massivon.xla").
  explicit ShippedAddinTest(const char* file) : file_(file) {}

  void SetUp() override {
    for (const char* server : marketbook::kBuiltServers) platform::system::RegisterServer(server);
    std::filesystem::create_directories(platform::system::DriveRoot('C'));
    app_ = platform::host::Application::Create();
    const addins::Addin* addin = addins::FindAddin(file_);
    ASSERT_NE(addin, nullptr);
    addin_ = addins::OpenAddinFromText(*app_, *addin,
                                       std::string(MARKETBOOK_ADDINS_SOURCE_DIR) + "/" + addin->textFile);
    book_ = app_->Workbooks()->Add();
  }
  void TearDown() override {
    if (app_) app_->Quit();
  }

  const char* file_;
  platform::ui::ScriptedDriver script_;
  platform::ui::ScopedModalDriver use_{script_};
  platform::automation::Ref<platform::host::Application> app_;
  platform::automation::Ref<platform::host::Workbook> addin_;
  platform::automation::Ref<platform::host::Workbook> book_;
};
