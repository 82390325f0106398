#pragma once
// The S7 client's own error type. Its display texts reach the user inside the S7 source's
// messages, so they are part of what the user sees and stay fixed.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace s7 {

// The kind of a socket failure; only the kind survives, not the OS text or number.
enum class IoKind {
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    NetworkDown,
    ConnectionAborted,
    NotConnected,
    BrokenPipe,
    WouldBlock,
    TimedOut,
    AddrNotAvailable,
    PermissionDenied,
    InvalidInput,
    UnexpectedEof,
    Uncategorized,
};

std::string_view io_kind_name(IoKind kind);
IoKind io_kind_from_errno(int error_number);

// The client error codes this client reports, each with a fixed text (see error_text).
enum class ClientCode : std::uint32_t {
    IsoInvalidBuffer = 0x00040000,
    PduNegotiation = 0x00100000,
    AddressOutOfRange = 0x00900000,
    InvalidTransportSize = 0x00A00000,
    DataSizeMismatch = 0x00B00000,
    ItemNotAvailable = 0x00C00000,
    FunctionRefused = 0x02300000,
};

std::string_view error_text(ClientCode code);
// The client code that stands for a data item's return code reported by the PLC.
ClientCode client_code_for_return_code(std::uint32_t return_code);

class Error {
public:
    enum class Kind { ConnectionError, IoError, ErrorResponse, CpuErrorResponse, IsoConnectionError, PduLengthError };

    // The connection request exchange failed; keeps the display of its error.
    static Error connection(const Error& cause) { return {Kind::ConnectionError, 0, cause.display()}; }
    static Error io(IoKind kind) { return {Kind::IoError, static_cast<std::int64_t>(kind), {}}; }
    static Error response(ClientCode code) { return {Kind::ErrorResponse, static_cast<std::int64_t>(code), {}}; }
    static Error cpu(std::uint32_t return_code) { return {Kind::CpuErrorResponse, return_code, {}}; }
    static Error iso_connection() { return {Kind::IsoConnectionError, 0, {}}; }
    static Error pdu_length(std::int32_t length) { return {Kind::PduLengthError, length, {}}; }

    Kind kind() const { return kind_; }
    IoKind io_kind() const { return static_cast<IoKind>(payload_); }
    ClientCode client_code() const { return static_cast<ClientCode>(payload_); }
    std::uint32_t return_code() const { return static_cast<std::uint32_t>(payload_); }
    std::int32_t length() const { return static_cast<std::int32_t>(payload_); }

    std::string display() const;

    bool operator==(const Error&) const = default;

private:
    Error(Kind kind, std::int64_t payload, std::string cause)
        : kind_(kind), payload_(payload), cause_(std::move(cause)) {}

    Kind kind_;
    std::int64_t payload_;  // the case's number: I/O kind, client code, return code or length
    std::string cause_;     // ConnectionError only
};

template <class T>
using Result = ::Result<T, Error>;

}  // namespace s7
