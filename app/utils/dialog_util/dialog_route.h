#pragma once
#include <QColor>
#include <QFuture>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QPromiseBase;

// One open dialog: a barrier over the whole window that catches the click outside, and
// a panel with the content. It is a child of the overlay host, not a window of its own.
//
// Keys: Return and keypad Enter press the dialog's focused button; with no button focused
// they press its default button (the confirming one), unless the focused widget takes the
// key itself or the dialog is a question that deletes or discards data (`destructive`):
// that one is confirmed only by a click or by a key on its focused button. Esc closes wherever a click outside would; elsewhere it presses the back
// button (the back arrow of a page that fills the window). Tab and Shift+Tab go round the
// dialog's own controls only: what lies under it is out of reach while it is open.
class DialogRoute : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool barrierDismissible = true; // a click outside, or Esc, closes (with no result)
        int maxWidth = 420;
        int maxHeight = -1;    // -1: the window less the insets
        int minHeight = 0;
        int insetX = 40;       // kept from the window's left and right
        int insetY = 24;       // and from its top and bottom
        double radius = 4;     // corners of the panel
        bool roundBottom = true;
        bool shadow = true;
        bool bottomSheet = false; // phones: the panel sits at the bottom, full width
        bool expand = false;      // the panel takes the greatest size allowed
        QColor barrierColor = QColor::fromRgba(0x8A000000);
        QColor background;     // default: the theme's dialog background
        // The caller's question deletes or discards data: Return and Enter with no button
        // focused never press its default button.
        bool destructive = false;
    };

    // Opens `content` over the screen that holds `context`.
    static DialogRoute *open(const QWidget *context, QWidget *content, const Options &options);
    static DialogRoute *open(const QWidget *context, QWidget *content) { return open(context, content, Options()); }
    // The dialog that holds `inside`, if any.
    static DialogRoute *of(const QWidget *inside);
    // The dialogs open now, oldest first.
    static QList<DialogRoute *> openRoutes();

    ~DialogRoute() override;

    // Closes the dialog (at once) with `result`; later calls do nothing.
    void close(const QVariant &result = QVariant());
    bool isClosed() const { return m_closed; }
    // Completes with the result when the dialog is gone (an invalid QVariant when dismissed).
    QFuture<QVariant> result() const;

    // Marks the button that Return and Enter press while no button of its dialog has the
    // focus: the confirming one ("确定", "保存"). Never pressed that way in a destructive
    // dialog, nor when its own text destroys ("删除", "注销").
    static void setDefaultButton(QAbstractButton *button, bool isDefault = true);
    // Marks the button that Esc presses where a click outside does not close: the back
    // arrow (or the close button) of a page.
    static void setBackButton(QAbstractButton *button);
    static bool isDestructiveText(const QString &text);
    // The marked button of this dialog that is shown and enabled (the last one wins), and
    // that Return may press: none in a destructive dialog.
    QAbstractButton *defaultButton() const;
    QAbstractButton *backButton() const;

    QWidget *panel() const { return m_panel; }
    QWidget *content() const { return m_content; }
    const Options &options() const { return m_options; }

signals:
    void closed(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DialogRoute(QWidget *host, QWidget *content, const Options &options);
    void place();
    QAbstractButton *markedButton(const char *mark) const;

    struct State;
    Options m_options;
    QWidget *m_panel = nullptr;
    QWidget *m_content = nullptr;
    std::shared_ptr<State> m_state;
    bool m_closed = false;
    QPointer<QWidget> m_focusBefore; // given back when the dialog closes
};
