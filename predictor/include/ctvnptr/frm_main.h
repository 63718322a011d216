// frmMain: the prediction add-in's options dialog. The user names the training and prediction
// ranges and sets the network and training options; Predictor3 reads them through the
// properties below. Every return to the caller (a browse button, the close box) saves the
// window's place and every option in the registry (company "Corvane", application "CtvnPtr3");
// the next load restores them. The dialog hides, never unloads itself: its values stay for the
// next show. Typed numbers are checked with inclusive bounds and refused silently.
//
// The dialog holds its owner without owning it: the owner unhooks it (Owner(nullptr)) before it
// goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/event_source.h"
#include "platform/ui/chart_control.h"
#include "platform/ui/containers.h"
#include "platform/ui/form.h"
#include "platform/ui/option_list.h"

namespace nnaddin {
class CAppSettings;
}

namespace ctvnptr {

class Predictor3;

class frmMain : public platform::ui::Form {
 public:
  frmMain();
  ~frmMain() override;

  // Starts (or, with nullptr, stops) receiving the owner's events.
  void Owner(Predictor3* owner);
  Predictor3* Owner() const noexcept { return m_Owner; }

  // The items' values converted; text that is no number raises the conversion's error.
  std::int32_t NeuronsCount();
  std::int32_t EpochsCount();
  double MinimumWeightsDelta();
  double InitialWeights();
  double LearningRate();
  double Momentum();
  bool ScaleValues();
  void ScaleValues(bool ticked);
  std::string inputs();
  void inputs(const std::string& address);
  std::string outputs();
  void outputs(const std::string& address);
  std::string PredictInputs();
  void PredictInputs(const std::string& address);
  std::string PredictOutputs();
  void PredictOutputs(const std::string& address);
  // The code kept by TFTYPE; setting it selects that entry (3 when no entry has the code).
  std::int32_t ActivationFunction();
  void ActivationFunction(std::int32_t func) { SelectActivationFunction(func); }

  void SelectActivationFunction(std::int32_t func);
  // Keeps the code of the entry whose caption TFTYPE shows; unchanged when none matches.
  void UpdateActivationCode();
  void SetDefaultValues();
  void LoadOptionValues();
  void SaveOptionValues();
  void RestoreWindowPosition();
  void SaveWindowPosition();
  void RestoreShowProcess();
  // Aborts a running training, saves the window and the options, and hides the dialog.
  void HideDialog();

  // The commands behind the buttons and links. Each calls the owner; a data code becomes its
  // message, an error the owner raises a message box with its description, and the dialog
  // goes on.
  void NewNetwork();
  void StartTraining();
  void StopTraining();
  void PredictValues();
  void AlignRanges(bool tops_buttoms);
  void SaveNetworkFile();
  void LoadNetworkFile();
  // The display format of the epochs' weight delta: as many decimals as WEIGHTDELTA is typed
  // with after its ".", else four.
  std::string WeightDeltaFormat();
  // The training chart: the targets (first output column) beside the network's first output,
  // one point per pattern; the header shows the state or the epoch's progress.
  void ShowState(std::int32_t state);
  void ShowEpoch(std::int32_t epoch, double error);
  void ClearChart();
  void DrawChart(const std::string& header);
  // Shows the chart's row at its stored height (window "ROW2", 3000 by default), growing the
  // window by it; hiding collapses it, and when the user does it (record) stores the row's
  // height and shrinks the window by it.
  void ShowLearningChart();
  void HideLearningChart(bool record);

  bool GetBooleanSetting(const std::string& section, const std::string& key, bool default_value);
  void SaveBooleanSetting(const std::string& section, const std::string& key, bool value);

  platform::ui::Elastic elaControls{*this, "elaControls"};
  platform::ui::Elastic elaNNBorder{*this, "elaNNBorder"};
  platform::ui::Elastic elaNN{*this, "elaNN"};
  platform::ui::OptionList suiNN{*this, "suiNN"};
  platform::ui::OptionList suiNNButtons{*this, "suiNNButtons"};
  platform::ui::Elastic elaPredictBorder{*this, "elaPredictBorder"};
  platform::ui::Elastic elaPredict{*this, "elaPredict"};
  platform::ui::OptionList suiPredict{*this, "suiPredict"};
  platform::ui::OptionList suiPredictButtons{*this, "suiPredictButtons"};
  platform::ui::Elastic elaChart{*this, "elaChart"};
  platform::ui::ChartControl Chart{*this, "Chart"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(int& cancel, int unload_mode) override;
  void Form_Unload(int& cancel) override;

 private:
  void suiNN_AfterEdit(platform::ui::OptionItem& item, bool& cancel);
  void suiNN_AfterDropDown(platform::ui::OptionItem& item);
  void suiNN_Browse(platform::ui::OptionItem& item);
  void suiPredict_Browse(platform::ui::OptionItem& item);
  void suiNN_Click(platform::ui::OptionItem& item);
  void elaNN_Resize();
  void elaPredict_Resize();
  void OnOwnerEvent(const platform::automation::EventInfo& event,
                    std::vector<platform::automation::Variant>& args);
  void suiNNButtons_Click(platform::ui::OptionItem& item);
  void suiPredictButtons_Click(platform::ui::OptionItem& item);
  void ChooseNetworkFile(bool save);
  void SetButtons(bool new_on, bool training_on, const char* training_caption, bool save_on, bool load_on,
                  bool close_on, bool predict_on, bool predict_close_on);
  void ShowNoNetwork();
  void ShowNetworkReady();
  void ShowNetworkLoaded();
  void ShowTraining();
  std::vector<double> TargetValues();
  std::vector<double> NetworkValues();

  Predictor3* m_Owner = nullptr;
  platform::automation::EventSource::Cookie cookie_ = 0;
  std::unique_ptr<nnaddin::CAppSettings> settings_;
  bool loaded_flag_ = false;
  std::string weight_delta_format_;
};

}  // namespace ctvnptr
