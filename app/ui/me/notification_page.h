#pragma once
#include "ui/common/page_scaffold.h"

#include <QAbstractButton>
#include <QList>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A numbered vertical list of steps. Every step shows its number and title; only the
// open one shows its content. A click on a step's title opens it and closes the other.
class VerticalStepper : public QWidget {
    Q_OBJECT
public:
    explicit VerticalStepper(QWidget *parent = nullptr);

    // Adds a step; `content` (may be null) is taken over.
    void addStep(const QString &title, QWidget *content);
    void setStepTitle(int index, const QString &title);
    void setCurrentStep(int index);
    int currentStep() const { return m_current; }
    int count() const { return int(m_steps.size()); }
    QAbstractButton *titleButton(int index) const;
    QWidget *content(int index) const;

signals:
    void stepTapped(int index);

private:
    struct Step {
        QAbstractButton *head = nullptr;
        QLabel *number = nullptr;
        QLabel *title = nullptr;
        QWidget *content = nullptr;
    };
    void restyle();

    QVBoxLayout *m_layout = nullptr;
    QList<Step> m_steps;
    int m_current = 0;
};

// A bold title with an arrow that opens and closes the body below it (closed at first).
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    CollapsibleSection(const QString &title, QWidget *body, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton *header() const { return m_header; }
    QLabel *titleLabel() const { return m_title; }
    QWidget *body() const { return m_body; }

private:
    QAbstractButton *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_arrow = nullptr;
    QWidget *m_body = nullptr;
    bool m_expanded = false;
};

// How to make task reminders reach the user: the WeChat reminders, bound with the bind
// code that the app server hands out, and a word on the phones' system notifications.
// The bind code is asked for once per opening, after the page's first frame.
class NotificationPage : public PageScaffold {
    Q_OBJECT
public:
    explicit NotificationPage(QWidget *parent = nullptr);

    QString bindCode() const { return m_bindCode; }
    CollapsibleSection *wechatSection() const { return m_wechatSection; }
    CollapsibleSection *systemSection() const { return m_systemSection; }
    VerticalStepper *wechatStepper() const { return m_wechatStepper; }
    VerticalStepper *otherStepper() const { return m_otherStepper; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *wechatButton() const { return m_openWechat; }

    // "复制绑定码" and "跳转到微信".
    void copyBindCode();
    void jumpToWechat();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fetchBindCode();
    void setBindCode(const QString &code);

    QString m_bindCode;
    bool m_asked = false;
    CollapsibleSection *m_wechatSection = nullptr;
    CollapsibleSection *m_systemSection = nullptr;
    VerticalStepper *m_wechatStepper = nullptr;
    VerticalStepper *m_otherStepper = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_openWechat = nullptr;
};
