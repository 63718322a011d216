// The deal dialog's data-source button.
#include "hdvo/deal_dialogs.h"

namespace hdvo {

void frmBuy::cmdSelect_Click() { first_activation_ = false; }

}  // namespace hdvo
