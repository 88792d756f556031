/*
 * Builds the app's dialogs on top of DialogRoute. The helpers make an alert frame (a title, a body
 * column and a right-aligned button row), themed text buttons, and closeThen, which closes the
 * enclosing route and then runs a callback. Selection lists are RowButtons, optionally separated
 * by dividers and wrapped in a FittingScrollArea, and each row closes with its index as the
 * route's result. The DialogUtil entry points pick Options, such as a bottom sheet on small
 * screens, or non-dismissible for image prompts, then open their content. dialog_parts re-exports
 * the frame helpers to other files.
 */
#include "dialog_util.h"

#include "config/my_config.h"
#include "dialog_route.h"
#include "todo_select_sheet.h"
#include "provider/simple_widget_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "utils/text_limit.h"
#include "utils/network_image_loader.h"
#include "ui/common/fitting_scroll_area.h"
#include "ui/common/line_height_label.h"
#include "ui/common/switch_button.h"
#include "provider/database_provider.h"
#include "utils/generate_util.h"
#include "utils/my_time_util.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantAnimation>

namespace {

// "At N % opacity": an alpha of N %, whatever the colour's own.
QColor withAlpha(QColor c, double alpha)
{
    // setAlphaF replaces the colour's alpha, so 0.6 yields alpha 153 whether the input was opaque
    // or not.
    c.setAlphaF(float(alpha));
    return c;
}

QString rgba(const QColor &c)
{
    // Used inside style sheets; the fourth value is QColor::alpha(), an integer from 0 to 255.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QPushButton *textButton(const QString &text, const QColor &color, QWidget *parent)
{
    // Flat and transparent, with only a hover tint of the text colour at 8 % alpha; padding gives
    // the click area its size.
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(14, true));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:8px 12px;color:%1;}"
                                    "QPushButton:hover{background:%2;}")
                         .arg(rgba(color), rgba(withAlpha(color, 0.08))));
    return b;
}

QPushButton *cancelButton(const QString &text, QWidget *parent)
{
    auto *b = textButton(text, withAlpha(AppStyle::theme().bodyTextColor, 0.6), parent);
    b->setObjectName(QStringLiteral("CancelButton"));
    return b;
}

QPushButton *confirmButton(const QString &text, QWidget *parent)
{
    // Besides styling, the button is marked through a dynamic property that
    // DialogRoute::defaultButton reads, so every dialog using confirmButton gets Return-to-confirm
    // unless it is destructive.
    auto *b = textButton(text, AppStyle::theme().secondary, parent);
    b->setObjectName(QStringLiteral("ConfirmButton"));
    // Return and Enter press it while no other button has the focus.
    DialogRoute::setDefaultButton(b);
    return b;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Plain text, so titles and list entries containing angle brackets are shown literally rather
    // than parsed as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

void setTextColor(QWidget *w, const QColor &c)
{
    // Both WindowText and Text are set, so labels and text-drawing widgets alike pick up the
    // colour.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// The frame of an alert dialog: title, content, buttons at the bottom right.
struct Alert {
    // root owns both layouts through its own layout; the pointers are for callers to add widgets
    // and buttons.
    QWidget *root;
    QVBoxLayout *body;
    QHBoxLayout *buttons;
};

Alert makeAlert(const QString &title)
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("AlertDialog"));
    root->setMinimumWidth(280);
    auto *v = new QVBoxLayout(root);
    v->setContentsMargins(24, 20, 24, 8);
    v->setSpacing(16);
    // An empty title adds no label, so the body starts at the top margin.
    if (!title.isEmpty()) {
        auto *t = plainLabel(title, root);
        t->setObjectName(QStringLiteral("DialogTitle"));
        // The theme's large title style: 16, bold, the body text at 80 %.
        t->setFont(AppStyle::font(16, true));
        t->setWordWrap(true);
        setTextColor(t, AppStyle::theme().titleTextColor);
        v->addWidget(t);
    }
    auto *body = new QVBoxLayout;
    body->setSpacing(8);
    v->addLayout(body);
    auto *buttons = new QHBoxLayout;
    // The leading stretch pushes the buttons that callers add to the right end of the row.
    buttons->addStretch(1);
    buttons->setSpacing(8);
    v->addLayout(buttons);
    return {root, body, buttons};
}

// The button closes its dialog, then calls back.
void closeThen(QAbstractButton *button, std::function<void()> callback, const QVariant &value = QVariant())
{
    // If the route is already closed (a second click before deferred deletion), the callback is
    // skipped. With no enclosing route, the callback still runs. The route closes first with value
    // as its result, so the callback can safely open another dialog and the earlier focus is
    // already restored.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, callback, value] {
        if (auto *route = DialogRoute::of(button)) {
            if (route->isClosed())
                return;
            route->close(value);
        }
        if (callback)
            callback();
    });
}

// A picture with a spinner while it loads and an error icon when it fails.
class PictureBox : public QWidget {
public:
    // The string property "state" drives paintEvent: "loading" until setImage, then "image" or
    // "error". The spinner animation loops 0→360 once per second indefinitely, repainting on every
    // value.
    explicit PictureBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PictureBox"));
        setFixedSize(256, 256);
        setProperty("state", QStringLiteral("loading"));
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0);
        m_spin->setEndValue(360);
        m_spin->setDuration(1000);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_spin->start();
    }
    void setImage(const QImage &image)
    {
        m_spin->stop();
        m_image = image;
        // A null image, for example a failed load, switches to the error icon.
        setProperty("state", image.isNull() ? QStringLiteral("error") : QStringLiteral("image"));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString state = property("state").toString();
        if (state == QLatin1String("image")) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rect()), 4, 4);
            p.setClipPath(clip);
            // Fill the box, cutting what overflows.
            const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        } else if (state == QLatin1String("error")) {
            const QColor c = AppStyle::theme().iconColor;
            p.setPen(QPen(c, 3));
            const QRectF r(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
            p.drawEllipse(r);
            // A ring of radius 20 with a vertical bar from near its top to just below centre, and
            // a dot near its bottom.
            p.drawLine(QPointF(r.center().x(), r.top() + 9), QPointF(r.center().x(), r.center().y() + 4));
            p.drawPoint(QPointF(r.center().x(), r.bottom() - 9));
        } else {
            p.setPen(QPen(AppStyle::theme().secondary, 3, Qt::SolidLine, Qt::RoundCap));
            const QRectF r(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32);
            // QPainter angles are in sixteenths of a degree; the negated animation value turns the
            // 270° arc's start clockwise as it grows.
            p.drawArc(r, -m_spin->currentValue().toInt() * 16, 270 * 16);
        }
    }

private:
    QImage m_image;
    QVariantAnimation *m_spin;
};

// A row of a selection list: the whole row is the button. It takes the focus (Tab, the
// arrow keys) and acts on Space and Enter as on a click.
class RowButton : public QAbstractButton {
public:
    // The content is reparented into the row and made transparent for mouse events, so every press
    // lands on the button itself; the stretches on either side centre it.
    RowButton(QWidget *content, int height, QWidget *parent) : QAbstractButton(parent)
    {
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(12, 0, 12, 0);
        l->addStretch(1);
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->addWidget(content);
        l->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Nothing is drawn when idle; focus uses 8 % and hover 4 %, so keyboard position stands
        // out more than the pointer.
        if (underMouse() || hasFocus()) {
            QPainter p(this);
            p.fillRect(rect(), withAlpha(AppStyle::theme().textColor, hasFocus() ? 0.08 : 0.04));
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Accepting stops the key here, so DialogRoute does not click the focused row a second
        // time. Held repeats and other keys fall to the base class.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

QFrame *divider(QWidget *parent)
{
    // A 1-pixel line painted by auto-filling the Window role with the theme's divider colour.
    auto *d = new QFrame(parent);
    d->setFixedHeight(1);
    d->setAutoFillBackground(true);
    QPalette p = d->palette();
    p.setColor(QPalette::Window, AppStyle::theme().divider);
    d->setPalette(p);
    return d;
}

// A column of rows; tapping row i closes the dialog, then calls back with i.
QWidget *selectionRows(const QList<QWidget *> &rows, int rowHeight, bool dividers, DialogUtil::IndexCallback callback)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("SelectionList"));
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go only between rows: three rows give row, divider, row, divider, row.
        if (dividers && i > 0)
            v->addWidget(divider(list));
        auto *row = new RowButton(rows[i], rowHeight, list);
        row->setObjectName(QStringLiteral("SelectionRow%1").arg(i));
        // Passing i as the close value makes each row's index the route's result even when no
        // callback is given.
        closeThen(row, callback ? std::function<void()>([callback, i] { callback(i); }) : nullptr, i);
        v->addWidget(row);
    }
    return list;
}

// The rows in a scroll area: as tall as the rows while the panel has room, scrolling
// (wheel, keys, the focused row kept in view) when it has not; every row keeps its height.
QWidget *selectionList(const QList<QWidget *> &rows, int rowHeight, bool dividers, DialogUtil::IndexCallback callback)
{
    // Rows take their own height; the area fits them until the panel runs out of space, per the
    // comment above.
    auto *scroll = new FittingScrollArea;
    scroll->setObjectName(QStringLiteral("SelectionScroll"));
    scroll->setPreferredWidth(300);
    scroll->setContent(selectionRows(rows, rowHeight, dividers, std::move(callback)));
    return scroll;
}

QLabel *rowText(const QString &text, double size = 14, bool bold = false, double letterSpacing = 0)
{
    // Created without a parent; the layout the caller adds it to reparents it.
    auto *l = plainLabel(text, nullptr);
    QFont f = AppStyle::font(size, bold);
    if (letterSpacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    l->setFont(f);
    setTextColor(l, AppStyle::theme().textColor);
    return l;
}

// A filled circle (the theme chooser's colour dot) or a circular picture with a ring.
class Dot : public QWidget {
public:
    // Colour form: a 34-pixel box holding a radius-16 disc. Image form: 38 pixels, leaving room
    // for the ring and its shadow.
    Dot(const QColor &color, QWidget *parent = nullptr) : QWidget(parent), m_color(color) { setFixedSize(34, 34); }
    Dot(const QImage &image, QWidget *parent = nullptr) : QWidget(parent), m_image(image), m_ring(true)
    {
        setFixedSize(38, 38);
    }
    void setColor(const QColor &c)
    {
        m_color = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = rect().center() + QPointF(0.5, 0.5);
        if (!m_ring) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_color);
            p.drawEllipse(c, 16, 16);
            return;
        }
        // The ring's soft shadow, to the lower left.
        const QPointF shadowCentre = c + QPointF(-1.5, 1.5);
        QRadialGradient shadow(shadowCentre, 18);
        // The gradient is opaque-ish only from 75 % of its radius outward, so the shadow shows as
        // a soft rim around the ring.
        shadow.setColorAt(0.75, QColor(0, 0, 0, 70));
        shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawEllipse(shadowCentre, 18, 18);
        QPainterPath clip;
        clip.addEllipse(c, 16, 16);
        p.save();
        p.setClipPath(clip);
        // Inside the clip a null image shows as a grey disc instead of nothing.
        if (!m_image.isNull())
            p.drawImage(QRectF(c.x() - 16, c.y() - 16, 32, 32), m_image);
        else
            p.fillPath(clip, QColor(0xCC, 0xCC, 0xCC));
        p.restore();
        // The translucent white brush lightens the picture slightly under the 2-pixel white ring
        // at radius 17.
        p.setBrush(QColor(255, 255, 255, 60));
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(c, 17, 17);
    }

private:
    QColor m_color;
    QImage m_image;
    bool m_ring = false;
};

QImage assetImage(const QString &path)
{
    QString p = path;
    // Paths without a leading colon are read from the Qt resource root: "icons/a.png" becomes
    // ":/icons/a.png". A path that fails to load gives a null QImage.
    if (!p.startsWith(u':'))
        p = QStringLiteral(":/") + p;
    return QImage(p);
}

} // namespace

QFuture<QVariant> DialogUtil::showResponsiveBottomDialog(const QWidget *context, QWidget *content, double minHeight)
{
    DialogRoute::Options o;
    // Small screens get a full-width bottom sheet, at least 300 high, with square lower corners;
    // others get a centred panel up to 420 wide with the caller's minHeight.
    if (Responsive::isSmall(context)) {
        o.bottomSheet = true;
        o.minHeight = 300;
        o.radius = 10;
        o.roundBottom = false;
    } else {
        o.maxWidth = 420;
        o.minHeight = int(minHeight);
        o.insetX = 40;
        o.insetY = 24;
    }
    DialogRoute *route = DialogRoute::open(context, content, o);
    // When open fails, and content has been deleted there, a future that is already finished and
    // holds no result is returned, so awaiting callers still resume.
    if (!route) {
        QPromise<QVariant> none;
        none.start();
        none.finish();
        return none.future();
    }
    return route->result();
}

void DialogUtil::showSimpleDialog(const QWidget *context, const QString &content, const QString &title,
                                  const SimpleDialogOptions &options)
{
    Alert a = makeAlert(title);
    const ThemeData &t = AppStyle::theme();
    // The content is at most 452 wide; its lines stand 1.8 times the font size apart.
    auto *box = new QWidget(a.root);
    box->setObjectName(QStringLiteral("DialogContent"));
    // The content column is capped at 452 pixels however wide the alert frame grows.
    box->setMaximumWidth(452);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    a.body->addWidget(box);
    auto paragraph = [&](const QString &text, double size, const QColor &color, const QString &name) {
        auto *l = new LineHeightLabel(text, 1.8, box);
        l->setObjectName(name);
        QFont f = AppStyle::font(size);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        l->setFont(f);
        setTextColor(l, color);
        column->addWidget(l);
    };
    paragraph(content, 14, t.bodyTextColor, QStringLiteral("DialogMessage"));
    if (!options.subContent.isEmpty())
        paragraph(options.subContent, 12, QColor::fromRgba(0xFFFF5722), QStringLiteral("DialogSubContent"));
    auto *cancel = cancelButton(options.textCancel, a.root);
    auto *ok = confirmButton(options.textOK, a.root);
    a.buttons->addWidget(cancel);
    a.buttons->addWidget(ok);
    closeThen(cancel, options.onCancelCallback);
    closeThen(ok, options.onOKCallback);
    DialogRoute::Options o;
    // cancelable lets a barrier click or Esc close with no callback at all; destructive stops
    // Return from reaching the "OK" button unless that button has the focus.
    o.barrierDismissible = options.cancelable;
    o.destructive = options.destructive;
    DialogRoute::open(context, a.root, o);
}

void DialogUtil::showTextFieldDialog(const QWidget *context, Callback onCancel,
                                     std::function<void(const QString &)> onConfirm, const QString &title,
                                     const TextFieldOptions &options)
{
    Alert a = makeAlert(title);
    const ThemeData &t = AppStyle::theme();
    auto *field = new QLineEdit(a.root);
    field->setObjectName(QStringLiteral("DialogTextField"));
    field->setPlaceholderText(options.hint);
    field->setFont(AppStyle::font(14));
    field->setInputMethodHints(Qt::InputMethodHints(options.keyboardType));
    if (options.inputFormatter) {
        // The validator is reparented to the field, so it is deleted with the dialog.
        options.inputFormatter->setParent(field);
        field->setValidator(options.inputFormatter);
    }
    field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:4px;padding:8px;}")
                             .arg(rgba(t.secondary)));
    a.body->addWidget(field);
    if (options.limit > 0) {
        // The limit cuts the text; the counter shows how much is used. The field counts
        // UTF-16 units and may keep the first half of a character that does not fit: a
        // character goes whole or not at all.
        field->setMaxLength(options.limit);
        QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString &s) {
            const QString whole = TextLimit::withoutHalves(s);
            if (whole.size() == s.size())
                return;
            const int cursor = field->cursorPosition();
            field->setText(whole);
            field->setCursorPosition(std::min<int>(cursor, int(whole.size())));
        });
        // The counter counts UTF-16 units, like the field: an empty field with limit 10 shows
        // "0/10", and typing "ab" shows "2/10".
        auto *counter = plainLabel(QStringLiteral("0/%1").arg(options.limit), a.root);
        counter->setObjectName(QStringLiteral("DialogCounter"));
        counter->setFont(AppStyle::font(12));
        counter->setAlignment(Qt::AlignRight);
        setTextColor(counter, withAlpha(t.bodyTextColor, 0.6));
        QObject::connect(field, &QLineEdit::textChanged, counter, [counter, limit = options.limit](const QString &s) {
            counter->setText(QStringLiteral("%1/%2").arg(s.size()).arg(limit));
        });
        a.body->addWidget(counter);
    }
    auto *cancel = cancelButton(QStringLiteral("取消"), a.root);
    auto *ok = confirmButton(QStringLiteral("确定"), a.root);
    a.buttons->addWidget(cancel);
    a.buttons->addWidget(ok);
    closeThen(cancel, std::move(onCancel));
    // Not wired with closeThen, because empty input must keep the dialog open with an error toast.
    // Otherwise the route closes with the text as its result, then onConfirm receives it.
    QObject::connect(ok, &QPushButton::clicked, ok, [ok, field, onConfirm] {
        const QString text = field->text();
        if (text.isEmpty()) {
            ToastUtil::showError(QStringLiteral("输入不能为空"));
            return;
        }
        if (auto *route = DialogRoute::of(ok))
            route->close(text);
        if (onConfirm)
            onConfirm(text);
    });
    // Return in the field reaches the dialog, which presses "确定".
    DialogRoute::Options o;
    o.barrierDismissible = options.cancelable;
    DialogRoute::open(context, a.root, o);
    // Called after open so it overrides the focus choice the route's constructor made.
    field->setFocus();
}

bool DialogUtil::isAllowedImageUrl(const QUrl &url)
{
    // Only https URLs with a host are considered at all.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    const MyConfig &c = MyConfig::instance();
    const QString text = url.toString(QUrl::FullyEncoded);
    // A URL passes when some configured base is itself https with a host, both share host and port
    // (unspecified ports count as 443), and the URL's fully encoded text begins with the base
    // string.
    for (const QString &base : {c.avatarPublicBase, c.subImagePublicBase}) {
        const QUrl b(base);
        if (b.scheme() == QLatin1String("https") && !b.host().isEmpty() && url.host() == b.host() &&
            url.port(443) == b.port(443) && text.startsWith(base))
            return true;
    }
    return false;
}

void DialogUtil::setImageLoaderForTesting(ImageLoader loader)
{
    NetworkImageLoader::setHookForTesting(std::move(loader));
}

void DialogUtil::showImageDialog(const QWidget *context, const QString &imageUrl, Callback first, Callback second,
                                 const QString &title)
{
    Alert a = makeAlert(title);
    auto *picture = new PictureBox(a.root);
    a.body->addWidget(picture, 0, Qt::AlignHCenter);
    auto *later = cancelButton(QStringLiteral("知道了"), a.root);
    auto *go = confirmButton(QStringLiteral("去看看"), a.root);
    a.buttons->addWidget(later);
    a.buttons->addWidget(go);
    closeThen(later, std::move(first));
    closeThen(go, std::move(second));
    DialogRoute::Options o;
    // Not dismissible by barrier or Esc, so one of the two buttons, and its callback, must end the
    // dialog.
    o.barrierDismissible = false;
    DialogRoute::open(context, a.root, o);
    // The loader may answer after the dialog has closed and the box is gone; the QPointer turns
    // such late answers into no-ops.
    QPointer<PictureBox> guard = picture;
    NetworkImageLoader::load(
        QUrl(imageUrl), picture,
        [guard](const QImage &image) {
            if (guard)
                guard->setImage(image);
        },
        picture->size() * picture->devicePixelRatioF(), Qt::KeepAspectRatio);
}

void DialogUtil::showSimpleImageDialog(const QWidget *context, const QString &assetPath, Callback onCancel,
                                       Callback onConfirm, const QString &title)
{
    Alert a = makeAlert(title);
    auto *picture = new PictureBox(a.root);
    // The asset is set at once, so no spinner shows; a missing asset shows the error icon.
    picture->setImage(assetImage(assetPath));
    a.body->addWidget(picture, 0, Qt::AlignHCenter);
    auto *caption = plainLabel(QStringLiteral("现在扫码加入吧！"), a.root);
    caption->setFont(AppStyle::font(12));
    caption->setAlignment(Qt::AlignHCenter);
    setTextColor(caption, withAlpha(AppStyle::theme().bodyTextColor, 0.6));
    a.body->addWidget(caption);
    auto *cancel = cancelButton(QStringLiteral("取消"), a.root);
    auto *ok = confirmButton(QStringLiteral("确定"), a.root);
    a.buttons->addWidget(cancel);
    a.buttons->addWidget(ok);
    closeThen(cancel, std::move(onCancel));
    closeThen(ok, std::move(onConfirm));
    DialogRoute::open(context, a.root);
}

void DialogUtil::showBottomSingleSelectDialog(const QWidget *context, const QStringList &texts, IndexCallback callback)
{
    QList<QWidget *> rows;
    for (const QString &text : texts)
        rows.append(rowText(text));
    // Plain text rows, each 60 high, separated by dividers; the chosen index is also the route's
    // result.
    showResponsiveBottomDialog(context, selectionList(rows, 60, true, std::move(callback)));
}

void DialogUtil::showBottomSingleSelectDialog2(const QWidget *context, const QList<QWidget *> &rows,
                                               IndexCallback callback)
{
    showResponsiveBottomDialog(context, selectionList(rows, 60, true, std::move(callback)));
}

void DialogUtil::showBottomSingleSelectDialogWithIcon(const QWidget *context, const QStringList &iconPaths,
                                                      const QStringList &texts, IndexCallback callback)
{
    QList<QWidget *> rows;
    for (int i = 0; i < texts.size(); ++i) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        // iconPaths.value(i) keeps a shorter icon list from indexing out of range.
        h->addWidget(new Dot(assetImage(iconPaths.value(i))));
        h->addWidget(rowText(texts[i]));
        rows.append(row);
    }
    showResponsiveBottomDialog(context, selectionList(rows, 60, false, std::move(callback)));
}

void DialogUtil::showListDialog(const QWidget *context, const QStringList &texts, IndexCallback callback)
{
    QList<QWidget *> rows;
    for (const QString &text : texts)
        rows.append(rowText(text, 14, true, 2));
    // No scroll area here: the list is fixed to exactly 50 per entry, so five texts make it 250
    // high.
    QWidget *list = selectionRows(rows, 50, false, std::move(callback));
    list->setObjectName(QStringLiteral("ListDialogList"));
    // PC builds use 315; elsewhere three quarters of the screen width, so 400 gives 300.
    const int width = Responsive::isPC() ? 315 : int(Responsive::screenWidth(context) * 0.75);
    list->setFixedSize(width, 50 * int(texts.size()));
    auto *frame = new QWidget;
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(list);
    DialogRoute::Options o;
    // The list's fixed width decides the panel's width, instead of the default 420 cap.
    o.maxWidth = 10000; // always the list's own width
    DialogRoute::open(context, frame, o);
}

void DialogUtil::showThemeSelectDialog(const QWidget *context, bool forWidget, IndexCallback callback)
{
    auto &themes = ThemeWrapper::of<ThemeStateProvider>();
    auto &widgetSettings = ThemeWrapper::of<SimpleWidgetSettingProvider>();

    // The themes' rows times 60 plus the switch row's 46 high while the window has room;
    // below that the rows scroll under the switch row.
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("ThemeSelectList"));
    sheet->setMinimumWidth(300);
    auto *v = new QVBoxLayout(sheet);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *head = new QWidget(sheet);
    head->setFixedHeight(46);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(16, 0, 12, 0);
    auto *label = rowText(QStringLiteral("跟随系统“暗夜”模式"));
    label->setParent(head);
    h->addWidget(label);
    h->addStretch(1);
    auto *toggle = new SwitchButton(head);
    toggle->setObjectName(QStringLiteral("FollowDarkSwitch"));
    // No row holds this switch: it takes the focus itself.
    toggle->setFocusPolicy(Qt::StrongFocus);
    toggle->setToolTip(label->text());
    toggle->setAccessibleName(label->text());
    h->addWidget(toggle);
    v->addWidget(head);

    QList<QWidget *> rows;
    QList<Dot *> dots;
    for (int i = 0; i < themes.themeList.size(); ++i) {
        auto *row = new QWidget;
        auto *rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->setSpacing(12);
        // Dots start with an invalid colour; refresh() below sets the real ones right away.
        auto *dot = new Dot(QColor());
        dot->setObjectName(QStringLiteral("ThemeDot%1").arg(i));
        dots.append(dot);
        rh->addWidget(dot);
        rh->addWidget(rowText(themes.themeList[i].name));
        rows.append(row);
    }
    v->addWidget(selectionList(rows, 60, false, std::move(callback)));

    // Drawn again whenever either holder notifies.
    auto refresh = [toggle, dots, forWidget] {
        auto &t = ThemeWrapper::of<ThemeStateProvider>();
        auto &w = ThemeWrapper::of<SimpleWidgetSettingProvider>();
        toggle->setChecked(forWidget ? w.spSettingSimpleWidgetFollowNight : t.followSystemDarkMode);
        for (int i = 0; i < dots.size() && i < t.themeList.size(); ++i)
            dots[i]->setColor(i == ThemeStateProvider::kDarkIndex ? QColor(Qt::black) : t.themeList[i].themeData.primary);
    };
    refresh();
    // The sheet is the connection context, so both connections end when the sheet is destroyed.
    QObject::connect(&themes, &ChangeNotifier::changed, sheet, refresh);
    QObject::connect(&widgetSettings, &ChangeNotifier::changed, sheet, refresh);
    // The opposite of what the holder has now, whatever the switch shows.
    QObject::connect(toggle, &QAbstractButton::clicked, sheet, [forWidget] {
        // Flipping the holder's own value, not reading the switch, keeps the two in step; refresh
        // then redraws the switch from the holder.
        if (forWidget) {
            auto &w = ThemeWrapper::of<SimpleWidgetSettingProvider>();
            w.saveFollowNight(!w.spSettingSimpleWidgetFollowNight);
        } else {
            auto &t = ThemeWrapper::of<ThemeStateProvider>();
            t.setFollowSystemDarkMode(!t.followSystemDarkMode);
        }
    });

    DialogRoute::Options o;
    // Both layouts use radius 10 with square lower corners; only small screens dock it as a sheet.
    if (Responsive::isSmall(context)) {
        o.bottomSheet = true;
        o.minHeight = 300;
    }
    o.radius = 10;
    o.roundBottom = false;
    DialogRoute::open(context, sheet, o);
}

// ---- the Velk board ----

QStringList DialogUtil::velkPeriodTexts()
{
    // The position in this list plus one is the stored velkType: index 0 ("今日") is type 1 and
    // index 4 ("今年") is type 5.
    return {QStringLiteral("今日"), QStringLiteral("本周"), QStringLiteral("本月"), QStringLiteral("本季"),
            QStringLiteral("今年")};
}

void DialogUtil::setTodoToVelk(const QWidget *context, const Todo &todo, DatabaseProvider &database)
{
    const QString todoIndexId = todo.todoIndexId;
    // The database can be destroyed while the list is open; the QPointer makes the callback do
    // nothing in that case.
    const QPointer<DatabaseProvider> guard(&database);
    showListDialog(context, velkPeriodTexts(), [todoIndexId, guard](int position) {
        if (!guard || position < 0 || position >= velkPeriodTexts().size())
            return;
        const int velkType = position + 1;
        const QList<Velk> entries = guard->getVelkListFromType(velkType);
        // At most three entries per period: with three already stored, an error toast is shown and
        // nothing is inserted.
        if (entries.size() >= 3) {
            ToastUtil::showError(QStringLiteral("按照维尔克工作法，") + velkPeriodTexts().at(position) +
                                     QStringLiteral("最多只能设置三只维尔克，建议遵循该原则"),
                                 1);
            return;
        }
        for (const Velk &v : entries)
            if (v.todoIndexId == todoIndexId) {
                ToastUtil::showError(QStringLiteral("已添加过，请勿重复添加"), 1);
                return;
            }
        VelksCompanion c;
        // New rows get a fresh index id, the start of the chosen period from MyTimeUtil, and zero
        // for the trend, sync and version fields.
        c.velkIndexId = GenerateUtil::generateIndexId();
        c.todoIndexId = todoIndexId;
        c.velkType = velkType;
        c.startDate = MyTimeUtil::getStartTime(velkType);
        c.trend = 0;
        c.syncState = 0;
        c.syncTime = 0;
        c.uuid = 0;
        c.version = 0;
        guard->insertVelkCompanion(c);
        ToastUtil::showSuccess(QStringLiteral("设置成功"));
    });
}

void DialogUtil::showTodoSelectDialog(const QWidget *context,
                                      std::function<void(const std::optional<Todo> &)> callback)
{
    auto *sheet = new TodoSelectSheet(std::move(callback));
    const QWidget *window = context ? context->window() : nullptr;
    // Half the window's height as a minimum, so 800 gives 400; without a context it is 0.
    // showResponsiveBottomDialog uses it only on larger screens.
    const double minHeight = window ? window->height() / 2.0 : 0;
    showResponsiveBottomDialog(context, sheet, minHeight);
}

// ---- the frame's pieces, for the other dialogs of DialogUtil ----

namespace dialog_parts {

QWidget *makeAlert(const QString &title, QVBoxLayout **body, QHBoxLayout **buttons)
{
    // The result goes out through the two pointers, which callers must pass as non-null.
    Alert a = ::makeAlert(title);
    *body = a.body;
    *buttons = a.buttons;
    return a.root;
}

QPushButton *cancelButton(const QString &text, QWidget *parent)
{
    return ::cancelButton(text, parent);
}

QPushButton *confirmButton(const QString &text, QWidget *parent)
{
    return ::confirmButton(text, parent);
}

void closeThen(QAbstractButton *button, std::function<void()> callback)
{
    ::closeThen(button, std::move(callback));
}

} // namespace dialog_parts
