/*
 * Hosts one body widget under a header strip, picks the body's kind from the controller's view,
 * and keeps the list of visible dates in step with the controller's display date, its view and the
 * settings. Controller signals drive rebuildBody and updateVisibleDates. Changes to the visible
 * dates are handed to a queued deliverVisibleDates, which compares them with the last reported
 * list, so a burst of changes that ends where it started emits nothing. Until the first show
 * event, each new list silently becomes the reported one. Positions and rectangles from the body
 * are translated into this widget's coordinates.
 */
#include "calendar_view.h"

#include "calendar_agenda_body.h"
#include "calendar_body.h"
#include "calendar_controller.h"
#include "calendar_layout.h"
#include "calendar_month_body.h"
#include "calendar_time_grid_body.h"
#include "calendar_timeline_body.h"
#include "utils/clock.h"

#include <QKeyEvent>
#include <QPainter>

CalendarView::CalendarView(CalendarController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_painter(std::make_shared<CalendarAppointmentPainter>())
{
    // Focus comes only from a click, which is what lets keyPressEvent see Escape and cancel a body
    // gesture.
    setFocusPolicy(Qt::ClickFocus);
    if (m_controller) {
        if (!m_controller->displayDate().isValid())
            m_controller->setDisplayDate(Clock::today());
        m_bodyKind = m_controller->view();
        connect(m_controller, &CalendarController::displayDateChanged, this, [this] { updateVisibleDates(true); });
        connect(m_controller, &CalendarController::viewChanged, this, [this] {
            // The body is rebuilt before the dates are updated, so the reload inside
            // updateVisibleDates reaches the new body and not the deleted one.
            rebuildBody();
            updateVisibleDates(true);
        });
        connect(m_controller, &CalendarController::selectedDateChanged, this, [this] {
            if (m_body)
                m_body->surface()->update();
        });
    }
    // The first layout is computed without reporting and taken as already reported, so
    // deliverVisibleDates emits only once the dates move away from it.
    updateVisibleDates(false);
    m_reportedDates = m_visibleDates;
    rebuildBody();
}

CalendarView::~CalendarView() = default;

void CalendarView::setSettings(const CalendarSettings &settings)
{
    m_settings = settings;
    rebuildBody();
    updateVisibleDates(true);
}

void CalendarView::setDataSource(std::shared_ptr<const CalendarDataSource> source)
{
    m_source = std::move(source);
    refreshDataSource();
}

void CalendarView::refreshDataSource()
{
    m_index.rebuild(m_source.get());
    if (m_body)
        m_body->reload();
}

void CalendarView::setAppointmentPainter(std::shared_ptr<const CalendarAppointmentPainter> painter)
{
    // A null painter is replaced by a fresh default one, so appointmentPainter() can always
    // dereference m_painter.
    m_painter = painter ? std::move(painter) : std::make_shared<CalendarAppointmentPainter>();
    if (m_body)
        m_body->surface()->update();
}

CalendarHit CalendarView::hitTest(const QPoint &pos) const
{
    if (!m_body)
        return {};
    return m_body->hitAt(m_body->surface()->mapFrom(this, pos));
}

QRectF CalendarView::appointmentRect(int index, const QDate &day) const
{
    if (!m_body)
        return {};
    const QRectF r = m_body->appointmentRect(index, day);
    // An empty rect means "not shown" and stays empty. Otherwise it is shifted by the surface's
    // origin here: for example, a surface at (0,40) moves a rect at (10,5) to (10,45).
    if (r.isEmpty())
        return r;
    return r.translated(m_body->surface()->mapTo(this, QPoint(0, 0)));
}

QWidget *CalendarView::surface() const
{
    return m_body ? m_body->surface() : nullptr;
}

void CalendarView::rebuildBody()
{
    const CalendarViewKind kind = m_controller ? m_controller->view() : CalendarViewKind::Month;
    // A body of the same kind is kept and only reloaded; a different kind deletes the old body and
    // builds a new one.
    if (m_body && kind == m_bodyKind) {
        m_body->reload();
        return;
    }
    delete m_body;
    m_bodyKind = kind;
    if (CalendarLayout::isTimeGrid(kind))
        m_body = new CalendarTimeGridBody(this);
    else if (CalendarLayout::isTimeline(kind))
        m_body = new CalendarTimelineBody(this);
    else if (kind == CalendarViewKind::Agenda)
        m_body = new CalendarAgendaBody(this);
    else
        m_body = new CalendarMonthBody(this);
    // The body fills the area below the header. The max(0, …) keeps the height from going negative
    // when the widget is shorter than the header.
    m_body->setGeometry(0, m_settings.headerHeight, width(), std::max(0, height() - m_settings.headerHeight));
    m_body->show();
    m_body->reload();
}

void CalendarView::updateVisibleDates(bool report)
{
    const QDate display = m_controller ? m_controller->displayDate() : Clock::today();
    const CalendarViewKind kind = m_controller ? m_controller->view() : CalendarViewKind::Month;
    const QList<QDate> dates = CalendarLayout::visibleDates(kind, display, m_settings);
    // An unchanged list normally does nothing, but the agenda body is reloaded because its content
    // follows the display date even when the dates stay the same.
    if (dates == m_visibleDates) {
        if (m_body && kind == CalendarViewKind::Agenda)
            m_body->reload();  // the agenda starts at the display date itself
        return;
    }
    m_visibleDates = dates;
    // Before the first show, nothing is reported and the reported list tracks the new dates.
    if (!m_everShown) {
        report = false;
        m_reportedDates = dates;
    }
    if (m_body)
        m_body->reload();
    update();
    // m_reportPending allows only one queued delivery at a time. For example, paging twice before
    // the event loop runs queues a single call, and that call reports only the final dates.
    if (report && !m_reportPending) {
        m_reportPending = true;
        QMetaObject::invokeMethod(this, &CalendarView::deliverVisibleDates, Qt::QueuedConnection);
    }
}

void CalendarView::deliverVisibleDates()
{
    m_reportPending = false;
    // If the dates came back to the ones last reported, no signal is sent.
    if (m_visibleDates == m_reportedDates)
        return;
    m_reportedDates = m_visibleDates;
    emit visibleDatesChanged(m_visibleDates);
}

void CalendarView::userSelected(const QDate &date)
{
    if (m_controller)
        m_controller->setSelectedDate(date);
    emit selectionChanged(date);
}

void CalendarView::showEvent(QShowEvent *)
{
    m_everShown = true;
}

void CalendarView::keyPressEvent(QKeyEvent *event)
{
    // Escape is consumed only when the body actually cancels a gesture; otherwise the key goes to
    // QWidget as usual.
    if (event->key() == Qt::Key_Escape && m_body && m_body->cancelGesture())
        return;
    QWidget::keyPressEvent(event);
}

void CalendarView::resizeEvent(QResizeEvent *)
{
    if (m_body)
        m_body->setGeometry(0, m_settings.headerHeight, width(), std::max(0, height() - m_settings.headerHeight));
}

void CalendarView::paintEvent(QPaintEvent *)
{
    // Nothing is painted when the header has no height or there are no dates. The header text is
    // the month and year of the display date, or of the first visible date when there is no
    // controller.
    if (m_settings.headerHeight <= 0 || m_visibleDates.isEmpty())
        return;
    QPainter p(this);
    const QDate d = m_controller ? m_controller->displayDate() : m_visibleDates.first();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(12, 0, width() - 24, m_settings.headerHeight), Qt::AlignVCenter | Qt::AlignLeft,
               locale().toString(d, QStringLiteral("MMMM yyyy")));
}
