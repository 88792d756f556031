#pragma once
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QSvgRenderer;
class QVBoxLayout;

// The frame of the three introduction pages: a title, a text, a picture and a "Next"
// button whose only action is the page's finish operation. The free space above the
// picture, between picture and button and below the button is shared 2 : 8 : 2.
// From the keyboard, Enter and the right arrow act as "Next" does; a held key finishes one
// page, not the ones after it.
class WelcomeIntroPage : public QWidget {
    Q_OBJECT
public:
    WelcomeIntroPage(const QString &title, const QString &text, const QString &picturePath,
                     std::function<void()> finish, QWidget *parent = nullptr);

    QPushButton *nextButton() const { return m_next; }
    // The side of the picture's square: three quarters of the window width, at most 256.
    int pictureSide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Enter and the right arrow press "Next" (once while held); false for other keys.
    bool takeNextKey(QKeyEvent *event);

    QWidget *m_picture = nullptr;
    QPushButton *m_next = nullptr;
};

// The title and text that open every onboarding page, in the theme's text styles.
namespace WelcomeStyle {
// Large and bold, in the colour of the theme's large body text.
QWidget *title(const QString &text, QWidget *parent);
// Smaller, line height 1.8, in the theme's body text colour at 40 % opacity.
QWidget *text(const QString &text, QWidget *parent);
// The flat, fully rounded button in the scheme's secondary colour with white text.
QPushButton *filledButton(const QString &text, QWidget *parent);
} // namespace WelcomeStyle
