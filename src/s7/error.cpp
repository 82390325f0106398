/*
 * Maps socket errno values and PLC return codes onto the client's error kinds, and turns each kind
 * into its fixed display text. Error::display picks the text by kind. I/O errors show only the
 * IoKind name. CPU responses go through client_code_for_return_code before error_text. Connection
 * errors carry their cause already flattened to text.
 */
#include "s7/error.h"

#include <cerrno>

namespace s7 {

std::string_view io_kind_name(IoKind kind) {
    switch (kind) {
    case IoKind::ConnectionRefused: return "ConnectionRefused";
    case IoKind::ConnectionReset: return "ConnectionReset";
    case IoKind::HostUnreachable: return "HostUnreachable";
    case IoKind::NetworkUnreachable: return "NetworkUnreachable";
    case IoKind::NetworkDown: return "NetworkDown";
    case IoKind::ConnectionAborted: return "ConnectionAborted";
    case IoKind::NotConnected: return "NotConnected";
    case IoKind::BrokenPipe: return "BrokenPipe";
    case IoKind::WouldBlock: return "WouldBlock";
    case IoKind::TimedOut: return "TimedOut";
    case IoKind::AddrNotAvailable: return "AddrNotAvailable";
    case IoKind::PermissionDenied: return "PermissionDenied";
    case IoKind::InvalidInput: return "InvalidInput";
    case IoKind::UnexpectedEof: return "UnexpectedEof";
    case IoKind::Uncategorized: return "Uncategorized";
    }
    // Reached only for a value outside the enumerators, such as a payload cast from an unexpected
    // number.
    return "Uncategorized";
}

IoKind io_kind_from_errno(int error_number) {
    switch (error_number) {
    case ECONNREFUSED: return IoKind::ConnectionRefused;
    case ECONNRESET: return IoKind::ConnectionReset;
    case EHOSTUNREACH: return IoKind::HostUnreachable;
    case ENETUNREACH: return IoKind::NetworkUnreachable;
    case ENETDOWN: return IoKind::NetworkDown;
    case ECONNABORTED: return IoKind::ConnectionAborted;
    case ENOTCONN: return IoKind::NotConnected;
    case EPIPE: return IoKind::BrokenPipe;
    // A receive that runs into SO_RCVTIMEO fails with EAGAIN, so it surfaces as WouldBlock, the
    // same kind the socket's own deadline check reports.
    case EAGAIN: return IoKind::WouldBlock;
#if EWOULDBLOCK != EAGAIN
    // On systems where EWOULDBLOCK equals EAGAIN, a second case label with the same value would
    // not compile, so the guard adds it only where they differ.
    case EWOULDBLOCK: return IoKind::WouldBlock;
#endif
    case ETIMEDOUT: return IoKind::TimedOut;
    case EADDRNOTAVAIL: return IoKind::AddrNotAvailable;
    case EACCES:
    case EPERM: return IoKind::PermissionDenied;
    case EINVAL: return IoKind::InvalidInput;
    // Any other number, 0 included, becomes Uncategorized, and the number itself is lost.
    default: return IoKind::Uncategorized;
    }
}

std::string_view error_text(ClientCode code) {
    switch (code) {
    case ClientCode::IsoInvalidBuffer: return "ISO : Invalid Buffer passed to Send/Receive";
    case ClientCode::PduNegotiation: return "CLI : Error in PDU negotiation";
    case ClientCode::AddressOutOfRange: return "CPU : Address out of range";
    case ClientCode::InvalidTransportSize: return "CPU : Invalid Transport size";
    case ClientCode::DataSizeMismatch: return "CPU : Data size mismatch";
    case ClientCode::ItemNotAvailable: return "CPU : Item not available";
    case ClientCode::FunctionRefused: return "CLI : function refused by CPU (Unknown error)";
    }
    // Out-of-range codes fall back to the same text FunctionRefused uses.
    return "CLI : function refused by CPU (Unknown error)";
}

// A success code of 0xFF passed here would also give FunctionRefused; read_reply_data builds a CPU
// error only once the code differs from 0xFF.
ClientCode client_code_for_return_code(std::uint32_t return_code) {
    switch (return_code) {
    case 0x05: return ClientCode::AddressOutOfRange;
    case 0x06: return ClientCode::InvalidTransportSize;
    case 0x07: return ClientCode::DataSizeMismatch;
    case 0x0A: return ClientCode::ItemNotAvailable;
    default: return ClientCode::FunctionRefused;
    }
}

std::string Error::display() const {
    switch (kind_) {
    case Kind::ConnectionError: return "connection error: " + cause_;
    case Kind::IoError: return "IO error: " + std::string(io_kind_name(io_kind()));
    case Kind::ErrorResponse: return "Error response: " + std::string(error_text(client_code()));
    case Kind::CpuErrorResponse:
        // The payload keeps the raw PLC return code, and the mapping to a client code happens only
        // here: Error::cpu(0x05) displays "Error response CPU: CPU : Address out of range".
        return "Error response CPU: " + std::string(error_text(client_code_for_return_code(return_code())));
    case Kind::IsoConnectionError: return "ISO connection error";
    // For example, pdu_length(7) displays "PDU length connection error 7".
    case Kind::PduLengthError: return "PDU length connection error " + std::to_string(length());
    }
    // Only for a kind outside the enumerators; gives an empty text.
    return {};
}

}  // namespace s7
