/*
 * Builds one process-wide settings value from the struct's defaults, then lays INI files over it:
 * first the one in the config folder, then the one the environment names, so a key set in the
 * later file wins. instance() builds the value lazily and keeps it until reload() clears it.
 * fromFile builds a separate value from a single file and leaves the shared one alone.
 */
#include "my_config.h"

#include "responsive.h"
#include "utils/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace {

std::optional<MyConfig> &slot()
{
    static std::optional<MyConfig> config;
    return config;
}

void apply(MyConfig &c, const QString &path)
{
    // A missing file or an unset variable (empty path) leaves every field at its current value.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    auto text = [&ini](const char *key, QString &field) {
        const QString k = QString::fromLatin1(key);
        // Only keys present in the file overwrite, and a key that is present but empty does
        // replace the field with an empty string.
        if (ini.contains(k))
            field = ini.value(k).toString();
    };
    auto number = [&ini](const char *key, int &field) {
        const QString k = QString::fromLatin1(key);
        bool ok = false;
        const int v = ini.value(k).toInt(&ok);
        // Zero, negative or non-numeric values keep the previous value; for example,
        // connectTimeoutMs=0 leaves 30000 when no earlier file set it.
        if (ini.contains(k) && ok && v > 0)
            field = v;
    };
    text("server/baseUrl", c.serverBaseUrl);
    text("server/signSalt", c.signSalt);
    text("server/extraCaFile", c.extraCaFile);
    number("server/connectTimeoutMs", c.connectTimeoutMs);
    number("server/receiveTimeoutMs", c.receiveTimeoutMs);
    text("storage/cosRegion", c.cosRegion);
    text("storage/avatarBucket", c.avatarBucket);
    text("storage/avatarPublicBase", c.avatarPublicBase);
    text("storage/subImageBucket", c.subImageBucket);
    text("storage/subImagePublicBase", c.subImagePublicBase);
    text("web/productPageUrl", c.productPageUrl);
    text("web/userAgreementUrl", c.userAgreementUrl);
    text("web/privacyPolicyUrl", c.privacyPolicyUrl);
    text("social/wechatAppId", c.wechatAppId);
    text("social/wechatAppSecret", c.wechatAppSecret);
    text("social/wechatUniversalLink", c.wechatUniversalLink);
    text("social/qqAppId", c.qqAppId);
    text("app/feedbackEmail", c.feedbackEmail);
    text("app/linuxPackageName", c.linuxPackageName);
    text("app/defaultAvatar", c.defaultAvatar);
    text("app/makerName", c.makerName);
    text("app/copyrightNotice", c.copyrightNotice);
    // A relative CA path is relative to the file that names it.
    if (!c.extraCaFile.isEmpty() && QFileInfo(c.extraCaFile).isRelative())
        c.extraCaFile = QFileInfo(path).absoluteDir().filePath(c.extraCaFile);
}

} // namespace

MyConfig MyConfig::fromFile(const QString &path)
{
    MyConfig c;
    apply(c, path);
    return c;
}

const MyConfig &MyConfig::instance()
{
    auto &config = slot();
    if (!config) {
        MyConfig c;
        // The config-folder file is applied before KESTU_CONFIG, so the environment's file wins
        // for any key both set; a relative CA path from the first file is already absolute before
        // the second is read.
        apply(c, AppPaths::configDir() + QStringLiteral("/kestu.conf"));
        apply(c, qEnvironmentVariable("KESTU_CONFIG"));
        config = c;
    }
    return *config;
}

void MyConfig::reload()
{
    // Destroys the held value, so a reference returned by an earlier instance() must not be used
    // after this call.
    slot().reset();
}

double MyConfig::globalTitleElevation()
{
    static const double elevation = Responsive::isLarge2() ? 0.0 : 4.0;
    return elevation;
}
