// Ccvdl: the option-chain sources and their exchanges, from a download manager of its own
// (`cvdl.CManager`, created by ProgID with the object, released with it).
//
// `varDataSource_Exchange`: a one-dimensional array (from 1) of texts, for every source whose
// price-data flags have the options bit, in the manager's order: the source's name and "(" each
// value of its EXCHANGE list ")", or its name alone when its sessions have no EXCHANGE; Empty
// when no source qualifies. Failures raise 0x80040064 "Ccvdl component failure" from
// "Options.Ccvdl.<member>" (creation: "Options.Ccvdl.Class_Initialize").
#pragma once

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace options {

class Ccvdl {
 public:
  Ccvdl();
  ~Ccvdl();
  Ccvdl(const Ccvdl&) = delete;
  Ccvdl& operator=(const Ccvdl&) = delete;

  platform::automation::Variant varDataSource_Exchange();

 private:
  platform::automation::Ref<platform::automation::Object> m_Manager;
};

}  // namespace options
