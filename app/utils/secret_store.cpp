#include "secret_store.h"

#include "app_paths.h"
#include "log.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <optional>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("kestu");

std::unique_ptr<SecretStore> &storeSlot()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}


// The secrets; empty when there is no file. A file (or anything else of that name) that
// does not hold a JSON object is renamed aside and read as empty: it may hold the only
// copy of a token, and reading it as "no token" must not end in overwriting it. None when
// it could not even be moved aside, or when it is a symbolic link: then nothing may be
// written over it.
std::optional<QJsonObject> readSecretsFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QJsonObject();
    if (info.isSymLink()) {
        // Followed, it would give a token from a file elsewhere, and the write would put the
        // token there (and the store's mode on it). The link and its file stay as they are.
        qWarning().noquote() << QStringLiteral("The secrets file %1 is a symbolic link. It is not followed: the "
                                               "file it points to is neither read nor written, and no token is "
                                               "kept in it.")
                                    .arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error == QJsonParseError::NoError && document.isObject())
            return document.object();
    }
    const QString base = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = base;
    for (int n = 1; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n)
        aside = base + QLatin1Char('.') + QString::number(n);
    if (!QDir().rename(path, aside)) {
        qWarning().noquote() << QStringLiteral("The secrets file %1 could not be read nor moved aside.").arg(path);
        return std::nullopt;
    }
    qWarning().noquote() << QStringLiteral("The secrets file %1 could not be read; it was kept as %2.").arg(path, aside);
    return QJsonObject();
}

} // namespace

SecretStore *SecretStore::instance()
{
    auto &slot = storeSlot();
    if (!slot) {
        slot = std::make_unique<KeychainSecretStore>(
            std::make_unique<FileSecretStore>(AppPaths::configDir() + QStringLiteral("/secrets.json")));
    }
    return slot.get();
}

void SecretStore::setInstance(std::unique_ptr<SecretStore> store)
{
    storeSlot() = std::move(store);
}

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

QFuture<QString> FileSecretStore::read(const QString &key)
{
    return QtFuture::makeReadyFuture(readSecretsFile(m_path).value_or(QJsonObject()).value(key).toString());
}

QFuture<bool> FileSecretStore::write(const QString &key, const QString &value)
{
    const std::optional<QJsonObject> read = readSecretsFile(m_path);
    if (!read)
        return QtFuture::makeReadyFuture(false);
    QJsonObject all = *read;
    if (value.isEmpty())
        all.remove(key);
    else
        all.insert(key, value);
    QSaveFile file(m_path);
    // The file is created readable by the user alone before anything is written to it.
    if (!file.open(QIODevice::WriteOnly))
        return QtFuture::makeReadyFuture(false);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    const bool ok = file.commit();
    if (ok)
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return QtFuture::makeReadyFuture(ok);
}

KeychainSecretStore::KeychainSecretStore(std::unique_ptr<SecretStore> fallback)
    : m_fallback(std::move(fallback))
{
}

namespace {

// A keyring that does not answer at all must not hold the start up.
constexpr int kKeyringTimeoutMs = 3000;

bool keyringUnavailable(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented
        || error == QKeychain::OtherError || error == QKeychain::AccessDenied;
}

} // namespace

QFuture<QString> KeychainSecretStore::read(const QString &key)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    auto done = std::make_shared<bool>(false);
    SecretStore *fallback = m_fallback.get();
    auto finishWith = [promise, done](const QString &value) {
        if (*done)
            return;
        *done = true;
        promise->addResult(value);
        promise->finish();
    };
    QObject::connect(job, &QKeychain::Job::finished, job, [=](QKeychain::Job *) {
        if (job->error() == QKeychain::NoError) {
            finishWith(job->textData());
        } else if (job->error() == QKeychain::EntryNotFound) {
            // Nothing in the keyring; a token saved while it was unavailable may be in the file.
            fallback->read(key).then([=](const QString &v) { finishWith(v); });
        } else {
            Log::d(QStringLiteral("keyring unavailable (%1), using the private file").arg(job->error()));
            fallback->read(key).then([=](const QString &v) { finishWith(v); });
        }
    });
    QTimer::singleShot(kKeyringTimeoutMs, job, [=] {
        fallback->read(key).then([=](const QString &v) { finishWith(v); });
    });
    job->start();
    return promise->future();
}

QFuture<bool> KeychainSecretStore::write(const QString &key, const QString &value)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto done = std::make_shared<bool>(false);
    SecretStore *fallback = m_fallback.get();
    auto finishWith = [promise, done](bool ok) {
        if (*done)
            return;
        *done = true;
        promise->addResult(ok);
        promise->finish();
    };
    QKeychain::Job *job;
    if (value.isEmpty()) {
        auto *del = new QKeychain::DeletePasswordJob(kService);
        del->setKey(key);
        job = del;
    } else {
        auto *w = new QKeychain::WritePasswordJob(kService);
        w->setKey(key);
        w->setTextData(value);
        job = w;
    }
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [=](QKeychain::Job *) {
        const auto error = job->error();
        if (error == QKeychain::NoError || (value.isEmpty() && error == QKeychain::EntryNotFound)) {
            // The keyring holds it now: no copy may stay behind in the file.
            fallback->write(key, QString()).then([=](bool) { finishWith(true); });
        } else if (keyringUnavailable(error) || error == QKeychain::CouldNotDeleteEntry) {
            fallback->write(key, value).then([=](bool ok) { finishWith(ok); });
        } else {
            finishWith(false);
        }
    });
    QTimer::singleShot(kKeyringTimeoutMs, job, [=] {
        fallback->write(key, value).then([=](bool ok) { finishWith(ok); });
    });
    job->start();
    return promise->future();
}
