/*
 * Checks the two schedule holders obtained through ThemeWrapper against a fresh TestEnv store.
 * ScheduleSettingProvider takes its defaults or stored keys when it is built; its save methods
 * notify listeners and write to the store, except that the mode and back flag set together stay in
 * memory. ScheduleRunningProvider starts its selected and shown dates from Clock, and none of them
 * is stored. init builds the environment before clearing the registry, so the holders are created
 * against the new store.
 */
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "test_env.h"
#include "utils/clock.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

class TstScheduleProviders : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_env->registerBasicPlugins();
        m_env->loadSettings();
        // Clearing after loadSettings means the first of() lookup in a test constructs the holder
        // from this test's store.
        ThemeWrapper::resetForTesting();
    }
    void cleanup()
    {
        ThemeWrapper::resetForTesting();
        m_env.reset();
    }

    void freshInstallDefaults()
    {
        const auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
        QCOMPARE(s.spSettingScheduleOrderType, 1);
        QVERIFY(s.spSettingScheduleImportantTop);
        QVERIFY(s.spSettingScheduleShowComplete);
        QVERIFY(s.spSettingScheduleShowRepeat);
        QVERIFY(s.spSettingScheduleShowCurriculum);
        QVERIFY(s.spSettingScheduleShowLunar);
        QVERIFY(s.spSettingScheduleShowImportantColor);
        QCOMPARE(s.spSettingScheduleStartFrom, 0);
        QCOMPARE(s.spSettingScheduleMode, 6);
        QVERIFY(!s.showBack);
    }

    void readsStoredValuesWhenBuilt()
    {
        SpUtil::saveData(SpKeys::scheduleStartFrom, 1);
        SpUtil::saveData(SpKeys::scheduleShowLunar, false);
        SpUtil::saveData(SpKeys::scheduleMode, 3);
        // The scheduleSimpleCurriculum key feeds the spSettingScheduleShowCurriculum field.
        SpUtil::saveData(SpKeys::scheduleSimpleCurriculum, false);
        const auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
        QCOMPARE(s.spSettingScheduleStartFrom, 1);
        QVERIFY(!s.spSettingScheduleShowLunar);
        QCOMPARE(s.spSettingScheduleMode, 3);
        QVERIFY(!s.spSettingScheduleShowCurriculum);
    }

    // The listeners see the new value; the store has it and keeps it across a restart.
    void saveNotifiesAndPersists()
    {
        auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
        bool seenInListener = false;
        connect(&s, &ChangeNotifier::changed, this, [&] { seenInListener = s.spSettingScheduleShowRepeat == false; });
        QSignalSpy spy(&s, &ChangeNotifier::changed);
        s.saveScheduleShowRepeat(false);
        s.saveScheduleStartFrom(1);
        s.saveScheduleShowLunar(false);
        s.saveImportantColor(false);
        // Each of the four saves sends exactly one changed signal.
        QCOMPARE(spy.count(), 4);
        QVERIFY(seenInListener);

        // With these arguments the mode and back flag change in memory, while the stored mode
        // keeps its default of 6.
        s.saveScheduleModeAndShowBack(2, true, false);
        QCOMPARE(s.spSettingScheduleMode, 2);
        QVERIFY(s.showBack);
        QCOMPARE(SpUtil::getData<int>(SpKeys::scheduleMode, 6), 6); // not stored

        // Restart imitation: reload the store, then empty the registry so a new holder reads it.
        SpUtil::resetForTesting();
        m_env->loadSettings();
        ThemeWrapper::resetForTesting();
        const auto &again = ThemeWrapper::of<ScheduleSettingProvider>();
        QVERIFY(!again.spSettingScheduleShowRepeat);
        QCOMPARE(again.spSettingScheduleStartFrom, 1);
        QVERIFY(!again.spSettingScheduleShowLunar);
        QVERIFY(!again.spSettingScheduleShowImportantColor);
        // The in-memory mode 2 was never written, so the rebuilt holder falls back to 6 and
        // showBack to false.
        QCOMPARE(again.spSettingScheduleMode, 6);
        QVERIFY(!again.showBack);
    }

    void runningDatesStartTodayAndAreNotStored()
    {
        // A fixed now makes the starting dates predictable: 2021-10-01.
        Clock::setNowForTesting([] { return QDateTime(QDate(2021, 10, 1), QTime(8, 0)); });
        auto &r = ThemeWrapper::of<ScheduleRunningProvider>();
        QCOMPARE((QList<int>{r.selectedYear, r.selectedMonth, r.selectedDay, r.showYear, r.showMonth, r.showDay}),
                 (QList<int>{2021, 10, 1, 2021, 10, 1}));
        QSignalSpy spy(&r, &ChangeNotifier::changed);
        r.saveShowDate(2021, 11, 15);
        r.saveSelectedDate(2021, 11, 16);
        QCOMPARE(spy.count(), 2);
        // setShowDate changes the shown date without notifying, unlike the save methods.
        r.setShowDate(2022, 1, 1);
        QCOMPARE(spy.count(), 2);
        QCOMPARE((QList<int>{r.selectedYear, r.selectedMonth, r.selectedDay, r.showYear, r.showMonth, r.showDay}),
                 (QList<int>{2021, 11, 16, 2022, 1, 1}));
        // An empty function removes the override so later tests see the real clock.
        Clock::setNowForTesting({});
    }

private:
    std::unique_ptr<TestEnv> m_env;
};

// No widgets are built here, so a GUI-less application suffices.
QTEST_GUILESS_MAIN(TstScheduleProviders)
#include "tst_schedule_providers.moc"
