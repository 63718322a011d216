// The by-name calls on the download library's objects, as the batch-quotes code names them.
#pragma once

#include "common/late_bound.h"

namespace massivo {

using common::ForEach;
using common::Get;
using common::ObjectIn;

}  // namespace massivo
