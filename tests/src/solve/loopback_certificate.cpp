/*
 * Makes an elliptic-curve key and an X.509 certificate signed with it, and writes both as PEM
 * files for a test server to load. The steps build up one certificate object, and signing has to
 * come after the last change to it.
 */
#include "tests/src/solve/loopback_certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace trellion {
namespace {

constexpr long kSecondsInDay = 86'400;

template <class T, class Free>
std::unique_ptr<T, Free> Own(T* object, Free free) {
  // OpenSSL reports a failed creation by a null pointer, which becomes an exception here.
  if (!object) throw std::runtime_error("No certificate can be made.");
  return {object, free};
}

}  // namespace

LoopbackCertificate::LoopbackCertificate(const std::string& address) {
  const auto key = Own(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
  const auto certificate = Own(X509_new(), X509_free);
  X509_set_version(certificate.get(), X509_VERSION_3);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kSecondsInDay);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kSecondsInDay);
  X509_set_pubkey(certificate.get(), key.get());

  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Loopback"), -1, -1, 0);
  X509_set_issuer_name(certificate.get(), name);
  // Clients that connect to an IP address compare it with this extension and not with the common
  // name.
  const auto holder =
      Own(X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, ("IP:" + address).c_str()), X509_EXTENSION_free);
  X509_add_ext(certificate.get(), holder.get(), -1);
  X509_sign(certificate.get(), key.get(), EVP_sha256());

  // The file object is freed at the end of its statement, which writes out and closes the file.
  const auto create = [](const std::string& path) { return Own(BIO_new_file(path.c_str(), "w"), BIO_free); };
  PEM_write_bio_X509(create(File()).get(), certificate.get());
  PEM_write_bio_PrivateKey(create(KeyFile()).get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace trellion
