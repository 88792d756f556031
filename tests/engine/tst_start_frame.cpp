// The window's first frame, before the planner's root view exists, is painted in the
// background of the theme the stored settings call for, never a blank grey one.
#include "test_env.h"

#include "engine/engine_view.h"
#include "provider/theme_state_provider.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/system_brightness.h"

#include <QTest>
#include <memory>

class TstStartFrame : public QObject {
    Q_OBJECT

private slots:
    void firstFrameInTheThemeBackground_data()
    {
        QTest::addColumn<int>("themeIndex");
        QTest::addColumn<bool>("followDark");
        QTest::addColumn<bool>("systemDark");
        QTest::newRow("nothing stored") << -1 << true << false;
        QTest::newRow("green") << 1 << true << false;
        QTest::newRow("pink, system dark, following") << 2 << true << true;
        QTest::newRow("pink, system dark, not following") << 2 << false << true;
    }
    void firstFrameInTheThemeBackground()
    {
        QFETCH(int, themeIndex);
        QFETCH(bool, followDark);
        QFETCH(bool, systemDark);
        TestEnv env;
        env.registerBasicPlugins();
        env.loadSettings();
        if (themeIndex >= 0)
            SpUtil::saveData(SpKeys::colorThemeIndex, themeIndex);
        SpUtil::saveData(SpKeys::followSystemDarkMode, followDark);
        QTest::qWait(0);
        // The view reads the stored file itself: the settings store is not loaded at first.
        SpUtil::resetForTesting();
        SystemBrightness::instance().setDarkForTesting(systemDark);

        ThemeStateProvider themes;
        themes.themeIndex = std::max(0, themeIndex);
        themes.followSystemDarkMode = followDark;
        const QColor expected = themes.shownTheme(systemDark).scaffoldBackground;

        // The entry never installs a root view here.
        EngineView view(nullptr, [](EngineView *) {});
        view.resize(320, 200);
        const QImage frame = view.grab().toImage();
        QCOMPARE(frame.pixelColor(10, 10), expected);
        QCOMPARE(frame.pixelColor(300, 190), expected);
        QVERIFY(expected != QPalette().color(QPalette::Window));
        SystemBrightness::instance().setDarkForTesting(std::nullopt);
    }
};

QTEST_MAIN(TstStartFrame)
#include "tst_start_frame.moc"
