/*
 * Creates, when missing, the client's RSA private key and a self-signed X.509 certificate under a
 * PKI directory, using OpenSSL. ensure_application_certificate does nothing when both files exist.
 * Otherwise it makes a fresh key, encodes it as PEM, and builds and signs a DER certificate for
 * the given name and URI. It then writes the key, restricted to its owner, before the certificate.
 * OpenSSL objects are held in unique_ptrs with the Free deleter, and OpenSSL failures are reported
 * with the oldest error on OpenSSL's queue.
 */
#include "opcua/pki.h"

#include <sys/stat.h>

#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "base/file_io.h"

namespace opcua {
namespace {

constexpr int key_bits = 2048;
constexpr long validity_seconds = 20L * 365 * 24 * 3600;

// One deleter overloaded for each OpenSSL type, so Owned<T> frees each object with the matching
// *_free call.
struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

std::string openssl_failure(std::string_view what) {
    char text[256] = "unknown reason";
    // Only the oldest queued error is reported. The queue is then cleared, so leftover errors
    // cannot appear in a later message.
    if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::string(what) + ": " + text;
}

std::string drain(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // Copies out the memory BIO's contents. The BIO still owns its buffer, which the caller's
    // Owned frees.
    return std::string(data, static_cast<std::size_t>(length));
}

bool add_extension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself; the 'hash'
    // subject key identifier is computed from it.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

Result<std::string> self_signed_certificate(EVP_PKEY* key, const CertificateIdentity& identity) {
    Owned<X509> cert(X509_new());
    if (!cert) return AppError::other(openssl_failure("cannot make a certificate"));
    // The version field is zero-based, so 2 marks an X.509 v3 certificate, which the extensions
    // below require.
    X509_set_version(cert.get(), 2);
    // The serial number is taken from the current time in seconds.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
    // Validity starts an hour in the past, so a peer whose clock runs slightly behind still
    // accepts the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity_seconds);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* common_name = reinterpret_cast<const unsigned char*>(identity.application_name.c_str());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, common_name, -1, -1, 0);
    // Setting the issuer equal to the subject makes the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    // The && chain short-circuits: the first extension that fails stops the rest and is reported
    // below.
    const bool extended =
        add_extension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
        add_extension(cert.get(), NID_key_usage,
                      "critical,digitalSignature,nonRepudiation,keyEncipherment,dataEncipherment,keyCertSign") &&
        add_extension(cert.get(), NID_ext_key_usage, "serverAuth,clientAuth") &&
        add_extension(cert.get(), NID_subject_key_identifier, "hash") &&
        add_extension(cert.get(), NID_subject_alt_name, "URI:" + identity.application_uri + ",DNS:localhost");
    if (!extended) return AppError::other(openssl_failure("cannot describe the certificate"));
    if (X509_sign(cert.get(), key, EVP_sha256()) == 0)
        return AppError::other(openssl_failure("cannot sign the certificate"));
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    // The certificate is DER-encoded into a memory BIO, matching the DER file that pki_paths
    // names.
    if (!out || i2d_X509_bio(out.get(), cert.get()) != 1)
        return AppError::other(openssl_failure("cannot encode the certificate"));
    return drain(out.get());
}

Result<std::string> private_key_pem(EVP_PKEY* key) {
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return AppError::other(openssl_failure("cannot encode the private key"));
    }
    return drain(out.get());
}

Result<void> write_private(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return AppError::from_error_code(error);
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all, error);
    auto written = file_io::write_atomically(path, bytes);
    if (!written) return written;
    // Narrows the written key file to read and write for its owner only (0600).
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) return AppError::from_errno(errno);
    return success();
}

}  // namespace

PkiPaths pki_paths(const std::filesystem::path& pki_dir) {
    return {pki_dir / "own" / "certs" / "client_cert.der", pki_dir / "own" / "private" / "client_key.pem"};
}

Result<void> ensure_application_certificate(const std::filesystem::path& pki_dir, const CertificateIdentity& identity) {
    const PkiPaths paths = pki_paths(pki_dir);
    std::error_code error;
    // Generation is skipped only when both files exist. If either is missing, or exists() reports
    // an error, a new key and certificate replace both.
    if (std::filesystem::exists(paths.certificate, error) && std::filesystem::exists(paths.private_key, error)) {
        return success();
    }
    Owned<EVP_PKEY> key(EVP_RSA_gen(key_bits));
    if (!key) return AppError::other(openssl_failure("cannot make an RSA key"));
    // Everything is encoded before anything is written, so an OpenSSL failure leaves the files
    // untouched.
    auto pem = private_key_pem(key.get());
    if (!pem) return pem.error();
    auto der = self_signed_certificate(key.get(), identity);
    if (!der) return der.error();
    // The key is written first. If writing the certificate then fails, the next call finds the
    // certificate missing and regenerates both.
    auto key_written = write_private(paths.private_key, *pem);
    if (!key_written) return key_written;
    std::filesystem::create_directories(paths.certificate.parent_path(), error);
    if (error) return AppError::from_error_code(error);
    return file_io::write_atomically(paths.certificate, *der);
}

}  // namespace opcua
