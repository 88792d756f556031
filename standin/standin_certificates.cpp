/*
 * Builds a short-lived certificate authority and a loopback server certificate by writing three
 * openssl config files into the folder and running the openssl tool three times: first a
 * self-signed CA, then a server key with its signing request, then the CA signing that request
 * with the server extensions. Each later step reads files that an earlier step wrote, so the order
 * is fixed. The first failure returns false and sets *error. The output paths are filled in only
 * after all three steps have succeeded, so a failed run leaves *out as it was.
 */
#include "standin_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Truncates any earlier file of that name. A short write counts as a failure, so a full disk is
// reported as "cannot write" instead of leaving a half-written config.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// Runs openssl with folder as the working directory, so the bare file names in arguments resolve
// there. On failure, *error names the subcommand (arguments[0], e.g. "req") and carries the tool's
// merged stdout and stderr output, trimmed.
bool runOpenssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A run is a failure if it does not finish within 60 seconds, crashes or exits non-zero. A
    // binary that cannot be started also lands here, because waitForFinished returns false when an
    // error occurred.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("openssl %1 failed: %2")
                         .arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

} // namespace

bool StandinCertificates::generate(const QString &folder, StandinCertificates *out, QString *error)
{
    QDir dir(folder);
    // mkpath(".") creates the folder and any missing parents, and it succeeds when the folder
    // already exists. A reused folder therefore works, and its earlier files are overwritten.
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // Owner-only access is used because both private keys are written here without a passphrase
    // (-nodes). The return value is not checked.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QByteArray caConfig = "[req]\ndistinguished_name=dn\nprompt=no\nx509_extensions=v3_ca\n"
                                "[dn]\nCN=Kestu stand-in test CA\n"
                                "[v3_ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                                "subjectKeyIdentifier=hash\n";
    const QByteArray serverConfig = "[req]\ndistinguished_name=dn\nprompt=no\n[dn]\nCN=127.0.0.1\n";
    const QByteArray serverExtensions = "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                                        "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                        "authorityKeyIdentifier=keyid\n";
    if (!writeFile(dir.filePath(QStringLiteral("ca.cnf")), caConfig)
        || !writeFile(dir.filePath(QStringLiteral("server.cnf")), serverConfig)
        || !writeFile(dir.filePath(QStringLiteral("server.ext")), serverExtensions)) {
        if (error)
            *error = QStringLiteral("cannot write into %1").arg(folder);
        return false;
    }
    // These key options are shared by both keys: a fresh P-256 elliptic-curve key with no
    // passphrase. StandinHttpServer::setIdentity reads the server key back as EC, so a different
    // key type here would need a matching change there.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The CA is self-signed, valid for 30 days, and takes its extensions from the [v3_ca] section
    // of ca.cnf.
    if (!runOpenssl(folder,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-config"),
                                QStringLiteral("ca.cnf"), QStringLiteral("-days"), QStringLiteral("30")}
                        + ecKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                      QStringLiteral("ca.crt")},
                    error))
        return false;
    if (!runOpenssl(folder,
                    QStringList{QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"),
                                QStringLiteral("server.cnf")}
                        + ecKey
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr")},
                    error))
        return false;
    if (!runOpenssl(folder,
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                     QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("30"),
                     QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                     QStringLiteral("server.crt")},
                    error))
        return false;
    // The CA's key is not needed once the server certificate is signed.
    QFile::remove(dir.filePath(QStringLiteral("ca.key")));
    out->caCertificate = dir.filePath(QStringLiteral("ca.crt"));
    out->serverCertificate = dir.filePath(QStringLiteral("server.crt"));
    out->serverKey = dir.filePath(QStringLiteral("server.key"));
    return true;
}
