#pragma once
// A key and a certificate signed by itself, made fresh by each test that needs one
// (no key material lives in the repository).

#include <string>

namespace Norq::Testing {

struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;

    // An EC P-256 key and a certificate valid for an hour whose subject alternative
    // names are `subjectAltName` in OpenSSL's form ("DNS:localhost,IP:127.0.0.1").
    static TestCertificate SelfSigned(const std::string& subjectAltName);
};

}  // namespace Norq::Testing
