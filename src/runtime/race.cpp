#include "runtime/race.h"

namespace runtime::detail {

bool coin_flip() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return (engine() & 1u) != 0;
}

}  // namespace runtime::detail
