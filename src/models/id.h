#pragma once
// Project and trace ids.

#include "uuid.h"
