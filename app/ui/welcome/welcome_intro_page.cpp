/*
 * Builds the onboarding intro page, made of a title, body text, a square SVG picture and a Next
 * button. It also provides the WelcomeStyle factories the choice pages use for their title, text
 * and filled button. Next runs the `finish` callback given at construction. Return, Enter or Right
 * do the same through takeNextKey, which is reached from keyPressEvent when the page has the focus
 * and from an event filter when the button has it. The picture's side follows the screen width,
 * capped at 256.
 */
#include "welcome_intro_page.h"

#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/line_height_label.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// An SVG shipped with the planner, drawn to fill its square.
class Picture : public QWidget {
public:
    // The renderer loads the resource once at construction. If it does not parse, paintEvent
    // leaves the square empty.
    Picture(const QString &path, QWidget *parent) : QWidget(parent), m_renderer(QStringLiteral(":/") + path, this)
    {
        setObjectName(QStringLiteral("WelcomePicture"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_renderer.isValid())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        m_renderer.render(&p, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

void setColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

QWidget *WelcomeStyle::title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("WelcomeTitle"));
    // Plain text keeps a title from ever being read as rich text markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppStyle::follow(label, [label] {
        label->setFont(AppStyle::font(26, true));
        setColor(label, AppStyle::theme().textColor);
    });
    return label;
}

QWidget *WelcomeStyle::text(const QString &text, QWidget *parent)
{
    auto *label = new LineHeightLabel(text, 1.8, parent);
    label->setObjectName(QStringLiteral("WelcomeText"));
    AppStyle::follow(label, [label] {
        label->setFont(AppStyle::font(15));
        // 40 % opacity: an alpha of 40 %, whatever the colour's own.
        QColor c = AppStyle::theme().bodyTextColor;
        c.setAlphaF(0.4f);
        setColor(label, c);
        // Changing the font changes the wrapped height, so the layout is asked to query the
        // label's size again.
        label->updateGeometry();
    });
    return label;
}

QPushButton *WelcomeStyle::filledButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(44);
    button->setMinimumWidth(160);
    AppStyle::follow(button, [button] {
        button->setFont(AppStyle::font(15, true));
        const QColor fill = AppStyle::theme().secondary;
        button->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:22px;padding:0 32px;"
                                             "background:%1;color:#FFFFFFFF;}"
                                             "QPushButton:focus{border:2px solid %2;}")
                                  .arg(fill.name(QColor::HexArgb), AppStyle::theme().textColor.name()));
    });
    return button;
}

WelcomeIntroPage::WelcomeIntroPage(const QString &title, const QString &text, const QString &picturePath,
                                   std::function<void()> finish, QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(32, 48, 32, 0);
    v->setSpacing(0);
    v->addWidget(WelcomeStyle::title(title, this));
    v->addSpacing(12);
    v->addWidget(WelcomeStyle::text(text, this));
    // Spare height splits 2 : 8 : 2: a little above the picture, most of it between the picture
    // and the button, and a little below.
    v->addStretch(2);
    m_picture = new Picture(picturePath, this);
    v->addWidget(m_picture, 0, Qt::AlignHCenter);
    v->addStretch(8);
    m_next = WelcomeStyle::filledButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("WelcomeNext"));
    v->addWidget(m_next, 0, Qt::AlignHCenter);
    v->addStretch(2);
    // `finish` is captured by value; an empty function makes the button do nothing.
    connect(m_next, &QPushButton::clicked, this, [finish] {
        if (finish)
            finish();
    });
    // This sets the first size. resizeEvent keeps it in step with the screen width afterwards.
    m_picture->setFixedSize(pictureSide(), pictureSide());
    // The keys reach the page whether the button or the page itself has the focus.
    setFocusPolicy(Qt::StrongFocus);
    m_next->installEventFilter(this);
}

bool WelcomeIntroPage::takeNextKey(QKeyEvent *event)
{
    const int key = event->key();
    // Only the keypad modifier is tolerated, because keypad Enter carries it; with Shift, Ctrl or
    // any other modifier the key is declined and passed on.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Right) ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Repeats are accepted too, so they are consumed here instead of reaching another widget.
    event->accept();
    // A held key finishes this page only: its repeats would finish the pages after it.
    if (!event->isAutoRepeat())
        m_next->click();
    return true;
}

void WelcomeIntroPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The button waits with the focus, so Enter and Space work at once.
    m_next->setFocus(Qt::OtherFocusReason);
}

void WelcomeIntroPage::keyPressEvent(QKeyEvent *event)
{
    if (!takeNextKey(event))
        QWidget::keyPressEvent(event);
}

bool WelcomeIntroPage::eventFilter(QObject *watched, QEvent *event)
{
    // A button moves the focus on with the arrows and ignores Enter outside dialogs.
    if (watched == m_next && event->type() == QEvent::KeyPress && takeNextKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

int WelcomeIntroPage::pictureSide() const
{
    // Example: a screen 300 pixels wide gives 225; one 400 wide gives 300, capped to 256.
    return std::min(256, Responsive::screenWidth(this) * 3 / 4);
}

void WelcomeIntroPage::resizeEvent(QResizeEvent *event)
{
    const int side = pictureSide();
    // The size is reset only when it differs, so repeated resizes at the same screen width do not
    // set the fixed size again.
    if (m_picture->width() != side)
        m_picture->setFixedSize(side, side);
    QWidget::resizeEvent(event);
}
