/*
 * A date picker that shows one period as a grid of cells: a month's days, a year's months, a
 * decade's years or a century's decades. m_display picks the period and m_view the level. slots_
 * lists the date of each grid slot, with an invalid date for an empty one, and slotRect maps a
 * slot index to its rectangle. rebuild recreates the optional factory cells and the chrome.
 * CalendarGrid paints the selection, plus the text when there is no factory, and turns clicks into
 * activate. FocusMark draws the keyboard's ring on top, and the keys move m_focus, crossing into
 * the next period when needed.
 */
#include "calendar_picker.h"

#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"
#include "utils/clock.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

const QDate CalendarPicker::kMinDate(1970, 1, 1);
const QDate CalendarPicker::kMaxDate(2038, 1, 1);

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kWeekdayHeight = 24;
// Applied both to the painted text and, through an opacity effect, to factory cells whose span
// lies wholly outside the date range.
constexpr double kInertOpacity = 0.38;

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

} // namespace

// The cells and the selection mark.
class CalendarGrid : public QWidget {
public:
    explicit CalendarGrid(CalendarPicker *picker) : QWidget(picker), m_picker(picker)
    {
        setObjectName(QStringLiteral("CalendarGrid"));
        // Seven columns by six rows of 36 pixels, which is the month view's layout, the largest of
        // the views.
        setMinimumSize(7 * 36, 6 * 36);
    }

protected:
    void paintEvent(QPaintEvent *) override;
    // Factory cells are transparent for the mouse, so every click lands here. Empty slots are
    // skipped, and the focus goes to the picker rather than the grid so that its keyPressEvent
    // gets the keys that follow. activate itself rejects cells that are out of range.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QList<QDate> s = m_picker->slots_();
        for (int i = 0; i < s.size(); ++i)
            if (s[i].isValid() && m_picker->slotRect(i).contains(event->position().toPoint())) {
                m_picker->setFocus(Qt::MouseFocusReason);
                m_picker->activate(s[i]);
                return;
            }
    }
    // The picker's own resizeEvent only forwards, so the cells follow the new slot geometry here.
    // cellRect searches slots_ for each cell.
    void resizeEvent(QResizeEvent *) override
    {
        for (const auto &[date, w] : m_picker->m_cells)
            if (w)
                w->setGeometry(m_picker->cellRect(date));
        if (m_picker->m_focusMark)
            m_picker->m_focusMark->setGeometry(rect());
    }

private:
    CalendarPicker *m_picker;
};

// The keyboard's cell: a ring over the cells (a factory's cell would cover one drawn by the
// grid), white on the selection's fill, drawn while the picker has the focus.
class FocusMark : public QWidget {
public:
    // As a child of the grid that ignores the mouse and never takes focus, it draws over the
    // factory cells without stealing clicks or the picker's focus.
    FocusMark(CalendarPicker *picker, QWidget *grid) : QWidget(grid), m_picker(picker)
    {
        setObjectName(QStringLiteral("CalendarFocusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CalendarPicker *m_picker;
};

// The short weekday names of the month view.
class WeekdayRow : public QWidget {
public:
    explicit WeekdayRow(CalendarPicker *picker) : QWidget(picker), m_picker(picker)
    {
        setObjectName(QStringLiteral("WeekdayRow"));
        setFixedHeight(kWeekdayHeight);
    }

protected:
    // Seven equal columns, starting from m_firstDayOfWeek. The colour comes from setWeekdayColor
    // when one is valid, else from the inherited text colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(AppStyle::font(12));
        const QStringList names = m_picker->weekdayNames();
        QColor c = m_picker->m_weekdayColor.isValid() ? m_picker->m_weekdayColor
                                                       : palette().color(QPalette::WindowText);
        p.setPen(c);
        const double w = width() / 7.0;
        for (int i = 0; i < names.size(); ++i)
            p.drawText(QRectF(i * w, 0, w, height()), Qt::AlignCenter, names[i]);
    }

private:
    CalendarPicker *m_picker;
};

CalendarPicker::CalendarPicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CalendarPicker"));
    setFocusPolicy(Qt::StrongFocus);
    // std::clamp needs m_min not to be after m_max. The same holds for every later clamp against
    // the range.
    m_display = std::clamp(Clock::today(), m_min, m_max);
    m_focus = m_display;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 0, 8, 8);
    v->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    m_header = new QPushButton(this);
    m_header->setObjectName(QStringLiteral("PickerHeader"));
    m_header->setFlat(true);
    // The keys work the grid; the header and the arrows are reached with Tab as well.
    m_header->setFocusPolicy(Qt::TabFocus);
    m_header->setFixedHeight(kHeaderHeight);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("BackArrow"));
    m_back->setText(QStringLiteral("‹"));
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("ForwardArrow"));
    m_forward->setText(QStringLiteral("›"));
    // These tooltips are replaced by updateChrome with one for the current view, while the
    // accessible names stay as set here.
    m_back->setToolTip(QStringLiteral("上一页"));
    m_back->setAccessibleName(QStringLiteral("上一页"));
    m_forward->setToolTip(QStringLiteral("下一页"));
    m_forward->setAccessibleName(QStringLiteral("下一页"));
    for (auto *b : {m_back, m_forward}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedSize(36, 36);
        b->setCursor(Qt::PointingHandCursor);
    }
    top->addWidget(m_header, 1);
    top->addWidget(m_back);
    top->addWidget(m_forward);
    v->addLayout(top);
    m_weekdays = new WeekdayRow(this);
    v->addWidget(m_weekdays);
    m_grid = new CalendarGrid(this);
    // Created after the grid, and rebuild raises it again each time, so it stays above the factory
    // cells.
    m_focusMark = new FocusMark(this, m_grid);
    v->addWidget(m_grid, 1);
    // The arrows work the cells wherever the picker's focus is, its header and buttons too.
    for (QWidget *w : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_back),
                       static_cast<QWidget *>(m_forward)})
        w->installEventFilter(this);

    connect(m_header, &QPushButton::clicked, this, [this] { climb(); });
    connect(m_back, &QToolButton::clicked, this, [this] { backward(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { forward(); });
    // The header's style sheet names the theme's text colour, so applyHeaderStyle runs inside this
    // callback together with the fonts.
    AppStyle::follow(this, [this] {
        QFont f = AppStyle::font(18);
        m_header->setFont(f);
        m_back->setFont(AppStyle::font(22));
        m_forward->setFont(AppStyle::font(22));
        applyHeaderStyle();
        updateChrome();
    });
    setHeaderAlignment(Qt::AlignLeft);
    // Builds the cells and the chrome for the starting view. It must come after every child
    // exists.
    rebuild();
}

// Only repaints: no signal is emitted. Switching to Single drops the range's end so that no band
// or second mark is painted.
void CalendarPicker::setSelectionMode(SelectionMode mode)
{
    m_mode = mode;
    if (mode == SelectionMode::Single)
        m_end = QDate();
    m_grid->update();
}

// This flag governs climb, descending in activate and the header's cursor. The arrows stay
// governed only by the date range.
void CalendarPicker::setAllowNavigation(bool allow)
{
    m_allowNavigation = allow;
    updateChrome();
}

void CalendarPicker::setFirstDayOfWeek(int day)
{
    // Qt numbers the days 1 (Monday) to 7 (Sunday), so 0 becomes 1 and 9 becomes 7. The month
    // grid's slots shift, hence the rebuild.
    m_firstDayOfWeek = std::clamp(day, 1, 7);
    rebuild();
}

// The display and the focus are pulled into the new range. The selection is left as it is.
void CalendarPicker::setDateRange(const QDate &min, const QDate &max)
{
    m_min = min;
    m_max = max;
    m_display = std::clamp(m_display, m_min, m_max);
    m_focus = std::clamp(m_focus, m_min, m_max);
    rebuild();
}

void CalendarPicker::setCellFactory(CellFactory factory)
{
    m_factory = std::move(factory);
    rebuild();
}

void CalendarPicker::setHeaderAlignment(Qt::Alignment alignment)
{
    // Only the horizontal-centre flag counts; any other alignment gives left.
    m_headerCentred = bool(alignment & Qt::AlignHCenter);
    applyHeaderStyle();
}

// The heading is a button with a style sheet, which draws its text in the style sheet's
// colour, not in the one the picker inherits: the theme's text colour is named here.
void CalendarPicker::applyHeaderStyle()
{
    // Falls back to black when the theme has no valid text colour.
    const QColor text = AppStyle::theme().textColor.isValid() ? AppStyle::theme().textColor : QColor(Qt::black);
    m_header->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;text-align:%1;"
                                           "padding:0 8px;color:%2;}")
                                .arg(m_headerCentred ? QStringLiteral("center") : QStringLiteral("left"),
                                     text.name(QColor::HexArgb)));
}

void CalendarPicker::setWeekdayColor(const QColor &color)
{
    m_weekdayColor = color;
    m_weekdays->update();
}

void CalendarPicker::setView(View view)
{
    // The same view changes nothing and emits no viewChanged.
    if (m_view == view)
        return;
    m_view = view;
    rebuild();
    emit viewChanged(view);
}

// Invalid dates are ignored. The focus follows the display date. The view is rebuilt and the
// signal emitted only when the period changes: in Month view, moving from 2024-03-05 to 2024-03-20
// keeps the start 2024-03-01, so the grid is only repainted.
void CalendarPicker::setDisplayDate(const QDate &date)
{
    if (!date.isValid())
        return;
    const QDate d = std::clamp(date, m_min, m_max);
    const bool moved = periodStart(d, m_view) != periodStart(m_display, m_view);
    m_display = d;
    m_focus = d;
    if (moved) {
        rebuild();
        emit displayDateChanged(d);
    } else {
        m_grid->update();
    }
}

// No selectionChanged is emitted, unlike activate. An invalid date clears the selection, since
// cellSelected and the painting need a valid start.
void CalendarPicker::setSelectedDate(const QDate &date)
{
    m_start = date;
    m_end = QDate();
    focusSelection();
    m_grid->update();
}

// The keyboard starts from the selection when it is in the shown period.
void CalendarPicker::focusSelection()
{
    // When the selection lies in another period, the focus stays where it was.
    if (m_start.isValid() && periodStart(m_start, m_view) == periodStart(m_display, m_view))
        m_focus = m_start;
}

// A reversed pair is swapped. Either end may be invalid, and no signal is emitted.
void CalendarPicker::setSelectedRange(const QDate &start, const QDate &end)
{
    m_start = start;
    m_end = end;
    if (m_start.isValid() && m_end.isValid() && m_end < m_start)
        std::swap(m_start, m_end);
    focusSelection();
    m_grid->update();
}

void CalendarPicker::refresh()
{
    rebuild();
}

// A decade or century starts at a year divisible by 10 or 100: 2024 gives 2020-01-01 or
// 2000-01-01.
QDate CalendarPicker::periodStart(const QDate &d, View view) const
{
    switch (view) {
    case View::Month:
        return QDate(d.year(), d.month(), 1);
    case View::Year:
        return QDate(d.year(), 1, 1);
    case View::Decade:
        return QDate(d.year() - d.year() % 10, 1, 1);
    case View::Century:
        return QDate(d.year() - d.year() % 100, 1, 1);
    }
    return d;
}

QDate CalendarPicker::shift(const QDate &d, View view, int steps) const
{
    switch (view) {
    case View::Month:
        return d.addMonths(steps);
    case View::Year:
        return d.addYears(steps);
    case View::Decade:
        return d.addYears(10 * steps);
    case View::Century:
        return d.addYears(100 * steps);
    }
    return d;
}

// The last day that the cell of `cellDate` stands for.
QDate CalendarPicker::cellEnd(const QDate &cellDate, View view) const
{
    switch (view) {
    case View::Month:
        return cellDate;
    case View::Year:
        return cellDate.addMonths(1).addDays(-1);
    case View::Decade:
        return cellDate.addYears(1).addDays(-1);
    case View::Century:
        return cellDate.addYears(10).addDays(-1);
    }
    return cellDate;
}

// True when the span [from, to] overlaps [m_min, m_max] at all. With m_min 2024-03-15, March 2024
// is still allowed.
bool CalendarPicker::periodAllowed(const QDate &from, const QDate &to) const
{
    return from <= m_max && to >= m_min;
}

int CalendarPicker::columns() const
{
    // Month is 7×6 = 42 slots; the other views are 3×4 = 12.
    return m_view == View::Month ? 7 : 3;
}

int CalendarPicker::rows() const
{
    return m_view == View::Month ? 6 : 4;
}

// Month: 42 days from the first day of the week holding the 1st, with the days of other months
// left empty. Year: the twelve firsts of month. Decade and Century: ten cells between two empty
// slots, so that they fill twelve.
QList<QDate> CalendarPicker::slots_() const
{
    QList<QDate> out;
    const QDate start = periodStart(m_display, m_view);
    switch (m_view) {
    case View::Month: {
        // March 2024 begins on a Friday (5); with weeks starting Monday (1) the offset is 4, so
        // the grid starts at 2024-02-26 and its first four slots are empty.
        const int offset = (start.dayOfWeek() - m_firstDayOfWeek + 7) % 7;
        const QDate first = start.addDays(-offset);
        for (int i = 0; i < 42; ++i) {
            const QDate d = first.addDays(i);
            out << (d.month() == start.month() ? d : QDate());
        }
        break;
    }
    case View::Year:
        for (int m = 1; m <= 12; ++m)
            out << QDate(start.year(), m, 1);
        break;
    case View::Decade:
        out << QDate();
        for (int y = 0; y < 10; ++y)
            out << QDate(start.year() + y, 1, 1);
        out << QDate();
        break;
    case View::Century:
        out << QDate();
        for (int y = 0; y < 10; ++y)
            out << QDate(start.year() + 10 * y, 1, 1);
        out << QDate();
        break;
    }
    return out;
}

// Row-major, with fractional cell sizes rounded by toAlignedRect, then shrunk by one pixel right
// and bottom. A grid 252 wide gives month cells 36 wide, and index 8 falls in column 1, row 1.
QRect CalendarPicker::slotRect(int index) const
{
    const double w = m_grid->width() / double(columns());
    const double h = m_grid->height() / double(rows());
    const int c = index % columns();
    const int r = index / columns();
    return QRectF(c * w, r * h, w, h).toAlignedRect().adjusted(0, 0, -1, -1);
}

QList<QDate> CalendarPicker::cellDates() const
{
    QList<QDate> out;
    for (const QDate &d : slots_())
        if (d.isValid())
            out << d;
    return out;
}

// A null rect for any date that is not a slot of this view, such as a day of the neighbouring
// month or, in Year view, a date that is not the 1st. FocusMark relies on this.
QRect CalendarPicker::cellRect(const QDate &date) const
{
    const QList<QDate> s = slots_();
    const int i = s.indexOf(date);
    return i < 0 || !date.isValid() ? QRect() : slotRect(int(i));
}

// A cell counts as enabled when any day of its span lies in the range.
bool CalendarPicker::isCellEnabled(const QDate &date) const
{
    return date.isValid() && periodAllowed(date, cellEnd(date, m_view));
}

// A linear search. It returns null when there is no factory or the factory returned no widget for
// that date.
QWidget *CalendarPicker::cellWidget(const QDate &date) const
{
    for (const auto &[d, w] : m_cells)
        if (d == date)
            return w;
    return nullptr;
}

// Always uses the Chinese short names. With a first day of 7 (Sunday), i=0 gives day 7 and i=1
// wraps to day 1.
QStringList CalendarPicker::weekdayNames() const
{
    const QLocale zh(QLocale::Chinese, QLocale::China);
    QStringList out;
    for (int i = 0; i < 7; ++i)
        out << zh.dayName((m_firstDayOfWeek - 1 + i) % 7 + 1, QLocale::ShortFormat);
    return out;
}

QString CalendarPicker::headerText() const
{
    const QDate s = periodStart(m_display, m_view);
    switch (m_view) {
    case View::Month:
        return QStringLiteral("%1年%2月").arg(s.year()).arg(s.month());
    case View::Year:
        return QString::number(s.year());
    case View::Decade:
        return QStringLiteral("%1 - %2").arg(s.year()).arg(s.year() + 9);
    case View::Century:
        return QStringLiteral("%1 - %2").arg(s.year()).arg(s.year() + 99);
    }
    return {};
}

QString CalendarPicker::cellText(const QDate &d) const
{
    switch (m_view) {
    case View::Month:
        return QString::number(d.day());
    case View::Year:
        return QStringLiteral("%1月").arg(d.month());
    case View::Decade:
        return QString::number(d.year());
    case View::Century:
        return QStringLiteral("%1 - %2").arg(d.year()).arg(d.year() + 9);
    }
    return {};
}

// A cell is marked only when an endpoint falls inside its span, not for the dates between them. In
// Month view that span is one day.
bool CalendarPicker::cellSelected(const QDate &d) const
{
    if (!m_start.isValid())
        return false;
    const QDate last = cellEnd(d, m_view);
    auto in = [&](const QDate &x) { return x.isValid() && x >= d && x <= last; };
    return in(m_start) || in(m_end);
}

void CalendarPicker::climb()
{
    // Month goes to Year, then Decade, then Century, by the enum's order. Century is the top.
    if (!m_allowNavigation || m_view == View::Century)
        return;
    setView(View(int(m_view) + 1));
}

// Refuses when the whole previous period lies outside the range. The display is clamped: with
// m_min 2024-03-15, going back from April shows 2024-03-15. The keyboard focus moves to the
// display date.
void CalendarPicker::backward()
{
    const QDate prev = shift(periodStart(m_display, m_view), m_view, -1);
    if (!periodAllowed(prev, shift(prev, m_view, 1).addDays(-1)))
        return;
    m_display = std::clamp(prev, m_min, m_max);
    m_focus = m_display;
    rebuild();
    emit displayDateChanged(m_display);
}

void CalendarPicker::forward()
{
    const QDate next = shift(periodStart(m_display, m_view), m_view, 1);
    // Moves the same way as backward, one period later, with the same range check.
    if (!periodAllowed(next, shift(next, m_view, 1).addDays(-1)))
        return;
    m_display = std::clamp(next, m_min, m_max);
    m_focus = m_display;
    rebuild();
    emit displayDateChanged(m_display);
}

void CalendarPicker::activate(const QDate &date)
{
    // The date must be one of the shown slots, so a cell from outside the view does nothing.
    if (!isCellEnabled(date) || !slots_().contains(date))
        return;
    // Above Month, with navigation on, a click opens that cell one level down and selects nothing.
    if (m_view != View::Month && m_allowNavigation) {
        m_display = std::clamp(date, m_min, m_max);
        m_focus = m_display;
        m_view = View(int(m_view) - 1);
        rebuild();
        emit viewChanged(m_view);
        emit displayDateChanged(m_display);
        return;
    }
    const QDate picked = std::clamp(date, m_min, m_max);
    m_focus = picked;
    if (m_mode == SelectionMode::Single) {
        m_start = picked;
        m_end = QDate();
    } else if (!m_start.isValid() || m_end.isValid()) {
        m_start = picked;
        m_end = QDate();
    } else {
        m_end = picked;
        if (m_end < m_start)
            std::swap(m_start, m_end);
    }
    m_grid->update();
    emit selectionChanged(m_start, m_end);
}

// The cell of the shown view that holds `d`.
QDate CalendarPicker::cellOf(const QDate &d) const
{
    // In Century view, 2024-05-06 maps to 2020-01-01, which is its slot's date.
    switch (m_view) {
    case View::Month:
        return d;
    case View::Year:
        return QDate(d.year(), d.month(), 1);
    case View::Decade:
        return QDate(d.year(), 1, 1);
    case View::Century:
        return QDate(d.year() - d.year() % 10, 1, 1);
    }
    return d;
}

// One step is a day, a month, a year or a decade, matching the cells. A target whose cell is
// disabled is refused. Crossing a period boundary moves the display: in Month view, Right from
// 2024-03-31 shows April.
void CalendarPicker::moveFocus(int steps)
{
    QDate next;
    switch (m_view) {
    case View::Month:
        next = m_focus.addDays(steps);
        break;
    case View::Year:
        next = m_focus.addMonths(steps);
        break;
    case View::Decade:
        next = m_focus.addYears(steps);
        break;
    case View::Century:
        next = m_focus.addYears(10 * steps);
        break;
    }
    if (!next.isValid() || !isCellEnabled(cellOf(next)))
        return;
    const bool moved = periodStart(next, m_view) != periodStart(m_display, m_view);
    m_focus = next;
    if (moved) {
        m_display = std::clamp(next, m_min, m_max);
        rebuild();
        emit displayDateChanged(m_display);
    } else {
        m_grid->update();
    }
}

void CalendarPicker::keyPressEvent(QKeyEvent *event)
{
    if (moveKey(event)) {
        event->accept();
        return;
    }
    // PageUp and PageDown flip periods, and Return, Enter and Space activate the focused cell.
    // Other keys go to the base class, so Tab still moves the focus.
    switch (event->key()) {
    case Qt::Key_PageUp:
        backward();
        break;
    case Qt::Key_PageDown:
        forward();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        activate(cellOf(m_focus));
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool CalendarPicker::moveKey(const QKeyEvent *event)
{
    // Only plain or keypad arrows count; with Shift or Ctrl the key falls through to the base
    // class.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Up and Down move by a whole row: 7 days in Month view, 3 cells in the others.
    const int row = columns();
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(-1);
        return true;
    case Qt::Key_Right:
        moveFocus(1);
        return true;
    case Qt::Key_Up:
        moveFocus(-row);
        return true;
    case Qt::Key_Down:
        moveFocus(row);
        return true;
    default:
        return false;
    }
}

bool CalendarPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed only on the header and the arrows. Their other keys, such as Space
    // on a button, are left to them.
    if (event->type() == QEvent::KeyPress && watched != this) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        if ((k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Back to the cells, then the move.
            setFocus(Qt::OtherFocusReason);
            moveKey(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The ring is drawn only while the picker has the focus, so the mark must repaint when the focus
// comes or goes.
void CalendarPicker::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_focusMark->update();
}

void CalendarPicker::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_focusMark->update();
}

void CalendarPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void CalendarPicker::updateChrome()
{
    m_header->setText(headerText());
    // The header only climbs below Century and with navigation on; the cursor says so.
    m_header->setCursor(m_allowNavigation && m_view != View::Century ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_weekdays->setVisible(m_view == View::Month);
    static const char *const back[] = {"上个月", "上一年", "上一个十年", "上一个世纪"};
    static const char *const fwd[] = {"下个月", "下一年", "下一个十年", "下一个世纪"};
    // Both arrays follow the View order: Month, Year, Decade, Century.
    m_back->setToolTip(QString::fromUtf8(back[int(m_view)]));
    m_forward->setToolTip(QString::fromUtf8(fwd[int(m_view)]));
    const QDate start = periodStart(m_display, m_view);
    const QDate prev = shift(start, m_view, -1);
    const QDate next = shift(start, m_view, 1);
    // An arrow is enabled when its neighbouring period overlaps the range, the same test that
    // backward and forward apply.
    m_back->setEnabled(periodAllowed(prev, start.addDays(-1)));
    m_forward->setEnabled(periodAllowed(next, shift(next, m_view, 1).addDays(-1)));
}

void CalendarPicker::rebuild()
{
    // The old factory cells are deleted before new ones are made; deleting a null pointer does
    // nothing.
    for (auto &[d, w] : m_cells)
        delete w.data();
    m_cells.clear();
    updateChrome();
    if (m_factory) {
        const QList<QDate> s = slots_();
        for (int i = 0; i < s.size(); ++i) {
            if (!s[i].isValid())
                continue;
            // The factory may return null, which leaves the slot to the grid's painting of the
            // selection only, since the grid draws no text while a factory is set.
            QWidget *w = m_factory(s[i], slotRect(i), m_view);
            if (!w)
                continue;
            w->setParent(m_grid);
            w->setGeometry(slotRect(i));
            // Clicks go through to the grid, which does the hit-testing for every cell.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (!isCellEnabled(s[i])) {
                w->setEnabled(false);
                auto *fade = new QGraphicsOpacityEffect(w);
                fade->setOpacity(kInertOpacity);
                w->setGraphicsEffect(fade);
            }
            w->show();
            m_cells.append({s[i], w});
        }
    }
    m_focusMark->setGeometry(m_grid->rect());
    // New cells are created above the mark, so it must be raised again after them.
    m_focusMark->raise();
    m_grid->update();
}

// Month view draws a band between the two ends and a disc on each end. The other views fill a
// rounded rect on cells that hold an endpoint, and only without a factory. Text, the faded state
// for disabled cells and today's ring are drawn here only without a factory.
void CalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = AppStyle::theme();
    const QColor primary = theme.primary;
    const QColor body = palette().color(QPalette::WindowText);
    const QList<QDate> s = m_picker->slots_();
    const bool month = m_picker->m_view == CalendarPicker::View::Month;
    const QDate start = m_picker->m_start;
    const QDate end = m_picker->m_end;
    const bool range = m_picker->m_mode == CalendarPicker::SelectionMode::Range && start.isValid() && end.isValid();

    for (int i = 0; i < s.size(); ++i) {
        const QDate d = s[i];
        if (!d.isValid())
            continue;
        const QRectF r = m_picker->slotRect(i);
        // A 36×36 cell gives a 32-pixel circle.
        const double dia = std::min(r.width(), r.height()) - 4;
        const QRectF circle(r.center().x() - dia / 2, r.center().y() - dia / 2, dia, dia);
        bool endpoint = false;
        if (month) {
            endpoint = d == start || (range && d == end);
            // The band is cut by each week row, since it is drawn cell by cell. A single-day range
            // draws no band.
            if (range && d >= start && d <= end && start != end) {
                // The band joins the two ends; it runs from the centre of an end cell outwards.
                QRectF band(r.left(), circle.top(), r.width(), dia);
                if (d == start)
                    band.setLeft(r.center().x());
                if (d == end)
                    band.setRight(r.center().x());
                p.fillRect(band, alpha(primary, 0.2));
            }
            if (endpoint) {
                // Factory cells mark only the start themselves (white text); the end of
                // their range gets a ring so that its dark text stays readable.
                if (m_picker->m_factory && range && d == end && d != start) {
                    p.setPen(QPen(primary, 2));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
                } else {
                    p.setPen(Qt::NoPen);
                    p.setBrush(primary);
                    p.drawEllipse(circle);
                }
            }
        } else if (!m_picker->m_factory && m_picker->cellSelected(d)) {
            endpoint = true;
            p.setPen(Qt::NoPen);
            p.setBrush(primary);
            p.drawRoundedRect(r.adjusted(4, 6, -4, -6), 6, 6);
        }
        if (!m_picker->m_factory) {
            const bool enabled = m_picker->isCellEnabled(d);
            QColor c = endpoint ? QColor(Qt::white) : body;
            if (!enabled)
                c = alpha(c, kInertOpacity);
            // Today gets a thin ring and the primary text colour, unless it is an endpoint.
            if (month && !endpoint && d == Clock::today()) {
                p.setPen(QPen(primary, 1));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(circle);
                c = primary;
            }
            p.setPen(c);
            p.setFont(AppStyle::font(month ? 14 : 13));
            p.drawText(r, Qt::AlignCenter, m_picker->cellText(d));
        }
    }
}

void FocusMark::paintEvent(QPaintEvent *)
{
    const QDate f = m_picker->m_focus;
    // With the focus on the header or an arrow, the picker itself lacks the focus and no ring is
    // drawn.
    if (!m_picker->hasFocus() || !f.isValid())
        return;
    const QDate cell = m_picker->cellOf(f);
    const QRect r = m_picker->cellRect(cell);
    // Nothing is drawn when the focused cell is not among the shown slots.
    if (r.isNull())
        return;
    const bool onFill = m_picker->cellSelected(cell);
    QPainter p(this);
    // White on a selected cell, whose fill is the primary colour, else primary.
    FocusRing::paint(p, QRectF(r).adjusted(2, 2, -2, -2), 4, onFill ? QColor(Qt::white) : AppStyle::theme().primary);
}
