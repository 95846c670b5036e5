/*
 * Builds one test certificate authority per process by running the openssl command line into a
 * folder kept until exit, then serves TLS certificates signed by it. The constructor writes the CA
 * key and certificate, plus a default server certificate for localhost and 127.0.0.1. configure
 * loads that default into a context and installs a certificate callback. During each handshake the
 * callback asks the shared Minter, built on first use from the CA files, for a certificate naming
 * the requested host; it signs these in memory and caches them per host under a mutex, all with
 * the one server key.
 */
#include "support/test_ca.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

struct FreeX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct FreeKey {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, FreeX509>;
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeKey>;

// Single quotes make the shell run by std::system take the path as one word.
std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// openssl's output is discarded; any nonzero status, including openssl being absent, throws, so
// the CA constructor and instance() fail.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("cannot make the test certificates: " + command);
  }
}

X509Ptr read_cert(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return nullptr;
  X509Ptr cert(PEM_read_X509(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return cert;
}

KeyPtr read_key(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return nullptr;
  KeyPtr key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
  std::fclose(file);
  return key;
}

// The context must already name issuer and subject, since subjectKeyIdentifier=hash and
// authorityKeyIdentifier=keyid read keys from them; X509_add_ext adds a copy, so the extension is
// freed either way.
bool add_extension(X509* cert, X509V3_CTX& ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return added;
}

// The certificates made for host names, kept for the rest of the process.
class Minter {
 public:
  explicit Minter(const TestCa& ca)
      : ca_cert_(read_cert(ca.ca_file())),
        ca_key_(read_key(ca.ca_key_file())),
        key_(read_key(ca.key_file())) {
    if (!ca_cert_ || !ca_key_ || !key_) throw std::runtime_error("cannot read the test CA");
  }

  EVP_PKEY* key() const { return key_.get(); }

  // The certificate for the host, signed by the CA; null on failure.
  X509* cert_for(const std::string& host) {
    std::lock_guard lock(mutex_);
    // operator[] inserts an empty pointer for a new host; when make fails that null entry stays,
    // and the next call for the host tries again.
    auto& cert = certs_[host];
    if (!cert) cert = make(host);
    return cert.get();
  }

 private:
  X509Ptr make(const std::string& host) {
    // Serials are shared by every host and start at 1000, clear of the default certificate's
    // serial 1.
    static std::atomic<long> serial{1000};
    X509Ptr cert(X509_new());
    if (!cert) return nullptr;
    // The value 2 means X.509 version 3, which the extensions below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Validity runs from a day before now to 30 days after, so the certificate is already valid
    // when it is first shown.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca_cert_.get()));
    X509_set_pubkey(cert.get(), key_.get());
    X509V3_CTX ctx;
    // The CA certificate as issuer gives authorityKeyIdentifier=keyid the CA's key id to copy.
    X509V3_set_ctx(&ctx, ca_cert_.get(), cert.get(), nullptr, nullptr, 0);
    const bool ok = add_extension(cert.get(), ctx, NID_basic_constraints, "critical,CA:FALSE") &&
                    add_extension(cert.get(), ctx, NID_ext_key_usage, "serverAuth") &&
                    add_extension(cert.get(), ctx, NID_subject_key_identifier, "hash") &&
                    add_extension(cert.get(), ctx, NID_authority_key_identifier, "keyid") &&
                    add_extension(cert.get(), ctx, NID_subject_alt_name, "DNS:" + host);
    // A failed extension or signature drops the whole certificate, and cert_for then returns null.
    if (!ok || X509_sign(cert.get(), ca_key_.get(), EVP_sha256()) == 0) return nullptr;
    return cert;
  }

  X509Ptr ca_cert_;
  KeyPtr ca_key_;
  KeyPtr key_;
  std::mutex mutex_;
  std::map<std::string, X509Ptr> certs_;
};

// Built on the first call, with thread-safe static initialisation; a throw from unreadable CA
// files leaves it to be tried again on the next call.
Minter& minter() {
  static Minter instance(TestCa::instance());
  return instance;
}

// Picks the certificate once the client's hello, and with it the name it asks for, is known.
int choose_certificate(SSL* ssl, void*) {
  // Returning 1 keeps the certificate and key that configure loaded; returning 0 aborts the
  // handshake.
  const char* host = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  if (!host || !*host) return 1;  // no name asked for: the default certificate
  X509* cert = minter().cert_for(host);
  if (!cert) return 0;
  return SSL_use_certificate(ssl, cert) == 1 && SSL_use_PrivateKey(ssl, minter().key()) == 1;
}

}  // namespace

// Made on the first call; if openssl fails the constructor throws, and a later call tries again.
const TestCa& TestCa::instance() {
  static const TestCa ca;
  return ca;
}

TestCa::TestCa() {
  // Kept for the whole process: the folder goes with it at exit.
  static TempDir dir("tessary-test-ca");
  folder_ = dir.path();
  ca_file_ = folder_ / "ca.pem";
  ca_key_file_ = folder_ / "ca.key";
  cert_file_ = folder_ / "server.pem";
  key_file_ = folder_ / "server.key";
  const fs::path csr = folder_ / "server.csr";
  const fs::path ext = folder_ / "server.ext";
  // Each key is a fresh P-256 EC key written unencrypted (-nodes), so the later reads pass no
  // passphrase.
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  run("openssl req -x509" + ec + " -keyout " + quoted(ca_key_file_) + " -out " + quoted(ca_file_) +
      " -days 30 -subj '/CN=Tessary Test CA'"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
  run("openssl req" + ec + " -keyout " + quoted(key_file_) + " -out " + quoted(csr) +
      " -subj /CN=localhost");
  // If this file cannot be written, the signing command below fails on its -extfile and throws.
  if (std::FILE* file = std::fopen(ext.c_str(), "w")) {
    std::fputs(
        "basicConstraints=critical,CA:FALSE\n"
        "extendedKeyUsage=serverAuth\n"
        "subjectKeyIdentifier=hash\n"
        "authorityKeyIdentifier=keyid\n"
        "subjectAltName=DNS:localhost,IP:127.0.0.1\n",
        file);
    std::fclose(file);
  }
  // The default certificate takes serial 1.
  run("openssl x509 -req -in " + quoted(csr) + " -CA " + quoted(ca_file_) + " -CAkey " +
      quoted(ca_key_file_) + " -set_serial 1 -days 30 -extfile " + quoted(ext) + " -out " +
      quoted(cert_file_));
}

// Returns false before installing the callback when either file fails to load.
bool TestCa::configure(SSL_CTX& ctx) const {
  if (SSL_CTX_use_certificate_file(&ctx, cert_file_.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(&ctx, key_file_.c_str(), SSL_FILETYPE_PEM) != 1) {
    return false;
  }
  minter();  // reads the keys now rather than in the middle of a handshake
  // The callback runs on every handshake on this context, after the client hello, and replaces the
  // default only when a name was sent.
  SSL_CTX_set_cert_cb(&ctx, &choose_certificate, nullptr);
  return true;
}

}  // namespace tessary
