// The focus statistics page against the stand-in: what it sends when opened and on each
// control, what it shows of a fixed answer, that only the newest request's answer counts,
// what a failure does, and, end to end, figures from focus records that the focus upload
// sent.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    // Reports Wifi while online is true and Disconnected otherwise.
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

class FakeLauncher : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
public:
    // Accepts any valid URL. launch() records it and always reports success.
    bool canLaunch(const QUrl &url) const override { return url.isValid(); }
    bool launch(const QUrl &url) override
    {
        launched << url;
        return true;
    }
    QList<QUrl> launched;
};

#include "../sync/sync_fixture.h"

#include "sync/sync_tomato.h"
#include "ui/app/overlay_host.h"
#include "ui/common/calendar_picker.h"
#include "ui/common/pull_to_refresh.h"
#include "ui/common/spinner_pull_header.h"
#include "ui/statistics/statistics_charts.h"
#include "ui/statistics/statistics_setting_page.h"
#include "utils/dialog_util/dialog_route.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <time.h>

using Fault = StandinServer::Fault;

namespace {
// The request path that sent(), lastFields() and settled() filter on, taken from the page itself.
const QString kPath = QString::fromLatin1(StatisticsSettingPage::kPath);
// Fixed clock, 10:00 on 2023-03-05. It drives every default date and every "today" label below.
const QDateTime kNow(QDate(2023, 3, 5), QTime(10, 0));

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
    // Filters events for the whole application, so it sees every widget's Show events, not just
    // the page's.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    // Records the text of the "ToastText" label whenever an object named "Toast" is shown.
    // Returning false lets the event go on to its target unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        return false;
    }
};

// Builds a zero-filled array of count entries and sets the listed index/value pairs. For example,
// numbers(24, {{9, 214}}) gives 24 entries, all 0 except 214 at index 9.
QJsonArray numbers(int count, const QList<QPair<int, qint64>> &set)
{
    QList<qint64> list(count, 0);
    for (const auto &[i, v] : set)
        list[i] = v;
    QJsonArray out;
    for (qint64 v : list)
        out.append(v);
    return out;
}

// One answer with every section filled, so each card has a known figure to compare against.
QJsonObject fixedAnswer()
{
    return QJsonObject{
        {"totalFocusDict", QJsonObject{{"totalFocusTimes", 3}, {"totalFocusLength", 5700}, {"totalFinishThings", 2}}},
        {"dayFocusDict", QJsonObject{{"dayFocusTimes", 1}, {"dayFocusLength", 1500}, {"dayFinishThings", 0},
                                     {"strDayFocusTimes", "比昨天多1次"}, {"strDayFocusLength", "比昨天多25分钟"},
                                     {"strDayFinishThings", "与昨天持平"}, {"dayFocusTimesIcon", 1},
                                     {"dayFocusLengthIcon", 1}, {"dayFinishThingsIcon", 0}}},
        {"timeLengthDistributeList", QJsonArray{QJsonObject{{"title", "写报告"}, {"focusLength", 5100}}}},
        {"focusAverageList", numbers(24, {{9, 214}})},
        {"monthLengthList", numbers(31, {{3, 600}, {4, 1500}})},
        {"yearLengthList", numbers(12, {{2, 2100}})},
    };
}

// An answer carrying only the totals, with a caller-chosen count. The tests use it to tell answers
// apart by the value in card 1, figure 0.
QJsonObject totalsOnly(qint64 times)
{
    return QJsonObject{{"totalFocusDict", QJsonObject{{"totalFocusTimes", times}, {"totalFocusLength", 60},
                                                      {"totalFinishThings", 0}}}};
}
} // namespace

class TstStatisticsPage : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    std::unique_ptr<QWidget> window;
    FakeLauncher *launcher = nullptr;
    StatisticsSettingPage *page = nullptr;
    // Values the page's random source hands out in order. The first goes to the colour start when
    // the page opens, the next ones to each type change.
    QList<int> randoms;

    StandinServer &server() { return *f->server; }
    int sent() { return int(server().log(kPath).size()); }
    // The fields of the last request, as name=value.
    QStringList lastFields()
    {
        QStringList out;
        const auto log = server().log(kPath); // the fields below live in this copy
        for (const auto &[name, value] : log.last().fields)
            out << name + QLatin1Char('=') + value;
        return out;
    }
    // Waits until the page has nothing on its way.
    bool settled()
    {
        // Polls every 10 ms for up to 5 s. It returns false if a request is still open when the
        // time runs out.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            // Once nothing is open, one more event pass lets the page handle the answer the last
            // finished request delivered before the caller checks the widgets.
            if (DioManager::instance().openCount(kPath) == 0) {
                QCoreApplication::processEvents();
                return true;
            }
            QTest::qWait(10);
        }
        return false;
    }
    // Opens the page as the root page shows a tab.
    void open()
    {
        // The page gets its parent and layout before show(), and showing it is what starts the
        // first request.
        page = new StatisticsSettingPage(window.get());
        window->layout()->addWidget(page);
        page->show();
    }
    // The pull has closed after its last refresh (it ignores new ones until then).
    bool pullClosed()
    {
        // Polls every 20 ms for up to 5 s for the pull to return to Inactive.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (page->pull()->state().mode == PullState::Inactive)
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Sends a vertical wheel step to the centre of target. A positive angle scrolls up, and 120 is
    // one notch.
    static void wheel(QWidget *target, int angle)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &e);
    }
    // Headers of cards 2, 3, 5 and 6, the cards whose headers name the chosen day, range, month
    // and year.
    QStringList headers()
    {
        QStringList out;
        for (int card : {2, 3, 5, 6})
            out << page->header(card)->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        // Pins the local zone so kNow and the record times fall on the same dates on any machine.
        // tzset() makes the C runtime read the new TZ.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        // Every test runs at kNow. The request fields and the header labels are derived from it.
        Clock::setNowForTesting([] { return kNow; });
        randoms = {19, 4, 7, 11};
        // Each call takes the next queued value and returns 0 once the queue is empty.
        StatisticsSettingPage::setRandomForTesting([this] { return randoms.isEmpty() ? 0 : randoms.takeFirst(); });
        launcher = new FakeLauncher;
        // The page's feedback link opens its URL through this published launcher.
        PluginRegistry::instance().publish(QStringLiteral("UrlLauncherPlugin"), launcher);
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        new QVBoxLayout(window.get());
        window->show();
        // Overlays such as dialogs and toasts are hosted on the test window. cleanup() clears this
        // before the window is destroyed.
        OverlayHost::set(window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        QVERIFY(settled());
        for (DialogRoute *r : DialogRoute::openRoutes())
            delete r;
        OverlayHost::set(nullptr);
        window.reset();
        page = nullptr;
        StatisticsSettingPage::setRandomForTesting({});
        Clock::setNowForTesting({});
        f.reset();
        // The launcher is deleted last, after the fixture, because it was published to the plugin
        // registry in init().
        delete launcher;
    }

    void openingAsksOnceAndNamesTheChoices()
    {
        server().setStatistics(fixedAnswer());
        // Created without a parent or show(), to prove that construction alone sends nothing.
        page = new StatisticsSettingPage;
        // Nothing is asked before the page shows; the body stays empty until an answer.
        QCOMPARE(sent(), 0);
        page->setParent(window.get());
        window->layout()->addWidget(page);
        page->show();
        // The cards stay hidden until the first answer arrives.
        QVERIFY(!page->cards()->isVisible());
        // The spinner turns in the pull's header until the answer is in.
        QVERIFY(page->isRefreshing());
        auto *spinner = page->pull()->findChild<SpinnerPullHeader *>();
        QVERIFY(spinner && spinner->isSpinning());
        QTRY_COMPARE(sent(), 1);
        // Fields come in this fixed order. The day, month and year come from kNow. The default
        // range runs from 02-26 to 03-05, eight days counted inclusively, and the type starts at
        // 0.
        QCOMPARE(lastFields(), QStringList({"focusAndThingsYear=2023", "focusAndThingsMonth=3", "focusAndThingsDay=5",
                                            "timeLengthDistributeFromYear=2023", "timeLengthDistributeFromMonth=2",
                                            "timeLengthDistributeFromDay=26", "timeLengthDistributeToYear=2023",
                                            "timeLengthDistributeToMonth=3", "timeLengthDistributeToDay=5",
                                            "monthTimeDistributeYear=2023", "monthTimeDistributeMonth=3",
                                            "yearTimeDistributeYear=2023", "timeLengthDistributeType=0"}));
        QCOMPARE(server().log(kPath).last().method, QStringLiteral("GET"));
        QCOMPARE(headers(), QStringList({"当日 · 今天", "专注时长分布 · 02-26 ~ 今天", "月度专注时长分布 · 本月",
                                         "年度专注时长分布 · 今年"}));
        QCOMPARE(page->title(), QStringLiteral("统计"));
        QTRY_VERIFY(page->cards()->isVisible());
        QVERIFY(!page->isRefreshing());
        QVERIFY(!spinner->isSpinning());

        // Showing it again (another tab, then back) asks nothing; F5 asks again.
        page->hide();
        // Showing the page again does not send a new request, so the count stays at 1.
        page->show();
        QVERIFY(settled());
        QCOMPARE(sent(), 1);
        QVERIFY(pullClosed());
        window->activateWindow();
        // Sent only after pullClosed(), because the pull ignores new refreshes until it has
        // closed.
        QTest::keyClick(window.get(), Qt::Key_F5);
        QTRY_COMPARE(sent(), 2);

        // Scrolling up past the top of the cards pulls; let go past the trigger, it asks.
        QVERIFY(settled());
        QVERIFY(pullClosed());
        // Three notches take the pull past its trigger. The test sends no further event, yet the
        // request still follows.
        for (int i = 0; i < 3; ++i)
            wheel(page->scrollArea()->viewport(), 120);
        QCOMPARE(page->pull()->state().mode, PullState::Armed);
        QTRY_COMPARE(sent(), 3);

        // The feedback link opens the mail with its topic.
        page->feedbackLink()->click();
        QCOMPARE(launcher->launched.size(), 1);
        QCOMPARE(launcher->launched.first().scheme(), QStringLiteral("mailto"));
        // The topic is percent-encoded in the mailto URL, so it is decoded before the search.
        QVERIFY(QUrl::fromPercentEncoding(launcher->launched.first().toEncoded()).contains(QStringLiteral("统计相关建议")));
    }

    void fixedAnswerFigures()
    {
        server().setStatistics(fixedAnswer());
        open();
        // lastAnswer() is set once an answer has been applied, which is the cue that the figures
        // are ready to read.
        QTRY_VERIFY(page->lastAnswer().has_value());
        auto values = [this](int card) {
            return QStringList{page->figureValue(card, 0)->text(), page->figureValue(card, 1)->text(),
                               page->figureValue(card, 2)->text()};
        };
        // Card 1 shows the totals. 5700 s is 95 minutes, so it reads 1h35m.
        QCOMPARE(values(1), QStringList({"3", "1h35m", "2"}));
        // Card 2 shows the chosen day. 1500 s reads 25m, and its captions come straight from the
        // answer's strings.
        QCOMPARE(values(2), QStringList({"1", "25m", "0"}));
        QCOMPARE(page->figureCaption(2, 0)->text(), QStringLiteral("比昨天多1次"));
        QCOMPARE(page->figureCaption(2, 1)->text(), QStringLiteral("比昨天多25分钟"));
        QCOMPARE(page->figureCaption(2, 2)->text(), QStringLiteral("与昨天持平"));
        QVERIFY(page->figureCaption(2, 0)->isVisible());
        QVERIFY(!page->figureCaption(1, 0)->isVisible());

        const auto &rows = page->rankList()->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().title, QStringLiteral("写报告"));
        // The share is taken against the distribution list's own sum (5100 of 5100), not against
        // the 5700 total, so it reads 100.0%.
        QCOMPARE(rows.first().share, QStringLiteral("100.0%"));
        QCOMPARE(rows.first().time, QStringLiteral("1h25m"));
        QCOMPARE(rows.first().color.rgba(), 0xFFE4EF7Fu); // colour start 19
        QCOMPARE(page->pieChart()->sections().size(), 1);
        QCOMPARE(page->pieNote()->text(), QStringLiteral("温馨提示：小于2%不会在饼图中显示"));

        page->hourChart()->touchGroup(9);
        // Group 9 covers 9:00 to 10:00. 214 s shows as 3m, so the leftover 34 s are dropped.
        QCOMPARE(page->hourChart()->tooltipText(), QStringLiteral("9:00-10:00\n平均专注：3m"));
        page->monthChart()->touchGroup(4);
        // Groups start at 0, so group 4 is the 5th of the month. 1500 s reads 25m.
        QCOMPARE(page->monthChart()->tooltipText(), QStringLiteral("2023年3月5日\n专注：25m"));
        page->yearChart()->touchGroup(2);
        // Group 2 is March, and 2100 s reads 35m.
        QCOMPARE(page->yearChart()->tooltipText(), QStringLiteral("2023年3月\n专注：35m"));

        // The charts stand square in three equal columns: cards 1 and 4, 2 and 5, 3 and 6.
        QVERIFY(page->hourChart()->width() > 100);
        QCOMPARE(page->hourChart()->height(), page->hourChart()->width());
        const int x1 = page->header(1)->mapTo(page, QPoint()).x();
        const int x2 = page->header(2)->mapTo(page, QPoint()).x();
        const int x3 = page->header(3)->mapTo(page, QPoint()).x();
        QCOMPARE(page->header(4)->mapTo(page, QPoint()).x(), x1);
        QCOMPARE(page->header(5)->mapTo(page, QPoint()).x(), x2);
        QCOMPARE(page->header(6)->mapTo(page, QPoint()).x(), x3);
        // A difference of up to one pixel is allowed because an uneven width cannot always be
        // split into three equal whole-pixel columns.
        QVERIFY(qAbs((x2 - x1) - (x3 - x2)) <= 1);
    }

    // Lists shorter than their counts read the missing entries as 0; a success without
    // data reads as zeros.
    void shortListsAndEmptySuccess()
    {
        // Five entries per chart, far fewer than the 24, 31 and 12 groups the charts have.
        server().setStatistics(QJsonObject{{"focusAverageList", QJsonArray{1, 2, 3, 4, 5}},
                                           {"monthLengthList", QJsonArray{1, 2, 3, 4, 5}},
                                           {"yearLengthList", QJsonArray{1, 2, 3, 4, 5}}});
        open();
        QTRY_VERIFY(page->lastAnswer().has_value());
        for (BarChartWidget *chart : {page->hourChart(), page->monthChart(), page->yearChart()}) {
            const QList<qint64> v = chart->values();
            // Each chart is padded to its full group count, whatever the answer's length.
            QCOMPARE(v.size(), chart->setup().groups);
            QCOMPARE(v.mid(0, 5), QList<qint64>({1, 2, 3, 4, 5}));
            QCOMPARE(v.mid(5), QList<qint64>(v.size() - 5, 0));
        }
        QCOMPARE(page->monthChart()->setup().groups, 31);
        // With no totals in the answer, the total length is zero seconds and shows as "0s".
        QCOMPARE(page->figureValue(1, 1)->text(), QStringLiteral("0s"));

        ToastRecorder toasts;
        // A success code with no data fields. The page shows zeros and raises no toast.
        server().setFault(kPath, Fault::rawBody(R"({"code":200,"msg":"ok"})"));
        page->getData();
        QVERIFY(settled());
        QVERIFY(toasts.texts.isEmpty());
        QCOMPARE(page->hourChart()->values(), QList<qint64>(24, 0));
        QCOMPARE(page->figureValue(2, 0)->text(), QStringLiteral("0"));
    }

    void controlsSendTheirChoice()
    {
        server().setStatistics(fixedAnswer());
        open();
        QTRY_VERIFY(page->lastAnswer().has_value());
        // 19 is the first queued random, taken when the page opened.
        QCOMPARE(page->colorStart(), 19);
        const QStringList first = lastFields();
        // Compares field by field, position for position, with the first request. It returns only
        // the fields that changed.
        auto differs = [&](const QStringList &now) {
            QStringList out;
            for (int i = 0; i < now.size(); ++i)
                if (now.at(i) != first.at(i))
                    out << now.at(i);
            return out;
        };

        page->typeButton(2)->click();
        QVERIFY(settled());
        QCOMPARE(differs(lastFields()), QStringList{"timeLengthDistributeType=2"});
        // Each type change takes the next queued random, so 4 follows 19.
        QCOMPARE(page->colorStart(), 4); // a new colour start
        // The first rank row's colour is palette index 0, offset by the new colour start of 4.
        QCOMPARE(page->rankList()->rows().first().color.rgba(), StatisticsCharts::paletteColor(0, 4).rgba());
        page->typeButton(1)->click();
        QVERIFY(settled());
        QCOMPARE(differs(lastFields()), QStringList{"timeLengthDistributeType=1"});
        QCOMPARE(page->colorStart(), 7);
        QVERIFY(page->typeButton(1)->isChecked());

        page->control(QStringLiteral("DayBack"))->click();
        QVERIFY(settled());
        // One day back from 03-05 is the 4th.
        QVERIFY(lastFields().contains(QStringLiteral("focusAndThingsDay=4")));
        QCOMPARE(page->header(2)->text(), QStringLiteral("当日 · 03-04"));
        page->control(QStringLiteral("DayNext"))->click();
        // The header follows the choice at once, before the new answer arrives.
        QCOMPARE(page->header(2)->text(), QStringLiteral("当日 · 今天"));

        page->control(QStringLiteral("MonthNext"))->click();
        QVERIFY(settled());
        // Months ahead of kNow are accepted, so 3 becomes 4.
        QVERIFY(lastFields().contains(QStringLiteral("monthTimeDistributeMonth=4")));
        QCOMPARE(page->header(5)->text(), QStringLiteral("月度专注时长分布 · 4月"));
        // The month chart's tooltips name the month the header names.
        page->monthChart()->touchGroup(0);
        // Group 0 of the month chart is now April 1, matching the header.
        QVERIFY(page->monthChart()->tooltipText().startsWith(QStringLiteral("2023年4月1日")));

        page->control(QStringLiteral("YearBack"))->click();
        QVERIFY(settled());
        QVERIFY(lastFields().contains(QStringLiteral("yearTimeDistributeYear=2022")));
        QCOMPARE(page->header(6)->text(), QStringLiteral("年度专注时长分布 · 2022年"));

        const int before = sent();
        // A month step other than one is refused and sends nothing.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, page->moveMonthFocusTime(2));
        QVERIFY(settled());
        QCOMPARE(sent(), before);
    }

    // The header controls' dialogs open at the current choice; a pick changes it and asks.
    void dateDialogs()
    {
        server().setStatistics(fixedAnswer());
        open();
        QTRY_VERIFY(page->lastAnswer().has_value());
        auto picker = [] {
            const auto routes = DialogRoute::openRoutes();
            return routes.isEmpty() ? nullptr : routes.last()->findChild<CalendarPicker *>();
        };

        page->control(QStringLiteral("DayPick"))->click();
        // picker() returns the CalendarPicker inside the most recently opened dialog, or nullptr
        // when none is open.
        QVERIFY(picker());
        QCOMPARE(picker()->view(), CalendarPicker::View::Month);
        QCOMPARE(picker()->selectedDate(), QDate(2023, 3, 5));
        // Activating a date in the day picker takes it as the new day and sends a request at once.
        picker()->activate(QDate(2023, 3, 2));
        QVERIFY(settled());
        QCOMPARE(page->header(2)->text(), QStringLiteral("当日 · 03-02"));
        QVERIFY(lastFields().contains(QStringLiteral("focusAndThingsDay=2")));

        page->control(QStringLiteral("MonthPick"))->click();
        QCOMPARE(picker()->view(), CalendarPicker::View::Year);
        picker()->activate(QDate(2023, 1, 1));
        QVERIFY(settled());
        QCOMPARE(page->header(5)->text(), QStringLiteral("月度专注时长分布 · 1月"));

        page->control(QStringLiteral("YearPick"))->click();
        QCOMPARE(picker()->view(), CalendarPicker::View::Decade);
        picker()->activate(QDate(2021, 1, 1));
        QVERIFY(settled());
        QCOMPARE(page->header(6)->text(), QStringLiteral("年度专注时长分布 · 2021年"));

        // The range dialog closed untouched sends nothing; one day picked names that day.
        const int before = sent();
        page->control(QStringLiteral("RangePick"))->click();
        // The range dialog opens on the current default range, 02-26 to 03-05.
        QCOMPARE(picker()->rangeStart(), QDate(2023, 2, 26));
        QCOMPARE(picker()->rangeEnd(), QDate(2023, 3, 5));
        // Closing without a pick sends nothing, so sent() stays at before.
        DialogRoute::openRoutes().last()->close();
        QVERIFY(settled());
        QCOMPARE(sent(), before);
        page->control(QStringLiteral("RangePick"))->click();
        // Checks that the day is one of the cells shown before activating it.
        QVERIFY(picker()->cellDates().contains(QDate(2023, 2, 28)));
        picker()->activate(QDate(2023, 2, 28));
        DialogRoute::openRoutes().last()->close();
        QVERIFY(settled());
        // A range of one day is sent only when the dialog closes, as exactly one request.
        QCOMPARE(sent(), before + 1);
        QCOMPARE(page->header(3)->text(), QStringLiteral("专注时长分布 · 02-28"));
        QVERIFY(lastFields().contains(QStringLiteral("timeLengthDistributeFromDay=28")));
        QVERIFY(lastFields().contains(QStringLiteral("timeLengthDistributeToDay=28")));
    }

    // The first request is held at the stand-in and answers after the second: the second's
    // figures stay.
    void onlyTheNewestAnswerCounts()
    {
        server().setStatistics(totalsOnly(1));
        open();
        QTRY_VERIFY(page->lastAnswer().has_value());

        Fault gate = Fault::gate();
        gate.times = 1;
        server().setFault(kPath, gate);
        page->moveFocusTime(-1);               // held
        QTRY_COMPARE(sent(), 2);
        server().setStatistics(totalsOnly(22));
        page->moveFocusTime(1);                // answered at once
        // The second request's answer, carrying 22, is applied while the first is still held.
        QTRY_COMPARE(page->figureValue(1, 0)->text(), QStringLiteral("22"));
        server().setStatistics(totalsOnly(333));
        ToastRecorder toasts;
        // The held request's answer can only carry 1 or 333, so if it were applied the figure
        // would no longer read 22.
        server().releaseGate(kPath);
        QVERIFY(settled());
        QCOMPARE(page->figureValue(1, 0)->text(), QStringLiteral("22"));
        QVERIFY(toasts.texts.isEmpty());
    }

    void failuresToastTheirMessage()
    {
        server().setStatistics(fixedAnswer());
        open();
        QTRY_VERIFY(page->lastAnswer().has_value());
        ToastRecorder toasts;

        // While offline, each of the four actions below fails without changing the figures already
        // shown.
        f->connectivity->online = false;
        page->control(QStringLiteral("DayBack"))->click();
        page->control(QStringLiteral("MonthNext"))->click();
        page->typeButton(1)->click();
        QVERIFY(pullClosed());
        page->refresh();
        QVERIFY(settled());
        // DayBack, MonthNext, the type change and the refresh each raise one toast, four in all.
        QCOMPARE(toasts.texts, QStringList(4, QStringLiteral("未连接到网络，请先连接网络")));
        QCOMPARE(page->figureValue(1, 0)->text(), QStringLiteral("3"));
        // The figures keep the old answer, but the headers already show the new day.
        QCOMPARE(page->header(2)->text(), QStringLiteral("当日 · 03-04")); // the headers follow the choice
        QVERIFY(!page->isRefreshing());

        f->connectivity->online = true;
        toasts.texts.clear();
        // The server's own message becomes the toast text.
        server().setFault(kPath, Fault::refuse(500, QStringLiteral("服务器开小差了")));
        page->getData();
        QVERIFY(settled());
        QCOMPARE(toasts.texts, QStringList{QStringLiteral("服务器开小差了")});
        // 5700 s from the earlier answer stays on screen, reading 1h35m.
        QCOMPARE(page->figureValue(1, 1)->text(), QStringLiteral("1h35m"));
    }

    // End to end: focus records sent by the focus upload, then a refresh.
    void figuresFromUploadedRecords()
    {
        // 08:00 local time in the zone set by initTestCase, on the same day as kNow.
        const qint64 base = QDateTime(QDate(2023, 3, 5), QTime(8, 0)).toMSecsSinceEpoch();
        const QList<qint64> lengths = {1500, 600, 3600};
        for (int i = 0; i < lengths.size(); ++i) {
            TomatoesCompanion c;
            // Each record gets its own id, built from the user and its index.
            c.tomatoIndexId = QStringLiteral("%1_1_r%2").arg(f->userId).arg(i);
            c.todoIndexId = QString();
            c.tomatoType = 1;
            c.completeType = 1;
            c.focusLength = lengths.at(i);
            // Records start at 08:00, 06:00 and 04:00, two hours apart. Each ends before kNow's
            // 10:00.
            const qint64 start = base - i * 7'200'000;
            c.startTime = start;
            c.endTime = start + lengths.at(i) * 1000;
            c.syncState = 0;
            f->db->tomatoesDao().insertTomato(c);
        }
        // Sync state 0 marks the records as not yet uploaded. The add task sends them, and
        // waitIdle() waits until it finishes.
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(server().tomatoes(f->userId).size(), 3);

        open();
        QTRY_VERIFY(page->lastAnswer().has_value());
        QCOMPARE(page->figureValue(1, 0)->text(), QStringLiteral("3"));
        // No fixed answer was set, so the figures come from the uploaded records: 3 records, and
        // 1500 + 600 + 3600 = 5700 s, which reads 1h35m.
        QCOMPARE(page->figureValue(1, 1)->text(), QStringLiteral("1h35m"));
    }
};

// Generates main() to run each private slot, with init() and cleanup() around every test. The moc
// include is needed because this file declares Q_OBJECT classes.
QTEST_MAIN(TstStatisticsPage)
#include "tst_statistics_page.moc"
