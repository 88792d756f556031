// Times the calendar page over 10,000 tasks dated in 2024 (9,800 one-off tasks spread over
// the year, and 50 each of daily, weekly Monday and Thursday, monthly on two days and yearly
// repeating tasks) in the month view of May 2024: from creating the page until its first
// paint with the appointments. The bare baseline, in the same run: the rows read by a raw
// prepared statement (sqlite3), the same repeat-engine calls in a loop, and a plain widget
// painting 42 cells with four boxes each. Median of 5 runs each (see --rounds).
//
// Options (to compare two builds on a busy machine):
//   --rounds N   the number of runs of each (default 5).
//   --cpu        also times the CPU this thread spent, which other processes on the
//                machine disturb less than the wall clock; its ratio is printed too.
#include "db/rows.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "ui/schedule/my_data_source.h"
#include "ui/schedule/schedule_page_new.h"
#include "utils/clock.h"
#include "utils/festival_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <ctime>

namespace {

// One-off tasks are spread by i % 366 over the 366 days of 2024; e.g. i = 400 falls on offset 34,
// 4 February.
constexpr int kOneOff = 9800;
// Each k adds four repeating tasks, 200 in all, keyed 9,800 to 9,999, for 10,000 tasks in total.
constexpr int kEachRepeating = 50;
// Set from --rounds in main.
int g_rounds = 5;

// Always reports Disconnected; main publishes it in the plugin registry before any page is
// created.
class Offline : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

// Builds task i on `day`. An hour of -1 also sets the minute to -1; otherwise the minute is (7 i)
// mod 60, e.g. i = 9 at hour 17 gives 17:03.
TodosCompanion dated(int i, const QDate &day, int hour)
{
    TodosCompanion c;
    c.todoIndexId = QStringLiteral("cal-task-%1").arg(i);
    c.parentIndexId = QString();
    c.groupIndexId = c.todoIndexId;
    c.categoryIndexId = QString();
    c.title = QStringLiteral("Task %1 of the year").arg(i);
    c.content = QString();
    c.dateYear = day.year();
    c.dateMonth = day.month();
    c.dateDay = day.day();
    c.timeHour = hour;
    c.timeMinute = hour >= 0 ? (i * 7) % 60 : -1;
    c.importantLevel = i % 3;
    c.syncState = 100;
    return c;
}

void fill(DatabaseProvider &db)
{
    QList<TodosCompanion> todos;
    const QDate jan1(2024, 1, 1);
    for (int i = 0; i < kOneOff; ++i)
        todos.append(dated(i, jan1.addDays(i % 366), i % 4 == 0 ? -1 : 8 + i % 12));
    int n = kOneOff;
    for (int k = 0; k < kEachRepeating; ++k) {
        // Start dates: daily tasks spread over the first 50 days, weekly over the first seven,
        // monthly over the first 28, and yearly every seventh day from 1 January.
        TodosCompanion daily = dated(n++, jan1.addDays(k), 9);
        daily.repeatMode = 1;
        todos.append(daily);
        TodosCompanion weekly = dated(n++, jan1.addDays(k % 7), 10);
        weekly.repeatMode = 2;
        weekly.selectedWeeks = QStringLiteral("[1,4]");
        todos.append(weekly);
        TodosCompanion monthly = dated(n++, jan1.addDays(k % 28), 11);
        monthly.repeatMode = 3;
        monthly.selectedMonths = QStringLiteral("[1,15]");
        todos.append(monthly);
        TodosCompanion yearly = dated(n++, jan1.addDays(k * 7), -1);
        yearly.repeatMode = 4;
        // The yearly month is 1 + (7k / 31) mod 12 and the day is 1 + k mod 28; e.g. k = 10 starts
        // on 11 March with month 3, day 11.
        yearly.selectedYearsMonth = 1 + (k * 7) / 31 % 12;
        yearly.selectedYearsDay = 1 + k % 28;
        todos.append(yearly);
    }
    db.todosDao().insertAllTodo(todos);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The CPU time this thread has spent, in milliseconds.
double cpuMs()
{
    timespec ts{};
    // CLOCK_THREAD_CPUTIME_ID counts only the CPU time of this thread, so work on other threads is
    // left out.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The repeat fields the baseline reads, by column position of the raw statement.
struct RawRow {
    FestivalUtil::RepeatRule rule;
    QString title;
};

// Reads every column of all dated rows with sync_state above -1, in a fixed sort order; rawRead
// picks the columns it needs by name.
const char *kRead = "SELECT * FROM todos WHERE sync_state > -1 AND date_year > 0"
                    " ORDER BY complete ASC, complete_time DESC, important_level DESC, date_year ASC, date_month ASC,"
                    " date_day ASC, time_hour ASC, time_minute ASC, id DESC;";

QList<RawRow> rawRead(sqlite3 *conn)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn, kRead, -1, &st, nullptr);
    // Column positions are looked up by name once per read, so the lambdas do not depend on the
    // table's column order. A name not found maps to position 0, the default of QHash::value.
    QHash<QByteArray, int> col;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        col.insert(QByteArray(sqlite3_column_name(st, c)), c);
    auto i64 = [&](const char *name) { return int(sqlite3_column_int64(st, col.value(name))); };
    auto text = [&](const char *name) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col.value(name))));
    };
    QList<RawRow> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        RawRow r;
        r.title = text("title");
        r.rule.dateYear = i64("date_year");
        r.rule.dateMonth = i64("date_month");
        r.rule.dateDay = i64("date_day");
        r.rule.repeatMode = i64("repeat_mode");
        r.rule.repeatPeriod = i64("repeat_period");
        r.rule.selectedWeeks = text("selected_weeks");
        r.rule.selectedMonths = text("selected_months");
        r.rule.selectedYearsMonth = i64("selected_years_month");
        r.rule.selectedYearsDay = i64("selected_years_day");
        r.rule.endMode = i64("end_mode");
        r.rule.endCount = i64("end_count");
        r.rule.number = i64("number");
        rows.append(r);
    }
    sqlite3_finalize(st);
    return rows;
}

// The same repeat-engine calls as the page's expansion.
int expandRaw(const QList<RawRow> &rows)
{
    int occurrences = 0;
    for (const RawRow &r : rows) {
        FestivalUtil::RepeatRule o = r.rule;
        // `base` stays at the row's own date while o's date and number advance, so every call gets
        // the original base and the latest occurrence.
        const QDate base(o.dateYear, o.dateMonth, o.dateDay);
        const int passes = FestivalUtil::getMaxShownRepeatSub(o);
        for (int i = 0; i < passes; ++i) {
            ++occurrences;
            const std::optional<QDate> next = FestivalUtil::getNextRepeatDateSub(o, base, false);
            if (!next)
                break;
            o.dateYear = next->year();
            o.dateMonth = next->month();
            o.dateDay = next->day();
            o.number += 1;
        }
    }
    return occurrences;
}

// 42 cells with four boxes each.
class BareMonth : public QWidget {
public:
    // main fills in up to 168 titles, 42 cells times 4 boxes. Each box shows title (4c + k) mod
    // count, so a shorter list repeats.
    QStringList titles;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At 1200 × 800, a cell is about 171.4 × 133.3 px. Boxes start 34 px below the cell top in
        // 17 px steps, so the fourth ends at 34 + 3·17 + 16 = 101 px, inside the cell.
        const qreal w = width() / 7.0;
        const qreal h = height() / 6.0;
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        for (int c = 0; c < 42; ++c) {
            const QRectF cell((c % 7) * w, (c / 7) * h, w, h);
            p.setPen(Qt::lightGray);
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            // The cell labels count 1 to 31 and then wrap; they are not tied to a real month.
            p.drawText(cell.adjusted(4, 2, -4, 0), Qt::AlignTop | Qt::AlignHCenter, QString::number(c % 31 + 1));
            for (int k = 0; k < 4; ++k) {
                const QRectF box(cell.left() + 2, cell.top() + 34 + k * 17, cell.width() - 4, 16);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xFF3DC69B));
                p.drawRoundedRect(box, 2, 2);
                p.setPen(Qt::white);
                const QString t = titles.isEmpty() ? QString() : titles.at((c * 4 + k) % titles.size());
                // elidedText shortens each title to the box width minus 8 px of padding.
                p.drawText(box.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           p.fontMetrics().elidedText(t, Qt::ElideRight, int(box.width() - 8)));
            }
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform and a fixed time zone keep dates and drawing the same on any machine.
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    bool cpu = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // --rounds needs a following value; anything below 1, including a non-number (toInt gives
        // 0), becomes 1. Any other argument prints the usage and exits with status 2.
        if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size()) {
            g_rounds = std::max(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--cpu")) {
            cpu = true;
        } else {
            std::fprintf(stderr, "usage: bench_schedule_page [--rounds N] [--cpu]\n");
            return 2;
        }
    }
    Offline offline;
    PluginRegistry::instance().publish(QStringLiteral("Offline"), &offline);
    Clock::setNowForTesting([] { return kNow; });
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/db.sqlite");
    DatabaseProvider db(path);
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);
    sqlite3 *conn = nullptr;
    // The baseline's read-only connection is opened once, outside all timings; the prepare inside
    // rawRead is timed each round.
    sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READONLY, nullptr);

    QList<double> pageRuns, bareRuns, pageCpu, bareCpu;
    int appointments = 0, bareOccurrences = 0;
    QElapsedTimer t;
    double c = 0;
    for (int round = 0; round < g_rounds; ++round) {
        {
            // Each run gets a fresh, shown window, and pending events are processed before the
            // timer starts, so showing the window is not measured.
            QWidget window;
            window.resize(1200, 800);
            window.show();
            QCoreApplication::processEvents();
            t.start();
            c = cpuMs();
            auto *page = new SchedulePageNew(&window);
            page->resize(window.size());
            page->show();
            // Events are processed until the page has its data source; the extra turn and the
            // forced repaint then bring the first paint inside the timing.
            while (!page->dataSource())
                QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            page->repaint();
            pageRuns << ms(t);
            pageCpu << cpuMs() - c;
            // The count is read after the timer stops.
            appointments = page->dataSource()->count();
            // Deleting the page and draining its events after the timing keeps teardown out of the
            // next measurement.
            delete page;
            QCoreApplication::processEvents();
        }
        {
            QWidget window;
            window.resize(1200, 800);
            window.show();
            QCoreApplication::processEvents();
            t.start();
            c = cpuMs();
            // The read, the expansion, creating the widget and its forced paint all fall inside
            // the bare timing.
            const QList<RawRow> rows = rawRead(conn);
            bareOccurrences = expandRaw(rows);
            auto *bare = new BareMonth;
            bare->setParent(&window);
            for (int i = 0; i < 168 && i < rows.size(); ++i)
                bare->titles << rows.at(i).title;
            bare->resize(window.size());
            bare->show();
            QCoreApplication::processEvents();
            bare->repaint();
            bareRuns << ms(t);
            bareCpu << cpuMs() - c;
            delete bare;
            QCoreApplication::processEvents();
        }
    }
    sqlite3_close(conn);
    DatabaseProvider::setCurrentForTesting(nullptr);

    const double pageMs = median(pageRuns);
    const double bareMs = median(bareRuns);
    std::printf("calendar page, creation to first paint: %8.1f ms (%d appointments)\n", pageMs, appointments);
    std::printf("bare read + expansion + 42-cell paint:  %8.1f ms (%d occurrences)\n", bareMs, bareOccurrences);
    std::printf("ratio page / bare:                      %8.2f (goal: at most 1.5)\n", pageMs / bareMs);
    // CPU times are always recorded, but printed only with --cpu.
    if (cpu)
        std::printf("CPU time, page %.1f ms / bare %.1f ms:  %8.2f\n", median(pageCpu), median(bareCpu),
                    median(pageCpu) / median(bareCpu));
    return 0;
}

#include "bench_schedule_page.moc"
