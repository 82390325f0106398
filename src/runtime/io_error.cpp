/*
 * Errors in asio's system category go through from_errno; all others through from_error_code.
 */
#include "runtime/io_error.h"

#include <asio/error.hpp>

namespace runtime {

AppError io_error(const std::error_code& error) {
    if (error.category() == asio::system_category()) return AppError::from_errno(error.value());
    return AppError::from_error_code(error);
}

}  // namespace runtime
