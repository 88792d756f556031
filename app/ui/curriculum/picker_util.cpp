/*
 * Builds the timetable's bottom-sheet pickers. Each pick function makes PickerController objects
 * and PickerWidget wheels (or a WidgetPickerWeek grid), lays them out, and hands them to
 * pickerModal together with a result lambda that reads the controllers. pickerModal wraps the
 * content in a SheetCard under a "取消"/"确定" title line, puts the card in a full-width SheetStrip,
 * and opens the strip through DialogRoute as a bottom sheet. "确定" closes the route with the result
 * lambda's value; "取消", a drag down on the card or a press beside it closes it with none. The
 * route's closed signal then passes the value to the caller, converted by intResult or listResult.
 */
#include "picker_util.h"

#include "picker_widget.h"
#include "ui/app/app_style.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// The widest the card grows; on wider windows the strip centres it.
constexpr int kSheetWidth = 420;
// The distance in pixels a press must travel downward on the card before the sheet closes.
constexpr int kDragClose = 60;

// The sheet's card: the theme's card colour, top corners rounded. A drag down on it closes
// the sheet.
class SheetCard : public QWidget {
public:
    using QWidget::QWidget;
    // pickerModal sets this to close the route; while it is empty, drags do nothing.
    std::function<void()> onDragDown;

protected:
    // Fills a path that runs up the left edge, rounds both top corners with quadratic curves of
    // 10, and runs down the right edge. Bottom and right use +1 because QRect's right() and
    // bottom() are the last pixel inside, so the fill reaches the widget's edge.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + 10);
        path.quadTo(r.topLeft(), QPointF(r.left() + 10, r.top()));
        path.lineTo(r.right() - 10, r.top());
        path.quadTo(r.topRight(), QPointF(r.right() + 1, r.top() + 10));
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, AppStyle::theme().cardColor);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressY = e->position().y();
        m_pressed = true;
    }
    // Fires onDragDown at most once per press, because the flag is cleared before the call.
    // Example: a press at y 20 and a move to y 80 give 60 ≥ kDragClose, which closes the sheet.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (m_pressed && e->position().y() - m_pressY >= kDragClose && onDragDown) {
            m_pressed = false;
            onDragDown();
        }
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_pressed = false; }

private:
    double m_pressY = 0;
    bool m_pressed = false;
};

// The full width at the window's bottom: the card centred in it; a press beside the card
// counts as a press on the barrier.
class SheetStrip : public QWidget {
public:
    // The strip becomes the card's parent. Height-for-width lets a layout give the strip exactly
    // the card's height for the width the card will get.
    explicit SheetStrip(SheetCard *card) : m_card(card)
    {
        setObjectName(QStringLiteral("PickerSheet"));
        card->setParent(this);
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Asks the card for its height at the width resizeEvent will give it, min(w, 420). A card
    // without height-for-width falls back to its size hint.
    int heightForWidth(int w) const override
    {
        const int cw = std::min(w, kSheetWidth);
        return m_card->hasHeightForWidth() ? m_card->heightForWidth(cw) : m_card->sizeHint().height();
    }
    QSize sizeHint() const override { return QSize(kSheetWidth, heightForWidth(kSheetWidth)); }

protected:
    // Centres the card horizontally at full height. Example: width 600 gives cw 420 at x 90.
    void resizeEvent(QResizeEvent *) override
    {
        const int cw = std::min(width(), kSheetWidth);
        m_card->setGeometry((width() - cw) / 2, 0, cw, height());
    }
    // The press is accepted so it goes no further up to the parents. Only a press outside the
    // card's rectangle closes the route found for this strip.
    void mousePressEvent(QMouseEvent *e) override
    {
        e->accept();
        if (!m_card->geometry().contains(e->position().toPoint()))
            if (auto *route = DialogRoute::of(this))
                route->close();
    }

private:
    SheetCard *m_card;
};

// The highlight band over the middle of the 200-high lists; it lets every press through.
class Band : public QWidget {
public:
    explicit Band(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QColor c = AppStyle::theme().primary;
        c.setAlpha(50);
        p.fillRect(rect(), c);
    }
};

// Holds a picker row at the wheel's 200 height, with a Band laid over its middle item.
class BandHost : public QWidget {
public:
    BandHost(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
    {
        content->setParent(this);
        m_band = new Band(this);
        setFixedHeight(PickerWidget::kHeight);
    }

protected:
    // The band is 30 high at y (200 − 30) / 2 = 85, which is the wheel's middle item. raise keeps
    // it above the content, and since the band ignores the mouse, presses still reach the wheels
    // under it.
    void resizeEvent(QResizeEvent *) override
    {
        m_content->setGeometry(rect());
        m_band->setGeometry(0, (height() - PickerWidget::kItemHeight) / 2, width(), PickerWidget::kItemHeight);
        m_band->raise();
    }

private:
    QWidget *m_content;
    Band *m_band;
};

// A flat, borderless text button in the theme's secondary colour, used at both ends of the title
// line.
QPushButton *sheetButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(15));
    b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:12px 16px;background:transparent;}")
                         .arg(AppStyle::theme().secondary.name()));
    return b;
}

// Lists side by side with equal widths.
QWidget *row(const QList<QWidget *> &lists)
{
    // Each list gets stretch 1, with no spacing or margins, so the wheels share the width equally.
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (QWidget *l : lists)
        h->addWidget(l, 1);
    return w;
}

QString number(int n)
{
    return QString::number(n);
}

// An invalid QVariant becomes nullopt. Such a value arrives when no route opens, and when the
// sheet closes without a result. Any valid value is read as an int.
std::optional<int> intResult(const QVariant &v)
{
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

std::optional<QList<int>> listResult(const QVariant &v)
{
    return v.isValid() ? std::optional<QList<int>>(v.value<QList<int>>()) : std::nullopt;
}

} // namespace

QWidget *PickerUtil::pickerModal(const QWidget *context, QWidget *content, std::function<QVariant()> result,
                                 const QString &title, std::function<void(const QVariant &)> closed, bool select)
{
    auto *card = new SheetCard;
    card->setObjectName(QStringLiteral("PickerCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 8);
    v->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    auto *cancel = sheetButton(QStringLiteral("取消"), QStringLiteral("PickerCancel"), card);
    auto *ok = sheetButton(QStringLiteral("确定"), QStringLiteral("PickerConfirm"), card);
    DialogRoute::setDefaultButton(ok);
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("PickerTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setFont(AppStyle::font(16, true));
    line->addWidget(cancel);
    line->addWidget(titleLabel, 1);
    line->addWidget(ok);
    v->addLayout(line);
    // With select, the content goes into a BandHost, which fixes it at 200 high. The week grid
    // passes false and keeps its own height.
    v->addWidget(select ? new BandHost(content, card) : content);

    auto *strip = new SheetStrip(card);
    // The keys go to the first list (or the week grid) at once; Return presses "确定".
    QWidget *first = content->focusPolicy() & Qt::TabFocus ? content : nullptr;
    // When the content itself takes no Tab focus, this looks for the first descendant that does.
    // The strip then forwards any focus it gets to that widget.
    for (QWidget *w : content->findChildren<QWidget *>())
        if (!first && (w->focusPolicy() & Qt::TabFocus))
            first = w;
    if (first)
        strip->setFocusProxy(first);
    // A bottom sheet no wider than the card, with no rounding, shadow or background of its own:
    // SheetCard paints the card, and SheetStrip handles presses beside it. A press on the barrier
    // also closes the sheet.
    DialogRoute::Options o;
    o.bottomSheet = true;
    o.maxWidth = kSheetWidth;
    o.radius = 0;
    o.shadow = false;
    o.background = Qt::transparent;
    o.barrierDismissible = true;
    DialogRoute *route = DialogRoute::open(context, strip, o);
    // When no route opens, the caller is still called once, with an invalid value, and nullptr is
    // returned instead of the strip.
    if (!route) {
        if (closed)
            closed(QVariant());
        return nullptr;
    }
    // The button connections use the route as context and end with it, but onDragDown has no
    // context. So each lambda checks the QPointer before closing a route that may already be
    // deleted.
    QPointer<DialogRoute> r(route);
    QObject::connect(cancel, &QPushButton::clicked, route, [r] {
        if (r)
            r->close();
    });
    // result runs only on "确定". The controllers it captures live as long as this connection does.
    QObject::connect(ok, &QPushButton::clicked, route, [r, result] {
        if (r)
            r->close(result());
    });
    card->onDragDown = [r] {
        if (r)
            r->close();
    };
    // closed receives whatever value the route closes with.
    if (closed)
        QObject::connect(route, &DialogRoute::closed, route, [closed](const QVariant &value) { closed(value); });
    return strip;
}

void PickerUtil::pickWeeks(const QWidget *context, int week, IntDone done)
{
    // The controller lives in a shared_ptr held by the result lambda; the list keeps only a raw
    // pointer to it.
    auto c = std::make_shared<PickerController>();
    // 25 items; item i reads as week i + 1, so the value equals the week number.
    auto *list = new PickerWidget(week, c.get(), 25,
                                  [](int i) { return QStringLiteral("第 ") + number(i + 1) + QStringLiteral(" 周"); });
    pickerModal(
        context, list, [c] { return QVariant(c->value); },
        QStringLiteral("当前周为:第") + number(week) + QStringLiteral("周"),
        [done](const QVariant &v) { done(intResult(v)); });
}

void PickerUtil::pickSerial(const QWidget *context, int maxSerial, IntDone done)
{
    auto c = std::make_shared<PickerController>();
    auto *list = new PickerWidget(maxSerial, c.get(), 24, [](int i) { return number(i + 1); });
    pickerModal(
        context, list, [c] { return QVariant(c->value); }, QStringLiteral("选择最大节数"),
        [done](const QVariant &v) { done(intResult(v)); });
}

void PickerUtil::pickSerials(const QWidget *context, int last, std::optional<int> first, int weekday, int maxSerial,
                             ListDone done)
{
    auto day = std::make_shared<PickerController>();
    auto from = std::make_shared<PickerController>();
    auto to = std::make_shared<PickerController>();
    // With maxSerial 0 or less, the wheels still get one item.
    const int m = std::max(1, maxSerial);
    // Stored sections may lie anywhere; the wheels start within their rows.
    const int firstRow = first ? std::clamp(*first, 0, m - 1) + 1 : 1;
    const int lastRow = std::clamp(last, 0, m - 1) + 1;
    // The weekday wheel's value is 1 to 7, and it is returned unchanged.
    auto *days = new PickerWidget(weekday, day.get(), 7, [](int i) { return CurriculumUtil::weekdayName(i + 1); });
    auto *froms = new PickerWidget(firstRow, from.get(), m, [](int i) { return number(i + 1); });
    auto *tos = new PickerWidget(lastRow, to.get(), m, [](int i) { return QStringLiteral("到") + number(i + 1); });
    // A settled pair always has first ≤ last.
    std::weak_ptr<PickerController> weakFrom = from, weakTo = to;
    // If the start settles past the end, the end wheel jumps to the start. The end's own onChanged
    // then sees q equal to the start and does nothing.
    from->onChanged = [weakTo](int p) {
        if (auto t = weakTo.lock(); t && t->value < p)
            t->jumpTo(p);
    };
    to->onChanged = [weakFrom](int q) {
        if (auto f = weakFrom.lock(); f && q < f->value)
            f->jumpTo(q);
    };
    pickerModal(
        context, row({days, froms, tos}),
        [day, from, to] {
            // Example: weekday 3, start value 2 and end value 4 give [3, 1, 2, 3].
            QList<int> out{day->value};
            for (int s = from->value - 1; s <= to->value - 1; ++s)
                out << s;
            return QVariant::fromValue(out);
        },
        QStringLiteral("上课节数"), [done](const QVariant &v) { done(listResult(v)); });
}

void PickerUtil::pickAddWeeks(const QWidget *context, const QList<int> &weeks, ListDone done)
{
    auto latest = std::make_shared<QList<int>>(weeks);
    // The grid reports its selection after each tap, stroke, Space or radio choice; latest keeps
    // the last report for "确定".
    auto *grid = new WidgetPickerWeek(weeks, [latest](const QList<int> &selection) { *latest = selection; });
    pickerModal(
        context, grid,
        [latest] {
            // The grid keeps weeks in the order they were flipped, so the result is sorted here.
            QList<int> sorted = *latest;
            std::sort(sorted.begin(), sorted.end());
            return QVariant::fromValue(sorted);
        },
        QStringLiteral("选择上课周数"), [done](const QVariant &v) { done(listResult(v)); }, false);
}

void PickerUtil::pickSerialTime(const QWidget *context, int start, int end, ListDone done)
{
    auto from = std::make_shared<PickerController>();
    auto to = std::make_shared<PickerController>();
    // The start wheel's item i shows step i and has value i + 1, so start + 1 opens it on step
    // start, and value − 1 gives the step back. The end wheel's item i shows step i + 1, so its
    // value is the end step itself.
    auto *starts = new PickerWidget(start + 1, from.get(), 216, [](int i) { return CurriculumUtil::getMills(i); });
    auto *ends = new PickerWidget(end, to.get(), 216, [](int i) { return CurriculumUtil::getMills(i + 1); });
    pickerModal(
        context, row({starts, ends}),
        [from, to] { return QVariant::fromValue(QList<int>{from->value - 1, to->value}); }, QStringLiteral("第一节"),
        [done](const QVariant &v) { done(listResult(v)); });
}

void PickerUtil::pickYears(const QWidget *context, int year, int term, ListDone done)
{
    auto y = std::make_shared<PickerController>();
    auto t = std::make_shared<PickerController>();
    // Item i shows the school year 2019 + i to 2020 + i and has value i + 1, so year − 2018 opens
    // on the year that starts at `year`. Example: 2020 gives value 2 and the label "2020-2021",
    // and value + 2018 returns 2020.
    auto *years = new PickerWidget(year - 2018, y.get(), 13,
                                   [](int i) { return number(2019 + i) + QLatin1Char('-') + number(2020 + i); });
    static const QStringList kNumerals{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    // The term wheel opens on value `term` and returns it unchanged.
    auto *terms = new PickerWidget(term, t.get(), 3,
                                   [](int i) { return QStringLiteral("第") + kNumerals.at(i) + QStringLiteral("学期"); });
    pickerModal(
        context, row({years, terms}), [y, t] { return QVariant::fromValue(QList<int>{y->value + 2018, t->value}); },
        QStringLiteral("请选择学年学期"), [done](const QVariant &v) { done(listResult(v)); });
}
