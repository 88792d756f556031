#pragma once
// The one client of the app server. Every call is an HTTPS request with thirteen
// signed headers, its fields as a multipart form (POST) or as the query (GET), and an
// answer in the JSON envelope {"code", "msg", "data"}.

#include "generated/json/json_convert.h"
#include "network/api/api_method.h"
#include "network/api/base_entity.h"
#include "network/api/error_entity.h"
#include "utils/convert_util.h"
#include "utils/log.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QScopeGuard>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QSslConfiguration;

class DioManager : public QObject {
    Q_OBJECT
public:
    // One call's arguments. Callbacks run on the UI thread, before the returned result
    // is delivered, at most one of them, and only while `context` (when given) lives.
    template <class T> struct Options {
        OrderedMap data;   // POST: the multipart form, in this order; absent values are left out
        OrderedMap params; // GET: the query
        std::function<void(const T &)> success;
        std::function<void(const ErrorEntity &)> error;
        QObject *context = nullptr;
    };

    // A failure of the transport, before any envelope was read.
    struct TransportFailure {
        enum class Kind { Cancelled, ConnectTimeout, SendTimeout, ReceiveTimeout, BadStatus, Other };
        Kind kind = Kind::Other;
        int status = 0;
        QString text; // the reason phrase of a bad status, or the underlying error's text
    };

    // What the transport gave: a failure, or a body of a good status.
    struct RawAnswer {
        std::optional<TransportFailure> failure;
        QByteArray body;
    };

    static DioManager &instance();

    // Sends one call and completes with the envelope, or none when no envelope could be
    // read (offline, transport failure, malformed answer).
    template <class T>
    QCoro::Task<std::optional<BaseEntity<T>>> request(ApiMethod method, QString path, Options<T> options = {});

    // The thirteen headers, in order.
    OrderedMap getHeader(ApiMethod method, const OrderedMap &params, const OrderedMap &data) const;
    static ErrorEntity createErrorEntity(const TransportFailure &failure);
    // Only a definite "disconnected" counts as offline; no plug-in counts as online.
    bool isConnectedNetwork() const;

    // The text form of a field value: integers in decimal, booleans "true"/"false",
    // texts unchanged; an absent value (null QVariant) gives none.
    static std::optional<QString> valueText(const QVariant &value);

    // The TLS settings of every request: the system's CAs plus the configured extra CA.
    static QSslConfiguration tlsConfiguration();

    static QString parseFailureText();
    static QString offlineText();

    // Drops kept-alive connections (tests that restart or reconfigure the server).
    void clearConnectionsForTesting();

    // Calls to `path` that went out so far, and those of them not finished yet (a call
    // finishes after its callbacks have run). A caller that asks again from its callback
    // keeps its path open without a break, so tests can tell "stopped" from "between two
    // questions" without waiting a fixed time.
    int sentCount(const QString &path) const { return m_sent.value(path); }
    int openCount(const QString &path) const { return m_open.value(path); }
    // Calls to `path` that went out whole and got no answer within the receive time-out:
    // the server may still be working on them.
    int timedOutCount(const QString &path) const { return m_timedOut.value(path); }

private:
    DioManager();
    QCoro::Task<RawAnswer> send(ApiMethod method, QString path, OrderedMap data, OrderedMap params);

    struct Envelope {
        int code = 0;
        QString message;
        QJsonValue data;
    };
    static std::optional<Envelope> readEnvelope(const QByteArray &body);
    static void guarded(const std::function<void()> &callback);

    QPointer<QNetworkAccessManager> m_nam;
    // The replies of the calls still waiting for their answers.
    QSet<QNetworkReply *> m_waiting;
    QHash<QString, int> m_sent;
    QHash<QString, int> m_open;
    QHash<QString, int> m_timedOut;
};

template <class T>
QCoro::Task<std::optional<BaseEntity<T>>> DioManager::request(ApiMethod method, QString path, Options<T> options)
{
    const QPointer<QObject> context(options.context);
    const bool hasContext = options.context != nullptr;
    auto alive = [context, hasContext] { return !hasContext || !context.isNull(); };
    auto fail = [&options, &alive](const ErrorEntity &error) {
        if (options.error && alive())
            guarded([&] { options.error(error); });
    };
    auto parseFailed = [&fail] { fail(ErrorEntity{-1, parseFailureText()}); };

    if (!isConnectedNetwork()) {
        fail(ErrorEntity{404, offlineText()});
        co_return std::nullopt;
    }

    ++m_sent[path];
    ++m_open[path];
    const auto finished = qScopeGuard([this, path] { --m_open[path]; });
    const RawAnswer raw = co_await send(method, path, options.data, options.params);
    if (raw.failure) {
        if (raw.failure->kind == TransportFailure::Kind::ReceiveTimeout)
            ++m_timedOut[path];
        fail(createErrorEntity(*raw.failure));
        co_return std::nullopt;
    }

    const std::optional<Envelope> envelope = readEnvelope(raw.body);
    if (!envelope) {
        parseFailed();
        co_return std::nullopt;
    }

    BaseEntity<T> entity;
    entity.code = envelope->code;
    entity.message = envelope->message;
    const bool hasData = !envelope->data.isNull() && !envelope->data.isUndefined();
    if (hasData) {
        try {
            entity.data = jsonConvert().fromJsonAsT<T>(envelope->data);
        } catch (const JsonTypeError &) {
            // A refusal's data is never read; a success whose data has the wrong shape
            // fails the call.
            if (entity.code == 200) {
                parseFailed();
                co_return std::nullopt;
            }
        }
    }

    if (entity.code == 200) {
        if (options.success) {
            std::optional<T> value = entity.data;
            if constexpr (std::is_same_v<T, Dynamic>) {
                if (!value)
                    value = Dynamic{}; // the placeholder
            }
            if (!value) {
                // A record was asked for and the answer has none that fits it. Without a
                // success callback the caller gets the envelope without data instead.
                parseFailed();
                co_return std::nullopt;
            }
            if (alive())
                guarded([&] { options.success(*value); });
        }
    } else {
        fail(ErrorEntity{entity.code, entity.message});
    }
    co_return entity;
}
