#include "secret_store.h"

#include "app_paths.h"
#include "log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("kestu");

std::unique_ptr<SecretStore> &storeSlot()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}


QJsonObject readSecretsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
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
    return QtFuture::makeReadyFuture(readSecretsFile(m_path).value(key).toString());
}

QFuture<bool> FileSecretStore::write(const QString &key, const QString &value)
{
    QJsonObject all = readSecretsFile(m_path);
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
