#pragma once
// Room for texts of tens of megabytes (recordings) without paying a page fault per 4 KiB.

#include <cstddef>
#include <string>

// Reserves capacity; a buffer of several megabytes asks for huge pages where the kernel
// offers them, since faulting it in 4 KiB pages costs more than filling it.
void reserve_large(std::string& text, std::size_t capacity);
