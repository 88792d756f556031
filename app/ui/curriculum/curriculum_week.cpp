/*
 * Draws and drives the timetable's week grid: a header of the month and dates, and a scrolling
 * body whose seven day columns are split into runs, each either a course over its sections or one
 * empty section. setInputs stores the periods, first-week date, semester and week, then
 * computeLabels fills the header, and getCurriculum reads the week's courses and has layoutRuns
 * build each weekday's runs and one colour per course name. The body hands mouse and key input to
 * CurriculumWeek: a press on a course pushes its info page, a tap or vertical drag over one day
 * marks sections, and releasing a drag pushes the add page for them. A keyboard cursor (weekday,
 * section) mirrors this, with Shift+Up/Down as the drag and Return as its end. The courses are
 * reread, and coursesChanged emitted, when the info page closes or the add page closes with a true
 * result.
 */
#include "curriculum_week.h"

#include "add_curriculum_page.h"
#include "curriculum_info_page.h"
#include "curriculum_tap.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/log.h"
#include "utils/page_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
// Run texts join name and room with "\r\n"; drawing breaks on "\n" only, so "Maths\r\nA101"
// becomes "Maths\nA101".
QString shownText(const QString &text)
{
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Calls `after` with the result when the page's route closes.
void whenClosed(QWidget *page, QObject *context, std::function<void(const QVariant &)> after)
{
    // When DialogRoute::of gives no route, `after` is never connected; the connection goes with
    // `context` when it is destroyed.
    if (auto *route = DialogRoute::of(page))
        QObject::connect(route, &DialogRoute::closed, context, std::move(after));
}
} // namespace

// The header row: the month over "月", then each weekday over its date.
class CurriculumWeekHeader : public QWidget {
public:
    explicit CurriculumWeekHeader(CurriculumWeek *week) : QWidget(week), m_week(week)
    {
        setFixedHeight(CurriculumWeek::kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(CurriculumWeek::kGrey));
        p.setPen(AppStyle::theme().textColor);
        const QStringList labels = m_week->headerLabels();
        // Each weekday gets a seventh of the width right of the left column, e.g. 750 wide with a
        // 50 left column gives 100 per day.
        const double dayW = (width() - CurriculumWeek::kLeftWidth) / 7.0;
        const int half = height() / 2;
        // Column 0 shows the month over labels[0]; columns 1 to 7 show the weekday name over its
        // date, so labels is read at indices 0 to 7.
        for (int i = 0; i < 8; ++i) {
            const QRectF cell = i == 0 ? QRectF(0, 0, CurriculumWeek::kLeftWidth, height())
                                       : QRectF(CurriculumWeek::kLeftWidth + (i - 1) * dayW, 0, dayW, height());
            const QString top = i == 0 ? m_week->monthText() : CurriculumUtil::weekdayName(i);
            p.setFont(AppStyle::font(16, true));
            // The upper line sits on the middle from above and the lower one hangs from it, so the
            // pair meets at half height.
            p.drawText(QRectF(cell.left(), 2, cell.width(), half), Qt::AlignHCenter | Qt::AlignBottom, top);
            // Only the left column's lower label is bold.
            p.setFont(AppStyle::font(12, i == 0));
            p.drawText(QRectF(cell.left(), half, cell.width(), half - 2), Qt::AlignHCenter | Qt::AlignTop,
                       labels.value(i));
        }
    }

private:
    CurriculumWeek *m_week;
};

// The scrolling content: the sections' column and the seven day columns.
class CurriculumWeekBody : public QWidget {
public:
    // Made without a parent: setWidget on the scroll area reparents it.
    explicit CurriculumWeekBody(CurriculumWeek *week) : QWidget(), m_week(week)
    {
        setObjectName(QStringLiteral("CurriculumWeekBody"));
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("课表"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const auto &theme = AppStyle::theme();
        const int rows = m_week->maxSerial();
        const double dayW = (width() - CurriculumWeek::kLeftWidth) / 7.0;
        const QColor divider = theme.divider;
        for (int r = 0; r < rows; ++r) {
            const QRect cell(0, r * CurriculumWeek::kRowHeight, CurriculumWeek::kLeftWidth,
                             CurriculumWeek::kRowHeight);
            p.fillRect(cell, QColor::fromRgba(CurriculumWeek::kGrey));
            p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), divider);
            // sectionText gives either the section number alone or the number, start and end on
            // three lines; the first line is drawn large, the rest small.
            const QStringList lines = m_week->sectionText(r).split(QLatin1Char('\n'));
            p.setPen(theme.textColor);
            p.setFont(AppStyle::font(14));
            const QFontMetrics big(p.font());
            const QFontMetrics small(AppStyle::font(10));
            const int total = big.height() + (lines.size() - 1) * small.height();
            // The lines are centred as a block, e.g. a 20-high first line plus two 14-high lines
            // give 48, placed at top + (rowHeight - 48) / 2.
            int y = cell.top() + (cell.height() - total) / 2;
            p.drawText(QRect(cell.left(), y, cell.width(), big.height()), Qt::AlignCenter, lines.first());
            y += big.height();
            p.setFont(AppStyle::font(10));
            for (int i = 1; i < lines.size(); ++i, y += small.height())
                p.drawText(QRect(cell.left(), y, cell.width(), small.height()), Qt::AlignCenter, lines.at(i));
        }
        const auto sel = m_week->selectedWeekday();
        const auto sections = m_week->selectedSections();
        for (int d = 1; d <= 7; ++d) {
            for (const auto &run : m_week->runsOf(d)) {
                const QRect cell = m_week->runRect(d, run);
                // A run is marked when its day is the selected one and any selected section falls
                // inside it; the grey add cell then replaces the course colour.
                const bool marked = sel && *sel == d && std::any_of(sections.begin(), sections.end(), [&](int s) {
                                        return s >= run.first && s <= run.last;
                                    });
                if (marked) {
                    p.fillRect(cell, QColor::fromRgb(0xFF9E9E9E));
                    const int icon = 24;
                    p.drawPixmap(cell.center().x() - icon / 2, cell.center().y() - icon / 2,
                                 SvgIcon::material(QStringLiteral("add"), Qt::white, icon, devicePixelRatioF()));
                } else if (run.isCourse()) {
                    p.fillRect(cell, m_week->colorOf(run.name));
                    p.setPen(Qt::white);
                    p.setFont(AppStyle::font(13));
                    p.drawText(cell.adjusted(3, 3, -3, -3), Qt::AlignCenter | Qt::TextWrapAnywhere,
                               shownText(run.text));
                }
                // Every run, course or empty, gets a divider along its bottom edge.
                p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), divider);
            }
        }
        (void)dayW;
        // The ring is drawn around the cursor's whole run, and only while the body has focus.
        if (hasFocus())
            if (const auto run = m_week->cursorRun())
                CurriculumTap::paintFocusRing(p, m_week->runRect(m_week->cursor().first, *run),
                                              CurriculumTap::ringColor());
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys that keyPress declines, such as Tab, go on to QWidget.
        if (!m_week->keyPress(e))
            QWidget::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        // From the keyboard the ring comes into view; a click puts it where it lands.
        if (e->reason() != Qt::MouseFocusReason)
            m_week->setCursor(m_week->cursor().first, m_week->cursor().second);
        update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_pressed = true;
        m_dragging = false;
        m_pressPos = e->position().toPoint();
        // Moves the cursor to the pressed cell without scrolling, so the ring follows the click.
        if (const auto cell = m_week->tapGrid(m_pressPos))
            m_week->setCursor(cell->first, cell->second, false);
        // tapDown may push a page, so the guard checks that the body still exists before it is
        // touched again, and the route count shows whether a page was opened.
        QPointer<QWidget> guard(this);
        const int before = int(DialogRoute::openRoutes().size());
        m_week->tapDown(m_pressPos);
        // A press that opened a course's page ends the gesture.
        if (guard && DialogRoute::openRoutes().size() != before)
            m_pressed = false;
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_pressed)
            return;
        const QPoint pos = e->position().toPoint();
        // Only vertical travel starts a drag, since a mark stays within one day.
        if (!m_dragging && std::abs(pos.y() - m_pressPos.y()) >= QApplication::startDragDistance())
            m_dragging = true;
        if (m_dragging)
            m_week->dragUpdate(pos);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (!m_pressed || e->button() != Qt::LeftButton)
            return;
        m_pressed = false;
        // A drag ends by pushing the add page for the marked sections; a plain release marks the
        // cell under the press position, not under the release.
        if (m_dragging)
            m_week->pushToAdd();
        else
            m_week->tapUp(m_pressPos);
        m_dragging = false;
    }

private:
    CurriculumWeek *m_week;
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
};

CurriculumWeek::CurriculumWeek(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumWeek"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_header = new CurriculumWeekHeader(this);
    v->addWidget(m_header);
    m_scroll = new CurriculumScrollArea(this);
    m_scroll->setFocusPolicy(Qt::NoFocus); // its rows and cells take the focus
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body's width follows the viewport, while its minimum height from setInputs sets the
    // scroll range.
    m_scroll->setWidgetResizable(true);
    m_body = new CurriculumWeekBody(this);
    m_scroll->setWidget(m_body);
    m_scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(m_scroll, 1);
    // Any scroll clears the mark, except a scroll made by setCursor, which raises m_keyScroll
    // around it.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_selWeekday && !m_keyScroll)
            clearSelection();
    });
    // Seven empty day lists exist before any input, so runsOf(1..7) can be read straight away.
    m_runs.resize(7);
}

QWidget *CurriculumWeek::body() const
{
    return m_body;
}

QList<QRgb> CurriculumWeek::palette()
{
    // Gives 20 entries: four distinct values, then the fourth-from-last value repeated up to 20;
    // layoutRuns clamps its index to the last entry.
    QList<QRgb> out{0xFF009688, 0xFFE91E63, 0xFFF44336, 0xFF000000};
    while (out.size() < 20)
        out.append(0xFF2196F3);
    return out;
}

int CurriculumWeek::maxSerial() const
{
    // A missing or negative section count gives 0 and a large one is capped at 1000, which bounds
    // the rows drawn and the per-day arrays.
    return int(std::clamp<qint64>(m_semester.maxSerial.value_or(0), 0, 1000));
}

void CurriculumWeek::setInputs(const QList<TSerial> &periods, const QString &firstWeekDate, const TSemester &semester,
                               int week)
{
    m_periods = CurriculumUtil::latestSerials(periods);
    m_firstWeek = firstWeekDate;
    m_semester = semester;
    m_week = week;
    // The body is tall enough for every section's row, so the scroll area can reach the last one.
    m_body->setMinimumHeight(maxSerial() * kRowHeight);
    computeLabels();
    getCurriculum();
}

void CurriculumWeek::computeLabels()
{
    // labels[0] sits under the month in the left column; one date label per weekday follows.
    m_labels = QStringList{QStringLiteral("月")};
    m_month.clear();
    const QDate base = CurriculumUtil::parseDate(m_firstWeek);
    for (int i = 1; i <= 7; ++i) {
        // Without a valid first-week date, the date labels and the month stay empty.
        if (!base.isValid()) {
            m_labels << QString();
            continue;
        }
        // Day i of week m_week is base + 7 * (week - 1) + (i - 1) days, e.g. week 3, day 2 is base
        // + 15; the qint64 keeps the product from overflowing.
        const QDate d = base.addDays(qint64(7) * (m_week - 1) + (i - 1));
        m_labels << CurriculumUtil::addZero(d.month()) + QLatin1Char('/') + CurriculumUtil::addZero(d.day());
        // The header's month is the month of the week's first day.
        if (i == 1)
            m_month = CurriculumUtil::addZero(d.month());
    }
    m_header->update();
}

void CurriculumWeek::getCurriculum()
{
    // Clearing first means a failed read leaves an empty grid rather than the previous week's
    // courses.
    m_colors.clear();
    m_courses.clear();
    try {
        m_courses = DatabaseProvider::current().tSubjectDao().watchCurriculum(m_week, m_semester.semesterId);
    } catch (const std::exception &e) {
        // The error is only logged; layoutRuns still runs, so the grid shows empty sections.
        Log::d(QStringLiteral("timetable: the week's courses cannot be read: ") + QString::fromUtf8(e.what()));
    }
    layoutRuns();
    m_body->update();
}

void CurriculumWeek::layoutRuns()
{
    const int max = maxSerial();
    const QList<QRgb> colours = palette();
    m_colors.clear();
    m_runs = QList<QList<CurriculumRowInfo>>(7);
    for (int d = 1; d <= 7; ++d) {
        QList<CurriculumRowInfo> runs;
        // Marks the sections of this day that some course covers, so only the rest become empty
        // runs.
        QList<bool> listed(max, false);
        for (const TSubject &c : m_courses) {
            if (c.weekDate.value_or(0) != d)
                continue;
            const QList<int> sections = CurriculumUtil::intListOrEmpty(c.serialNo);
            // A course with no sections, or starting at or past the last row, is not shown.
            if (sections.isEmpty() || sections.first() >= max)
                continue;
            CurriculumRowInfo run;
            run.first = std::max(0, sections.first());
            // The run spans the list's first to last entry clamped to the grid, e.g. sections
            // {6,7,8,9} with 8 rows give a run from 6 to 7.
            run.last = std::min(sections.last(), max - 1);
            run.course = true;
            run.name = c.name.value_or(QString());
            run.text = run.name + QStringLiteral("\r\n") + c.room.value_or(QString());
            for (int s : sections)
                if (s >= 0 && s < max)
                    listed[s] = true;
            runs.append(run);
        }
        // Each section no course covers becomes its own one-row empty run, so every row of the day
        // belongs to some run.
        for (int s = 0; s < max; ++s)
            if (!listed[s])
                runs.append(CurriculumRowInfo{s, s, QString(), QString(), false});
        // stable_sort keeps the courses' read order among runs starting at the same section, and
        // keeps course runs ahead of empty runs that start there.
        std::stable_sort(runs.begin(), runs.end(),
                         [](const CurriculumRowInfo &a, const CurriculumRowInfo &b) { return a.first < b.first; });
        // Colours go by first appearance, Monday to Sunday and top to bottom, and a name keeps its
        // colour all week: the fifth distinct name takes index 4.
        for (const auto &run : runs) {
            if (!run.isCourse() || m_colors.contains(run.name))
                continue;
            const int n = int(m_colors.size());
            // Past the palette every further name is blue as well.
            m_colors.insert(run.name, QColor::fromRgba(colours.at(std::min(n, int(colours.size()) - 1))));
        }
        m_runs[d - 1] = runs;
    }
}

QList<CurriculumRowInfo> CurriculumWeek::runsOf(int weekday) const
{
    // A weekday outside 1 to 7 gives no runs.
    return weekday >= 1 && weekday <= 7 ? m_runs.value(weekday - 1) : QList<CurriculumRowInfo>();
}

QRect CurriculumWeek::runRect(int weekday, const CurriculumRowInfo &run) const
{
    const double dayW = (m_body->width() - kLeftWidth) / 7.0;
    // Each edge is rounded on its own, so one day's right edge is the next day's left edge, e.g.
    // with dayW 100.5 day 1 spans 0 to 101 past the left column and day 2 spans 101 to 201.
    const int x0 = kLeftWidth + int(std::round((weekday - 1) * dayW));
    const int x1 = kLeftWidth + int(std::round(weekday * dayW));
    return QRect(x0, run.first * kRowHeight, x1 - x0, (run.last - run.first + 1) * kRowHeight);
}

QString CurriculumWeek::sectionText(int section) const
{
    // Sections are counted from 0 here but periods from 1; a period missing its start or end time
    // shows the number only.
    for (const TSerial &s : m_periods)
        if (s.index && *s.index == section + 1 && s.time && s.endTime)
            return QString::number(section + 1) + QLatin1Char('\n') + CurriculumUtil::getMills(int(*s.time)) +
                   QLatin1Char('\n') + CurriculumUtil::getMills(int(*s.endTime));
    return QString::number(section + 1);
}

std::optional<QPair<int, int>> CurriculumWeek::tapGrid(const QPoint &p) const
{
    const double dayW = (m_body->width() - kLeftWidth) / 7.0;
    // A body no wider than the left column has no cells.
    if (dayW <= 0)
        return std::nullopt;
    // floor sends points left of the day columns to a negative column, which is rejected; the
    // result is (weekday 1 to 7, section from 0).
    const int column = int(std::floor((p.x() - kLeftWidth) / dayW));
    const int row = int(std::floor(double(p.y()) / kRowHeight));
    if (column < 0 || column > 6 || row < 0 || row >= maxSerial())
        return std::nullopt;
    return QPair<int, int>(column + 1, row);
}

void CurriculumWeek::clearSelection()
{
    m_selWeekday.reset();
    m_selSections.clear();
    m_body->update();
}

void CurriculumWeek::tapDown(const QPoint &p)
{
    // A press only opens a course; an empty cell is marked on release instead.
    if (const auto cell = tapGrid(p))
        openCourseAt(cell->first, cell->second);
}

// Opens the first course in m_courses for that weekday that lists the section, and reports whether
// a page was pushed, so callers can fall back to marking.
bool CurriculumWeek::openCourseAt(int weekday, int section)
{
    for (const TSubject &c : m_courses) {
        if (c.weekDate.value_or(0) != weekday)
            continue;
        if (!CurriculumUtil::intListOrEmpty(c.serialNo).contains(section))
            continue;
        auto *page = new CurriculumInfoPage(c);
        PageUtil::pushPage(this, page);
        // Whatever the info page returns, the courses are reread and the mark is dropped.
        whenClosed(page, this, [this](const QVariant &) {
            getCurriculum();
            clearSelection();
            emit coursesChanged();
        });
        return true;
    }
    return false;
}

void CurriculumWeek::tapUp(const QPoint &p)
{
    if (const auto cell = tapGrid(p))
        markCell(cell->first, cell->second);
}

void CurriculumWeek::markCell(int weekday, int section)
{
    m_selWeekday = weekday;
    // A tap replaces any earlier mark with this one section.
    m_selSections = {section};
    m_body->update();
}

void CurriculumWeek::dragUpdate(const QPoint &p)
{
    if (const auto cell = tapGrid(p))
        extendMark(cell->first, cell->second);
}

void CurriculumWeek::extendMark(int weekday, int row)
{
    // Dragging into another day leaves the mark as it is.
    if (!m_selWeekday || *m_selWeekday != weekday)
        return;
    // A new row is appended; moving back onto an earlier marked row drops the last one, e.g.
    // [2,3,4] back onto 3 gives [2,3], and only one row goes per move.
    if (!m_selSections.contains(row)) {
        m_selSections.append(row);
        m_body->update();
    } else if (m_selSections.size() > 1 && m_selSections.last() != row) {
        m_selSections.removeLast();
        m_body->update();
    }
}

void CurriculumWeek::pushToAdd()
{
    // With nothing marked no page is pushed.
    if (!m_selWeekday || m_selSections.isEmpty())
        return;
    // The sections go in the order they were marked, not sorted.
    auto *page = new AddCurriculumPage(std::nullopt, m_selSections, *m_selWeekday, m_semester);
    PageUtil::pushPage(this, page);
    whenClosed(page, this, [this](const QVariant &result) {
        // The mark is dropped on any close, but the courses are reread only for a true result.
        clearSelection();
        if (result.toBool()) {
            getCurriculum();
            emit coursesChanged();
        }
    });
}

// ---- keyboard ----

void CurriculumWeek::setCursor(int weekday, int section, bool reveal)
{
    m_cursorDay = std::clamp(weekday, 1, 7);
    // With no rows the section clamps to 0.
    m_cursorSection = std::clamp(section, 0, std::max(0, maxSerial() - 1));
    // Keep the ring in view; a scroll made for it keeps the marks.
    if (const auto run = cursorRun(); run && reveal) {
        const QRect r = runRect(m_cursorDay, *run);
        m_keyScroll = true;
        // The margins ask for half the run around its centre, at most 200 pixels vertically, so a
        // tall course does not force a large scroll.
        m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2, std::min(r.height() / 2, 200));
        m_keyScroll = false;
    }
    m_body->update();
}

std::optional<CurriculumRowInfo> CurriculumWeek::cursorRun() const
{
    // With no rows there is no ring.
    if (maxSerial() <= 0)
        return std::nullopt;
    const auto runs = runsOf(m_cursorDay);
    // A course covering the section wins over an empty run; when no run covers it, a one-row empty
    // run at the cursor stands in.
    for (const auto &run : runs)
        if (run.isCourse() && m_cursorSection >= run.first && m_cursorSection <= run.last)
            return run;
    for (const auto &run : runs)
        if (m_cursorSection >= run.first && m_cursorSection <= run.last)
            return run;
    return CurriculumRowInfo{m_cursorSection, m_cursorSection, QString(), QString(), false};
}

void CurriculumWeek::moveCursor(int days, int sections)
{
    int section = m_cursorSection;
    if (sections != 0) {
        // A course is one cell: the ring steps over its whole block.
        const auto run = cursorRun();
        // The step leaves the current run, e.g. in a course over 2 to 4 Down goes to 5 and Up to
        // 1; past the first or last row the cursor stays.
        section = sections > 0 ? (run ? run->last : section) + 1 : (run ? run->first : section) - 1;
        if (section < 0 || section >= maxSerial())
            return;
    }
    // The day is not checked here; setCursor clamps it, so Left on day 1 stays on day 1.
    setCursor(m_cursorDay + days, section);
}

bool CurriculumWeek::keyPress(QKeyEvent *event)
{
    // The keypad flag is ignored so keypad arrows and Enter work like the main ones.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (maxSerial() <= 0)
        return false;
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The drag of the keyboard: starts at the ring's cell, marks on in its day.
        if (!m_selWeekday || *m_selWeekday != m_cursorDay || !m_selSections.contains(m_cursorSection))
            markCell(m_cursorDay, m_cursorSection);
        const int before = m_cursorSection;
        setCursor(m_cursorDay, m_cursorSection + (key == Qt::Key_Down ? 1 : -1));
        // At the grid's edge setCursor's clamp keeps the section, so nothing extends; otherwise,
        // e.g. mark [2] and Shift+Down gives [2,3], and Shift+Up then gives [2].
        if (m_cursorSection != before)
            extendMark(m_cursorDay, m_cursorSection);
        event->accept();
        return true;
    }
    // Any other modifier combination is left for the page.
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Left: moveCursor(-1, 0); break;
    case Qt::Key_Right: moveCursor(1, 0); break;
    case Qt::Key_Up: moveCursor(0, -1); break;
    case Qt::Key_Down: moveCursor(0, 1); break;
    case Qt::Key_Home: setCursor(m_cursorDay, 0); break;
    case Qt::Key_End: setCursor(m_cursorDay, maxSerial() - 1); break;
    case Qt::Key_Space:
        // A tap: a course opens, an empty cell is marked.
        if (!event->isAutoRepeat() && !openCourseAt(m_cursorDay, m_cursorSection))
            markCell(m_cursorDay, m_cursorSection);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return opens a course under the cursor; otherwise it marks the cell if needed and pushes
        // the add page.
        if (event->isAutoRepeat() || openCourseAt(m_cursorDay, m_cursorSection))
            break;
        // As the end of the drag: the marks, or this cell.
        if (!m_selWeekday || *m_selWeekday != m_cursorDay || !m_selSections.contains(m_cursorSection))
            markCell(m_cursorDay, m_cursorSection);
        pushToAdd();
        break;
    case Qt::Key_Escape:
        if (!m_selWeekday)
            return false; // the page's Esc
        clearSelection();
        break;
    default: return false;
    }
    event->accept();
    return true;
}
