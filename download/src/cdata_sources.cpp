/*
 * Keeps data sources in a keyed list by lending its Collection to a temporary KeyedCollection,
 * which does the work of each call. The constructor creates the Collection, so the list is usable
 * at once. CManager fills it at start-up, each source under its own Name, and clears it in its
 * destructor.
 */
#include "cvdl/cdata_sources.h"

#include "keyed_collection.h"

namespace cvdl {

using platform::automation::Collection;
using platform::automation::MakeRef;
using platform::automation::Ref;
using platform::automation::Variant;

namespace {

// The members shared with the other keyed collections, traced as "cvdl.CDataSources.<member>".
KeyedCollection Keyed(Ref<Collection>& items) { return {items, "cvdl.CDataSources"}; }

}  // namespace

CDataSources::CDataSources() : items_(MakeRef<Collection>()) {}

void CDataSources::Add(CDataSource* CDaItem, const Variant& VarKey) { Keyed(items_).Add(CDaItem, VarKey); }
void CDataSources::Remove(const Variant& VarIndex) { Keyed(items_).Remove(VarIndex); }
Ref<CDataSource> CDataSources::Item(const Variant& VarIndex) {
  return Keyed(items_).Item<CDataSource>(VarIndex);
}
std::int32_t CDataSources::Count() { return Keyed(items_).Count(); }
void CDataSources::Clear() { Keyed(items_).Clear(); }
Ref<Collection> CDataSources::NewEnum() { return Keyed(items_).NewEnum(); }

}  // namespace cvdl
