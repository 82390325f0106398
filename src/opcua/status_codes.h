#pragma once
// Symbolic names of status codes, the form every OPC UA failure is shown in.

#include <string>

#include "opcua/types.h"

namespace opcua {

// "BadNodeIdUnknown" and so on; an unknown code shows as "0x%08X".
std::string status_name(StatusCode code);

}  // namespace opcua
