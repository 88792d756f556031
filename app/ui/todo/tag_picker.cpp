/*
 * A tag-choosing dialog: every stored tag is a row that toggles its selection on tap, opens an
 * editor from its pencil button and asks to delete on a long press, right click or menu key, and
 * an add row under the tags creates new ones. Tags arrive from the `watchAllTags` stream into
 * `setTags`, which reuses rows by position and rebinds their callbacks; `redraw` then marks each
 * row from `m_selection`, where tags are matched by `tagIndexId` alone. Edits and deletions go to
 * `DatabaseProvider` and only touch the local selection when they are stored. Confirm and cancel
 * call back first and then close the dialog route, checking through a `QPointer` that the picker
 * still exists.
 */
#include "tag_picker.h"

#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/color_util.h"
#include "utils/dialog_util/dialog_parts.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/toast_util.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// `c` is taken by value, so the caller's colour keeps its alpha; for example, 0.6 gives a 60 %
// opaque copy.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

QString rgba(const QColor &c)
{
    // The alpha is written as `QColor::alpha()`, an integer from 0 to 255, so an opaque colour
    // prints as rgba(r,g,b,255).
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The add row: the "add" icon and "添加标签", both at 60 % of the body text.
class AddTagRow : public QAbstractButton {
public:
    explicit AddTagRow(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("AddTagRow"));
        setCursor(Qt::PointingHandCursor);
        setText(QStringLiteral("添加标签"));
    }
    QSize sizeHint() const override { return QSize(260, 44); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor c = withAlpha(AppStyle::theme().bodyTextColor, 0.6);
        // The row paints itself, so keyboard focus is shown here by a faint primary wash over the
        // whole row.
        if (hasFocus())
            p.fillRect(rect(), withAlpha(AppStyle::theme().primary, 0.08));
        // The icon is centred vertically: on the 44 px hint, (44 - 22) / 2 = 11. The text starts
        // at 42, the same x as the tag rows' titles.
        p.drawPixmap(8, (height() - 22) / 2, SvgIcon::material(QStringLiteral("add"), c, 22, devicePixelRatioF()));
        p.setFont(AppStyle::font(14));
        p.setPen(c);
        p.drawText(QRect(42, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// Asks for the whole height of its content, so that the dialog grows with the tags up to
// the window's limit and scrolls only beyond it.
class TagScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        // The frame is counted on both sides; with the picker's `NoFrame` shape it adds nothing.
        const int f = 2 * frameWidth();
        return QSize(content.width() + f, content.height() + f);
    }
};

} // namespace

// ---- one row ----

TagPickerRow::TagPickerRow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TagPickerRow"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab and clicks reach the row, so `keyPressEvent` can tap it.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(44);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 4, 0);
    // The stretch pushes the edit button to the right edge; the title and colour dot are painted
    // in `paintEvent`, not laid out.
    h->addStretch(1);
    m_edit = new QToolButton(this);
    m_edit->setObjectName(QStringLiteral("TagEditButton"));
    m_edit->setAutoRaise(true);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setIconSize(QSize(22, 22));
    m_edit->setToolTip(QStringLiteral("修改标签"));
    m_edit->setAccessibleName(QStringLiteral("修改标签"));
    h->addWidget(m_edit);
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (onEdit)
            onEdit();
    });
    m_hold.setSingleShot(true);
    // The long press uses the platform's press-and-hold interval rather than a fixed delay.
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] {
        // Setting `m_held` before the callback makes the following release skip the tap.
        m_held = true;
        if (onLongPress)
            onLongPress();
    });
    // The edit icon's colour depends on the theme, so it is rebuilt whenever the theme changes.
    AppStyle::follow(this, [this] { applyStyle(); });
}

void TagPickerRow::setTag(const Tag &tag, bool selected)
{
    m_tag = tag;
    m_selected = selected;
    setAccessibleName(tag.title);
    m_edit->setAccessibleName(QStringLiteral("修改标签：") + tag.title);
    // The edit icon's colour also depends on the selection, so it is rebuilt with every new tag or
    // mark.
    applyStyle();
    update();
}

QColor TagPickerRow::titleColor() const
{
    const ThemeData &t = AppStyle::theme();
    return m_selected ? t.primary : withAlpha(t.bodyTextColor, 0.4);
}

QColor TagPickerRow::editColor() const
{
    const ThemeData &t = AppStyle::theme();
    return m_selected ? t.primary : withAlpha(t.bodyTextColor, 0.3);
}

void TagPickerRow::applyStyle()
{
    m_edit->setIcon(SvgIcon::materialIcon(QStringLiteral("edit_outlined"), editColor(), 22));
}

void TagPickerRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus())
        p.fillRect(rect(), withAlpha(AppStyle::theme().primary, 0.08));
    const int iconSize = 22;
    const int iy = (height() - iconSize) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(ColorUtil::fromTag(&m_tag));
    // The dot is inset 3 px inside the 22 px icon box, so it is 16 px across.
    p.drawEllipse(QRectF(8 + 3, iy + 3, iconSize - 6, iconSize - 6));
    const int x = 8 + iconSize + 12;
    // The title ends 4 px before the edit button; `std::max` keeps the width at zero, not
    // negative, on a very narrow row.
    const int right = m_edit->geometry().left() - 4;
    QFont f = AppStyle::font(14);
    p.setFont(f);
    p.setPen(titleColor());
    const QRect textRect(x, 0, std::max(0, right - x), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_tag.title, Qt::ElideRight, textRect.width()));
}

void TagPickerRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold.start();
    }
    QWidget::mousePressEvent(event);
}

void TagPickerRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A release counts as held when the timer fired, or when the timer is no longer running (for
    // instance, it was stopped by a context menu). A quick click finds the timer still active and
    // `m_held` false, so it taps.
    const bool wasHeld = m_held || !m_hold.isActive();
    m_hold.stop();
    m_held = false;
    // A release that ends outside the row cancels the tap, the way a button does.
    if (wasHeld || !rect().contains(event->position().toPoint()))
        return;
    if (onTap)
        onTap();
}

void TagPickerRow::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click, or the menu key, is the long press.
    event->accept();
    // Stopping the timer keeps the timeout from firing a second long press, and it makes the
    // coming release count as held, so no tap follows.
    m_hold.stop();
    if (onLongPress)
        onLongPress();
}

void TagPickerRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onTap)
            onTap();
        return;
    default:
        // Other keys go to `QWidget`, so Tab and the other keys are still handled as usual.
        QWidget::keyPressEvent(event);
    }
}

// ---- the picker ----

TagPicker::TagPicker(const QList<Tag> &selection, Confirm onConfirm, Cancel onCancel, QWidget *parent)
    : QWidget(parent), m_selection(selection), m_onConfirm(std::move(onConfirm)), m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("TagPicker"));
    QVBoxLayout *body = nullptr;
    QHBoxLayout *buttons = nullptr;
    // `makeAlert` hands back the frame's body and button layouts through the two out-parameters.
    QWidget *frame = dialog_parts::makeAlert(QString(), &body, &buttons);
    frame->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto *title = new QLabel(QStringLiteral("选择标签"), frame);
    title->setObjectName(QStringLiteral("DialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppStyle::font(16, true));
    body->addWidget(title);

    // The tags and the add row scroll together when they do not fit.
    auto *scroll = new TagScrollArea(frame);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("TagPickerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off, long titles are elided by the rows instead of widening the
    // content.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tag rows get their own layout above the add row, so rows added later land before it; the
    // trailing stretch keeps them at the top when the area is taller than they are.
    m_column = new QVBoxLayout;
    m_column->setSpacing(0);
    column->addLayout(m_column);
    auto *addRow = new AddTagRow(content);
    column->addWidget(addRow);
    column->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    body->addWidget(scroll, 1);
    connect(addRow, &QAbstractButton::clicked, this, [this] { add(); });

    auto *cancelButton = dialog_parts::cancelButton(QStringLiteral("取消"), frame);
    auto *okButton = dialog_parts::confirmButton(QStringLiteral("确定"), frame);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    // "确定" is drawn in the theme's primary colour.
    AppStyle::follow(okButton, [okButton] {
        const QColor c = AppStyle::theme().primary;
        okButton->setStyleSheet(
            QStringLiteral("QPushButton{border:none;background:transparent;padding:8px 12px;color:%1;}"
                           "QPushButton:hover{background:%2;}")
                .arg(rgba(c), rgba(withAlpha(c, 0.08))));
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(okButton, &QPushButton::clicked, this, [this] { confirm(); });

    m_stream = DatabaseProvider::current().tagsDao().watchAllTags();
    // Nothing is shown until the first delivery, which also sets `m_delivered`.
    m_stream->listen(this, [this](const QList<Tag> &tags) { setTags(tags); });
}

bool TagPicker::ifContains(const QList<Tag> &selection, const Tag &tag)
{
    // Only `tagIndexId` is compared, so a renamed or recoloured copy of a selected tag still
    // counts as selected.
    for (const Tag &t : selection)
        if (t.tagIndexId == tag.tagIndexId)
            return true;
    return false;
}

QStringList TagPicker::storedTitles(DatabaseProvider &database, const QList<Tag> &tags)
{
    QStringList titles;
    for (const Tag &t : tags)
        for (const Tag &stored : database.tagsDao().getAllTagsWithIndexId(t.tagIndexId))
            if (stored.syncState != -1 && !titles.contains(stored.title)) {
                titles << stored.title;
                break;
            }
    return titles;
}

QList<TagPickerRow *> TagPicker::rows() const
{
    return m_rows;
}

TagPickerRow *TagPicker::row(const QString &title) const
{
    for (TagPickerRow *r : m_rows)
        if (r->tag().title == title)
            return r;
    return nullptr;
}

void TagPicker::setTags(const QList<Tag> &tags)
{
    m_delivered = true;
    m_tags = tags;
    // Rows are kept and given their new tag; only the count changes the layout.
    while (m_rows.size() > m_tags.size())
        delete m_rows.takeLast();
    while (m_rows.size() < m_tags.size()) {
        auto *r = new TagPickerRow;
        m_column->addWidget(r);
        r->show(); // now, not later: the height asked for below counts it
        m_rows << r;
    }
    for (int i = 0; i < m_tags.size(); ++i) {
        TagPickerRow *r = m_rows.at(i);
        const Tag tag = m_tags.at(i);
        // The callbacks are rebound on every delivery because a kept row may now stand for a
        // different tag; each captures its tag by value.
        r->onTap = [this, tag] { toggle(tag); };
        r->onLongPress = [this, tag] { askDelete(tag); };
        r->onEdit = [this, tag] { edit(tag); };
    }
    redraw();
    // The dialog takes the new height (it follows the layout requests of this widget): the
    // rows' layout is brought up to date first, so that the scroll area asks for it.
    QLayout *rowsLayout = m_scroll->widget()->layout();
    rowsLayout->invalidate();
    rowsLayout->activate();
    m_scroll->updateGeometry();
}

void TagPicker::redraw()
{
    // Both sizes bound the loop; each row's mark is recomputed from `m_selection`.
    for (int i = 0; i < m_rows.size() && i < m_tags.size(); ++i)
        m_rows.at(i)->setTag(m_tags.at(i), ifContains(m_selection, m_tags.at(i)));
}

void TagPicker::toggle(const Tag &tag)
{
    if (ifContains(m_selection, tag))
        m_selection.removeIf([&](const Tag &t) { return t.tagIndexId == tag.tagIndexId; });
    else
        m_selection.append(tag);
    redraw();
}

void TagPicker::askDelete(const Tag &tag)
{
    // The confirmation may run after the picker is gone, so the picker is reached only through
    // `self`.
    QPointer<TagPicker> self(this);
    SimpleDialogOptions o;
    o.destructive = true;
    o.onOKCallback = [self, tag] {
        auto &database = DatabaseProvider::current();
        if (!database.deleteTag(tag))
            return; // refused: the tag stays, selected as it was
        if (self) {
            self->m_selection.removeIf([&](const Tag &t) { return t.tagIndexId == tag.tagIndexId; });
            self->redraw();
        }
        // The app-wide selected tag is cleared if it was the deleted one, even when the picker no
        // longer exists.
        if (database.selectedTag && database.selectedTag->tagIndexId == tag.tagIndexId)
            database.setSelectedTag(std::nullopt);
    };
    DialogUtil::showSimpleDialog(this,
                                 QStringLiteral("该操作将会删除该标签，确定要删除【") + tag.title
                                     + QStringLiteral("】吗？"),
                                 QStringLiteral("删除标签"), o);
}

void TagPicker::edit(const Tag &tag)
{
    QPointer<TagPicker> self(this);
    DialogUtil::showEditTagDialog(
        this, QStringLiteral("请输入新的标签名称"), {},
        [self, tag](const QString &name, const QString &color) {
            // An empty name only shows an error toast; nothing is stored.
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            Tag changed = tag;
            changed.title = name;
            changed.color = color;
            // The selection follows only a rename that was stored: a refused one (a title
            // that another tag holds) must not leave that other tag's title here.
            if (!DatabaseProvider::current().updateTag(changed) || !self)
                return;
            // The selected entry is replaced, so a confirm returns the new title and colour.
            if (ifContains(self->m_selection, changed)) {
                self->m_selection.removeIf([&](const Tag &t) { return t.tagIndexId == changed.tagIndexId; });
                self->m_selection.append(changed);
            }
            self->redraw();
        },
        QStringLiteral("修改名称（") + tag.title + QStringLiteral("）"), tag.color);
}

void TagPicker::add()
{
    // The new tag is not selected; its row appears only when the tag stream delivers it.
    DialogUtil::showEditTagDialog(
        this, QStringLiteral("请输入标签名称"), {},
        [](const QString &name, const QString &color) {
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            DatabaseProvider::current().insertTag(name, color);
        },
        QStringLiteral("添加标签"));
}

void TagPicker::confirm()
{
    // Call back first, then close.
    QPointer<TagPicker> self(this);
    // The selection is copied first because the callback may destroy the picker and its members.
    const QList<Tag> selection = m_selection;
    if (m_onConfirm)
        m_onConfirm(selection);
    if (self)
        closeDialog();
}

void TagPicker::cancel()
{
    QPointer<TagPicker> self(this);
    if (m_onCancel)
        m_onCancel(QString());
    if (self)
        closeDialog();
}

void TagPicker::closeDialog()
{
    // The route is closed only when one exists and is still open, so closing twice does nothing.
    if (auto *route = DialogRoute::of(this))
        if (!route->isClosed())
            route->close();
}
