/*
 * Reads every appointment of a data source once into a vector kept by source index, then files
 * one-day appointments in a hash keyed by Julian day and several-day ones in a list sorted by
 * first day. appointmentsOn joins the day's hash entry with the spans that cover the day and sorts
 * them into drawing order. nextDayWithAppointments binary-searches the sorted day keys and scans
 * the spans, stopping early once no later span can start sooner. rebuild must run before any
 * query, and clear empties all four containers together so they never disagree.
 */
#include "calendar_day_index.h"

#include "calendar_data_source.h"
#include "utils/my_time_util.h"

#include <algorithm>

QDate CalendarAppointment::firstDay() const
{
    return start.date();
}

QDate CalendarAppointment::lastDay() const
{
    const QDate first = start.date();
    // A missing end, or one not after the start, keeps the appointment on its first day alone.
    if (!end.isValid() || end <= start)
        return first;
    // An all-day appointment covers its end date as well: a start on the 3rd and an end on the 5th
    // gives the 3rd to the 5th.
    if (allDay)
        return end.date();
    // A timed appointment ending at a day's first moment does not reach into that day (where
    // the clocks skip midnight that moment is the first one after the skip).
    const bool atDayStart = end.time() == QTime(0, 0)
                            || (MyTimeUtil::clocksChangeOn(end.date()) && end == end.date().startOfDay());
    // For example, 22:00 on the 3rd to 00:00 on the 4th ends on the 3rd; the max keeps the last
    // day from ever falling before the first.
    const QDate last = atDayStart ? end.date().addDays(-1) : end.date();
    return std::max(first, last);
}

qint64 CalendarAppointment::wallEnd(const QDate &day) const
{
    // A negative source length means the end time's own wall reading is used; otherwise the length
    // is added to the start's wall minute, so an end the clocks skip lands where the wall reads
    // it.
    if (wallMinutes < 0)
        return MyTimeUtil::wallMinutes(day, end);
    return MyTimeUtil::wallMinutes(day, start) + wallMinutes;
}

void CalendarDayIndex::clear()
{
    m_items.clear();
    m_singleDay.clear();
    m_singleDays.clear();
    m_spans.clear();
}

void CalendarDayIndex::rebuild(const CalendarDataSource *source)
{
    clear();
    if (!source)
        return;
    // A negative count is read as zero, so the vector is never resized below zero.
    const int n = std::max(0, source->count());
    m_items.resize(n);
    for (int i = 0; i < n; ++i) {
        CalendarAppointment &a = m_items[i];
        a.index = i;
        a.start = source->startTime(i);
        a.end = source->endTime(i);
        if (!a.start.isValid())
            continue;  // unreadable: kept for its index, never shown
        a.wallMinutes = source->wallMinutes(i);
        // An end that is missing or before the start is set to the start, and the source's wall
        // length is dropped because it no longer matches the two times.
        if (!a.end.isValid() || a.end < a.start) {
            a.end = a.start;
            a.wallMinutes = -1;
        }
        a.subject = source->subject(i);
        a.color = source->color(i);
        a.notes = source->notes(i);
        a.allDay = source->isAllDay(i);
        a.id = source->id(i);
        if (a.firstDay() == a.lastDay())
            m_singleDay[a.firstDay().toJulianDay()].append(i);
        else
            m_spans.append(i);
    }
    // The keys are sorted so that nextDayWithAppointments can binary-search them.
    m_singleDays = m_singleDay.keys().toVector();
    std::sort(m_singleDays.begin(), m_singleDays.end());
    // The stable sort keeps source order among spans with the same first day; both queries depend
    // on this ordering to stop their scans early.
    std::stable_sort(m_spans.begin(), m_spans.end(),
                     [this](int a, int b) { return m_items[a].firstDay() < m_items[b].firstDay(); });
}

const CalendarAppointment *CalendarDayIndex::appointment(int index) const
{
    if (index < 0 || index >= m_items.size() || !m_items[index].start.isValid())
        return nullptr;
    return &m_items[index];
}

QVector<int> CalendarDayIndex::appointmentsOn(const QDate &day) const
{
    QVector<int> out = m_singleDay.value(day.toJulianDay());
    // The spans are ordered by first day, so the first one that starts after the asked day ends
    // the scan.
    for (int i : m_spans) {
        const CalendarAppointment &a = m_items[i];
        if (a.firstDay() > day)
            break;
        if (a.lastDay() >= day)
            out.append(i);
    }
    // Strip items come first, then the earlier start, then the later end (the longer one first),
    // and the source index breaks ties so the order is fixed.
    std::sort(out.begin(), out.end(), [this](int l, int r) {
        const CalendarAppointment &a = m_items[l];
        const CalendarAppointment &b = m_items[r];
        if (a.inAllDayArea() != b.inAllDayArea())
            return a.inAllDayArea();
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end > b.end;
        return l < r;
    });
    return out;
}

QDate CalendarDayIndex::nextDayWithAppointments(const QDate &from) const
{
    QDate best;
    const qint64 jd = from.toJulianDay();
    auto it = std::lower_bound(m_singleDays.begin(), m_singleDays.end(), jd);
    if (it != m_singleDays.end())
        best = QDate::fromJulianDay(*it);
    for (int i : m_spans) {
        const CalendarAppointment &a = m_items[i];
        // Spans are ordered by first day, so once a day is found no span starting on or after it
        // can beat it.
        if (best.isValid() && a.firstDay() >= best)
            break;
        if (a.lastDay() < from)
            continue;
        // A span already running on `from` counts on `from` itself.
        const QDate d = std::max(a.firstDay(), from);
        if (!best.isValid() || d < best)
            best = d;
    }
    return best;
}
