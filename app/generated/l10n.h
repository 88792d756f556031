#pragma once
#include <QLocale>
#include <QString>

class QWidget;

// The few interface texts that follow the interface language. Tables exist for "en",
// "zh_CN" and "zh_HK" (the last one is empty); a text missing from the current table is
// shown in English.
class S {
public:
    // The texts of the current language (widgets pass themselves; the language is app-wide).
    static const S &of(const QWidget *context = nullptr);
    // Makes `locale` the current language and returns its texts.
    static const S &load(const QLocale &locale);
    // The lookup name of a locale: "en", "zh_CN".
    static QString localeName(const QLocale &locale);

    QString appName() const;
    QString pageIndex1() const;
    QString pageIndex2() const;
    QString pageIndex3() const;
    QString pageIndex4() const;
    QString inbox() const;
    QString addCategory() const;
    QString signInWithApple() const;
    QString signInWithGoogle() const;
    QString whatDoYouLikeToDo() const;

    QString currentLocaleName() const { return m_locale; }

private:
    QString lookup(const char *key, const char *english) const;
    QString m_locale = QStringLiteral("en");
};

// The localisation source handed to the frame.
class AppLocalizationDelegate {
public:
    static bool isSupported(const QLocale &locale);
    static const S &load(const QLocale &locale) { return S::load(locale); }
    static bool shouldReload() { return false; }
};
