#pragma once
// The stand-in for the makers' app server: the signed protocol, the JSON envelope and
// the sync, account, other, console and statistics families, with a store per user,
// its own signature check, switches for faults per path and a log of what it received.

#include "standin_certificates.h"
#include "standin_http.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

class StandinServer : public QObject {
    Q_OBJECT
public:
    // What a path does instead of answering normally.
    struct Fault {
        enum class Kind {
            Status,    // an HTTP status (with a JSON body that must not be read)
            Delay,     // answers normally after `delayMs`
            Gate,      // answers normally once releaseGate(path) is called
            Malformed, // 200 with a body that is not JSON
            Truncated, // 200 with the envelope cut in half
            Refuse,    // an envelope with `code` and `message`
            Body,      // 200 with `body` as it is
            Drop,      // closes the connection without an answer
            Silent,    // keeps the connection open and never answers
        };
        Kind kind = Kind::Status;
        int status = 502;
        int delayMs = 0;
        int code = 0;
        QString message;
        QByteArray body;
        int times = -1; // how many requests it applies to; -1 for every one

        static Fault make(Kind kind) { Fault f; f.kind = kind; return f; }
        static Fault httpStatus(int status) { Fault f = make(Kind::Status); f.status = status; return f; }
        static Fault delay(int ms) { Fault f = make(Kind::Delay); f.delayMs = ms; return f; }
        static Fault gate() { return make(Kind::Gate); }
        static Fault malformed() { return make(Kind::Malformed); }
        static Fault truncated() { return make(Kind::Truncated); }
        static Fault refuse(int code, const QString &message) { Fault f = make(Kind::Refuse); f.code = code; f.message = message; return f; }
        static Fault rawBody(const QByteArray &body) { Fault f = make(Kind::Body); f.body = body; return f; }
        static Fault drop() { return make(Kind::Drop); }
        static Fault silent() { return make(Kind::Silent); }
    };

    struct LoggedRequest {
        QString method;
        QString path;
        FieldList headers;
        FieldList fields; // the query of a GET, the form of a POST
        bool signatureValid = false;
        qint64 userId = -1; // the signed-in user, -1 when the token was not recognised
    };

    struct User {
        qint64 userId = 0;
        QString phone;
        QString username;
        QString avatar;
        int gender = 0;
        bool isSeedUser = false;
        QString qqId, wxId, appleId;
    };

    explicit StandinServer(QObject *parent = nullptr);
    ~StandinServer() override;

    // Makes the certificates (in `runFolder`, else a private temporary folder) and
    // listens on 127.0.0.1. Port 0 picks a free one.
    bool start(quint16 port = 0, const QString &runFolder = QString());
    QString errorString() const { return m_error; }
    quint16 port() const;
    QString baseUrl() const;
    QString caCertificateFile() const { return m_certificates.caCertificate; }
    QString signSalt() const { return m_salt; }
    void setSignSalt(const QString &salt) { m_salt = salt; }
    // Writes the INI file that points the planner, every address it knows, at this server.
    bool writeConfig(const QString &path) const;
    // The default avatar picture that this server serves (a PNG).
    static constexpr const char *kDefaultAvatarPath = "/avatar/default.png";
    QString defaultAvatarUrl() const;
    static QByteArray defaultAvatarPng();
    // A connection that sends nothing for this long while no answer is pending is closed.
    void setIdleTimeoutMs(int ms) { m_http->setIdleTimeoutMs(ms); }

    // ---- keeping the state between runs ----
    // Keeps the users, tokens, SMS codes, stores, focus records and the sync clock's
    // high-water mark in `path` (JSON, mode 0600): loads it now when it exists, then
    // writes it before each answer to a request that changed something and after each
    // change made through this class. Fault switches, gates, fixtures, pending QR sign-ins
    // and the request log are not kept. A file that cannot be read is renamed aside
    // (see stateWarning()) and the server goes on empty. Returns false, keeps nothing and
    // sets errorString() when the file could neither be read nor moved aside.
    bool setStateFile(const QString &path);
    QString stateFile() const { return m_statePath; }
    // Why the state file was set aside, with the name it now has; empty when it was not.
    QString stateWarning() const { return m_stateWarning; }
    // Writes the state file now if something changed since it was last written.
    bool saveState();

    // ---- users and tokens ----
    // Adds a user with a token that is accepted at once (tests). Returns the user id.
    qint64 seedUser(const QString &token, const QString &phone = QString(), const QString &username = QString());
    // The id that the next new user gets (ids only grow: a lower one than the next is kept).
    void setNextUserId(qint64 userId) { m_nextUserId = std::max(m_nextUserId, userId); }
    // Marks the user as a seed user (an early supporter) or takes the mark away; false
    // for an unknown user. Sign-in and the account refresh report the mark.
    bool setSeedUser(qint64 userId, bool seed);
    std::optional<User> user(qint64 userId) const;
    QList<qint64> userIds() const;
    qint64 userIdForToken(const QString &token) const;
    // The code that the last "SMS" to this phone carried.
    QString lastSmsCode(const QString &phone) const { return m_smsCodes.value(phone); }

    // ---- the clock of sync times ----
    // An empty function puts back the system clock.
    void setClock(std::function<qint64()> clock) { m_clock = clock ? std::move(clock) : systemClock(); }

    // ---- the sync store ----
    // kind: "category", "tag", "todoTags", "velk", "todo"
    QList<QJsonObject> records(qint64 userId, const QString &kind) const;
    // Puts a record as another device would have uploaded it; returns it with its uuid,
    // version (from `record` or 1), syncTime, syncState (100 unless given) and trend.
    QJsonObject putRecord(qint64 userId, const QString &kind, QJsonObject record);
    QJsonArray tomatoes(qint64 userId) const { return m_tomatoes.value(userId); }

    // ---- the desktop QR sign-in ----
    QString lastTempToken() const { return m_lastTempToken; }
    // The phone of `userId` scans the code (state 1), confirms it (2), or it expires (3).
    bool scanTempToken(const QString &tempToken, qint64 userId);
    bool confirmTempToken(const QString &tempToken);
    bool expireTempToken(const QString &tempToken);
    // How long "/account/getScanState" waits for a change before it answers.
    void setScanPollHoldMs(int ms) { m_scanHoldMs = ms; }

    // ---- fixtures ----
    void setAppUpdate(const QJsonObject &data) { m_appUpdate = data; }
    void setLaunchDialog(const QJsonObject &data) { m_launchDialog = data; }
    void setStatistics(const QJsonObject &data) { m_statistics = data; }
    void setCosInfo(const QJsonObject &data) { m_cosInfo = data; }

    // ---- faults ----
    void setFault(const QString &path, const Fault &fault) { m_faults.insert(path, fault); }
    void clearFaults();
    void releaseGate(const QString &path);
    // Accepted connections wait before their TLS handshake while held.
    void setHoldHandshake(bool hold);

    // ---- what it received ----
    // The last kLogLimit requests, oldest first.
    static constexpr int kLogLimit = 1000;
    QList<LoggedRequest> log() const { return m_log; }
    QList<LoggedRequest> log(const QString &path) const;
    void clearLog() { m_log.clear(); }

    // Every path it serves, with its method ("GET" or "POST").
    static QList<QPair<QString, QString>> paths();

signals:
    void smsCodeSent(const QString &phone, const QString &code);
    void tempTokenIssued(const QString &tempToken);
    void requestLogged(const QString &path);

private:
    struct Reply {
        int code = 200;
        QString message = QStringLiteral("success");
        QJsonValue data = QJsonObject();
    };
    using Respond = std::function<void(const Reply &)>;
    struct Call {
        const HttpRequest &request;
        FieldList fields;
        qint64 userId; // -1 when not signed in
        QString field(const QString &name) const;
        bool hasField(const QString &name) const;
    };

    struct TempToken {
        int state = 0; // 0 waiting, 1 scanned, 2 confirmed, 3 expired
        qint64 userId = -1;
        QList<std::pair<int, Respond>> waiting; // held getScanState answers by poll id
    };

    static std::function<qint64()> systemClock();
    void handle(const HttpRequest &request, HttpResponder responder);
    void dispatch(const HttpRequest &request, HttpResponder responder);
    void answer(HttpResponder responder, const Reply &reply, bool truncate = false);
    bool signatureValid(const HttpRequest &request, const FieldList &fields) const;
    qint64 nextSyncTime();
    QJsonObject loginResult(qint64 userId, int type);
    QString avatarOf(const User &user) const;
    void changed() { m_stateDirty = true; }
    QJsonObject stateToJson() const;
    bool stateFromJson(const QJsonObject &state);
    void notifyScanWaiters(const QString &tempToken);

    // the families
    void syncCall(const QString &verb, const QString &kind, const Call &call, const Respond &respond);
    void accountCall(const QString &name, const Call &call, const Respond &respond);
    void statisticsCall(const Call &call, const Respond &respond);

    StandinHttpServer *m_http;
    std::unique_ptr<QTemporaryDir> m_tempFolder;
    StandinCertificates m_certificates;
    QString m_error;
    QString m_salt;
    std::function<qint64()> m_clock;
    qint64 m_lastSyncTime = 0;
    qint64 m_nextUuid = 1000;
    qint64 m_nextUserId = 100;

    QHash<qint64, User> m_users;
    QHash<QString, qint64> m_tokens; // token -> user id
    QHash<QString, QString> m_smsCodes; // phone -> code
    QHash<qint64, QHash<QString, QList<QJsonObject>>> m_store;
    QHash<qint64, QJsonArray> m_tomatoes;
    QHash<QString, TempToken> m_tempTokens;
    QString m_lastTempToken;
    int m_scanHoldMs = 1000;
    int m_nextPollId = 0;

    QJsonObject m_appUpdate, m_launchDialog, m_statistics, m_cosInfo;
    QHash<QString, Fault> m_faults;
    QHash<QString, QList<std::function<void()>>> m_gates;
    QList<LoggedRequest> m_log;

    QString m_statePath;
    QString m_stateWarning;
    bool m_stateDirty = false;
};
