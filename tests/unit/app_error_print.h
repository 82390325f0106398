#pragma once
// Lets test failures show an AppError as Io("...") instead of its bytes.

#include <ostream>

#include "base/error.h"

inline void PrintTo(const AppError& error, std::ostream* out) { *out << error.debug(); }
