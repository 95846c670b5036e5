#pragma once
// A certificate authority for tests, made once per process with the openssl command line, and the
// server certificates it signs: one for 127.0.0.1 and localhost in files, and one per host name a
// TLS client asks for, made when first asked.
#include <filesystem>

typedef struct ssl_ctx_st SSL_CTX;

namespace tessary {

class TestCa {
 public:
  // The process's one authority; throws when openssl cannot make it.
  static const TestCa& instance();

  const std::filesystem::path& ca_file() const { return ca_file_; }  // the CA certificate (PEM)
  const std::filesystem::path& ca_key_file() const { return ca_key_file_; }
  const std::filesystem::path& cert_file() const { return cert_file_; }
  const std::filesystem::path& key_file() const { return key_file_; }

  // Sets up a server's TLS context: the certificate for 127.0.0.1 and localhost by default, and for
  // each name a client sends (SNI) a certificate for exactly that name. False on failure.
  bool configure(SSL_CTX& ctx) const;

 private:
  TestCa();
  std::filesystem::path folder_;
  std::filesystem::path ca_file_, ca_key_file_, cert_file_, key_file_;
};

}  // namespace tessary
