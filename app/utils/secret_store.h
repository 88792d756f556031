#pragma once
#include <QFuture>
#include <QString>
#include <memory>

// Where secrets (the login token) live: the system keyring, or, where no keyring
// answers, a file readable only by the user. Never the settings file, never a log.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // An absent secret reads as "".
    virtual QFuture<QString> read(const QString &key) = 0;
    // Writing "" deletes the secret.
    virtual QFuture<bool> write(const QString &key, const QString &value) = 0;

    static SecretStore *instance();
    // Tests install a fake; nullptr restores the default store.
    static void setInstance(std::unique_ptr<SecretStore> store);
};

// The 0600 file in the config folder.
class FileSecretStore : public SecretStore {
public:
    explicit FileSecretStore(QString path);
    QFuture<QString> read(const QString &key) override;
    QFuture<bool> write(const QString &key, const QString &value) override;
    QString path() const { return m_path; }

private:
    QString m_path;
};

// The keyring through QtKeychain; each call falls back to the file store when the
// keyring does not answer.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(std::unique_ptr<SecretStore> fallback);
    QFuture<QString> read(const QString &key) override;
    QFuture<bool> write(const QString &key, const QString &value) override;

private:
    std::unique_ptr<SecretStore> m_fallback;
};
