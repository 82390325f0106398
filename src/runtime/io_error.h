#pragma once
// asio reports operating-system errors in a category of its own; this gives them the same
// "{description} (os error {number})" text as every other OS error.

#include <system_error>

#include "base/error.h"

namespace runtime {

AppError io_error(const std::error_code& error);

}  // namespace runtime
