/*
 * Builds day cells of the month views, paints them into images and checks both their state
 * accessors and the colours at fixed points. The free helpers do the shared work: they render a
 * widget at one fixed size, sample two known spots, compare colours within a tolerance, work out
 * an expected blended colour, and count pixels in the primary colour. All tests share process-wide
 * overrides: the time zone, the primary colour accessor and the clock. Before each test, init
 * resets the ThemeWrapper providers and sets "today" again, so a test that changes either does not
 * carry its change into the next one.
 */
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/schedule/dialog_month_cell_widget.h"
#include "ui/schedule/month_cell_widget.h"
#include "utils/clock.h"
#include "utils/color_util.h"

#include <QImage>
#include <QTest>
#include <ctime>

namespace {

// Reference colours for the pixel checks. kPrimary is also installed as the primary colour
// accessor in initTestCase, so anything painted in the primary colour comes out as exactly this
// value.
const QColor kPrimary(0x21, 0x96, 0xF3);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kPink(0xFF, 0x40, 0x81);

// Every sample position below assumes this 56×60 size. The conversion to RGB32 gives opaque
// pixels, which can then be compared channel by channel.
QImage render(QWidget &w)
{
    w.resize(56, 60);
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A point inside the badge circle, clear of its letter.
QColor badgePixel(const QImage &img)
{
    // With a width of 56 this samples (46, 5), near the top-right corner.
    return img.pixelColor(img.width() - 10, 5);
}

QColor blankPixel(const QImage &img)
{
    // For 56×60 this samples (28, 57), at the bottom middle, where the tests expect only the
    // cell's background.
    return img.pixelColor(img.width() / 2, img.height() - 3);
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // Compares each channel by absolute difference and ignores alpha. The default tolerance of 3
    // absorbs rounding: (33,150,243) against (35,148,243) passes.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor blend(const QColor &fg, const QColor &bg, double opacity)
{
    // Each channel is f·opacity + b·(1−opacity), rounded. For kGreen's green channel (175) over a
    // white background at 0.3: 52.5 + 178.5 = 231.
    auto mix = [&](int f, int b) { return int(std::lround(f * opacity + b * (1 - opacity))); };
    return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
}

// Pixels that only the primary colour gives (the festival label or today's box).
int primaryPixels(const QImage &img)
{
    int n = 0;
    // The loops start at 1, so row 0 and column 0 are never counted.
    for (int y = 1; y < img.height(); ++y)
        for (int x = 1; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel counts when blue exceeds red by more than 40 and green by more than 20.
            // kPrimary (33,150,243) passes. kGreen (76,175,80) and kPink (255,64,129) fail, so the
            // badge colours never add to the count.
            n += c.blue() > c.red() + 40 && c.blue() > c.green() + 20;
        }
    return n;
}

void setToday(const QDate &d)
{
    // The clock always reports 09:00 on the given date. The lambda captures the date by value, so
    // the override stays valid after this call returns.
    Clock::setNowForTesting([d] { return QDateTime(d, QTime(9, 0)); });
}

} // namespace

class TstDayCells : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The zone is set and applied with tzset before any test reads the clock, so local-time
        // conversions in this process use that zone.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        ColorUtil::setPrimaryColorAccessor([] { return kPrimary; });
    }
    void init()
    {
        // Each test starts from fresh providers and the same today. A show date or setting saved
        // by an earlier test therefore does not apply.
        ThemeWrapper::resetForTesting();
        setToday(QDate(2021, 10, 20));
    }
    void cleanupTestCase()
    {
        ThemeWrapper::resetForTesting();
        // Passing empty function objects removes the overrides installed for this run.
        ColorUtil::setPrimaryColorAccessor({});
        Clock::setNowForTesting({});
    }

    void nationalDayCell()
    {
        MonthCellWidget cell(QDate(2021, 10, 1));
        QCOMPARE(cell.label(), QStringLiteral("国庆节"));
        QVERIFY(cell.isFestivalLabel());
        // With the providers freshly reset, the cell reports rest state 1 and full opacity.
        QCOMPARE(cell.restState(), 1);
        QCOMPARE(cell.contentOpacity(), 1.0);
        const QImage img = render(cell);
        // The failure message prints the colour actually found, as a hex name.
        QVERIFY2(near(badgePixel(img), kGreen), qPrintable(badgePixel(img).name()));
        QVERIFY(primaryPixels(img) > 0); // the festival label in the primary colour
    }

    void workingDayBadge()
    {
        MonthCellWidget cell(QDate(2021, 10, 9));
        QCOMPARE(cell.restState(), 2);
        QVERIFY(!cell.isFestivalLabel());
        QVERIFY(near(badgePixel(render(cell)), kPink));
        // A cell whose rest state is 0 draws no badge, so its badge point matches its background
        // sample.
        MonthCellWidget plain(QDate(2023, 1, 1));
        QCOMPARE(plain.restState(), 0);
        const QImage img = render(plain);
        QVERIFY(near(badgePixel(img), blankPixel(img)));
    }

    // Days of a neighbouring month are dimmed, badge included, until the user pages there.
    void otherMonthIsDimmed()
    {
        auto &running = ThemeWrapper::of<ScheduleRunningProvider>();
        // Shows a different month, so the cell built next lies outside the shown month.
        running.saveShowDate(2021, 11, 15);
        MonthCellWidget cell(QDate(2021, 10, 1));
        QCOMPARE(cell.contentOpacity(), 0.3);
        QImage img = render(cell);
        // The expected colour is blended over the background actually rendered, not over a fixed
        // colour, so the check holds whatever the palette is.
        const QColor expected = blend(kGreen, blankPixel(img), 0.3);
        QVERIFY2(near(badgePixel(img), expected),
                 qPrintable(badgePixel(img).name() + QStringLiteral(" vs ") + expected.name()));

        // The same widget is read again after paging back. Its opacity follows the provider
        // without the cell being rebuilt.
        running.saveShowDate(2021, 10, 15);
        QCOMPARE(cell.contentOpacity(), 1.0);
        QVERIFY(near(badgePixel(render(cell)), kGreen));
    }

    void todayHasPrimaryBox()
    {
        // This overrides init's today for this test only; init sets it back before the next test.
        setToday(QDate(2021, 10, 1));
        MonthCellWidget cell(QDate(2021, 10, 1));
        QVERIFY(cell.isToday());
        const QImage img = render(cell);
        // (4, 3) lies in the top-left corner of the box. The bottom-middle sample keeps the window
        // colour, so the box does not cover it.
        QVERIFY(near(img.pixelColor(4, 3), kPrimary));
        QVERIFY(near(blankPixel(img), palette().color(QPalette::Window)));
    }

    void lunarSettingHidesLabels()
    {
        MonthCellWidget cell(QDate(2021, 10, 1));
        // The same cell is rendered before and after the setting changes, so it must react to the
        // provider without being rebuilt.
        QVERIFY(primaryPixels(render(cell)) > 0);
        ThemeWrapper::of<ScheduleSettingProvider>().saveScheduleShowLunar(false);
        const QImage img = render(cell);
        QCOMPARE(primaryPixels(img), 0);
        QVERIFY(near(badgePixel(img), kGreen)); // the badge stays

        // The dialog cell ignores the setting and always shows its label.
        DialogMonthCellWidget dialogCell(QDate(2021, 10, 1), false);
        // The second constructor argument is the one isSelected reports in dialogCells; false
        // here.
        QCOMPARE(dialogCell.label(), QStringLiteral("国庆节"));
    }

    void dialogCells()
    {
        setToday(QDate(2021, 10, 1));
        DialogMonthCellWidget today(QDate(2021, 10, 1), false);
        QImage img = render(today);
        // The sample at (2, 30) sits on the left edge at mid-height. For today it must be the
        // primary colour blended half and half with the window colour; over white, the red channel
        // would be 33·0.5 + 255·0.5 = 144.
        QVERIFY2(near(img.pixelColor(2, 30), blend(kPrimary, palette().color(QPalette::Window), 0.5)),
                 qPrintable(img.pixelColor(2, 30).name()));
        QVERIFY(near(badgePixel(img), kGreen));

        DialogMonthCellWidget selected(QDate(2021, 10, 12), true);
        QVERIFY(selected.isSelected());
        img = render(selected);
        // When selected but not today, the left edge shows the plain window colour, and the badge
        // point matches the background.
        QVERIFY(near(img.pixelColor(2, 30), palette().color(QPalette::Window)));
        QVERIFY(near(badgePixel(img), blankPixel(img)));
    }

    void noLabelOutsideTheTables()
    {
        // Dates outside the range the cell's tables cover give an empty label, not a wrong one.
        MonthCellWidget early(QDate(1888, 1, 1));
        QCOMPARE(early.label(), QString());
        MonthCellWidget late(QDate(2112, 6, 1));
        QCOMPARE(late.label(), QString());
        // The image is discarded; only the painting has to complete.
        render(late); // still draws its number
    }

private:
    // A fresh QWidget is created on each call, and its palette gives the default window colour the
    // cells are painted against.
    static QPalette palette() { return QWidget().palette(); }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstDayCells)
#include "tst_day_cells.moc"
