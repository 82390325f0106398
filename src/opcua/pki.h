#pragma once
// The client's own private key and self-signed application certificate.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace opcua {

struct PkiPaths {
    std::filesystem::path certificate;  // DER
    std::filesystem::path private_key;  // PEM, mode 0600
};

struct CertificateIdentity {
    std::string application_name;
    std::string application_uri;
};

PkiPaths pki_paths(const std::filesystem::path& pki_dir);

// Makes an RSA key and a certificate for the identity when either file is missing.
[[nodiscard]] Result<void> ensure_application_certificate(const std::filesystem::path& pki_dir,
                                                          const CertificateIdentity& identity);

}  // namespace opcua
