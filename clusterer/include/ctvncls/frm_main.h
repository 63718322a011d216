// frmMain, the options dialog of the clustering add-in ("Cortivo Clusterizer"): one option list
// of the input and output ranges, the map's parameters and the report's contents, over a button
// bar ("Clusterize", "Close"), both in an elastic container that fills the window.
//
// The dialog answers its owner through its tag, then hides: "CLASSIFY" (Clusterize: the
// options, the report options and the window are saved first), "CLOSE" (Close: the window
// only), "INPUTS" or "OUTPUTS" (a browse button: nothing saved, every value kept for the next
// show). Closed by its frame it answers "CLOSE" and unloads; its next use loads it afresh.
//
// Loading reads the window's place and size, sets the defaults, then reads the stored options
// over them, per user, under Software\Corvane\CtvnCls3 ("window" and "values"). Stored numbers
// out of range are replaced at load; typed ones are refused with a beep. The properties read
// and write the items; using one loads the dialog first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "nnaddin/app_settings.h"
#include "platform/ui/containers.h"
#include "platform/ui/form.h"
#include "platform/ui/option_list.h"

namespace ctvncls {

class Classifier3;

class frmMain : public platform::ui::Form {
 public:
  frmMain();
  ~frmMain() override;

  // The owner. The dialog never calls it and does not keep it alive: the owner clears it when
  // it lets the dialog go, and the dialog forgets it when it unloads.
  Classifier3* Classifier() const noexcept { return owner_; }
  void Classifier(Classifier3* owner) noexcept { owner_ = owner; }

  // The values of the text items, as text.
  std::string Inputs() const;
  void Inputs(const std::string& text);
  std::string Outputs() const;
  void Outputs(const std::string& text);
  std::string Clusters() const;
  void Clusters(const std::string& text);
  std::string LearningRate() const;
  void LearningRate(const std::string& text);
  std::string Epochs() const;
  void Epochs(const std::string& text);
  std::string InitialWeights() const;
  void InitialWeights(const std::string& text);
  std::string StartLearningRadius() const;
  void StartLearningRadius(const std::string& text);
  // The activation drop-down's stored code as a 32-bit integer; setting it shows the caption
  // of the entry with that code (none matching: the caption stays).
  std::int32_t ActivationFunction() const;
  void ActivationFunction(std::int32_t code);
  bool UseConvex() const;
  void UseConvex(bool ticked);
  bool ScaleValues() const;
  void ScaleValues(bool ticked);

  // The report's options.
  bool SplitToOneColumn() const { return getOutputOption() == 1; }
  bool DrawCharts() const { return Ticked("DRAWCHARTS"); }
  bool CalculateAverages() const { return Ticked("AVERAGES"); }
  bool CalculateWeightedAverages() const { return Ticked("WEIGHTEDAVERAGES"); }
  bool CalculateMinimums() const { return Ticked("MINIMUMS"); }
  bool CalculateMaximums() const { return Ticked("MAXIMUMS"); }
  bool CalculateClusterWeight() const { return Ticked("CLUSTERWEIGHTS"); }
  bool SetColors() const { return Ticked("SETCOLORS"); }
  bool SetAutofilter() const { return Ticked("AUTOFILTER"); }
  bool SortByClusters() const { return Ticked("SORTCLUSTERS"); }
  // 0 when "to multiple columns" is ticked, otherwise 1.
  std::int32_t getOutputOption() const;

  // The word the dialog answered with. After a close by the frame it is "CLOSE" without
  // loading the dialog again; otherwise the tag.
  std::string Answer() const;

  platform::ui::Elastic elaAll{*this, "elaAll"};
  platform::ui::OptionList suiOptions{*this, "suiOptions"};
  platform::ui::OptionList suiButtons{*this, "suiButtons"};

 protected:
  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;
  void Form_Unload(int& Cancel) override;

 private:
  bool Ticked(std::string_view key) const;
  void SetAnswer(const std::string& word);

  void suiButtons_Click(platform::ui::OptionItem& item);
  void suiOptions_Browse(platform::ui::OptionItem& item);
  void suiOptions_Click(platform::ui::OptionItem& item);
  void suiOptions_AfterEdit(platform::ui::OptionItem& item, bool& Cancel);
  void suiOptions_AfterDropDown(platform::ui::OptionItem& item);
  // The layout handler: the value fields follow the list's width.
  void elaAll_Resize();
  void Classify();
  void CloseForm();
  void BrowseInputs();
  void BrowseOutputs();
  void UpdateActivationCode();
  void UpdateActivationCaption();

  // Persistence and checks (frm_main_settings.cpp).
  const nnaddin::CAppSettings& Settings() const;
  void RestoreWindowPosition();
  void SaveWindowPosition();
  void SetDefaultValues();
  void LoadOptionValues();
  void ValidateStoredValues();
  void SaveOptionValues();
  void LoadOutputOptions();
  void SaveOutputOptions();
  bool GetBooleanSetting(const std::string& section, const std::string& key, bool default_value);
  void SaveBooleanSetting(const std::string& section, const std::string& key, bool value);
  void setOutputOption(std::int32_t value);
  // The number check of a typed value (the cancel flag set when it is refused).
  void CheckTypedNumber(platform::ui::OptionItem& item, bool& Cancel);

  Classifier3* owner_ = nullptr;
  std::unique_ptr<nnaddin::CAppSettings> settings_;
  std::string answer_;
};

}  // namespace ctvncls
