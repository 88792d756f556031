/*
 * Runs a loopback HTTPS server that answers the planner's account, sync, statistics and console
 * paths from in-memory state, and lets tests inject faults per path. Every request passes through
 * handle, which logs it and applies any fault, and then through dispatch. dispatch checks path,
 * method, form, signature and sign-in before routing to syncCall, accountCall or statisticsCall.
 * Replies are code/msg/data envelopes sent through answer, which saves the state first. Users,
 * tokens, SMS codes, synced records, focus records and the counters are saved as JSON to an
 * optional state file by saveState and read back by setStateFile.
 */
#include "standin_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <algorithm>

namespace {

// The message sent with code 20003 whenever a path that needs a sign-in arrives without a valid
// token and userId pair.
const QString kLoginExpired = QStringLiteral("登录已过期，请重新登录");
// The format number written into the state file. stateFromJson refuses a file with any other
// value, and setStateFile then moves that file aside.
const int kStateFormat = 1;

// ---- what each synced kind stores ----
struct KindSpec {
    QString name;
    // The field that add uses to find an existing record of this kind. It is typed 's' in every
    // kind, so the string comparison in syncCall applies.
    QString keyField;
    QList<QPair<QString, char>> fields; // synced fields with their types: s text, i integer, b boolean
    // Whether records carry a trend counter, which starts at 1 when a record is created and rises
    // by one on each accepted update.
    bool hasTrend;
    // These lists only feed the signature through pathSpecs. Stored values come from fields, and
    // signatureValid sorts the names, so only which names are listed matters there.
    QStringList addFields, updateFields, deleteFields; // in the order the client sends them
};

const QList<QPair<QString, char>> &todoFields()
{
    static const QList<QPair<QString, char>> fields = {
        {"parentIndexId", 's'}, {"subImages", 's'}, {"todoIndexId", 's'}, {"todoNoticeList", 's'},
        {"categoryIndexId", 's'}, {"groupIndexId", 's'}, {"title", 's'}, {"focusLength", 'i'},
        {"content", 's'}, {"dateYear", 'i'}, {"dateMonth", 'i'}, {"dateDay", 'i'}, {"complete", 'b'},
        {"importantLevel", 'i'}, {"generateTime", 'i'}, {"completeTime", 'i'}, {"hasSubTodos", 'b'},
        {"repeatMode", 'i'}, {"endMode", 'i'}, {"endCount", 'i'}, {"number", 'i'}, {"endDateYear", 'i'},
        {"endDateMonth", 'i'}, {"endDateDay", 'i'}, {"festivalMode", 'i'}, {"lunarMode", 'i'},
        {"timeHour", 'i'}, {"timeMinute", 'i'}, {"selectedWeeks", 's'}, {"selectedMonths", 's'},
        {"selectedYearsMonth", 'i'}, {"selectedYearsDay", 'i'}, {"selectedYearsMonthLunar", 'i'},
        {"selectedYearsDayLunar", 'i'}, {"dateYear2", 'i'}, {"dateMonth2", 'i'}, {"dateDay2", 'i'},
        {"timeHour2", 'i'}, {"timeMinute2", 'i'}, {"workMode", 'i'}, {"repeatPeriod", 'i'}, {"isAllDay", 'b'},
        {"isPeriod", 'b'}, {"isJumpWeekends", 'b'},
    };
    return fields;
}

QStringList names(const QList<QPair<QString, char>> &fields)
{
    QStringList out;
    for (const auto &f : fields)
        out << f.first;
    return out;
}

// Built once. kindSpec and pathSpecs hold references into this static list, which stay valid for
// the life of the program.
const QList<KindSpec> &kinds()
{
    static const QList<KindSpec> specs = [] {
        QList<KindSpec> list;
        list.append({"category", "categoryIndexId", {{"categoryIndexId", 's'}, {"parentIndexId", 's'}, {"title", 's'}}, true,
                     {"categoryIndexId", "parentIndexId", "title", "version"},
                     {"categoryIndexId", "parentIndexId", "title", "trend", "version", "syncTime", "uuid"},
                     {"uuid", "todoIndexId", "version", "syncTime"}});
        list.append({"tag", "tagIndexId", {{"tagIndexId", 's'}, {"title", 's'}}, true,
                     {"tagIndexId", "title", "version"},
                     {"tagIndexId", "title", "trend", "version", "syncTime", "uuid"},
                     {"uuid", "tagIndexId", "version", "syncTime"}});
        list.append({"todoTags", "todoTagsIndexId",
                     {{"todoTagsIndexId", 's'}, {"tagIndexId", 's'}, {"todoIndexId", 's'}}, false,
                     {"todoTagsIndexId", "tagIndexId", "todoIndexId", "version"},
                     {"todoTagsIndexId", "todoIndexId", "tagIndexId", "version", "syncTime", "uuid"},
                     {"uuid", "todoTagsIndexId", "version", "syncTime"}});
        list.append({"velk", "velkIndexId",
                     {{"velkIndexId", 's'}, {"todoIndexId", 's'}, {"velkType", 'i'}, {"startDate", 's'}}, true,
                     {"velkIndexId", "todoIndexId", "velkType", "startDate", "version"},
                     {"velkIndexId", "todoIndexId", "startDate", "velkType", "trend", "version", "syncTime", "uuid"},
                     {"uuid", "velkIndexId", "version", "syncTime"}});
        const QStringList todoAdd = names(todoFields()) << QStringLiteral("version");
        list.append({"todo", "todoIndexId", todoFields(), true, todoAdd,
                     QStringList(todoAdd) << "trend" << "syncTime" << "uuid",
                     {"uuid", "todoIndexId", "version", "syncTime"}});
        return list;
    }();
    return specs;
}

// A linear search over the five kinds. It returns nullptr for an unknown kind, such as one parsed
// from /sync/pullFoo.
const KindSpec *kindSpec(const QString &name)
{
    for (const KindSpec &k : kinds())
        if (k.name == name)
            return &k;
    return nullptr;
}

// Upper-cases only the first character, so "velk" becomes "Velk".
QString capitalised(const QString &kind)
{
    return kind.left(1).toUpper() + kind.mid(1);
}

// ---- every path: method, fields (for the signature), whether a sign-in is needed ----
struct PathSpec {
    QString path;
    QString method;
    // Every field the endpoint's signature covers. Any of these that the client leaves out is
    // signed as "null".
    QStringList fields;
    // When true, dispatch refuses the call with 20003 unless the token and userId headers name an
    // existing user.
    bool needsLogin;
};

// Lists four POST paths per kind (pull, add, update and delete), twenty in all, followed by the
// fixed sync, account, other, console and statistics paths. dispatch answers 404 for any path not
// listed here, except the default avatar.
const QList<PathSpec> &pathSpecs()
{
    static const QList<PathSpec> specs = [] {
        QList<PathSpec> list;
        for (const KindSpec &k : kinds()) {
            const QString noun = capitalised(k.name);
            list.append({"/sync/pull" + noun, "POST", {"latestTime"}, true});
            list.append({"/sync/add" + noun, "POST", k.addFields, true});
            list.append({"/sync/update" + noun, "POST", k.updateFields, true});
            list.append({"/sync/delete" + noun, "POST", k.deleteFields, true});
        }
        list.append({"/sync/syncTomato", "POST", {"dataList"}, true});
        list.append({"/account/getVerifyCode", "POST", {"phone", "codeType"}, false});
        list.append({"/account/verifyCode", "POST", {"needCheck", "phone", "code"}, false});
        list.append({"/account/socialAccountLogin", "POST",
                     {"socialType", "needCheck", "uid", "username", "avatar", "gender"}, false});
        list.append({"/account/pcGetTempToken", "GET", {}, false});
        list.append({"/account/getScanState", "POST", {"tempToken"}, false});
        list.append({"/account/tempTokenLogin", "POST", {"userId", "tempToken"}, false});
        list.append({"/account/queryTempToken", "POST", {"tempToken"}, true});
        list.append({"/account/confirmPcLogin", "POST", {"tempToken", "arg"}, true});
        list.append({"/account/refreshState", "GET", {}, true});
        list.append({"/account/queryUserInfo/v1", "GET", {}, true});
        list.append({"/account/updateUsername/v1", "POST", {"username"}, true});
        list.append({"/account/updateGender/v1", "POST", {"gender"}, true});
        list.append({"/account/updateMobile/v1", "POST", {"mobile", "code"}, true});
        list.append({"/account/updateAvatar/v1", "POST", {"avatar"}, true});
        list.append({"/account/bindApple/v1", "POST", {"appleId"}, true});
        list.append({"/account/bindQQ/v1", "POST", {"qqId"}, true});
        list.append({"/account/bindWX/v1", "POST", {"wxId"}, true});
        list.append({"/account/deleteApple/v1", "POST", {}, true});
        list.append({"/account/deleteQQ/v1", "POST", {}, true});
        list.append({"/account/deleteWX/v1", "POST", {}, true});
        list.append({"/account/deleteAllAccount/v1", "POST", {}, true});
        list.append({"/other/getCosInfo/v1", "GET", {}, true});
        list.append({"/other/getCosInfoSubImage/v1", "GET", {}, true});
        list.append({"/console/appUpdate/v1", "GET", {}, false});
        list.append({"/console/launchDialog", "GET", {}, false});
        list.append({"/console/getBindCode", "GET", {}, true});
        list.append({"/console/sendTestMsg", "GET", {"isDebug"}, true});
        list.append({"/statistics/getStatisticsData/v1", "GET",
                     {"focusAndThingsYear", "focusAndThingsMonth", "focusAndThingsDay", "timeLengthDistributeFromYear",
                      "timeLengthDistributeFromMonth", "timeLengthDistributeFromDay", "timeLengthDistributeToYear",
                      "timeLengthDistributeToMonth", "timeLengthDistributeToDay", "monthTimeDistributeYear",
                      "monthTimeDistributeMonth", "yearTimeDistributeYear", "timeLengthDistributeType"},
                     true});
        return list;
    }();
    return specs;
}

// Returns the first exact match. Paths are case-sensitive and include any /v1 suffix.
const PathSpec *pathSpec(const QString &path)
{
    for (const PathSpec &p : pathSpecs())
        if (p.path == path)
            return &p;
    return nullptr;
}

// Returns the MD5 digest as upper-case hex, 32 characters long, which is the form the sign header
// is compared in.
QString md5Upper(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

// Draws each character independently and uniformly from alphabet using the global generator. For
// example, length 4 over "0123456789" gives an SMS code such as "0427".
QString randomText(int length, const char *alphabet)
{
    const int n = int(qstrlen(alphabet));
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(n)]);
    return out;
}

// Converts a form value according to its KindSpec type. 'i' gives a number, or keeps the text when
// it is not a number, so "" and "abc" stay strings. 'b' is true only for "true" or "1". Any other
// type stays text.
QJsonValue typed(const QString &text, char type)
{
    if (type == 'i') {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        return ok ? QJsonValue(v) : QJsonValue(text);
    }
    if (type == 'b')
        return QJsonValue(text == QLatin1String("true") || text == QLatin1String("1"));
    return QJsonValue(text);
}

// Example: code 20001 with undefined data gives {"code":20001,"msg":"..."}. Data is included
// whenever it is defined, so an empty object or array is still sent.
QByteArray envelope(int code, const QString &message, const QJsonValue &data)
{
    QJsonObject object{{"code", code}, {"msg", message}};
    if (!data.isUndefined())
        object.insert(QStringLiteral("data"), data);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Returns the first field with exactly that name, case-sensitive, or an empty string when it is
// absent; hasField tells those two cases apart.
QString StandinServer::Call::field(const QString &name) const
{
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return QString();
}

bool StandinServer::Call::hasField(const QString &name) const
{
    return std::any_of(fields.cbegin(), fields.cend(), [&](const auto &f) { return f.first == name; });
}

// The salt is random for each server object and reaches the client only through writeConfig, so a
// request signed with any other salt fails. The console and /other/ paths answer the m_appUpdate,
// m_launchDialog and m_cosInfo objects set up here.
StandinServer::StandinServer(QObject *parent)
    : QObject(parent), m_http(new StandinHttpServer(this)),
      m_salt(randomText(30, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")),
      m_clock(systemClock())
{
    m_http->setHandler([this](const HttpRequest &request, HttpResponder responder) { handle(request, responder); });
    m_appUpdate = QJsonObject{{"lastestVersionName", "2.5.2"}, {"lastestVersionCode", 25200},
                              {"updateContent", ""}, {"downloadUrl", "https://kestu.app/download"},
                              {"huaweiValid", false}, {"miuiValid", false}, {"oppoValid", false},
                              {"vivoValid", false}, {"meizuValid", false}, {"isForce", false}, {"isBeta", false}};
    // No notice by default: a notice is shown only when its id is above the stored one (-1).
    m_launchDialog = QJsonObject{{"id", -1}, {"type", 0}, {"title", ""}, {"image", ""}, {"param1", ""},
                                 {"param2", ""}, {"param3", ""}, {"param4", ""}};
    m_cosInfo = QJsonObject{{"expiredTime", 0}, {"expiration", ""},
                            {"credentials", QJsonObject{{"sessionToken", "standin-session"},
                                                        {"tmpSecretId", "standin-id"},
                                                        {"tmpSecretKey", "standin-key"}}},
                            {"requestId", "standin"}, {"startTime", 0}};
}

// Writes any unsaved state. With no state file set, saveState does nothing.
StandinServer::~StandinServer()
{
    saveState();
}

// An empty runFolder puts the certificates in a temporary directory that this object owns and that
// is removed with it. The server listens on loopback only; port 0 lets the system choose a port,
// which port() then reports. On failure, m_error holds the reason.
bool StandinServer::start(quint16 port, const QString &runFolder)
{
    QString folder = runFolder;
    if (folder.isEmpty()) {
        m_tempFolder = std::make_unique<QTemporaryDir>();
        folder = m_tempFolder->path();
    }
    if (!StandinCertificates::generate(folder, &m_certificates, &m_error))
        return false;
    if (!m_http->setIdentity(m_certificates.serverCertificate, m_certificates.serverKey, &m_error))
        return false;
    if (!m_http->listen(QHostAddress::LocalHost, port)) {
        m_error = m_http->errorString();
        return false;
    }
    return true;
}

quint16 StandinServer::port() const
{
    return m_http->serverPort();
}

QString StandinServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

// Decoded once into a function-local static and served to GET requests on kDefaultAvatarPath.
QByteArray StandinServer::defaultAvatarPng()
{
    // A 64 x 64 grey head and shoulders.
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAEAAAABACAIAAAAlC+aJAAAAr0lEQVR42u3YsRWAIAxF0b//CNYu4EYWVk5hj41CCJC8cxjg3SoJ"
        "Oq976ScAAAAAAAAAAAAAAMq37Ufx1gC8u3tL5FxvbpB/va1BQ+oNDRpVb2UAsDqgpd7EAAAAgOQA5gAAlrkQ63SEgybCSRnhqOdf"
        "CAAAAEziTMtc+zXTztDY9HaGJqmvNmie+jqDpqqvMGQC+NT/NaQBeNb/MuQA+Nd/NwAAAAAAgP4AJnFHwAMVdotEZOcUeAAAAABJ"
        "RU5ErkJggg==");
    return png;
}

QString StandinServer::defaultAvatarUrl() const
{
    return baseUrl() + QLatin1String(kDefaultAvatarPath);
}

// An empty avatar stands for the default picture served by this server.
QString StandinServer::avatarOf(const User &user) const
{
    return user.avatar.isEmpty() ? defaultAvatarUrl() : user.avatar;
}

bool StandinServer::writeConfig(const QString &path) const
{
    // Every address the planner knows points here, so that nothing it does leaves the
    // machine: the pictures' public bases, the default avatar (served by this server) and
    // the web pages (answered "no such path").
    QSettings ini(path, QSettings::IniFormat);
    // The address includes the port chosen by listen, so this is only meaningful after start has
    // succeeded. The CA file and the salt are what let the client trust the certificate and sign
    // its requests.
    const QString base = baseUrl();
    ini.setValue(QStringLiteral("server/baseUrl"), base);
    ini.setValue(QStringLiteral("storage/avatarPublicBase"), base + QStringLiteral("/avatar/"));
    ini.setValue(QStringLiteral("storage/subImagePublicBase"), base + QStringLiteral("/subimage/"));
    ini.setValue(QStringLiteral("web/productPageUrl"), base + QStringLiteral("/"));
    ini.setValue(QStringLiteral("web/userAgreementUrl"), base + QStringLiteral("/agreement.html"));
    ini.setValue(QStringLiteral("web/privacyPolicyUrl"), base + QStringLiteral("/privacy.html"));
    ini.setValue(QStringLiteral("app/defaultAvatar"), defaultAvatarUrl());
    ini.setValue(QStringLiteral("server/extraCaFile"), m_certificates.caCertificate);
    ini.setValue(QStringLiteral("server/signSalt"), m_salt);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// User ids come from m_nextUserId and are never reused, even after deleteAllAccount. An empty
// token creates a user who can sign in only through the account paths. The state is saved at once.
qint64 StandinServer::seedUser(const QString &token, const QString &phone, const QString &username)
{
    User user;
    user.userId = m_nextUserId++;
    user.phone = phone;
    user.username = username.isEmpty() ? QStringLiteral("用户%1").arg(user.userId) : username;
    user.avatar.clear(); // the stand-in's own default picture (avatarOf)
    m_users.insert(user.userId, user);
    if (!token.isEmpty())
        m_tokens.insert(token, user.userId);
    changed();
    saveState();
    return user.userId;
}

// Returns false for an unknown user. Otherwise it sets the flag that is reported as isSeedUser at
// sign-in and by refreshState.
bool StandinServer::setSeedUser(qint64 userId, bool seed)
{
    auto it = m_users.find(userId);
    if (it == m_users.end())
        return false;
    it->isSeedUser = seed;
    changed();
    saveState();
    return true;
}

// The contains check is what lets an unknown id give nullopt instead of a default-constructed
// User.
std::optional<StandinServer::User> StandinServer::user(qint64 userId) const
{
    if (!m_users.contains(userId))
        return std::nullopt;
    return m_users.value(userId);
}

// Sorted because QHash iteration order is arbitrary; stateToJson uses this to write users in id
// order.
QList<qint64> StandinServer::userIds() const
{
    QList<qint64> ids = m_users.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns -1 for an unknown token.
qint64 StandinServer::userIdForToken(const QString &token) const
{
    return m_tokens.value(token, -1);
}

// Empty when the user or kind has no records. Deleted records are included, marked with syncState
// -1.
QList<QJsonObject> StandinServer::records(qint64 userId, const QString &kind) const
{
    return m_store.value(userId).value(kind);
}

std::function<qint64()> StandinServer::systemClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// Example: if the clock reads 1000 for three calls in a row, the results are 1000, 1001 and 1002.
qint64 StandinServer::nextSyncTime()
{
    // Strictly increasing, so that a pull "after" a time never misses a later change.
    m_lastSyncTime = std::max(m_clock(), m_lastSyncTime + 1);
    changed();
    return m_lastSyncTime;
}

// Adds a record directly, without going through the add path. It always gets a fresh uuid, which
// overwrites any uuid in record. A given version, syncState or trend is kept; otherwise they
// default to 1, 100 and 1. An unknown kind stores nothing and returns an empty object.
QJsonObject StandinServer::putRecord(qint64 userId, const QString &kind, QJsonObject record)
{
    const KindSpec *def = kindSpec(kind);
    if (!def)
        return {};
    record.insert(QStringLiteral("uuid"), m_nextUuid++);
    if (!record.contains(QStringLiteral("version")))
        record.insert(QStringLiteral("version"), 1);
    if (!record.contains(QStringLiteral("syncState")))
        record.insert(QStringLiteral("syncState"), 100);
    record.insert(QStringLiteral("syncTime"), nextSyncTime());
    if (def->hasTrend && !record.contains(QStringLiteral("trend")))
        record.insert(QStringLiteral("trend"), 1);
    m_store[userId][kind].append(record);
    saveState();
    return record;
}

// Moves a temp token from state 0 to 1 and records the scanning user. It fails for an unknown
// token, a token in any other state or an unknown user. Polls waiting on the token are answered at
// once.
bool StandinServer::scanTempToken(const QString &tempToken, qint64 userId)
{
    auto it = m_tempTokens.find(tempToken);
    if (it == m_tempTokens.end() || it->state != 0 || !m_users.contains(userId))
        return false;
    it->state = 1;
    it->userId = userId;
    notifyScanWaiters(tempToken);
    return true;
}

// Allowed only from state 1 to 2, that is, after a scan.
bool StandinServer::confirmTempToken(const QString &tempToken)
{
    auto it = m_tempTokens.find(tempToken);
    if (it == m_tempTokens.end() || it->state != 1)
        return false;
    it->state = 2;
    notifyScanWaiters(tempToken);
    return true;
}

// Sets any known token to 3, whatever its state was, and its waiting polls are told.
bool StandinServer::expireTempToken(const QString &tempToken)
{
    auto it = m_tempTokens.find(tempToken);
    if (it == m_tempTokens.end())
        return false;
    it->state = 3;
    notifyScanWaiters(tempToken);
    return true;
}

// The waiting list is copied and cleared before answering, so each poll is answered once. Its hold
// timer later finds its id gone and does nothing.
void StandinServer::notifyScanWaiters(const QString &tempToken)
{
    auto it = m_tempTokens.find(tempToken);
    if (it == m_tempTokens.end())
        return;
    const auto waiting = it->waiting;
    it->waiting.clear();
    const TempToken state = *it;
    for (const auto &[id, respond] : waiting) {
        Q_UNUSED(id)
        const User scanner = m_users.value(state.userId);
        // resultAvatar stays empty while no user with an id above 0 has scanned the token.
        respond(Reply{200, QStringLiteral("success"),
                      QJsonObject{{"resultTempTokenState", state.state},
                                  {"resultAvatar", state.userId > 0 ? avatarOf(scanner) : QString()},
                                  {"resultUserId", state.userId}}});
    }
}

// Removes every fault, then runs every request held at a gate. Within each path, requests run in
// arrival order, and they go through dispatch, which never looks at faults.
void StandinServer::clearFaults()
{
    m_faults.clear();
    const auto gates = m_gates;
    m_gates.clear();
    for (const auto &list : gates)
        for (const auto &release : list)
            release();
}

// The gate fault is removed only if it is still a gate, so a different fault set on the path since
// then stays in place.
void StandinServer::releaseGate(const QString &path)
{
    const auto waiting = m_gates.take(path);
    if (m_faults.value(path).kind == Fault::Kind::Gate)
        m_faults.remove(path);
    for (const auto &release : waiting)
        release();
}

void StandinServer::setHoldHandshake(bool hold)
{
    m_http->setHoldHandshake(hold);
}

// Returns the entries for one path, oldest first, taken from the last kLogLimit requests of any
// path.
QList<StandinServer::LoggedRequest> StandinServer::log(const QString &path) const
{
    QList<LoggedRequest> out;
    for (const LoggedRequest &entry : m_log)
        if (entry.path == path)
            out.append(entry);
    return out;
}

// Every path in pathSpecs with its method, in that order. The default avatar path is not among
// them.
QList<QPair<QString, QString>> StandinServer::paths()
{
    QList<QPair<QString, QString>> out;
    for (const PathSpec &p : pathSpecs())
        out.append({p.path, p.method});
    return out;
}

// The text is the eleven headers in this fixed order, each as name=value joined by '&'; an absent
// header is signed as empty. Then "&key=value" follows for each field, sorted by name. The
// upper-case MD5 of that text, with the salt appended, is hashed again and must equal the sign
// header. Example: getVerifyCode sent with only phone=1 adds codeType=null, so the tail reads
// "&codeType=null&phone=1".
bool StandinServer::signatureValid(const HttpRequest &request, const FieldList &fields) const
{
    static const char *const signedHeaders[] = {"userId", "token", "timestamp", "package", "appVersion", "deviceId",
                                                "model", "brand", "channel", "sdkVersion", "apiVersion"};
    QString text;
    for (const char *name : signedHeaders) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += QLatin1String(name) + QLatin1Char('=') + request.header(QLatin1String(name));
    }
    // The endpoint's fields that were not sent are signed as "null".
    FieldList all = fields;
    if (const PathSpec *def = pathSpec(request.path)) {
        for (const QString &name : def->fields)
            if (std::none_of(all.cbegin(), all.cend(), [&](const auto &f) { return f.first == name; }))
                all.append({name, QStringLiteral("null")});
    }
    // QString's ordering is by UTF-16 code units; a prefix sorts first.
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Values are signed exactly as received after form decoding, without being encoded again.
    // stable_sort keeps repeated names in the order they were sent.
    for (const auto &[key, value] : all)
        text += QLatin1Char('&') + key + QLatin1Char('=') + value;
    const QString first = md5Upper(text.toUtf8());
    const QString expected = md5Upper((first + m_salt).toUtf8());
    return expected == request.header(QStringLiteral("sign"));
}

// Example of truncate: a 40-byte envelope is cut to its first 20 bytes and still sent with HTTP
// 200 and that shorter Content-Length.
void StandinServer::answer(HttpResponder responder, const Reply &reply, bool truncate)
{
    QByteArray body = envelope(reply.code, reply.message, reply.data);
    if (truncate)
        body = body.left(body.size() / 2);
    // What this answer confirms is on disk before the client hears of it.
    saveState();
    responder.send(200, body);
}

// Every request is logged before faults apply, so tests also see requests that are gated, delayed
// or dropped. The logged userId requires the token to map to the id in the userId header, but does
// not check that the user still exists. The log keeps only the newest kLogLimit entries.
void StandinServer::handle(const HttpRequest &request, HttpResponder responder)
{
    const bool isGet = request.method == "GET";
    // GET requests are signed and read from the query; all other methods use the parsed form.
    const FieldList fields = isGet ? request.query : request.form;
    LoggedRequest entry;
    entry.method = QString::fromLatin1(request.method);
    entry.path = request.path;
    entry.headers = request.headers;
    entry.fields = fields;
    entry.signatureValid = signatureValid(request, fields);
    const qint64 tokenUser = m_tokens.value(request.header(QStringLiteral("token")), -1);
    entry.userId = tokenUser >= 0 && QString::number(tokenUser) == request.header(QStringLiteral("userId")) ? tokenUser : -1;
    m_log.append(entry);
    if (m_log.size() > kLogLimit)
        m_log.remove(0, m_log.size() - kLogLimit);
    emit requestLogged(request.path);

    auto it = m_faults.find(request.path);
    if (it == m_faults.end()) {
        dispatch(request, responder);
        return;
    }
    // The fault is copied first because erasing it invalidates it. A fault with times above 0
    // counts down and is removed at zero: with times 2, two requests meet the fault and the third
    // is dispatched normally. A times of 0 or less keeps the fault until it is cleared.
    const Fault fault = *it;
    if (it->times > 0 && --it->times == 0)
        m_faults.erase(it);
    switch (fault.kind) {
    case Fault::Kind::Status:
        // Sends the fault's HTTP status, not 200, with a well-formed envelope body.
        responder.send(fault.status, envelope(200, QStringLiteral("this body must not be read"), QJsonObject()));
        return;
    case Fault::Kind::Delay: {
        // The request is copied into shared storage because the reference ends when handle
        // returns. The timer's context is this server, so the timer is cancelled if the server is
        // destroyed, and responder does nothing if the connection has closed in the meantime.
        auto copy = std::make_shared<HttpRequest>(request);
        QTimer::singleShot(fault.delayMs, this, [this, copy, responder] { dispatch(*copy, responder); });
        return;
    }
    case Fault::Kind::Gate: {
        auto copy = std::make_shared<HttpRequest>(request);
        // The request waits here until releaseGate or clearFaults runs. Meanwhile its connection
        // stays busy, so the idle timer is stopped and does not close it.
        m_gates[request.path].append([this, copy, responder] { dispatch(*copy, responder); });
        return;
    }
    case Fault::Kind::Malformed:
        responder.send(200, "<html>not json</html>", "text/html");
        return;
    case Fault::Kind::Truncated:
        answer(responder, Reply{}, true);
        return;
    case Fault::Kind::Refuse:
        // A normal HTTP 200 whose envelope carries the fault's code and message, e.g. 20003 to
        // play an expired sign-in.
        answer(responder, Reply{fault.code, fault.message, QJsonValue::Undefined});
        return;
    case Fault::Kind::Body:
        responder.send(200, fault.body);
        return;
    case Fault::Kind::Drop:
        responder.drop();
        return;
    case Fault::Kind::Silent:
        return; // the connection stays open and nothing is ever written
    }
}

// The checks run in a fixed order, each with its own answer: the default avatar first, then an
// unknown path (404), a wrong method (405), an unreadable multipart form (400), a bad signature
// (20001) and a missing sign-in (20003). Only after these does the path choose a handler.
void StandinServer::dispatch(const HttpRequest &request, HttpResponder responder)
{
    // The default avatar needs neither a signature nor a sign-in.
    if (request.path == QLatin1String(kDefaultAvatarPath)) {
        if (request.method == "GET")
            responder.send(200, defaultAvatarPng(), "image/png");
        else
            responder.send(405, envelope(405, QStringLiteral("method not allowed"), QJsonValue::Undefined));
        return;
    }
    const PathSpec *def = pathSpec(request.path);
    if (!def) {
        responder.send(404, envelope(404, QStringLiteral("no such path"), QJsonValue::Undefined));
        return;
    }
    // Methods compare exactly, so "get" is refused on a GET path.
    if (QString::fromLatin1(request.method) != def->method) {
        responder.send(405, envelope(405, QStringLiteral("method not allowed"), QJsonValue::Undefined));
        return;
    }
    if (!request.formReadable) {
        responder.send(400, envelope(400, QStringLiteral("unreadable form"), QJsonValue::Undefined));
        return;
    }
    const bool isGet = request.method == "GET";
    Call call{request, isGet ? request.query : request.form, -1};
    // Every handler answers through respond, so each reply goes through answer and saves the state
    // before it is sent.
    Respond respond = [this, responder](const Reply &reply) { answer(responder, reply); };

    if (!signatureValid(request, call.fields)) {
        respond(Reply{20001, QStringLiteral("签名校验失败"), QJsonValue::Undefined});
        return;
    }
    // The token must belong to the user named in the userId header, and that user must still
    // exist; otherwise call.userId stays -1.
    const qint64 tokenUser = m_tokens.value(request.header(QStringLiteral("token")), -1);
    if (tokenUser >= 0 && QString::number(tokenUser) == request.header(QStringLiteral("userId"))
        && m_users.contains(tokenUser))
        call.userId = tokenUser;
    if (def->needsLogin && call.userId < 0) {
        respond(Reply{20003, kLoginExpired, QJsonValue::Undefined});
        return;
    }

    const QString &path = request.path;
    if (path.startsWith(QLatin1String("/sync/"))) {
        // Strips "/sync/", so "/sync/updateTodoTags" gives "updateTodoTags".
        const QString name = path.mid(6);
        if (name == QLatin1String("syncTomato")) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(call.field(QStringLiteral("dataList")).toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !document.isArray()) {
                respond(Reply{20301, QStringLiteral("dataList 格式错误"), QJsonValue::Undefined});
                return;
            }
            // Focus records are kept exactly as sent, once per tomatoIndexId. A record whose id is
            // already stored is ignored, not updated. A record without that field has the id "",
            // so only the first such record is kept.
            QJsonArray &stored = m_tomatoes[call.userId];
            for (const QJsonValue &value : document.array()) {
                const QString key = value.toObject().value(QStringLiteral("tomatoIndexId")).toString();
                const bool known = std::any_of(stored.cbegin(), stored.cend(), [&](const QJsonValue &s) {
                    return s.toObject().value(QStringLiteral("tomatoIndexId")).toString() == key;
                });
                if (!known) {
                    stored.append(value);
                    changed();
                }
            }
            // This path answers a list: the planner reads the answer as the generic
            // type, which keeps a list and reads an object as nothing.
            respond(Reply{200, QStringLiteral("success"), QJsonArray()});
            return;
        }
        for (const QString &verb : {QStringLiteral("pull"), QStringLiteral("add"), QStringLiteral("update"),
                                   QStringLiteral("delete")}) {
            if (name.startsWith(verb)) {
                QString kind = name.mid(verb.size());
                kind = kind.left(1).toLower() + kind.mid(1);
                syncCall(verb, kind, call, respond);
                return;
            }
        }
    } else if (path == QLatin1String("/statistics/getStatisticsData/v1")) {
        statisticsCall(call, respond);
        return;
    } else if (path.startsWith(QLatin1String("/other/"))) {
        // Both /other/ paths answer the same m_cosInfo object.
        respond(Reply{200, QStringLiteral("success"), m_cosInfo});
        return;
    } else if (path == QLatin1String("/console/appUpdate/v1")) {
        respond(Reply{200, QStringLiteral("success"), m_appUpdate});
        return;
    } else if (path == QLatin1String("/console/launchDialog")) {
        respond(Reply{200, QStringLiteral("success"), m_launchDialog});
        return;
    } else if (path == QLatin1String("/console/getBindCode")) {
        // The bind code is always "KB" followed by the user id, e.g. KB3.
        respond(Reply{200, QStringLiteral("success"),
                      QJsonObject{{"userBindId", QStringLiteral("KB%1").arg(call.userId)}}});
        return;
    } else if (path == QLatin1String("/console/sendTestMsg")) {
        respond(Reply{});
        return;
    } else if (path.startsWith(QLatin1String("/account/"))) {
        // Strips "/account/" and any "/v1", so "/account/updateUsername/v1" gives
        // "updateUsername".
        QString name = path.mid(9);
        name.remove(QLatin1String("/v1"));
        accountCall(name, call, respond);
        return;
    }
    respond(Reply{500, QStringLiteral("unhandled path"), QJsonValue::Undefined});
}

// Records are kept per user and per kind in m_store. A deleted record stays, marked with syncState
// -1, so a later pull passes the deletion on. Every change stamps a new syncTime from
// nextSyncTime.
void StandinServer::syncCall(const QString &verb, const QString &kind, const Call &call, const Respond &respond)
{
    const KindSpec *def = kindSpec(kind);
    if (!def) {
        respond(Reply{500, QStringLiteral("unknown kind"), QJsonValue::Undefined});
        return;
    }
    QList<QJsonObject> &list = m_store[call.userId][kind];
    auto syncFieldsOf = [&](const QJsonObject &record, bool withState) {
        QJsonObject out = record;
        if (!withState)
            out.remove(QStringLiteral("syncState"));
        return out;
    };
    auto findByUuid = [&](qint64 uuid) -> QJsonObject * {
        for (QJsonObject &record : list)
            if (record.value(QStringLiteral("uuid")).toInteger() == uuid)
                return &record;
        return nullptr;
    };

    // Returns every record whose syncTime is after latestTime, deleted records included, oldest
    // change first. A missing or non-numeric latestTime reads as 0.
    if (verb == QLatin1String("pull")) {
        const qint64 latest = call.field(QStringLiteral("latestTime")).toLongLong();
        QList<QJsonObject> changed;
        for (const QJsonObject &record : list)
            if (record.value(QStringLiteral("syncTime")).toInteger() > latest)
                changed.append(record);
        std::stable_sort(changed.begin(), changed.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("syncTime")).toInteger() < b.value(QStringLiteral("syncTime")).toInteger();
        });
        QJsonArray out;
        for (const QJsonObject &record : changed)
            out.append(syncFieldsOf(record, true));
        respond(Reply{200, QStringLiteral("success"), out});
        return;
    }

    // Adds a record or overwrites one by the kind's key field. A record already stored under that
    // key keeps its uuid and trend and takes the new values; this also revives a deleted record,
    // because syncState goes back to 100. Only the kind's fields and version are stored, and any
    // other sent fields are ignored.
    if (verb == QLatin1String("add")) {
        const QString key = call.field(def->keyField);
        QJsonObject *record = nullptr;
        for (QJsonObject &r : list)
            if (r.value(def->keyField).toString() == key)
                record = &r;
        if (!record) {
            list.append(QJsonObject{{"uuid", m_nextUuid++}});
            record = &list.last();
            if (def->hasTrend)
                record->insert(QStringLiteral("trend"), 1);
        }
        // A field the client did not send is stored as empty text, or as false for a boolean type.
        for (const auto &[name, type] : def->fields)
            record->insert(name, typed(call.field(name), type));
        // version is stored as sent, or 0 when it is missing or not a number.
        record->insert(QStringLiteral("version"), call.field(QStringLiteral("version")).toLongLong());
        record->insert(QStringLiteral("syncState"), 100);
        record->insert(QStringLiteral("syncTime"), nextSyncTime());
        QJsonObject data{{"uuid", record->value(QStringLiteral("uuid"))},
                         {"syncTime", record->value(QStringLiteral("syncTime"))}};
        if (def->hasTrend)
            data.insert(QStringLiteral("trend"), record->value(QStringLiteral("trend")));
        respond(Reply{200, QStringLiteral("success"), data});
        return;
    }

    QJsonObject *record = findByUuid(call.field(QStringLiteral("uuid")).toLongLong());
    // Example: with stored version 5 and sent version 4, the server leads: nothing changes, and
    // the stored record comes back with isServerLead 1. If the sent version is 5 or higher, the
    // fields and version are replaced, a new syncTime is stamped, trend rises by one, and
    // isServerLead is 0.
    if (verb == QLatin1String("update")) {
        // An unknown uuid, or a record that is already deleted, gets 20202.
        if (!record || record->value(QStringLiteral("syncState")).toInt() == -1) {
            respond(Reply{20202, QStringLiteral("数据不存在或已删除"), QJsonValue::Undefined});
            return;
        }
        const qint64 sentVersion = call.field(QStringLiteral("version")).toLongLong();
        const bool serverLeads = record->value(QStringLiteral("version")).toInteger() > sentVersion;
        if (!serverLeads) {
            for (const auto &[name, type] : def->fields)
                record->insert(name, typed(call.field(name), type));
            record->insert(QStringLiteral("version"), sentVersion);
            record->insert(QStringLiteral("syncTime"), nextSyncTime());
            if (def->hasTrend)
                record->insert(QStringLiteral("trend"), record->value(QStringLiteral("trend")).toInteger() + 1);
        }
        // The reply leaves out syncState.
        QJsonObject data = syncFieldsOf(*record, false);
        data.insert(QStringLiteral("isServerLead"), serverLeads ? 1 : 0);
        respond(Reply{200, QStringLiteral("success"), data});
        return;
    }

    // delete: an unknown uuid (never uploaded) has nothing to delete.
    if (record) {
        // The record is kept as a tombstone. Its version becomes the larger of the stored and sent
        // versions, so stored 3 and sent 2 stays 3.
        record->insert(QStringLiteral("syncState"), -1);
        record->insert(QStringLiteral("version"), std::max(record->value(QStringLiteral("version")).toInteger(),
                                                           call.field(QStringLiteral("version")).toLongLong()));
        record->insert(QStringLiteral("syncTime"), nextSyncTime());
    }
    respond(Reply{});
}

// Issues a new 32-character hex token, drawing again until it is unused. Earlier tokens of the
// same user stay valid, so several sessions can exist side by side. type is 1 when the sign-in
// created the account and 0 otherwise.
QJsonObject StandinServer::loginResult(qint64 userId, int type)
{
    QString token;
    do {
        token = randomText(32, "0123456789abcdef");
    } while (m_tokens.contains(token));
    m_tokens.insert(token, userId);
    changed();
    const User &u = m_users[userId];
    return QJsonObject{{"type", type}, {"userId", userId}, {"token", token}, {"username", u.username},
                       {"avatar", avatarOf(u)}, {"isSeedUser", u.isSeedUser}};
}

// Handles every /account/ path by name. Paths that need a sign-in reach this point only when
// call.userId names an existing user, so me is non-null for them. The sign-in paths leave me null
// and never use it.
void StandinServer::accountCall(const QString &name, const Call &call, const Respond &respond)
{
    const Reply ok;
    auto refuse = [&](int code, const QString &message) { respond(Reply{code, message, QJsonValue::Undefined}); };
    User *me = call.userId >= 0 ? &m_users[call.userId] : nullptr;

    if (name == QLatin1String("getVerifyCode")) {
        const QString phone = call.field(QStringLiteral("phone"));
        // Only the length is checked, so any 11 characters are accepted.
        if (phone.size() != 11) {
            refuse(20101, QStringLiteral("手机号格式不正确"));
            return;
        }
        const QString code = randomText(4, "0123456789"); // the account page takes 4 characters
        // One code is kept per phone, and asking again replaces the earlier code. The signal lets
        // a test read the code without a real SMS.
        m_smsCodes.insert(phone, code);
        changed();
        emit smsCodeSent(phone, code);
        respond(ok);
        return;
    }
    if (name == QLatin1String("verifyCode") || name == QLatin1String("socialAccountLogin")) {
        const bool social = name == QLatin1String("socialAccountLogin");
        // Only needCheck "0" allows creating an account; a missing field counts as a check.
        const bool needCheck = call.field(QStringLiteral("needCheck")) != QLatin1String("0");
        qint64 found = -1;
        QString phone;
        QString socialId;
        int socialType = 0;
        if (social) {
            socialType = call.field(QStringLiteral("socialType")).toInt();
            socialId = call.field(QStringLiteral("uid"));
            // socialType 1, 2 and 3 select the qqId, wxId and appleId fields, here and when the
            // account is created below.
            if (socialId.isEmpty() || socialType < 1 || socialType > 3) {
                refuse(20104, QStringLiteral("第三方账号信息不完整"));
                return;
            }
            for (const User &u : std::as_const(m_users)) {
                const QString &id = socialType == 1 ? u.qqId : socialType == 2 ? u.wxId : u.appleId;
                if (id == socialId)
                    found = u.userId;
            }
        } else {
            phone = call.field(QStringLiteral("phone"));
            const QString code = call.field(QStringLiteral("code"));
            // A code must exist for this phone and match exactly; an empty code never matches.
            if (code.isEmpty() || m_smsCodes.value(phone) != code) {
                refuse(20102, QStringLiteral("验证码错误"));
                return;
            }
            for (const User &u : std::as_const(m_users))
                if (u.phone == phone)
                    found = u.userId;
        }
        // An unknown account with checking on is refused with 20117, and nothing is created.
        if (found < 0 && needCheck) {
            refuse(20117, QStringLiteral("该账号尚未注册，是否注册新账号？"));
            return;
        }
        int type = 0;
        // A new account is created without a token. A social sign-in copies the sent username, a
        // non-empty avatar and the gender. An SMS sign-in leaves the username to the default that
        // seedUser generates.
        if (found < 0) {
            found = seedUser(QString(), phone,
                             social ? call.field(QStringLiteral("username")) : QString());
            User &u = m_users[found];
            if (social) {
                (socialType == 1 ? u.qqId : socialType == 2 ? u.wxId : u.appleId) = socialId;
                if (!call.field(QStringLiteral("avatar")).isEmpty())
                    u.avatar = call.field(QStringLiteral("avatar"));
                u.gender = call.field(QStringLiteral("gender")).toInt();
            }
            type = 1;
        }
        if (!social)
            m_smsCodes.remove(phone); // a code signs in once
        respond(Reply{200, QStringLiteral("success"), loginResult(found, type)});
        return;
    }
    if (name == QLatin1String("pcGetTempToken")) {
        // The newest temp token is also kept in m_lastTempToken and announced by a signal, so a
        // test can scan it.
        const QString tempToken = randomText(24, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
        m_tempTokens.insert(tempToken, TempToken{});
        m_lastTempToken = tempToken;
        emit tempTokenIssued(tempToken);
        respond(Reply{200, QStringLiteral("success"), QJsonObject{{"tempToken", tempToken}}});
        return;
    }
    if (name == QLatin1String("getScanState")) {
        const QString tempToken = call.field(QStringLiteral("tempToken"));
        auto it = m_tempTokens.find(tempToken);
        if (it == m_tempTokens.end()) {
            respond(Reply{200, QStringLiteral("success"),
                          QJsonObject{{"resultTempTokenState", 3}, {"resultAvatar", ""}, {"resultUserId", -1}}});
            return;
        }
        // The answer paces the desktop's poll: it comes when the state changes, or
        // after the hold time with the state unchanged.
        const int pollId = m_nextPollId++;
        it->waiting.append({pollId, respond});
        QTimer::singleShot(m_scanHoldMs, this, [this, tempToken, pollId] {
            auto token = m_tempTokens.find(tempToken);
            if (token == m_tempTokens.end())
                return;
            for (qsizetype i = 0; i < token->waiting.size(); ++i) {
                if (token->waiting.at(i).first != pollId)
                    continue;
                const Respond waiting = token->waiting.takeAt(i).second;
                const User scanner = m_users.value(token->userId);
                waiting(Reply{200, QStringLiteral("success"),
                              QJsonObject{{"resultTempTokenState", token->state},
                                          {"resultAvatar", token->userId > 0 ? avatarOf(scanner) : QString()},
                                          {"resultUserId", token->userId}}});
                return;
            }
        });
        return;
    }
    if (name == QLatin1String("tempTokenLogin")) {
        const QString tempToken = call.field(QStringLiteral("tempToken"));
        const auto it = m_tempTokens.constFind(tempToken);
        // A temp token signs in once: it needs state 2 (confirmed) and a userId field equal to the
        // confirming user. The token is removed before signing in, so a second call gets 20110.
        if (it == m_tempTokens.cend() || it->state != 2
            || QString::number(it->userId) != call.field(QStringLiteral("userId"))) {
            refuse(20110, QStringLiteral("二维码已失效，请刷新"));
            return;
        }
        const qint64 userId = it->userId;
        m_tempTokens.remove(tempToken);
        respond(Reply{200, QStringLiteral("success"), loginResult(userId, 0)});
        return;
    }
    // Called by the signed-in phone. A fresh token (state 0) is marked as scanned by this user and
    // reported as 0. An expired token reports 3, any other state reports 1, and an unknown token
    // reports 3.
    if (name == QLatin1String("queryTempToken")) {
        const QString tempToken = call.field(QStringLiteral("tempToken"));
        auto it = m_tempTokens.find(tempToken);
        int state = 3;
        if (it != m_tempTokens.end()) {
            if (it->state == 0) {
                scanTempToken(tempToken, call.userId);
                state = 0;
            } else {
                state = it->state == 3 ? 3 : 1;
            }
        }
        respond(Reply{200, QStringLiteral("success"), QJsonObject{{"resultTempTokenState", state}}});
        return;
    }
    if (name == QLatin1String("confirmPcLogin")) {
        const QString tempToken = call.field(QStringLiteral("tempToken"));
        const auto it = m_tempTokens.constFind(tempToken);
        // Only the user who scanned the token may answer. arg "1" confirms it (state 2), and any
        // other value expires it (state 3).
        if (it == m_tempTokens.cend() || it->userId != call.userId) {
            refuse(20110, QStringLiteral("二维码已失效，请刷新"));
            return;
        }
        if (call.field(QStringLiteral("arg")) == QLatin1String("1"))
            confirmTempToken(tempToken);
        else
            expireTempToken(tempToken);
        respond(ok);
        return;
    }
    if (name == QLatin1String("refreshState")) {
        respond(Reply{200, QStringLiteral("success"),
                      QJsonObject{{"userId", me->userId}, {"username", me->username}, {"avatar", avatarOf(*me)},
                                  {"isSeedUser", me->isSeedUser}}});
        return;
    }
    if (name == QLatin1String("queryUserInfo")) {
        respond(Reply{200, QStringLiteral("success"),
                      QJsonObject{{"avatar", avatarOf(*me)}, {"username", me->username}, {"gender", me->gender},
                                  {"mobileNumber", me->phone}, {"mobile", !me->phone.isEmpty()},
                                  {"qq", !me->qqId.isEmpty()}, {"wx", !me->wxId.isEmpty()},
                                  {"apple", !me->appleId.isEmpty()}}});
        return;
    }
    if (name == QLatin1String("updateUsername")) {
        // The name is trimmed first and must be 1 to 15 UTF-16 code units long, so " a " is stored
        // as "a".
        const QString username = call.field(QStringLiteral("username")).trimmed();
        if (username.isEmpty() || username.size() > 15) {
            refuse(20105, QStringLiteral("用户名长度不正确"));
            return;
        }
        me->username = username;
        changed();
        respond(ok);
        return;
    }
    if (name == QLatin1String("updateGender")) {
        // A non-numeric gender reads as 0 and is accepted.
        const int gender = call.field(QStringLiteral("gender")).toInt();
        if (gender < 0 || gender > 2) {
            refuse(20106, QStringLiteral("性别不正确"));
            return;
        }
        me->gender = gender;
        changed();
        respond(ok);
        return;
    }
    if (name == QLatin1String("updateMobile")) {
        const QString mobile = call.field(QStringLiteral("mobile"));
        const QString code = call.field(QStringLiteral("code"));
        // The code must be one that was sent to this mobile. A number already used by another
        // account is refused, while binding one's own number again passes. The code is used up
        // only on success.
        if (code.isEmpty() || m_smsCodes.value(mobile) != code) {
            refuse(20102, QStringLiteral("验证码错误"));
            return;
        }
        for (const User &u : std::as_const(m_users))
            if (u.phone == mobile && u.userId != me->userId) {
                refuse(20107, QStringLiteral("该手机号已绑定其他账号"));
                return;
            }
        m_smsCodes.remove(mobile);
        me->phone = mobile;
        changed();
        respond(ok);
        return;
    }
    if (name == QLatin1String("updateAvatar")) {
        // The avatar is stored as sent; an empty avatar falls back to the default picture through
        // avatarOf.
        me->avatar = call.field(QStringLiteral("avatar"));
        changed();
        respond(ok);
        return;
    }
    // A pointer-to-member table, so that binding and unbinding share one branch for all three ids:
    // binding needs a non-empty id, and unbinding clears it.
    struct Binding {
        const char *bind;
        const char *unbind;
        const char *field;
        QString User::*id;
    };
    static const Binding bindings[] = {{"bindApple", "deleteApple", "appleId", &User::appleId},
                                       {"bindQQ", "deleteQQ", "qqId", &User::qqId},
                                       {"bindWX", "deleteWX", "wxId", &User::wxId}};
    for (const Binding &b : bindings) {
        if (name == QLatin1String(b.bind)) {
            const QString id = call.field(QLatin1String(b.field));
            if (id.isEmpty()) {
                refuse(20108, QStringLiteral("绑定信息不完整"));
                return;
            }
            me->*(b.id) = id;
            changed();
            respond(ok);
            return;
        }
        if (name == QLatin1String(b.unbind)) {
            (me->*(b.id)).clear();
            changed();
            respond(ok);
            return;
        }
    }
    // Removes the user, their synced records, their focus records and every token that points at
    // them. SMS codes stay. The id is never handed out again, because m_nextUserId only grows.
    if (name == QLatin1String("deleteAllAccount")) {
        const qint64 userId = me->userId;
        m_users.remove(userId);
        m_store.remove(userId);
        m_tomatoes.remove(userId);
        for (auto it = m_tokens.begin(); it != m_tokens.end();)
            it = it.value() == userId ? m_tokens.erase(it) : std::next(it);
        changed();
        respond(ok);
        return;
    }
    refuse(500, QStringLiteral("unhandled account path"));
}

void StandinServer::statisticsCall(const Call &call, const Respond &respond)
{
    // A non-empty m_statistics object is answered as it is, and nothing is computed.
    if (!m_statistics.isEmpty()) {
        respond(Reply{200, QStringLiteral("success"), m_statistics});
        return;
    }
    // The makers' server computes these figures by rules of its own; these are the
    // stand-in's, from the focus records this user uploaded and the tasks, lists and tags
    // they synced. Hours, days and months are those of the stand-in's local time (the zone
    // its process runs in, TZ). A record is a stretch of focus without a pause: it runs from
    // its start (to the whole second) for its focus length, and its seconds are credited to
    // the hours, days and months they fall in, split at their boundaries; a count (focus
    // times) goes to the day the record starts on.
    auto number = [&](const char *name) { return call.field(QLatin1String(name)).toInt(); };
    // Dates are built from integer fields. A missing or impossible date gives an invalid QDate,
    // whose span is empty, so the figures that depend on it come out as 0.
    const QDate day(number("focusAndThingsYear"), number("focusAndThingsMonth"), number("focusAndThingsDay"));
    const QDate from(number("timeLengthDistributeFromYear"), number("timeLengthDistributeFromMonth"),
                     number("timeLengthDistributeFromDay"));
    const QDate to(number("timeLengthDistributeToYear"), number("timeLengthDistributeToMonth"),
                   number("timeLengthDistributeToDay"));
    const int month = number("monthTimeDistributeMonth");
    const int monthYear = number("monthTimeDistributeYear");
    const int year = number("yearTimeDistributeYear");
    const int type = number("timeLengthDistributeType");
    // monthLengthList has one entry per day of the requested month, or none when the month or year
    // is invalid; the clamp only keeps the date constructor within range.
    const QDate firstOfMonth(monthYear, std::clamp(month, 1, 12), 1);
    const int daysInMonth = firstOfMonth.isValid() ? firstOfMonth.daysInMonth() : 0;
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_clock()).date();
    // The week is today and the six days before it, seven days in all, measured by m_clock.
    const QDate weekStart = today.addDays(-6);

    const auto &store = m_store.value(call.userId);
    // Deleted records (syncState -1) are left out. A tag link counts only when its tag is alive,
    // and titles come only from live lists and tags.
    auto alive = [](const QJsonObject &o) { return o.value(QStringLiteral("syncState")).toInt() != -1; };
    auto text = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toString(); };
    QHash<QString, QJsonObject> todos;
    for (const QJsonObject &t : store.value(QStringLiteral("todo")))
        if (alive(t))
            todos.insert(text(t, "todoIndexId"), t);
    QHash<QString, QString> listTitles, tagTitles;
    for (const QJsonObject &c : store.value(QStringLiteral("category")))
        if (alive(c))
            listTitles.insert(text(c, "categoryIndexId"), text(c, "title"));
    for (const QJsonObject &t : store.value(QStringLiteral("tag")))
        if (alive(t))
            tagTitles.insert(text(t, "tagIndexId"), text(t, "title"));
    QHash<QString, QStringList> tagsOfTodo;
    for (const QJsonObject &link : store.value(QStringLiteral("todoTags")))
        if (alive(link) && tagTitles.contains(text(link, "tagIndexId")))
            tagsOfTodo[text(link, "todoIndexId")].append(text(link, "tagIndexId"));

    qint64 totalTimes = 0, totalLength = 0, dayTimes = 0, dayLength = 0, dayBeforeTimes = 0, dayBeforeLength = 0;
    QList<qint64> weekHours(24, 0), monthDays(daysInMonth, 0), yearMonths(12, 0);
    // Entries in the order they first appear: the key, the title and the seconds.
    QStringList order;
    QHash<QString, QPair<QString, qint64>> distribution;
    // Adds seconds under key. The title comes from the first credit for that key, and keys keep
    // the order in which they first appear, which is also their order in the reply.
    auto credit = [&](const QString &key, const QString &title, qint64 length) {
        if (!distribution.contains(key)) {
            order.append(key);
            distribution.insert(key, {title, 0});
        }
        distribution[key].second += length;
    };
    // The start of a local day and of the day after a span of days, in seconds since the
    // epoch (startOfDay knows the days whose midnight a clock change skips).
    auto dayStart = [](const QDate &d) { return d.isValid() ? d.startOfDay().toSecsSinceEpoch() : qint64(0); };
    // A span of days runs from the start of the first day up to the start of the day after the
    // last. For a single day d, that is midnight of d to midnight of d+1.
    auto daysSpan = [&](const QDate &first, const QDate &last) {
        return first.isValid() && last.isValid() ? std::pair{dayStart(first), dayStart(last.addDays(1))}
                                                  : std::pair{qint64(0), qint64(0)};
    };
    const auto daySpan = daysSpan(day, day);
    const auto dayBeforeSpan = daysSpan(day.addDays(-1), day.addDays(-1));
    const auto weekSpan = daysSpan(weekStart, today);
    const auto rangeSpan = daysSpan(from, to);
    QList<std::pair<qint64, qint64>> monthDaySpans, yearMonthSpans;
    for (int i = 0; month >= 1 && month <= 12 && i < daysInMonth; ++i)
        monthDaySpans.append(daysSpan(firstOfMonth.addDays(i), firstOfMonth.addDays(i)));
    for (int m = 1; m <= 12; ++m) {
        const QDate first(year, m, 1);
        yearMonthSpans.append(daysSpan(first, first.isValid() ? first.addMonths(1).addDays(-1) : QDate()));
    }
    // No focus record spans a thousand years; a longer one is read as that long.
    constexpr qint64 kLongestRecord = qint64(1000) * 366 * 86400;
    for (const QJsonValue &value : m_tomatoes.value(call.userId)) {
        const QJsonObject t = value.toObject();
        const qint64 length = std::max<qint64>(t.value(QStringLiteral("focusLength")).toInteger(), 0);
        const qint64 startMs = t.value(QStringLiteral("startTime")).toInteger();
        // Floors milliseconds to whole seconds, including times before the epoch: -1500 ms gives
        // -2 s, not -1.
        const qint64 begin = startMs / 1000 - (startMs % 1000 < 0 ? 1 : 0);
        const qint64 end = begin + std::min(length, kLongestRecord);
        // The record's seconds within [from, to).
        auto within = [begin, end](const std::pair<qint64, qint64> &span) {
            return std::max<qint64>(0, std::min(end, span.second) - std::max(begin, span.first));
        };
        // Example of within: a record from 10:50 lasting 1800 s gives 1800 against the span of its
        // own day and 0 against the day before.
        const QDate date = QDateTime::fromSecsSinceEpoch(begin).date();
        ++totalTimes;
        totalLength += length;
        // Counts go to the local date the record starts on, while seconds go by overlap. A record
        // from 23:50 lasting 1200 s counts once on its start day but gives 600 s to each of the
        // two days.
        if (date == day)
            ++dayTimes;
        else if (date == day.addDays(-1))
            ++dayBeforeTimes;
        dayLength += within(daySpan);
        dayBeforeLength += within(dayBeforeSpan);
        for (int i = 0; i < monthDaySpans.size(); ++i)
            monthDays[i] += within(monthDaySpans[i]);
        for (int i = 0; i < yearMonthSpans.size(); ++i)
            yearMonths[i] += within(yearMonthSpans[i]);
        // The hours of the week: the part of the record within the week, cut at whole local hours.
        for (qint64 at = std::max(begin, weekSpan.first), stop = std::min(end, weekSpan.second); at < stop;) {
            const QTime clock = QDateTime::fromSecsSinceEpoch(at).time();
            const qint64 step = std::min<qint64>(stop - at, 3600 - (clock.minute() * 60 + clock.second()));
            weekHours[clock.hour()] += step;
            at += step;
        }
        // The distribution: records of a task the stand-in knows, their seconds within the range.
        const QString todoId = t.value(QStringLiteral("todoIndexId")).toString();
        const qint64 inRange = within(rangeSpan);
        // Records of unknown or deleted tasks, or with no seconds inside the range, are left out
        // of the distribution but still count in the totals above.
        if (todoId.isEmpty() || !todos.contains(todoId) || inRange <= 0)
            continue;
        const QJsonObject &todo = todos[todoId];
        // type 1 groups by list, type 2 by tag, and any other value by task. A task with two tags
        // credits its seconds to both, so the entries can add up to more than the range itself.
        if (type == 1) {
            const QString list = text(todo, "categoryIndexId");
            if (listTitles.contains(list))
                credit(list, listTitles.value(list), inRange);
        } else if (type == 2) {
            for (const QString &tag : tagsOfTodo.value(todoId))
                credit(tag, tagTitles.value(tag), inRange);
        } else {
            credit(todoId, text(todo, "title"), inRange);
        }
    }
    // Each hour becomes a daily average over the seven days, truncated: 600 s in hour 10 over the
    // week gives 85.
    for (qint64 &v : weekHours)
        v /= 7;

    qint64 finished = 0, dayFinished = 0;
    // finished counts live completed tasks; dayFinished counts those whose completeTime falls on
    // the requested local day.
    for (const QJsonObject &todo : std::as_const(todos)) {
        if (!todo.value(QStringLiteral("complete")).toBool())
            continue;
        ++finished;
        if (QDateTime::fromMSecsSinceEpoch(todo.value(QStringLiteral("completeTime")).toInteger()).date() == day)
            ++dayFinished;
    }
    auto array = [](const QList<qint64> &list) {
        QJsonArray out;
        for (qint64 v : list)
            out.append(v);
        return out;
    };
    QJsonArray distributionList;
    for (const QString &key : order)
        distributionList.append(
            QJsonObject{{"title", distribution.value(key).first}, {"focusLength", distribution.value(key).second}});
    // The previous day's figures are sent only as text, with the length in whole minutes: 150 s
    // gives 2.
    const QString before = QStringLiteral("前一天 ");
    respond(Reply{200, QStringLiteral("success"),
                  QJsonObject{{"totalFocusDict", QJsonObject{{"totalFocusTimes", totalTimes},
                                                             {"totalFocusLength", totalLength},
                                                             {"totalFinishThings", finished}}},
                              {"dayFocusDict", QJsonObject{{"dayFocusTimes", dayTimes},
                                                           {"dayFocusLength", dayLength},
                                                           {"dayFinishThings", dayFinished},
                                                           {"strDayFocusTimes", before + QString::number(dayBeforeTimes) + QStringLiteral(" 次")},
                                                           {"strDayFocusLength", before + QString::number(dayBeforeLength / 60) + QStringLiteral(" 分钟")},
                                                           {"strDayFinishThings", QString()},
                                                           {"dayFocusTimesIcon", 0},
                                                           {"dayFocusLengthIcon", 0},
                                                           {"dayFinishThingsIcon", 0}}},
                              {"timeLengthDistributeList", distributionList},
                              {"focusAverageList", array(weekHours)},
                              {"monthLengthList", array(monthDays)},
                              {"yearLengthList", array(yearMonths)}}});
}

// ---- the state file ----

QJsonObject StandinServer::stateToJson() const
{
    // User ids, store keys and tomato keys become JSON object keys written as decimal strings, and
    // stateFromJson parses them back.
    QJsonArray users;
    for (const qint64 id : userIds()) {
        const User u = m_users.value(id);
        users.append(QJsonObject{{"userId", u.userId}, {"phone", u.phone}, {"username", u.username},
                                 {"avatar", u.avatar}, {"gender", u.gender}, {"isSeedUser", u.isSeedUser},
                                 {"qqId", u.qqId}, {"wxId", u.wxId}, {"appleId", u.appleId}});
    }
    QJsonObject tokens;
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        tokens.insert(it.key(), it.value());
    QJsonObject smsCodes;
    for (auto it = m_smsCodes.cbegin(); it != m_smsCodes.cend(); ++it)
        smsCodes.insert(it.key(), it.value());
    QJsonObject stores;
    for (auto user = m_store.cbegin(); user != m_store.cend(); ++user) {
        QJsonObject byKind;
        for (auto kind = user->cbegin(); kind != user->cend(); ++kind) {
            QJsonArray list;
            for (const QJsonObject &record : kind.value())
                list.append(record);
            byKind.insert(kind.key(), list);
        }
        stores.insert(QString::number(user.key()), byKind);
    }
    QJsonObject tomatoes;
    for (auto it = m_tomatoes.cbegin(); it != m_tomatoes.cend(); ++it)
        tomatoes.insert(QString::number(it.key()), it.value());
    // The counters are saved so that user ids, uuids and sync times keep increasing across
    // restarts.
    return QJsonObject{{"format", kStateFormat}, {"lastSyncTime", m_lastSyncTime}, {"nextUuid", m_nextUuid},
                       {"nextUserId", m_nextUserId}, {"users", users}, {"tokens", tokens},
                       {"smsCodes", smsCodes}, {"stores", stores}, {"tomatoes", tomatoes}};
}

// All or nothing: everything is parsed into locals and assigned only at the end, so a refused file
// leaves the current state untouched. A file is refused for another format, a wrong top-level
// type, a negative or repeated user id, a token for an unknown user, a non-numeric store or tomato
// key, an unknown kind, or a record without a numeric uuid.
bool StandinServer::stateFromJson(const QJsonObject &state)
{
    if (state.value(QStringLiteral("format")).toInt() != kStateFormat)
        return false;
    for (const char *name : {"users", "tokens", "smsCodes", "stores", "tomatoes"}) {
        const QJsonValue value = state.value(QLatin1String(name));
        // users must be an array, and all the other sections must be objects.
        if (qstrcmp(name, "users") == 0 ? !value.isArray() : !value.isObject())
            return false;
    }
    auto userKey = [](const QString &text, qint64 *id) {
        bool ok = false;
        *id = text.toLongLong(&ok);
        return ok;
    };

    QHash<qint64, User> users;
    qint64 nextUserId = state.value(QStringLiteral("nextUserId")).toInteger();
    for (const QJsonValue &value : state.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = value.toObject();
        User u;
        u.userId = o.value(QStringLiteral("userId")).toInteger(-1);
        if (u.userId < 0 || users.contains(u.userId))
            return false;
        u.phone = o.value(QStringLiteral("phone")).toString();
        u.username = o.value(QStringLiteral("username")).toString();
        u.avatar = o.value(QStringLiteral("avatar")).toString();
        // Kept by an older stand-in: the makers' default picture, never loaded from here.
        if (u.avatar == QLatin1String("https://avatar.kestu.app/default.png"))
            u.avatar.clear();
        u.gender = o.value(QStringLiteral("gender")).toInt();
        u.isSeedUser = o.value(QStringLiteral("isSeedUser")).toBool();
        u.qqId = o.value(QStringLiteral("qqId")).toString();
        u.wxId = o.value(QStringLiteral("wxId")).toString();
        u.appleId = o.value(QStringLiteral("appleId")).toString();
        users.insert(u.userId, u);
        nextUserId = std::max(nextUserId, u.userId + 1);
    }
    QHash<QString, qint64> tokens;
    const QJsonObject tokenObject = state.value(QStringLiteral("tokens")).toObject();
    for (auto it = tokenObject.begin(); it != tokenObject.end(); ++it) {
        // toInteger(-1) turns a non-numeric value into -1, which no user has.
        const qint64 userId = it.value().toInteger(-1);
        if (!users.contains(userId))
            return false;
        tokens.insert(it.key(), userId);
    }
    QHash<QString, QString> smsCodes;
    const QJsonObject smsObject = state.value(QStringLiteral("smsCodes")).toObject();
    for (auto it = smsObject.begin(); it != smsObject.end(); ++it)
        smsCodes.insert(it.key(), it.value().toString());

    // The counters never fall behind what was handed out, whatever the file says.
    qint64 nextUuid = state.value(QStringLiteral("nextUuid")).toInteger();
    qint64 lastSyncTime = state.value(QStringLiteral("lastSyncTime")).toInteger();
    QHash<qint64, QHash<QString, QList<QJsonObject>>> store;
    const QJsonObject storeObject = state.value(QStringLiteral("stores")).toObject();
    for (auto user = storeObject.begin(); user != storeObject.end(); ++user) {
        qint64 userId = -1;
        if (!userKey(user.key(), &userId) || !user.value().isObject())
            return false;
        const QJsonObject byKind = user.value().toObject();
        for (auto kind = byKind.begin(); kind != byKind.end(); ++kind) {
            if (!kindSpec(kind.key()) || !kind.value().isArray())
                return false;
            QList<QJsonObject> &list = store[userId][kind.key()];
            for (const QJsonValue &value : kind.value().toArray()) {
                const QJsonObject record = value.toObject();
                if (!record.value(QStringLiteral("uuid")).isDouble())
                    return false;
                // For example, a record with uuid 41 raises nextUuid to at least 42, even when the
                // file says less.
                nextUuid = std::max(nextUuid, record.value(QStringLiteral("uuid")).toInteger() + 1);
                lastSyncTime = std::max(lastSyncTime, record.value(QStringLiteral("syncTime")).toInteger());
                list.append(record);
            }
        }
    }
    QHash<qint64, QJsonArray> tomatoes;
    const QJsonObject tomatoObject = state.value(QStringLiteral("tomatoes")).toObject();
    for (auto it = tomatoObject.begin(); it != tomatoObject.end(); ++it) {
        qint64 userId = -1;
        if (!userKey(it.key(), &userId) || !it.value().isArray())
            return false;
        tomatoes.insert(userId, it.value().toArray());
    }

    m_users = users;
    m_tokens = tokens;
    m_smsCodes = smsCodes;
    m_store = store;
    m_tomatoes = tomatoes;
    // Taking the maximum with the current counters means loading never moves them backwards.
    m_nextUserId = std::max(nextUserId, m_nextUserId);
    m_nextUuid = std::max(nextUuid, m_nextUuid);
    m_lastSyncTime = std::max(lastSyncTime, m_lastSyncTime);
    return true;
}

// Clears m_statePath first, so a failure leaves no state file set. An absent file, or one that
// cannot be read and is moved aside, is replaced at once by the current state. A file that loads
// is not rewritten.
bool StandinServer::setStateFile(const QString &path)
{
    m_statePath.clear();
    m_stateWarning.clear();
    QFile file(path);
    bool loaded = false;
    if (file.exists()) {
        QString problem;
        if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString();
        } else {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            file.close();
            if (error.error != QJsonParseError::NoError)
                problem = error.errorString();
            else if (!document.isObject() || !stateFromJson(document.object()))
                problem = QStringLiteral("not a state file of this version");
            else
                loaded = true;
        }
        if (!loaded) {
            // Kept for whoever wants to look at it; never overwritten.
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            // Aside names take the form path.unreadable-<stamp>, then -2, -3 and so on when a name
            // within the same second is already taken.
            QString aside = path + QStringLiteral(".unreadable-") + stamp;
            for (int n = 2; QFileInfo::exists(aside); ++n)
                aside = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
            // If the file cannot even be renamed, nothing is replaced, and false is returned with
            // m_error set.
            if (!QFile::rename(path, aside)) {
                m_error = QStringLiteral("cannot read the state file %1 (%2) nor move it aside").arg(path, problem);
                return false;
            }
            m_stateWarning = QStringLiteral("the state file %1 could not be read (%2); it was kept as %3 and the "
                                            "stand-in starts empty")
                                 .arg(path, problem, aside);
        }
    }
    m_statePath = path;
    if (!loaded) {
        changed();
        if (!saveState()) {
            m_statePath.clear();
            return false;
        }
    }
    return true;
}

// Writes only when a path is set and the state is marked dirty. QSaveFile writes to a temporary
// file and replaces the target on commit, so a failed write leaves the previous file intact. The
// dirty mark then stays set, and the next call tries again.
bool StandinServer::saveState()
{
    if (m_statePath.isEmpty() || !m_stateDirty)
        return true;
    QSaveFile file(m_statePath);
    // It holds tokens: only the owner may read it, from the first byte on.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QJsonDocument(stateToJson()).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        m_error = QStringLiteral("cannot write the state file %1: %2").arg(m_statePath, file.errorString());
        qWarning("kestu-standin: %s", qPrintable(m_error));
        return false;
    }
    m_stateDirty = false;
    return true;
}
