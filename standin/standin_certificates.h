#pragma once
#include <QString>

// A test certificate authority and a server certificate for 127.0.0.1 and localhost,
// made with the openssl tool into a folder of their own. Nothing here is ever
// committed: the keys are made anew for every run.
struct StandinCertificates {
    QString caCertificate;     // PEM, what the client trusts
    QString serverCertificate; // PEM, signed by the CA
    QString serverKey;         // PEM, the server's private key

    // Makes the files in `folder` (created 0700). Returns false and sets *error when
    // the openssl tool fails.
    static bool generate(const QString &folder, StandinCertificates *out, QString *error);
};
