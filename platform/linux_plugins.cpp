/*
 * Implements the Linux side of each platform interface, mostly by forwarding to Qt: reachability
 * from QNetworkInformation, device facts from QSysInfo, sound through QMediaPlayer and shared text
 * to the clipboard. The helper privateDir creates missing app folders with owner-only mode and is
 * shared by the path provider and by the preferences store, whose default file sits in the config
 * folder. The preferences store keeps a flat JSON object: loadAll turns it into bools, strings,
 * 64-bit integers and doubles, persist writes the same kinds back through a save file, and both
 * refuse to work through a symbolic link. URL launching accepts http(s) at once and otherwise
 * searches the XDG mimeapps.list files and desktop files for a scheme handler before asking
 * QDesktopServices. The wake lock keeps a screen-saver inhibition cookie from the session D-Bus
 * between its enable and disable calls, and releases it on destruction.
 */
#include "linux_plugins.h"

#include <QAudioOutput>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QNetworkInformation>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <cmath>
#include <limits>

// ---- network reachability

ConnectivityInterface::Reachability ConnectivityPlugin::reachability() const
{
    // The backend is loaded on first use; when none is loaded and none can be loaded, the answer
    // is Unknown rather than a guess.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
        return Reachability::Unknown;
    auto *info = QNetworkInformation::instance();
    if (!info)
        return Reachability::Unknown;
    // Only Disconnected and Unknown are answered here; any other reachability falls through, so
    // the transport medium decides the kind of link.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return Reachability::Disconnected;
    case QNetworkInformation::Reachability::Unknown:
        return Reachability::Unknown;
    default:
        break;
    }
    // Example: an online machine on WiFi gives Wifi; Bluetooth or an unknown medium gives Other.
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return Reachability::Ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return Reachability::Wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return Reachability::Mobile;
    default:
        return Reachability::Other;
    }
}

// ---- device information

QVariantMap DeviceInfoPlugin::deviceInfo() const
{
    // QSysInfo is queried again on each call; machineId is the raw unique-id bytes read as Latin-1
    // and is empty when the system provides none.
    return {
        {QStringLiteral("name"), QSysInfo::machineHostName()},
        {QStringLiteral("prettyName"), QSysInfo::prettyProductName()},
        {QStringLiteral("kernelVersion"), QSysInfo::kernelVersion()},
        {QStringLiteral("productType"), QSysInfo::productType()},
        {QStringLiteral("productVersion"), QSysInfo::productVersion()},
        {QStringLiteral("machineId"), QString::fromLatin1(QSysInfo::machineUniqueId())},
        {QStringLiteral("architecture"), QSysInfo::currentCpuArchitecture()},
    };
}

// ---- audio playback

namespace {
// Each AudioPlayer call forwards to one QMediaPlayer that plays into its own QAudioOutput.
class QtAudioPlayer final : public AudioPlayer {
public:
    // In Qt 6 a QMediaPlayer with no audio output makes no sound, so the output is attached before
    // any source is set.
    QtAudioPlayer() { m_player.setAudioOutput(&m_output); }
    void setSource(const QUrl &source) override { m_player.setSource(source); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    void seek(qint64 positionMs) override { m_player.setPosition(positionMs); }
    // Looping on maps to QMediaPlayer::Infinite; off plays the source once.
    void setLooping(bool looping) override { m_player.setLoops(looping ? QMediaPlayer::Infinite : 1); }
    // Only the playing state counts: paused and stopped both report false.
    bool isPlaying() const override { return m_player.playbackState() == QMediaPlayer::PlayingState; }

private:
    // Declared before m_player, so it is constructed first and destroyed after the player that
    // points to it.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};
} // namespace

// A new player is returned on each call, and this plugin keeps no reference to it.
AudioPlayer *AudioPlayerPlugin::createPlayer()
{
    return new QtAudioPlayer;
}

// ---- standard directories

namespace {
// Returns the writable location and creates it only when it is missing. Only the last folder of
// the path gets owner-only mode; parents made along the way, and a folder that already exists,
// keep their mode. An empty location is returned as it is.
QString privateDir(QStandardPaths::StandardLocation location)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}
} // namespace

QString PathProviderPlugin::applicationDataDirectory() const
{
    return privateDir(QStandardPaths::AppDataLocation);
}

QString PathProviderPlugin::applicationConfigDirectory() const
{
    return privateDir(QStandardPaths::AppConfigLocation);
}

// The temporary folder is a shared system folder, so it is neither created nor restricted.
QString PathProviderPlugin::temporaryDirectory() const
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString PathProviderPlugin::cacheDirectory() const
{
    return privateDir(QStandardPaths::CacheLocation);
}

// ---- share sheet

void SharePlugin::shareText(const QString &text)
{
    // The text replaces whatever the clipboard held; without a clipboard it is dropped.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// ---- preferences store

SharedPreferencesPlugin::SharedPreferencesPlugin()
    : SharedPreferencesPlugin(privateDir(QStandardPaths::AppConfigLocation) + QStringLiteral("/shared_preferences.json"))
{
}

// The path is stored as given; nothing is created or checked until the first load or persist.
SharedPreferencesPlugin::SharedPreferencesPlugin(QString path) : m_path(std::move(path)) {}

// The check runs on every load and persist because the path can become a link between calls.
// isSymLink does not follow the link, so a dangling link counts too. The warning is logged once
// per object, but true is returned every time.
bool SharedPreferencesPlugin::refusesLink()
{
    if (!QFileInfo(m_path).isSymLink())
        return false;
    if (!m_linkReported) {
        m_linkReported = true;
        qWarning().noquote() << QStringLiteral("The settings file %1 is a symbolic link. It is not followed: the "
                                               "file it points to is neither read nor written, and settings are "
                                               "kept for this run only.")
                                    .arg(m_path);
    }
    return true;
}

// Returns an empty map in three cases: the path is a link (with a warning), the file is missing
// (no warning), or the file is unreadable (moved aside, with a warning).
QVariantMap SharedPreferencesPlugin::loadAll(QString *warning)
{
    if (refusesLink()) {
        if (warning)
            *warning = QStringLiteral("The settings file %1 is a symbolic link; it was not followed and the "
                                      "planner starts with default settings.")
                           .arg(m_path);
        return {};
    }
    QFile file(m_path);
    // A missing file is the first run, so there is no warning.
    if (!file.exists())
        return {};
    QJsonParseError error{};
    QJsonDocument doc;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        doc = QJsonDocument::fromJson(file.readAll(), &error);
        // Valid JSON that is not an object, such as an array, counts as unreadable as well.
        readable = error.error == QJsonParseError::NoError && doc.isObject();
        file.close();
    }
    if (!readable) {
        // Keep the unreadable file for whoever wants to look at it, and start empty.
        const QString aside = m_path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        // The aside name ends in the UTC time as yyyyMMddHHmmss. The next persist then writes a
        // fresh file at m_path instead of overwriting the bad one.
        QFile::rename(m_path, aside);
        if (warning)
            *warning = QStringLiteral("The settings file %1 could not be read; it was kept as %2 and the "
                                      "planner starts with default settings.")
                           .arg(m_path, aside);
        return {};
    }
    QVariantMap values;
    const QJsonObject obj = doc.object();
    // Only bools, strings and numbers are kept; null, array and nested-object values are dropped
    // without a warning.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isBool())
            values.insert(it.key(), v.toBool());
        else if (v.isString())
            values.insert(it.key(), v.toString());
        else if (v.isDouble()) {
            // A whole number is an integer, clamped to the 64-bit range (1e300 is whole too:
            // converting it unchecked is undefined); any other number stays real.
            const double d = v.toDouble();
            // Example: 3.0 becomes qint64 3, 2.5 stays a double, and 1e300 becomes the qint64
            // maximum.
            if (std::isfinite(d) && std::trunc(d) == d) {
                constexpr double kTwo63 = 9223372036854775808.0; // 2^63, exact as a double
                qint64 n = 0;
                // 2^63 itself is above the qint64 range, so the test is >=; -2^63 is exactly the
                // minimum and converts in the last branch, so only values below it are clamped.
                if (d >= kTwo63)
                    n = std::numeric_limits<qint64>::max();
                else if (d < -kTwo63)
                    n = std::numeric_limits<qint64>::min();
                else
                    n = qint64(d);
                values.insert(it.key(), n);
            } else {
                values.insert(it.key(), d);
            }
        }
    }
    return values;
}

// Bool, string and double keep their JSON kinds. Every other type is written as toLongLong, which
// gives 0 for a value that doesn't convert. Round trip: a double 3.0 is written as 3 and reads
// back as an integer.
bool SharedPreferencesPlugin::persist(const QVariantMap &values)
{
    QJsonObject obj;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant &v = it.value();
        switch (v.typeId()) {
        case QMetaType::Bool:
            obj.insert(it.key(), v.toBool());
            break;
        case QMetaType::QString:
            obj.insert(it.key(), v.toString());
            break;
        case QMetaType::Double:
            obj.insert(it.key(), v.toDouble());
            break;
        default:
            obj.insert(it.key(), v.toLongLong());
            break;
        }
    }
    // The parent folder is created first, so the first save into a fresh config folder can open
    // its file.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (refusesLink())
        return false;
    // Written whole to a temporary file and renamed: a crash leaves the old or the new file.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only read and write is requested through the save file, matching the owner-only
    // folders from privateDir.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(obj).toJson(QJsonDocument::Indented));
    // A failed write makes commit return false and leaves the previous file untouched.
    return file.commit();
}

// ---- URL launcher

namespace {

// The entries of one group of a desktop-entry style file ("key=value" lines).
QHash<QString, QString> readGroup(const QString &path, const QString &group)
{
    // An unopenable file gives an empty hash, which callers treat as a group with no entries.
    QHash<QString, QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each "[...]" line switches the group on or off. A group that appears twice is read both
        // times, and later keys overwrite earlier ones.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without '=' and lines with an empty key; '#' lines and other groups
        // are ignored.
        if (inGroup && eq > 0 && !line.startsWith(QLatin1Char('#')))
            entries.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return entries;
}

QStringList listValue(const QString &value)
{
    // Example: "a.desktop;b.desktop;" gives two ids, because the trailing ';' adds no empty one.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The desktop file `id` under the applications folders ("a-b.desktop" may live in "a/b.desktop").
QString findDesktopFile(const QStringList &appDirs, const QString &id)
{
    // Folders are tried in order, first with the id as it is, then with every '-' turned into '/'.
    // For example "org-foo.desktop" is also tried as "org/foo.desktop"; the first file found wins.
    for (const QString &dir : appDirs) {
        for (const QString &candidate : {id, QString(id).replace(QLatin1Char('-'), QLatin1Char('/'))}) {
            const QString path = dir + QLatin1Char('/') + candidate;
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

// Usable means the file has a "Desktop Entry" group that is not marked Hidden=true and has a
// non-empty Exec.
bool desktopFileUsable(const QString &path)
{
    const auto entry = readGroup(path, QStringLiteral("Desktop Entry"));
    return !entry.isEmpty() && entry.value(QStringLiteral("Hidden")) != QLatin1String("true") &&
           !entry.value(QStringLiteral("Exec")).isEmpty();
}

} // namespace

bool UrlLauncherPlugin::hasSchemeHandler(const QString &scheme)
{
    if (scheme.isEmpty())
        return false;
    // Example: scheme "MailTo" is looked up as "x-scheme-handler/mailto".
    const QString mime = QStringLiteral("x-scheme-handler/") + scheme.toLower();
    const QStringList appDirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);

    // The mimeapps.list files, most important first: a default or an added association
    // whose desktop file exists answers; a removal hides the application for that type.
    QStringList lists;
    // Config folders come before application folders, and Qt lists the user folder before system
    // ones in each.
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString &dir : appDirs)
        lists << dir + QStringLiteral("/mimeapps.list");
    QSet<QString> removed;
    // Removals add up across files and are read before each file's defaults. A removal in a more
    // important file therefore hides that id in every later list and in the fallback scan.
    for (const QString &list : lists) {
        for (const QString &id : listValue(readGroup(list, QStringLiteral("Removed Associations")).value(mime)))
            removed.insert(id);
        // In each file, defaults are tried before added associations.
        for (const char *group : {"Default Applications", "Added Associations"}) {
            for (const QString &id : listValue(readGroup(list, QString::fromLatin1(group)).value(mime))) {
                if (removed.contains(id))
                    continue;
                // An id with no file, or with an unusable file, is skipped and the search goes on.
                const QString path = findDesktopFile(appDirs, id);
                if (!path.isEmpty() && desktopFileUsable(path))
                    return true;
            }
        }
    }

    // Any application that says it handles the type.
    for (const QString &dir : appDirs) {
        // The fallback recurses into subfolders. The id is built the way findDesktopFile maps it,
        // with '/' turned into '-', so "sub/foo.desktop" becomes "sub-foo.desktop" and a removed
        // id is skipped here too.
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(dir).relativeFilePath(path);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (removed.contains(id))
                continue;
            const auto entry = readGroup(path, QStringLiteral("Desktop Entry"));
            // The MimeType list must contain the exact lowercase type.
            if (listValue(entry.value(QStringLiteral("MimeType"))).contains(mime) && desktopFileUsable(path))
                return true;
        }
    }
    return false;
}

bool UrlLauncherPlugin::canLaunch(const QUrl &url) const
{
    // An invalid URL, or a relative one without a scheme, is never launchable.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    // Web addresses always have the browser; any other scheme needs a desktop handler.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return true;
    // The scheme is lowercased here, so "HTTPS" is treated like "https".
    return hasSchemeHandler(scheme);
}

bool UrlLauncherPlugin::launch(const QUrl &url)
{
    // openUrl is reached only after canLaunch passes; its own failure also returns false.
    return canLaunch(url) && QDesktopServices::openUrl(url);
}

// ---- keep the screen awake

void WakelockPlugin::setEnabled(bool enabled)
{
    // Repeated calls with the same state do nothing, so Inhibit is not requested twice. m_enabled
    // is updated even when the bus is unavailable.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
    if (!saver.isValid())
        return;
    if (enabled) {
        QDBusReply<uint> reply = saver.call(QStringLiteral("Inhibit"), QStringLiteral("Kestu"),
                                            QStringLiteral("Focus timer running"));
        // A failed reply leaves the cookie at 0, so a later disable sends no UnInhibit.
        m_cookie = reply.isValid() ? reply.value() : 0;
    } else if (m_cookie) {
        // The cookie is cleared after release, so the destructor's disable does not release it a
        // second time.
        saver.call(QStringLiteral("UnInhibit"), m_cookie);
        m_cookie = 0;
    }
}

WakelockPlugin::~WakelockPlugin()
{
    // Goes through setEnabled, which returns early when already disabled and otherwise releases
    // any held inhibition.
    setEnabled(false);
}
