// The shared settings row, the settings column and the page frame with its way out.
#include "test_env.h"

#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/my_app.h"
#include "ui/common/page_scaffold.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <memory>

// Each test gets fresh settings, a 1000x800 window and a MyApp filling it. The welcome-page keys
// and a user id are saved before MyApp is built, so its start-up reads them.
class TstSettingRow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> window;
    // Parented to the window, so it is destroyed together with the window in cleanup.
    MyApp *app = nullptr;

    // Returns the newest open route, or nullptr when none is open.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }

    // A switch row bound to "setting_show_restore" of the global settings holder.
    SettingRow *restoreRow(QWidget *parent)
    {
        // The lambdas hold the holder by reference, so each row must be gone before cleanup resets
        // the holders. Tests either delete their rows or close the routes that own them. The
        // getter is called each time the row refreshes, and follow ties those refreshes to the
        // holder's changes.
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        auto *row = SettingRow::switchRow(
            QStringLiteral("完成任务时显示撤销按钮"), [&global] { return global.showRestore; },
            [&global](bool v) { global.saveShowRestore(v); }, parent);
        row->follow(global);
        return row;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, 3);
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    // However the row is worked, it stores the opposite of the holder, not of the switch.
    void switchRowStoresTheOppositeOfTheHolder_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("changedBehind"); // the holder changed without the row hearing it
        // Each of the five ways of working the row runs twice, once with the holder in step and
        // once with it changed behind the row, which gives ten data rows.
        for (const char *how : {"text", "switch", "space", "enter", "return"}) {
            QTest::addRow("%s", how) << QString::fromLatin1(how) << false;
            QTest::addRow("%s, holder changed behind the row", how) << QString::fromLatin1(how) << true;
        }
    }
    void switchRowStoresTheOppositeOfTheHolder()
    {
        QFETCH(QString, how);
        QFETCH(bool, changedBehind);
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        auto *list = new SettingList;
        list->addSection(QStringLiteral("清单相关设置"));
        // The row is created without a parent, and addRow hands it to the list, which the route
        // then owns.
        SettingRow *row = restoreRow(nullptr);
        list->addRow(row);
        PageUtil::openPage(app, list);
        QTRY_VERIFY(row->isVisible());
        // On a fresh installation the setting is on, so the switch starts checked.
        QVERIFY(row->switchButton()->isChecked());
        // StrongFocus lets the keyboard cases give the row focus and send keys to it.
        QCOMPARE(row->focusPolicy(), Qt::StrongFocus);

        // Writing the field directly bypasses saveShowRestore, so the row is never told and the
        // switch keeps showing on.
        if (changedBehind)
            global.showRestore = false; // the switch still shows on

        const auto work = [&] {
            if (how == QLatin1String("text")) {
                QTest::mouseClick(row, Qt::LeftButton, {}, row->textLabel()->geometry().center());
            } else if (how == QLatin1String("switch")) {
                QTest::mouseClick(row->switchButton(), Qt::LeftButton);
            } else {
                row->setFocus();
                // Space, keypad Enter and Return are each expected to toggle the row in the same
                // way as a click.
                const Qt::Key key = how == QLatin1String("space") ? Qt::Key_Space
                                    : how == QLatin1String("enter") ? Qt::Key_Enter
                                                                    : Qt::Key_Return;
                QTest::keyClick(row, key);
            }
        };
        // The expected value is the opposite of the holder, read before any work. In step the
        // holder is true, so expected is false. When changed behind the row the holder is false,
        // so expected is true, even though the switch showed on.
        const bool expected = !global.showRestore;
        work();
        QCOMPARE(global.showRestore, expected);
        // The default is !expected, so only a value actually stored under the key can match.
        QCOMPARE(SpUtil::getData<bool>(SpKeys::settingShowRestore, !expected), expected);
        QCOMPARE(row->switchButton()->isChecked(), expected);
        // A second use of the same gesture must flip both the holder and the switch back.
        work();
        QCOMPARE(global.showRestore, !expected);
        QCOMPARE(row->switchButton()->isChecked(), !expected);
        // The single remaining route is the page itself.
        QCOMPARE(DialogRoute::openRoutes().size(), 1); // keys and clicks on a row never close its page
    }

    void switchFollowsTheHolder()
    {
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        auto *row = restoreRow(app);
        // Saving through the holder notifies it, and follow updates the switch without any click
        // on the row.
        global.saveShowRestore(false);
        QVERIFY(!row->switchButton()->isChecked());
        global.saveShowRestore(true);
        QVERIFY(row->switchButton()->isChecked());
        // A click on the bare switch shows nothing of its own: only the holder moves it.
        auto *bare = new SwitchButton(app);
        // The bare switch is created directly on the app with no row or holder behind it.
        QTest::mouseClick(bare, Qt::LeftButton);
        QVERIFY(!bare->isChecked());
        // Deleted here because the row's lambdas reference a holder that cleanup resets.
        delete row;
    }

    void valueAndLinkRows_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("value row") << false;
        QTest::newRow("link row") << true;
    }
    void valueAndLinkRows()
    {
        QFETCH(bool, link);
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        int taps = 0;
        // Both kinds of row increment taps when tapped. A link row carries a chevron, and a value
        // row carries a value label filled from its getter.
        SettingRow *row = link ? SettingRow::linkRow(QStringLiteral("全局设置"), QStringLiteral("settings_outlined"),
                                                     [&] { ++taps; }, app)
                               : SettingRow::valueRow(QStringLiteral("<b>字号</b>"),
                                                      [&global] { return QString::number(global.fontSize); },
                                                      [&] { ++taps; }, app);
        row->follow(global);
        row->resize(400, 52);
        row->show();
        QCOMPARE(row->chevron() != nullptr, link);
        QCOMPARE(row->valueLabel() != nullptr, !link);
        QVERIFY(!row->switchButton());
        // The value row's title contains markup, yet the label must use PlainText so the tags are
        // shown as text instead of being rendered.
        QCOMPARE(row->textLabel()->textFormat(), Qt::PlainText);
        if (!link) {
            // On a fresh installation the font size is 2.
            QCOMPARE(row->valueLabel()->text(), QStringLiteral("2"));
            QCOMPARE(row->valueLabel()->textFormat(), Qt::PlainText);
            // saveFontSize notifies the holder, and follow refreshes the label to 5.
            global.saveFontSize(5);
            QCOMPARE(row->valueLabel()->text(), QStringLiteral("5"));
        }
        // The click lands 10 px from the right edge, where the chevron or the value sits, and must
        // still count as a tap on the row.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 10, row->height() / 2));
        QCOMPARE(taps, 1);
        row->setFocus();
        QTest::keyClick(row, Qt::Key_Space);
        QTest::keyClick(row, Qt::Key_Return);
        // The click, Space and Return each count one tap, so 1 + 2 = 3.
        QCOMPARE(taps, 3);
        delete row;
    }

    void listKeepsSectionsAndHairlines()
    {
        auto *list = new SettingList(app);
        list->resize(400, 600);
        list->addSection(QStringLiteral("A"));
        // The rows have no tap callback ({}) and no parent. The list adopts them.
        list->addRow(SettingRow::valueRow(QStringLiteral("a1"), [] { return QString(); }, {}));
        list->addRow(SettingRow::valueRow(QStringLiteral("a2"), [] { return QString(); }, {}));
        list->addSection(QStringLiteral("B"));
        list->addRow(SettingRow::valueRow(QStringLiteral("b1"), [] { return QString(); }, {}));
        list->show();
        // Lets the layout run before any geometry is read.
        QCoreApplication::processEvents();
        QStringList texts;
        // rows() returns the rows of every section in the order they were added, without the
        // section titles.
        for (auto *r : list->rows())
            texts << r->options().text;
        QCOMPARE(texts, (QStringList{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("b1")}));
        SettingRow *a1 = list->row(QStringLiteral("a1"));
        SettingRow *a2 = list->row(QStringLiteral("a2"));
        SettingRow *b1 = list->row(QStringLiteral("b1"));
        // Maps a widget's top-left corner into the list's column, so the rows' positions can be
        // compared whatever widgets lie between them.
        const auto inColumn = [list](QWidget *w) { return w->mapTo(list->column(), QPoint(0, 0)).y(); };
        // Inside a section the rows are 1 px apart: a2's top equals a1's bottom plus 1.
        QCOMPARE(inColumn(a2) - (inColumn(a1) + a1->height()), 1);
        // Between sections: the gap of 12 and the next title.
        QVERIFY(inColumn(b1) - (inColumn(a2) + a2->height()) > 12);
        // A row fills the full width of the column.
        QCOMPARE(a1->width(), list->column()->width());
        delete list;
    }

    // ---- the page frame: in a dialog no arrow (click outside or Esc), full-window an arrow and Esc.

    void pageWayOut_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("how");
        QTest::newRow("dialog, Esc") << false << QStringLiteral("esc");
        QTest::newRow("dialog, Esc from a focused row") << false << QStringLiteral("esc-row");
        QTest::newRow("full window, back arrow") << true << QStringLiteral("back");
        QTest::newRow("full window, Esc") << true << QStringLiteral("esc");
        QTest::newRow("full window, Esc from a focused row") << true << QStringLiteral("esc-row");
    }
    void pageWayOut()
    {
        QFETCH(bool, full);
        QFETCH(QString, how);
        auto *page = new PageScaffold(QStringLiteral("全局设置"));
        auto *list = new SettingList;
        SettingRow *row = restoreRow(nullptr);
        list->addRow(row);
        page->setBody(list);
        // The QPointer becomes null once the page is deleted, which proves that closing the route
        // also destroys its page.
        QPointer<PageScaffold> guard(page);
        if (full)
            PageUtil::pushPage(app, page);
        else
            PageUtil::openPage(app, page);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(page->titleLabel()->text(), QStringLiteral("全局设置"));
        // pushPage shows the back arrow and fills the app, while openPage shows no arrow.
        QCOMPARE(page->backButton()->isVisible(), full);
        if (full)
            QCOMPARE(top()->panel()->size(), app->size());
        if (how == QLatin1String("back")) {
            QTest::mouseClick(page->backButton(), Qt::LeftButton);
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(top(), Qt::Key_Escape);
        } else {
            // Escape pressed on a focused row must still close the page, so the row must not
            // consume that key.
            row->setFocus();
            QTest::keyClick(row, Qt::Key_Escape);
        }
        // The route list empties synchronously, but the page may be deleted later, hence the QTRY
        // on the guard.
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TstSettingRow)
#include "tst_setting_row.moc"
