#pragma once
#include <QString>

// Deployment settings. Each has a built-in default and may be overridden by the INI
// file "kestu.conf" in the config folder, or by the file that KESTU_CONFIG names
// (development and tests). No real secret has a built-in value.
struct MyConfig {
    // [server]
    QString serverBaseUrl = QStringLiteral("https://api.kestu.app:33333");
    QString signSalt = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"); // test value
    QString extraCaFile;                                               // one more CA to trust
    int connectTimeoutMs = 30000;
    int receiveTimeoutMs = 30000;

    // [storage]
    QString cosRegion = QStringLiteral("ap-beijing");
    QString avatarBucket = QStringLiteral("kestu-avatar");
    QString avatarPublicBase = QStringLiteral("https://avatar.kestu.app/");
    QString subImageBucket = QStringLiteral("kestu-subimage");
    QString subImagePublicBase = QStringLiteral("https://subimage.kestu.app/");

    // [web]
    QString productPageUrl = QStringLiteral("https://kestu.app/");
    QString userAgreementUrl = QStringLiteral("https://kestu.app/agreement.html");
    QString privacyPolicyUrl = QStringLiteral("https://kestu.app/privacy.html");

    // [social]
    QString wechatAppId;
    QString wechatAppSecret;
    QString wechatUniversalLink;
    QString qqAppId;

    // [app]
    QString feedbackEmail = QStringLiteral("feedback@kestu.app");
    QString linuxPackageName = QStringLiteral("app.kestu.planner.linux");
    QString defaultAvatar = QStringLiteral("https://avatar.kestu.app/default.png");
    // The about page's footer: "{from}", "{to}" and "{maker}" are replaced by the first
    // year, the current year and the maker's name.
    QString makerName = QStringLiteral("Kestu");
    QString copyrightNotice = QStringLiteral("Copyright © {from}-{to} {maker}. All Rights Reserved.");

    static const MyConfig &instance();
    // Reads the defaults and then the override files again (tests).
    static void reload();
    // Loads from one INI file over the defaults.
    static MyConfig fromFile(const QString &path);

    // Elevation of title bars: 0 on large layouts, 4 otherwise; fixed at the first read.
    static double globalTitleElevation();
};
