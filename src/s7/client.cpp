/*
 * Passes each read to read_area with the PDU length in the transport's options; while that is
 * still 0, read_area refuses with a PDU length error.
 */
#include "s7/client.h"

namespace s7 {

Result<void> Client::read(std::uint8_t area, std::int32_t db_number, std::int32_t start, std::int32_t amount,
                          std::uint8_t word_length, std::span<std::uint8_t> buffer) {
    return read_area(
        transport_, transport_.options().pdu_length,
        {.area = area, .db_number = db_number, .start = start, .amount = amount, .word_length = word_length}, buffer);
}

}  // namespace s7
