#pragma once
#include "ui/common/page_scaffold.h"

class QLabel;
class SettingRow;
class QWidget;

// "关于": the legal documents, the product web page, the version with a manual update
// check, and the maker's notice.
class AboutPage : public PageScaffold {
    Q_OBJECT
public:
    explicit AboutPage(QWidget *parent = nullptr);

    SettingRow *row(const QString &text) const;
    QLabel *footer() const { return m_footer; }

    // The links that the sign-in page and the consent sheet share.
    static void openUserAgreement(const QWidget *context);
    static void openPrivacyPolicy(const QWidget *context);
    // The footer's text for the years 2018 to `year`.
    static QString footerText(int year);

private:
    QList<SettingRow *> m_rows;
    QLabel *m_footer = nullptr;
};
