// The deal dialog's data-source button: the chooser opens over the dialog on the shown source
// and the asset kind, and what it hands back is shown; an empty answer is no source ("X2").
// Opening it ends the first-activation work, so coming back to the dialog redoes nothing.
#include <string>

#include "frm_buy_support.h"
#include "hdvo/cportfolio.h"
#include "hdvo/deal_dialogs.h"
#include "hdvo/frm_select_ds.h"
#include "parameters.h"

namespace hdvo {

namespace pu = platform::ui;

void frmBuy::cmdSelect_Click() {
  if (!owner_) return;
  TracedProcedure frame(ErrHandler(), BuyTrace("cmdSelect_Click"));
  frame.Step([&] { first_activation_ = false; });
  frmSelectDS_EX* chooser = nullptr;
  frame.Step([&] {
    chooser = &TheSelectDSDialog();
    chooser->Owner(owner_.get());
    chooser->Active(cmbActive.Text());
    chooser->DataSourse(txtPriceSource.Caption());
  });
  if (frame.Aborted() || chooser == nullptr) return;
  frame.Step([&] { chooser->Show(pu::vbModal); });
  frame.Step([&] {
    if (chooser->DataSourse().empty()) chooser->DataSourse(owner_->TWP(kNoDataSource));
  });
  frame.Step([&] { txtPriceSource.Caption(chooser->DataSourse()); });
  frame.Step([&] {
    chooser->Owner(nullptr);
    pu::Unload(*chooser);
  });
  frame.Exit();
}

}  // namespace hdvo
