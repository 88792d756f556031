#include "notification_page.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/toast_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// `c` is taken by value, so the caller's colour keeps its alpha; only the returned copy changes.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Falls back to primary when the theme's secondary colour is invalid; steppers, section titles and
// buttons all take their accent from here.
QColor secondary()
{
    const ThemeData &t = AppStyle::theme();
    return t.secondary.isValid() ? t.secondary : t.primary;
}

QLabel *plainLabel(const QString &text, double size, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text, so a title or a bind code is never read as rich text markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppStyle::font(size, bold));
    return l;
}

void setTextColor(QWidget *w, const QColor &color)
{
    // Labels draw with the WindowText role, so this changes the text colour without a style sheet.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    w->setPalette(p);
}

// A clickable strip that holds other widgets (they let the clicks through).
class TapArea : public QAbstractButton {
public:
    explicit TapArea(QWidget *parent) : QAbstractButton(parent)
    {
        setBackgroundRole(QPalette::Window); // the labels inside keep their WindowText colours
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Hover tints the strip with 4% of the text colour and a press with 8%, so a held press
        // reads darker than a plain hover.
        if (isDown() || underMouse())
            p.fillRect(rect(), withAlpha(AppStyle::theme().textColor, isDown() ? 0.08 : 0.04));
        if (hasFocus()) {
            // The 2-pixel pen is inset by one pixel on each side so the whole ring stays inside
            // the widget's rectangle.
            p.setPen(QPen(withAlpha(secondary(), 0.9), 2));
            p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return or Enter with no modifier clicks the strip; other keys, Space among them, go to
        // QAbstractButton's own handling.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

QPushButton *fullWidthButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setFont(AppStyle::font(14));
    const QColor c = secondary();
    // Hover uses `lighter(110)`, a 10% lighter accent, and keyboard focus draws a 2-pixel border
    // in the theme's text colour.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:focus { border: 2px solid %3; }")
                         .arg(c.name(QColor::HexArgb), c.lighter(110).name(QColor::HexArgb),
                              AppStyle::theme().textColor.name(QColor::HexArgb)));
    return b;
}

QLabel *picture(const QString &assetPath, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("StepPicture"));
    l->setProperty("assetPath", assetPath);
    // Rendered at 280 by 280 scaled by the parent's pixel ratio; with no parent, as for the first
    // WeChat step, the ratio is 1.0.
    l->setPixmap(SvgIcon::asset(assetPath, QSize(280, 280), parent ? parent->devicePixelRatioF() : 1.0));
    l->setAlignment(Qt::AlignLeft);
    return l;
}

QWidget *column(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    // Top 4 and bottom 8 separate a step's content from its title and from the next step.
    v->setContentsMargins(0, 4, 0, 8);
    v->setSpacing(8);
    return w;
}

} // namespace

// ---- VerticalStepper

VerticalStepper::VerticalStepper(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void VerticalStepper::addStep(const QString &title, QWidget *content)
{
    // The index is the step's position before it is appended, and the shown number is one more:
    // the third step has index 2 and shows "3".
    const int index = int(m_steps.size());
    Step s;
    auto *head = new TapArea(this);
    head->setObjectName(QStringLiteral("StepTitle%1").arg(index));
    head->setMinimumHeight(44);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(12);
    s.number = plainLabel(QString::number(index + 1), 12, true, head);
    s.number->setAlignment(Qt::AlignCenter);
    s.number->setFixedSize(24, 24);
    // Both labels ignore the mouse so every click on the strip reaches the TapArea behind them.
    s.number->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(s.number);
    s.title = plainLabel(title, 14, false, head);
    s.title->setWordWrap(true);
    s.title->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(s.title, 1);
    s.head = head;
    // A click opens that step first, then emits stepTapped with the index captured when the step
    // was added.
    connect(head, &QAbstractButton::clicked, this, [this, index] {
        setCurrentStep(index);
        emit stepTapped(index);
    });
    m_layout->addWidget(head);

    // The content sits under the title, indented past the number.
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("StepContent%1").arg(index));
    auto *hv = new QHBoxLayout(holder);
    // The left indent of 44 is the head's 8 margin, the 24-pixel number and the 12 spacing, so
    // content lines up under the title text.
    hv->setContentsMargins(44, 0, 8, 0);
    // With null content the holder stays empty; restyle then keeps it hidden, because its layout
    // counts no items.
    if (content) {
        content->setParent(holder);
        hv->addWidget(content);
    }
    s.content = holder;
    m_layout->addWidget(holder);
    m_steps.append(s);
    // Restyled after each add so the new step's number colour and visibility already match
    // m_current.
    restyle();
}

void VerticalStepper::setStepTitle(int index, const QString &title)
{
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < m_steps.size())
        m_steps[index].title->setText(title);
}

void VerticalStepper::setCurrentStep(int index)
{
    // An out-of-range index leaves the current step and every style unchanged.
    if (index < 0 || index >= m_steps.size())
        return;
    m_current = index;
    restyle();
}

QAbstractButton *VerticalStepper::titleButton(int index) const
{
    return index >= 0 && index < m_steps.size() ? m_steps[index].head : nullptr;
}

QWidget *VerticalStepper::content(int index) const
{
    return index >= 0 && index < m_steps.size() ? m_steps[index].content : nullptr;
}

void VerticalStepper::restyle()
{
    const QColor active = secondary();
    const QColor idle = withAlpha(AppStyle::theme().textColor, 0.38);
    for (int i = 0; i < m_steps.size(); ++i) {
        const Step &s = m_steps[i];
        const bool open = i == m_current;
        // Only the open step shows its content, and only when the holder has something in it.
        s.content->setVisible(open && s.content->layout()->count() > 0);
        // A radius of 12 on the 24-by-24 number label draws a filled circle, coloured with the
        // accent when open or with faint text otherwise.
        s.number->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 12px; }")
                                    .arg((open ? active : idle).name(QColor::HexArgb)));
    }
}

// ---- CollapsibleSection

CollapsibleSection::CollapsibleSection(const QString &title, QWidget *body, QWidget *parent)
    : QWidget(parent), m_body(body)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *header = new TapArea(this);
    header->setObjectName(QStringLiteral("SectionHeader"));
    header->setMinimumHeight(48);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(16, 0, 16, 0);
    m_title = plainLabel(title, 15, true, header);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_title, 1);
    m_arrow = new QLabel(header);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_arrow);
    m_header = header;
    v->addWidget(header);
    // The body is reparented into the section and sits below the header in the same column.
    body->setParent(this);
    v->addWidget(body);
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Starts closed; this call also sets the initial title colour and the arrow.
    setExpanded(false);
}

void CollapsibleSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    const QColor color = expanded ? secondary() : AppStyle::theme().textColor;
    setTextColor(m_title, color);
    // The arrow points down when open and left when closed, and is tinted with the title's colour.
    m_arrow->setPixmap(SvgIcon::material(expanded ? QStringLiteral("keyboard_arrow_down")
                                                  : QStringLiteral("keyboard_arrow_left"),
                                         color, 24, devicePixelRatioF()));
}

// ---- NotificationPage

NotificationPage::NotificationPage(QWidget *parent) : PageScaffold(QStringLiteral("通知提醒设置"), parent)
{
    setObjectName(QStringLiteral("NotificationPage"));
    const ThemeData &t = AppStyle::theme();

    auto *scroll = new QScrollArea;
    // Resizable, so the body follows the viewport's width; with horizontal scrolling off, wrapped
    // labels fold instead of widening the page.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 8, 0, 24);
    v->setSpacing(8);

    // Why all this.
    auto *card = new QWidget(body);
    card->setObjectName(QStringLiteral("ExplanationCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The card's background is the accent at 20% opacity, with rounded corners.
    card->setStyleSheet(QStringLiteral("#ExplanationCard { background: %1; border-radius: 8px; }")
                            .arg(withAlpha(secondary(), 0.2).name(QColor::HexArgb)));
    auto *cv = new QVBoxLayout(card);
    cv->setContentsMargins(12, 12, 12, 12);
    cv->setSpacing(6);
    // The card's style sheet keeps the frame's palette from its labels: their colours are
    // named.
    auto *whyTitle = plainLabel(QStringLiteral("为什么要设置这些？"), 14, true, card);
    setTextColor(whyTitle, t.textColor);
    cv->addWidget(whyTitle);
    auto *why = plainLabel(QStringLiteral("大多数手机系统为了防止打扰用户，会默认将通知设置为静音，有些手机甚至会直接屏蔽，"
                                          "这严重影响了提醒功能的使用。如果您想要使用提醒功能，请您按照下方提示打开APP通知"
                                          "功能，或者绑定微信公众号，使用微信提醒。"),
                           12, false, card);
    why->setObjectName(QStringLiteral("ExplanationText"));
    why->setWordWrap(true);
    // The explanation is the text colour at 60% opacity, beneath the full-colour question.
    setTextColor(why, withAlpha(t.textColor, 0.6));
    cv->addWidget(why);
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(12, 0, 12, 0);
    cardRow->addWidget(card);
    v->addLayout(cardRow);

    // 1. WeChat.
    m_wechatStepper = new VerticalStepper;
    m_wechatStepper->setObjectName(QStringLiteral("WechatStepper"));
    m_wechatStepper->addStep(QStringLiteral("关注微信公众号『Kestu』"),
                             picture(QStringLiteral("assets/icons/ic_notification_wechat_step_1.png"), nullptr));
    auto *step2 = column(nullptr);
    m_copy = fullWidthButton(QStringLiteral("复制绑定码"), QStringLiteral("CopyBindCodeButton"), step2);
    step2->layout()->addWidget(m_copy);
    // Added with an empty title; setBindCode below fills it in, which is why the bind code's step
    // must stay at index 1.
    m_wechatStepper->addStep(QString(), step2);
    auto *step3 = column(nullptr);
    step3->layout()->addWidget(picture(QStringLiteral("assets/icons/ic_notification_wechat_step_3.jpg"), step3));
    m_openWechat = fullWidthButton(QStringLiteral("跳转到微信"), QStringLiteral("JumpToWechatButton"), step3);
    step3->layout()->addWidget(m_openWechat);
    m_wechatStepper->addStep(QStringLiteral("绑定完成"), step3);
    // Overrides the default current step of 0.
    m_wechatStepper->setCurrentStep(1); // the step with the bind code
    // Shows the title's prefix with no code until the server answers.
    setBindCode(QString());
    // The stepper becomes the section's body, so it is hidden until the user opens the section.
    m_wechatSection = new CollapsibleSection(QStringLiteral("1.微信提醒（推荐）"), m_wechatStepper, body);
    m_wechatSection->setObjectName(QStringLiteral("WechatSection"));
    v->addWidget(m_wechatSection);

    // 2. The system's notifications: a phone's business.
    m_otherStepper = new VerticalStepper;
    m_otherStepper->setObjectName(QStringLiteral("OtherStepper"));
    // Null content: this step is a title only, and restyle never shows an empty holder for it.
    m_otherStepper->addStep(QStringLiteral("请前往移动端设置"), nullptr);
    m_systemSection = new CollapsibleSection(QStringLiteral("2.系统通知（仅支持移动端）"), m_otherStepper, body);
    m_systemSection->setObjectName(QStringLiteral("SystemSection"));
    v->addWidget(m_systemSection);
    v->addStretch(1);

    // Both buttons go straight to public slots, which can also be called without a click.
    connect(m_copy, &QPushButton::clicked, this, &NotificationPage::copyBindCode);
    connect(m_openWechat, &QPushButton::clicked, this, &NotificationPage::jumpToWechat);

    scroll->setWidget(body);
    setBody(scroll);
}

void NotificationPage::showEvent(QShowEvent *event)
{
    PageScaffold::showEvent(event);
    // m_asked is never reset, so showing the same page object again does not fetch a second time.
    if (m_asked)
        return;
    m_asked = true;
    // After the first frame.
    QTimer::singleShot(0, this, &NotificationPage::fetchBindCode);
}

void NotificationPage::fetchBindCode()
{
    DioManager::Options<GetBindCodeEntity> options;
    // The request is made only once per page object; if it fails, the code stays empty and only a
    // new page can try again.
    options.context = this; // an answer after the page has gone is dropped
    options.success = [this](const GetBindCodeEntity &answer) { setBindCode(answer.userBindId); };
    // An error with no message shows a toast with an empty string as its fallback.
    options.error = [](const ErrorEntity &error) { ToastUtil::showError(error.messageOr(QString())); };
    (void)DioManager::instance().request<GetBindCodeEntity>(ApiMethod::GET, QStringLiteral("/console/getBindCode"),
                                                            std::move(options));
}

void NotificationPage::setBindCode(const QString &code)
{
    m_bindCode = code;
    // The fixed index 1 is the bind-code step built in the constructor; an empty code leaves just
    // the prefix.
    m_wechatStepper->setStepTitle(1, QStringLiteral("向公众号发送绑定码：") + code);
}

void NotificationPage::copyBindCode()
{
    // Without a code there is nothing to copy: say so rather than report an empty copy.
    if (m_bindCode.isEmpty()) {
        ToastUtil::showError(QStringLiteral("尚未获取到绑定码，请检查网络后重新打开本页"));
        return;
    }
    // The stored code is copied exactly as the server sent it, with no prefix.
    QGuiApplication::clipboard()->setText(m_bindCode);
    ToastUtil::showSuccess(QStringLiteral("已复制“") + m_bindCode + QStringLiteral("”到剪切板"));
}

void NotificationPage::jumpToWechat()
{
    const QUrl url(QStringLiteral("weixin://"));
    auto *launcher = PluginRegistry::get<UrlLauncherInterface>();
    if (launcher && launcher->canLaunch(url) && launcher->launch(url))
        return;
    ToastUtil::showError(QStringLiteral("跳转微信失败，请检查是否已安装微信"));
}
