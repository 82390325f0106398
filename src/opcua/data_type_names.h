#pragma once
// The names of the standard data types, for showing a Variable's data type.

#include <string>

#include "opcua/types.h"

namespace opcua {

// The standard name of a data type of namespace 0, else the node id's text.
std::string data_type_name(const NodeId& id);

}  // namespace opcua
