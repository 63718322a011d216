// CDataSources: the keyed collection in which the manager registers its sources under their
// names. Keys are stored unchanged and compare without regard to letter case, so a key that
// differs from one present only in case is refused like a duplicate. Order of adding;
// positions from 1. No `Exists`. Traced as `cvdl.CDataSources.<member>`.
#pragma once

#include <cstdint>

#include "cvdl/cdata_source.h"
#include "platform/automation/collection.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace cvdl {

class CDataSources : public platform::automation::Object {
 public:
  CDataSources();

  void Add(CDataSource* CDaItem,
           const platform::automation::Variant& VarKey = platform::automation::Variant::Missing());
  void Remove(const platform::automation::Variant& VarIndex);
  // A number selects by position, a text by key; a missing one is reported, giving no object.
  platform::automation::Ref<CDataSource> Item(const platform::automation::Variant& VarIndex);
  std::int32_t Count();
  // Replaces the list by an empty one; sources nobody else holds are destroyed (and save).
  void Clear();
  platform::automation::Ref<platform::automation::Collection> NewEnum();

  // The member table for calls by name (ProgID "cvdl.CDataSources").
  const platform::automation::ClassInfo* GetClassInfo() const override;

 private:
  platform::automation::Ref<platform::automation::Collection> items_;
};

}  // namespace cvdl
