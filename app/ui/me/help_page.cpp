/*
 * Builds the help and feedback page inside a scroll area with no horizontal bar: a bordered,
 * focusable box at the top that opens a feedback mail when clicked, a heading, and a wrapped block
 * of common questions and answers. FeedbackBox is a QAbstractButton that paints its own rounded
 * border and hover fill. It makes its inner labels ignore the mouse, so every press lands on the
 * button. Colours come from the current theme at construction and at paint time, with secondary
 * and body text falling back to primary and textColor when unset.
 */
#include "help_page.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/feed_back_util.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor secondary()
{
    const ThemeData &t = AppStyle::theme();
    return t.secondary.isValid() ? t.secondary : t.primary;
}

QColor bodyText()
{
    const ThemeData &t = AppStyle::theme();
    return t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
}

// The bordered box that writes the feedback mail.
class FeedbackBox : public QAbstractButton {
public:
    explicit FeedbackBox(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("FeedbackBox"));
        setBackgroundRole(QPalette::Window); // the labels inside keep their WindowText colours
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // As wide as the page gives (a button would insist on its unwrapped text's width);
        // the note wraps and the box takes the height that needs.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the layout ask for the height at the given width, so the wrapped
        // note gets all the lines it needs.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(12, 12, 12, 12);
        v->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *icon = new QLabel(this);
        // The icon is rendered at the widget's device pixel ratio so it stays sharp on
        // high-density screens.
        icon->setPixmap(SvgIcon::material(QStringLiteral("mail_outline"), bodyText(), 18, devicePixelRatioF()));
        head->addWidget(icon);
        auto *title = new QLabel(QStringLiteral("发邮件反馈"), this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(AppStyle::font(14));
        head->addWidget(title, 1);
        v->addLayout(head);
        auto *note = new QLabel(QStringLiteral("常见问题我们已在下方列出，为了节省您宝贵的时间，请您先查看下方是否有您遇到的问题，"
                                               "若没有，请给我们邮件反馈，我们会认真查看每一封邮件，但由于邮件较多，不能保证每一封"
                                               "都及时回复，请谅解，感谢您的理解。"),
                                this);
        note->setObjectName(QStringLiteral("FeedbackNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setFont(AppStyle::font(12));
        QPalette p = note->palette();
        p.setColor(QPalette::WindowText, withAlpha(bodyText(), 0.3));
        note->setPalette(p);
        v->addWidget(note);
        // Runs after every child exists, making each one transparent to the mouse so presses,
        // hover and clicks reach the button; a child added later would still catch the mouse.
        for (auto *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The hint follows the layout of icon, title and note, including its 12 px margins.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Focus is shown by a 2 px border in place of the usual 1 px.
        p.setPen(QPen(secondary(), hasFocus() ? 2 : 1));
        // A 6% wash of the secondary colour marks the pressed or hovered state.
        p.setBrush(isDown() || underMouse() ? withAlpha(secondary(), 0.06) : Qt::transparent);
        // The half-pixel inset puts the 1 px line on pixel centres, so it stays sharp and fully
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return or Enter without modifiers clicks the box; any other key, and Enter with a
        // modifier, go on to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // Enter and leave repaint the box because paintEvent chooses its fill from underMouse().
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace

// The lines alternate question and answer, and the loop takes them in pairs, so the list must keep
// an even count. Each pair becomes the question, a newline, the answer and a blank line, so the
// text ends in "\n\n".
QString HelpPage::questionsAndAnswers()
{
    const QStringList lines = {
        QStringLiteral("Q：为何我的建议没有被采纳？"),
        QStringLiteral("A：我们会认真阅读并评估每一个用户提供的建议，对于优质的建议，我们会采纳并加入到开发计划中，但产品的研发和升级需要"
                       "一定的时间，请您耐心等待，我们会不断提升产品价值与用户体验，感谢您的理解。"),
        QStringLiteral("Q：如何注销账号？"),
        QStringLiteral("A：在软件内[我的]-[点击头像位置]-[注销账号]即可。"),
        QStringLiteral("Q：为何重复任务没有自动生成？"),
        QStringLiteral("A：每完成一次重复任务后才会生成下一次待完成的重复任务。"),
        QStringLiteral("Q：为何我的手机收不到通知提醒？"),
        QStringLiteral("A：请按照通知设置提示设置好通知权限，并发送测试通知测试，若仍然收不到，说明您的手机不支持系统推送，请使用微信通知。"),
    };
    QString text;
    for (int i = 0; i < lines.size(); i += 2)
        text += lines[i] + QLatin1Char('\n') + lines[i + 1] + QStringLiteral("\n\n");
    return text;
}

HelpPage::HelpPage(QWidget *parent) : PageScaffold(QStringLiteral("帮助与反馈"), parent)
{
    setObjectName(QStringLiteral("HelpPage"));
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *boxRow = new QHBoxLayout;
    // Leaves 12 px between the box and the page edges.
    boxRow->setContentsMargins(12, 12, 12, 12);
    m_box = new FeedbackBox(column);
    boxRow->addWidget(m_box);
    v->addLayout(boxRow);
    // clicked fires for a mouse release inside the box, for Space through the base class, and for
    // the Return and Enter handling above.
    connect(m_box, &QAbstractButton::clicked, this, [] { FeedBackUtil::openEmail(QStringLiteral("反馈")); });

    auto *heading = new QLabel(QStringLiteral("常见问题 Q&A"), column);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(AppStyle::font(14));
    heading->setContentsMargins(16, 8, 16, 8);
    QPalette hp = heading->palette();
    hp.setColor(QPalette::WindowText, secondary());
    heading->setPalette(hp);
    v->addWidget(heading);

    m_answers = new QLabel(questionsAndAnswers(), column);
    m_answers->setObjectName(QStringLiteral("QaText"));
    m_answers->setTextFormat(Qt::PlainText);
    m_answers->setWordWrap(true);
    m_answers->setFont(AppStyle::font(12));
    m_answers->setContentsMargins(16, 0, 16, 0);
    QPalette ap = m_answers->palette();
    ap.setColor(QPalette::WindowText, withAlpha(bodyText(), 0.6));
    m_answers->setPalette(ap);
    v->addWidget(m_answers);
    v->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the horizontal bar off and a resizable widget, the column is held to the viewport's
    // width, so the labels wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    setBody(scroll);
}
