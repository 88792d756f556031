#pragma once
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// A page under a title bar: the title at the left, then any actions at the right.
//
// A page that `PageUtil::openPage` puts in a dialog needs no back arrow: a click outside
// or Esc closes the dialog. A page that fills the window (`PageUtil::pushPage`) has no
// other way out on a desktop, so there it shows a back arrow, and Esc closes it as well.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    explicit PageScaffold(const QString &title, QWidget *parent = nullptr);

    // The body below the title bar (taken over; replaces an earlier one).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    void addAction(QWidget *action);

    QString title() const;
    QLabel *titleLabel() const { return m_title; }
    QToolButton *backButton() const { return m_back; }
    // Whether the back arrow shows: the page fills the window and nothing else closes it.
    bool showsBack() const;

    // Closes the dialog or the full-window page that holds this page.
    void closePage();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *m_barLayout = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QWidget *m_body = nullptr;
};
