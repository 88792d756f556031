/*
 * A reminder picker: the constructor merges the presets for the type with the current values into
 * one ascending main list, with the current values marked as chosen. It also offers up to two
 * recently used values read from stored JSON. Toggling a row, clearing all and adding a custom
 * value each change m_main or m_recent, then call rebuild, which throws away every row widget and
 * makes new ones from that state. Confirm gathers the chosen values, closes the route and hands
 * them to the done callback. Custom values go to the front of a stored recent list, written on a
 * later turn of the event loop.
 */
#include "todo_notice_select.h"

#include "dialog_route.h"
#include "dialog_util.h"
#include "ui/app/app_style.h"
#include "ui/common/fitting_scroll_area.h"
#include "utils/check_util.h"
#include "utils/page_util.h"
#include "utils/sp_util.h"
#include "utils/sp_keys.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// saveTime keeps at most kRecentKept values in the stored list, and readRecent offers at most
// kRecentShown of them.
constexpr int kRecentKept = 10;
constexpr int kRecentShown = 2;

// Scales the alpha the colour already has, so a colour at alpha 0.5 faded by 0.6 ends at 0.3.
QColor faded(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// Writes the alpha as the 0..255 integer, so opaque black faded by 0.6 becomes "rgba(0,0,0,153)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Falls back to blue when the theme leaves its secondary colour unset (invalid).
QColor accent()
{
    return AppStyle::theme().secondary.isValid() ? AppStyle::theme().secondary : QColor(Qt::blue);
}

// Falls back to black when the theme leaves its body text colour unset.
QColor bodyText()
{
    return AppStyle::theme().bodyTextColor.isValid() ? AppStyle::theme().bodyTextColor : QColor(Qt::black);
}

// The integer items of the stored text, in their order; none when it is no JSON array.
QList<qint64> storedValues(const QString &key)
{
    // Skips strings, fractions and numbers above 9.0e15 in magnitude, which is below 2^53, so each
    // kept double converts to qint64 exactly; [300000,"a",1.5] gives [300000].
    QList<qint64> out;
    const QString text = SpUtil::getData(key, "");
    if (text.isEmpty())
        return out;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return out;
    for (const QJsonValue &v : doc.array()) {
        if (!v.isDouble())
            continue;
        const double d = v.toDouble();
        if (d != std::floor(d) || std::abs(d) > 9.0e15)
            continue;
        out << qint64(d);
    }
    return out;
}

// One row: a check in a circle (chosen) or an empty circle, then the label.
class NoticeRow : public QAbstractButton {
public:
    // The chosen state lives in a dynamic "chosen" property that paintEvent reads; rows are never
    // toggled in place, because rebuild makes new ones.
    NoticeRow(const QString &text, bool chosen, QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("NoticeRow"));
        setText(text);
        setProperty("chosen", chosen);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setFont(AppStyle::font(15));
    }
    bool chosen() const { return property("chosen").toBool(); }
    QSize sizeHint() const override { return {300, 44}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 20 px circle at x 16, centred vertically in the 44 px row; the label starts at x 48,
        // clear of it.
        const QRectF circle(16, height() / 2.0 - 10, 20, 20);
        if (chosen()) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent());
            p.drawEllipse(circle);
            QPen pen(Qt::white, 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            const QPointF c = circle.center();
            // The check mark is three points placed relative to the circle's centre, drawn in
            // white over the filled accent circle.
            p.drawPolyline(QList<QPointF>{c + QPointF(-5, 0), c + QPointF(-1.5, 4), c + QPointF(5, -4)});
        } else {
            p.setPen(QPen(faded(bodyText(), 0.3), 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(1, 1, -1, -1));
        }
        p.setPen(bodyText());
        p.setFont(font());
        p.drawText(QRectF(48, 0, width() - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

// With a time type and values [600000, 300000], the merged list is the five presets plus 600000,
// in ascending order, with 300000 and 600000 marked as chosen.
TodoNoticeSelect::TodoNoticeSelect(const QDateTime &dateTime, TodoNoticeType type, const QList<qint64> &values,
                                   Done onDone, QWidget *parent)
    : QWidget(parent), m_dateTime(dateTime), m_type(type), m_values(values), m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("TodoNoticeSelect"));
    // The main list: presets and current values, each once, ascending.
    QList<qint64> all = presets(type) + values;
    std::sort(all.begin(), all.end());
    // std::unique needs the sorted list, so a current value that is also a preset appears only
    // once.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (qint64 v : all)
        m_main << TodoNotice{v, values.contains(v)};
    for (qint64 v : readRecent(type, values))
        m_recent << TodoNotice{v, false};

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 20, 0, 8);
    v->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("提醒"), this);
    title->setObjectName(QStringLiteral("DialogTitle"));
    title->setFont(AppStyle::font(20, true));
    title->setContentsMargins(24, 0, 24, 0);
    v->addWidget(title);
    // The rows scroll when the window is too short for all of them; each keeps its height.
    auto *scroll = new FittingScrollArea(this);
    scroll->setObjectName(QStringLiteral("NoticeRowsScroll"));
    m_rows = new QWidget;
    // The rows never grow wider than 380, whatever room the scroll area gives them.
    m_rows->setMaximumWidth(380);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    scroll->setContent(m_rows);
    v->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 16, 0);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("ConfirmButton"));
    DialogRoute::setDefaultButton(ok);
    for (QPushButton *b : {cancel, ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(AppStyle::font(14, true));
        buttons->addWidget(b);
    }
    cancel->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:8px 12px;color:%1;}")
                              .arg(css(faded(bodyText(), 0.6))));
    ok->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:8px 12px;color:%1;}").arg(css(accent())));
    v->addLayout(buttons);
    // Cancel closes the route without calling the done callback, so the caller's values stay as
    // they were.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *route = DialogRoute::of(this))
            route->close();
    });
    connect(ok, &QPushButton::clicked, this, &TodoNoticeSelect::confirm);
    rebuild();
}

QList<qint64> TodoNoticeSelect::presets(TodoNoticeType type)
{
    // Any type other than time gets the second list.
    if (type == TodoNoticeType::time)
        return {0, 300000, 1800000, 3600000, 86400000};
    return {32400000, 118800000, 205200000, 291600000, 637200000};
}

QString TodoNoticeSelect::recentKey(TodoNoticeType type)
{
    return type == TodoNoticeType::time ? SpKeys::noticeRecentlyUsedTime : SpKeys::noticeRecentlyUsedNoTime;
}

// Walks the stored list most recent first (saveTime prepends) and skips current and repeated
// values; it stops at two and then sorts. Stored [5,3,7] with current [3] gives [5,7].
QList<qint64> TodoNoticeSelect::readRecent(TodoNoticeType type, const QList<qint64> &current)
{
    QList<qint64> kept;
    for (qint64 v : storedValues(recentKey(type))) {
        if (current.contains(v) || kept.contains(v))
            continue;
        kept << v;
        if (kept.size() == kRecentShown)
            break;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

// Moves the value to the front and drops older copies of it: stored [a,b,c] and saving b gives
// [b,a,c]. It then cuts the list to kRecentKept.
void TodoNoticeSelect::saveTime(const QString &key, qint64 value)
{
    QList<qint64> list = storedValues(key);
    list.removeAll(value);
    list.prepend(value);
    if (list.size() > kRecentKept)
        list.resize(kRecentKept);
    QJsonArray array;
    for (qint64 v : list)
        array.append(v);
    SpUtil::saveData(key, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// The "无" row shows as chosen exactly when no row in either list is selected.
bool TodoNoticeSelect::noneChosen() const
{
    const auto chosen = [](const TodoNotice &n) { return n.selected; };
    return std::none_of(m_main.begin(), m_main.end(), chosen) && std::none_of(m_recent.begin(), m_recent.end(), chosen);
}

void TodoNoticeSelect::toggleMain(int index)
{
    // The guard drops an index that falls outside the list as it stands now.
    if (index < 0 || index >= m_main.size())
        return;
    m_main[index].selected = !m_main[index].selected;
    rebuild();
}

void TodoNoticeSelect::toggleRecent(int index)
{
    if (index < 0 || index >= m_recent.size())
        return;
    m_recent[index].selected = !m_recent[index].selected;
    rebuild();
}

void TodoNoticeSelect::clearAll()
{
    for (auto &n : m_main)
        n.selected = false;
    for (auto &n : m_recent)
        n.selected = false;
    rebuild();
}

// A custom value already in the main list is only selected and is not added to the recent store; a
// new value is inserted in ascending order and saved.
void TodoNoticeSelect::onCustomNotice(const TodoNotice &notice)
{
    for (auto &n : m_main) {
        if (n.value == notice.value) {
            n.selected = true;
            rebuild();
            return;
        }
    }
    m_main << TodoNotice{notice.value, true};
    std::sort(m_main.begin(), m_main.end(), [](const TodoNotice &a, const TodoNotice &b) { return a.value < b.value; });
    saveCustomNotice(notice.value);
    rebuild();
}

void TodoNoticeSelect::saveCustomNotice(qint64 value)
{
    // Written after this call returns; the dialog need not be open any more.
    const QString key = recentKey(m_type);
    // qApp is the context, so the write runs even if this widget is gone by then; key and value
    // are captured by copy, not through this.
    QTimer::singleShot(0, qApp, [key, value] { saveTime(key, value); });
}

// The main list is read first, then the recent one. The check against out stops a value from being
// reported twice when a recent value equals a preset and both rows are chosen.
QList<qint64> TodoNoticeSelect::chosenValues() const
{
    QList<qint64> out;
    for (const auto &n : m_main)
        if (n.selected && !out.contains(n.value))
            out << n.value;
    for (const auto &n : m_recent)
        if (n.selected && !out.contains(n.value))
            out << n.value;
    return out;
}

void TodoNoticeSelect::confirm()
{
    const QList<qint64> chosen = chosenValues();
    // Taking the callback into a local means it is called from this copy, not through a member,
    // after the route is closed.
    Done done = m_onDone;
    if (auto *route = DialogRoute::of(this))
        route->close();
    if (done)
        done(chosen);
}

// Row order is "无", the main rows, a divider, the "最近使用" header only when there are recent values,
// the recent rows, the custom button and the link. Each row's lambda captures its index i, which
// matches the lists until the next rebuild.
void TodoNoticeSelect::rebuild()
{
    // Updates stay off while rows are removed and added, so no half-built list is painted.
    setUpdatesEnabled(false);
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // deleteLater, not delete, because rebuild usually runs from a clicked handler of a
            // row being removed, and that sender must outlive its signal.
            w->deleteLater();
        }
        delete item;
    }
    auto *none = new NoticeRow(QStringLiteral("无"), noneChosen(), m_rows);
    none->setProperty("kind", QStringLiteral("none"));
    connect(none, &QAbstractButton::clicked, this, &TodoNoticeSelect::clearAll);
    m_rowLayout->addWidget(none);
    for (int i = 0; i < m_main.size(); ++i) {
        auto *row = new NoticeRow(TodoNotice::getTitle(m_type, m_main[i].value), m_main[i].selected, m_rows);
        row->setProperty("kind", QStringLiteral("main"));
        connect(row, &QAbstractButton::clicked, this, [this, i] { toggleMain(i); });
        m_rowLayout->addWidget(row);
    }
    auto *divider = new QFrame(m_rows);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(css(faded(bodyText(), 0.1))));
    m_rowLayout->addWidget(divider);
    if (!m_recent.isEmpty()) {
        auto *header = new QLabel(QStringLiteral("最近使用"), m_rows);
        header->setObjectName(QStringLiteral("RecentHeader"));
        header->setContentsMargins(16, 8, 16, 4);
        header->setStyleSheet(QStringLiteral("color:%1;").arg(css(faded(bodyText(), 0.6))));
        m_rowLayout->addWidget(header);
    }
    for (int i = 0; i < m_recent.size(); ++i) {
        auto *row = new NoticeRow(TodoNotice::getTitle(m_type, m_recent[i].value), m_recent[i].selected, m_rows);
        row->setProperty("kind", QStringLiteral("recent"));
        connect(row, &QAbstractButton::clicked, this, [this, i] { toggleRecent(i); });
        m_rowLayout->addWidget(row);
    }
    auto *custom = new QPushButton(QStringLiteral("  自定义"), m_rows);
    custom->setObjectName(QStringLiteral("CustomRow"));
    custom->setFlat(true);
    custom->setCursor(Qt::PointingHandCursor);
    custom->setMinimumHeight(44);
    custom->setStyleSheet(QStringLiteral("QPushButton{border:none;text-align:left;padding-left:16px;color:%1;}")
                              .arg(css(accent())));
    custom->setText(QStringLiteral("⊕  自定义"));
    // The custom dialog's callback may run after this widget is destroyed; the QPointer turns such
    // a call into a no-op.
    QPointer<TodoNoticeSelect> self(this);
    connect(custom, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        DialogUtil::showNoticeCustomSelectDateDialog(self, self->m_dateTime, self->m_type,
                                                     [self](const TodoNotice &n) {
                                                         if (self)
                                                             self->onCustomNotice(n);
                                                     });
    });
    m_rowLayout->addWidget(custom);
    auto *link = new QPushButton(QStringLiteral("为什么我没有没有收到提醒？"), m_rows);
    link->setObjectName(QStringLiteral("NotificationLink"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton{border:none;text-align:left;padding:8px 16px;color:%1;text-decoration:underline;}")
            .arg(css(accent())));
    connect(link, &QPushButton::clicked, this, [self] {
        if (self)
            PageUtil::openPage(self, CheckUtil::buildNotificationPage());
    });
    m_rowLayout->addWidget(link);
    // The new rows are shown only once they are all in the layout, while updates are still off.
    for (int i = 0; i < m_rowLayout->count(); ++i)
        if (QWidget *w = m_rowLayout->itemAt(i)->widget())
            w->show();
    setUpdatesEnabled(true);
}
