// The Linux URL launcher's answer to "can this address be opened?".
#include "linux_plugins.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Tests UrlLauncherPlugin::canLaunch against a private set of XDG folders. Before each test, init
// empties the temporary home and points all four XDG variables into it, so only the desktop files
// and mimeapps.list a test writes there can count. handlers writes at most one file per row and
// asks a fresh launcher. mimeappsLists rewrites files between calls on one launcher and expects
// each answer to follow the files as they are at that call.
class TstUrlLauncher : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home;
    // Both folders sit under the one temporary home, which is made once for the whole test object
    // and emptied by init.
    QString dataHome() const { return home.path() + QStringLiteral("/data"); }
    QString configHome() const { return home.path() + QStringLiteral("/config"); }

    void write(const QString &path, const QByteArray &text)
    {
        // Parent folders are made first, so a row may write into sysdata, which init does not
        // create.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // In a void helper, a failing QVERIFY records the failure and leaves only this helper; the
        // calling test goes on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static QByteArray desktopFile(const QByteArray &mime, const QByteArray &extra = {})
    {
        // text/plain always comes first, so the tested type is never the only entry; extra lands
        // after MimeType, still inside [Desktop Entry].
        return "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat %u\nMimeType=text/plain;" + mime + ";\n" + extra;
    }

private slots:
    // Private XDG folders only: nothing of this machine's desktop counts.
    void init()
    {
        // This removes the home folder itself; the mkpath calls below make it again.
        QDir(home.path()).removeRecursively();
        QDir().mkpath(dataHome() + QStringLiteral("/applications"));
        QDir().mkpath(configHome());
        qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
        // Only the "in a system data folder" row puts anything under sysdata.
        qputenv("XDG_DATA_DIRS", (home.path() + QStringLiteral("/sysdata")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (home.path() + QStringLiteral("/sysconfig")).toLocal8Bit());
    }

    void handlers_data()
    {
        QTest::addColumn<QString>("file");     // relative to the private home; empty: nothing written
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("can");
        QTest::newRow("nothing installed") << QString() << QByteArray() << "weixin://" << false;
        // An https address is expected to pass with no file written.
        QTest::newRow("web addresses need no handler") << QString() << QByteArray() << "https://kestu.app/" << true;
        QTest::newRow("desktop file lists the scheme")
            << "data/applications/wechat.desktop" << desktopFile("x-scheme-handler/weixin") << "weixin://" << true;
        QTest::newRow("in a system data folder")
            << "sysdata/applications/wechat.desktop" << desktopFile("x-scheme-handler/weixin") << "weixin://" << true;
        QTest::newRow("another scheme only")
            << "data/applications/qq.desktop" << desktopFile("x-scheme-handler/mqqapi") << "weixin://" << false;
        QTest::newRow("hidden desktop file")
            << "data/applications/wechat.desktop" << desktopFile("x-scheme-handler/weixin", "Hidden=true\n")
            << "weixin://" << false;
        QTest::newRow("mail handler") << "data/applications/mail.desktop" << desktopFile("x-scheme-handler/mailto")
                                      << "mailto:feedback@kestu.app" << true;
        QTest::newRow("no mail handler") << QString() << QByteArray() << "mailto:feedback@kestu.app" << false;
        // Without a scheme, the address has nothing to look a handler up by.
        QTest::newRow("no scheme") << QString() << QByteArray() << "kestu.app" << false;
    }
    void handlers()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(QString, address);
        QFETCH(bool, can);
        if (!file.isEmpty())
            write(home.path() + QLatin1Char('/') + file, text);
        UrlLauncherPlugin launcher;
        QCOMPARE(launcher.canLaunch(QUrl(address)), can);
    }

    // mimeapps.list: a default whose desktop file exists counts; a removed association hides one.
    void mimeappsLists()
    {
        UrlLauncherPlugin launcher;
        const QUrl weixin(QStringLiteral("weixin://"));
        write(configHome() + QStringLiteral("/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/weixin=chat.desktop;\n");
        QVERIFY(!launcher.canLaunch(weixin)); // the desktop file is missing
        write(dataHome() + QStringLiteral("/applications/chat.desktop"),
              "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat %u\n");
        QVERIFY(launcher.canLaunch(weixin));

        // This replaces the whole file, so no default remains, while wechat.desktop below lists
        // the scheme.
        write(configHome() + QStringLiteral("/mimeapps.list"),
              "[Removed Associations]\nx-scheme-handler/weixin=wechat.desktop;\n");
        write(dataHome() + QStringLiteral("/applications/wechat.desktop"), desktopFile("x-scheme-handler/weixin"));
        QVERIFY(!launcher.canLaunch(weixin));
    }
};

QTEST_GUILESS_MAIN(TstUrlLauncher)
#include "tst_url_launcher.moc"
