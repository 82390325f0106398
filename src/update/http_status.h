#pragma once

#include <string_view>

namespace http_status {

// The standard reason phrase of an HTTP status code, "<unknown status code>" for one without.
std::string_view reason_phrase(long status);

}  // namespace http_status
