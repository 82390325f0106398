/*
 * Reserves string capacity and advises huge pages over the whole 2 MiB pages inside it.
 */
#include "base/large_buffer.h"

#include <cstdint>

#include <sys/mman.h>

void reserve_large(std::string& text, std::size_t capacity) {
    text.reserve(capacity);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (text.capacity() < 2 * kHugePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    // begin rounds up and end rounds down to 2 MiB boundaries. For example, data at 0x1000 with 5
    // MiB capacity advises 0x200000 to 0x400000.
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + text.capacity()) & ~(kHugePage - 1);
    if (end > begin) madvise(text.data() + (begin - start), end - begin, MADV_HUGEPAGE);
}
