/*
 * Creates a session of a download source by late-bound calls: the manager gives its DataSources,
 * Item finds the source by name, and CreateSession is called on the object found.
 */
#include "download_objects.h"

#include <vector>

#include "platform/automation/class_registry.h"
#include "platform/automation/collection.h"
#include "platform/automation/convert.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"

namespace massivo::editor {

namespace pa = platform::automation;
using pa::Variant;

Variant SessionOf(pa::Object& manager, const std::string& source) {
  const Variant sources = Get(manager, "DataSources");
  const Variant found = pa::CallByName(ObjectIn(sources), "Item", pa::MemberKind::Method, source);
  return pa::CallByName(ObjectIn(found), "CreateSession", pa::MemberKind::Method);
}

}  // namespace massivo::editor
