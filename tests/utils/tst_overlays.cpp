// Toasts, the loading overlay, the shared dialogs and page opening.
#include "test_env.h"

#include "fake_overlay_timer.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/simple_widget_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "ui/common/line_height_label.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/feed_back_util.h"
#include "utils/loading_util.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"
#include "utils/url_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>

namespace {

// Stands in for the UrlLauncherPlugin published in init. launch only records the URL and reports
// success. Clearing openable makes canLaunch refuse every URL, which drives the failure paths and
// their toasts.
class FakeLauncher : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
public:
    // Invalid URLs are refused even while openable is set.
    bool canLaunch(const QUrl &url) const override { return url.isValid() && openable; }
    bool launch(const QUrl &url) override
    {
        launched << url;
        return true;
    }
    bool openable = true;
    // Every URL handed to launch, in order; tests read the first or last entry.
    QList<QUrl> launched;
};

// Text of the current toast's ToastText label, or an empty string when no toast is up or it has no
// such label.
QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

// Each test gets a fresh environment, a fake overlay clock, a launcher and a 1000 x 800 window
// holding MyApp, all built in init and torn down in cleanup. Dialogs are inspected through the
// topmost open DialogRoute and the object names of its children.
class TstOverlays : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    // Advanced by hand in the tests; toast and loading-overlay lifetimes follow it, so durations
    // are checked to the millisecond with no real waiting.
    std::unique_ptr<FakeOverlayClock> clock;
    std::unique_ptr<QWidget> window;
    // A child of window, so window.reset() deletes it as well.
    MyApp *app = nullptr;
    std::unique_ptr<FakeLauncher> launcher;

    // The last open route. QList::value returns nullptr for index -1 when none is open, so top()
    // and inTop() can be called with no dialog up.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    template <class W> W *inTop(const QString &name) { return top() ? top()->findChild<W *>(name) : nullptr; }
    // A real click at a point of the window, found by the window's own hit test.
    void clickAt(QPoint p)
    {
        // processEvents lets work the click posts, such as closing a route, finish before the
        // caller checks the result.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }
    void resizeWindow(const QSize &size)
    {
        // app is a plain child and not in a layout, so it has to be resized to match by hand.
        window->resize(size);
        app->resize(size);
        QCoreApplication::processEvents();
    }
    // Nothing of `w` is hidden by the panel, the list's scrolling or the window's edge.
    static bool wholeInView(QWidget *w) { return w->visibleRegion() == QRegion(w->rect()); }
    // Sends one synthetic wheel event straight to the target at its centre, with the angle as the
    // vertical angleDelta; 120 is one standard notch.
    static void wheel(QWidget *target, int angle)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &e);
    }
    // Turns the wheel over the list (down: a negative angle) until `row` is whole in view.
    static bool scrollIntoView(QWidget *row)
    {
        // The row's grandparent receives the wheel. Up to 400 notches are turned down, stopping as
        // soon as the row is whole in view, and the final check reports whether it got there.
        QWidget *viewport = row->parentWidget()->parentWidget();
        for (int i = 0; i < 400 && !wholeInView(row); ++i) {
            wheel(viewport, -120);
            QCoreApplication::processEvents();
        }
        return wholeInView(row);
    }
    QList<QAbstractButton *> selectionRows()
    {
        QList<QAbstractButton *> out;
        // Rows are looked up as SelectionRow0, SelectionRow1 and so on, stopping at the first
        // missing index, so the list comes back in order and ends at the first gap in the
        // numbering.
        while (auto *row = inTop<QAbstractButton>(QStringLiteral("SelectionRow%1").arg(out.size())))
            out << row;
        return out;
    }

private slots:
    void init()
    {
        // Plugins and settings come first. The saved welcome-page keys and userId 3 make MyApp
        // open on the root page, and userId 3 is also the ID feedbackMail expects in its subject.
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Onboarding and sign-in done: the root page.
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, 3);
        launcher = std::make_unique<FakeLauncher>();
        // Published before MyApp is built, so every launch during the test lands in launcher.
        PluginRegistry::instance().publish(QStringLiteral("UrlLauncherPlugin"), launcher.get());
        // The clock exists before any overlay is created, and ThemeWrapper is reset so the theme
        // providers start fresh for the new app.
        clock = std::make_unique<FakeOverlayClock>();
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        // Waiting for exposure gives the window a native handle, which clickAt needs for its mouse
        // events.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Open routes are closed while the window still exists; clearing the image-loader hook
        // keeps a fake loader from leaking into the next test.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        clock.reset();
        ThemeWrapper::resetForTesting();
        DialogUtil::setImageLoaderForTesting({});
        env.reset();
        launcher.reset();
    }

    // ---- toasts

    void toastStaysForItsTime_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("ms");
        // Length 0 is the default and lasts 2000 ms, length 1 lasts 3000 ms and length 2 lasts
        // 2000 ms.
        QTest::newRow("default") << 0 << 2000;
        QTest::newRow("length 1") << 1 << 3000;
        QTest::newRow("length 2") << 2 << 2000;
    }
    void toastStaysForItsTime()
    {
        QFETCH(int, length);
        QFETCH(int, ms);
        // The text holds markup on purpose: the label must show it as plain text, tags included.
        ToastUtil::showInfo(QStringLiteral("<b>已添加</b>"), length);
        QWidget *toast = ToastUtil::current();
        QVERIFY(toast);
        QCOMPARE(toast->parentWidget(), app); // an overlay of the root view, not a window
        QCOMPARE(toastText(), QStringLiteral("<b>已添加</b>"));
        QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("ToastText"))->textFormat(), Qt::PlainText);
        // One millisecond short of its time the toast is still up, and the last millisecond
        // removes it, which pins the duration exactly.
        clock->advance(ms - 1);
        QVERIFY(ToastUtil::current());
        clock->advance(1);
        QVERIFY(!ToastUtil::current());
    }

    void oneToastAtATime()
    {
        // showError without a text shows "null" as its text.
        ToastUtil::showError();
        QCOMPARE(toastText(), QStringLiteral("null"));
        // 1500 ms into the first toast's 2000, the second one replaces it.
        clock->advance(1500);
        ToastUtil::showSuccess(QStringLiteral("second"));
        QCOMPARE(toastText(), QStringLiteral("second"));
        int visible = 0;
        // Counts the visible widgets named Toast under app, to prove the first toast was removed
        // rather than stacked under the second.
        for (auto *w : app->findChildren<QWidget *>(QStringLiteral("Toast")))
            visible += w->isVisible();
        QCOMPARE(visible, 1);
        // The second stays for its own full time, not the rest of the first one's.
        clock->advance(1999);
        // At 1500 + 1999 = 3499 ms the second toast is still up, well past where the first would
        // have ended.
        QCOMPARE(toastText(), QStringLiteral("second"));
        clock->advance(1);
        QVERIFY(!ToastUtil::current());
    }

    void toastSitsNearTheTop()
    {
        // -0.99 is the alignment value the toast reports.
        QCOMPARE(ToastUtil::getAlign(), -0.99);
        ToastUtil::showWarning(QStringLiteral("w"));
        // The root page's own refresh may put up its error toast meanwhile: whichever toast is
        // current sits near the top, centred.
        auto placed = [this] {
            QWidget *toast = ToastUtil::current();
            return toast && toast->y() >= 0 && toast->y() < 12 &&
                   qAbs(toast->x() + toast->width() / 2 - app->width() / 2) <= 1;
        };
        // placed accepts a y from 0 to 11 and a horizontal centre within 1 px of app's centre;
        // QTRY_VERIFY polls until it holds.
        QTRY_VERIFY(placed());
    }

    // ---- loading overlay

    void loadingOverlayLetsClicksThrough()
    {
        // The button lies under the overlay's area; the click at app's centre must still reach it,
        // so the overlay lets mouse events through.
        auto *button = new QPushButton(QStringLiteral("beneath"), app);
        button->setGeometry(app->width() / 2 - 60, app->height() / 2 - 20, 120, 40);
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        LoadingUtil::show(QStringLiteral("正在登录..."));
        QVERIFY(LoadingUtil::isShowing());
        QVERIFY(LoadingUtil::overlay()->isVisible());
        QVERIFY(LoadingUtil::overlay()->geometry().contains(button->geometry()));
        clickAt(app->rect().center());
        QCOMPARE(clicks, 1);
    }

    void loadingResultsHideThemselves()
    {
        LoadingUtil::show();
        // The second show replaces the first, so the overlay is still one plain show.
        LoadingUtil::show(QStringLiteral("again")); // replaces, no fade in between
        QVERIFY(LoadingUtil::isShowing());
        // A whole minute of fake time does not end a plain show.
        clock->advance(60000);
        QVERIFY(LoadingUtil::isShowing()); // a plain show stays until dismissed
        LoadingUtil::showSuccess();
        // showSuccess hides the overlay after exactly 2000 ms, and showError is checked at the
        // same 2000 ms mark.
        clock->advance(1999);
        QVERIFY(LoadingUtil::isShowing());
        clock->advance(1);
        QVERIFY(!LoadingUtil::isShowing());
        LoadingUtil::showError(QStringLiteral("上传失败"));
        clock->advance(2000);
        QVERIFY(!LoadingUtil::isShowing());
    }

    // ---- dialogs

    void buttonClosesThenCallsBack_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ok") << QStringLiteral("ConfirmButton") << QStringLiteral("ok");
        QTest::newRow("cancel") << QStringLiteral("CancelButton") << QStringLiteral("cancel");
    }
    void buttonClosesThenCallsBack()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        QString called;
        bool closedFirst = false;
        // Recording whether the route list is already empty when the callback runs proves the
        // dialog closes before it calls back.
        auto record = [&](const QString &which) {
            called = which;
            closedFirst = DialogRoute::openRoutes().isEmpty();
        };
        SimpleDialogOptions o;
        o.onOKCallback = [&] { record(QStringLiteral("ok")); };
        o.onCancelCallback = [&] { record(QStringLiteral("cancel")); };
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), o);
        // Without subContent, no sub-content label is created.
        QVERIFY(!inTop<QLabel>(QStringLiteral("DialogSubContent")));
        QTest::mouseClick(inTop<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(called, expected);
        QVERIFY(closedFirst);
    }

    // The title in the large title style, the message with lines 1.8 times the font size
    // apart in content at most 452 wide, "取消" in the body text colour at an alpha of 60 %.
    void simpleDialogLooks()
    {
        // A wide app, so that the 452 width limit is set by the dialog and not by the window.
        app->resize(1400, 900);
        // Twelve copies make the message long enough to wrap within 452.
        const QString message = QStringLiteral("这是一段很长的说明文字，").repeated(12);
        DialogUtil::showSimpleDialog(app, message, QStringLiteral("标题"), SimpleDialogOptions{});
        auto *title = inTop<QLabel>(QStringLiteral("DialogTitle"));
        QVERIFY(title);
        QCOMPARE(title->font().pixelSize(), AppStyle::font(16, true).pixelSize());
        QVERIFY(title->font().bold());
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor::fromRgba(0xCC000000));
        auto *content = inTop<QWidget>(QStringLiteral("DialogContent"));
        QVERIFY(content);
        QVERIFY(content->width() <= 452);
        auto *text = inTop<LineHeightLabel>(QStringLiteral("DialogMessage"));
        QVERIFY(text);
        QCOMPARE(text->text(), message);
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->linePitch(), 1.8 * text->font().pixelSize());
        // Wrapped in several lines, each a pitch high.
        const int lines = qRound(text->height() / text->linePitch());
        QVERIFY2(lines >= 2, qPrintable(QString::number(text->height())));
        QVERIFY(qAbs(text->height() - lines * text->linePitch()) < 1.0);
        // setAlphaF(0.6) replaces the colour's alpha with 0.6 × 255 = 153, so the button's style
        // sheet must contain rgba(0,0,0,153).
        QColor cancel = QColor::fromRgba(0xCC000000);
        cancel.setAlphaF(0.6f);
        QVERIFY2(inTop<QPushButton>(QStringLiteral("CancelButton"))->styleSheet().contains(
                     QStringLiteral("color:rgba(0,0,0,%1)").arg(cancel.alpha())),
                 qPrintable(inTop<QPushButton>(QStringLiteral("CancelButton"))->styleSheet()));
        top()->close();
    }

    void clickOutside_data()
    {
        QTest::addColumn<bool>("cancelable");
        QTest::newRow("cancelable") << true;
        QTest::newRow("not cancelable") << false;
    }
    // Setting subContent adds the sub-content label, and the panel is at most 420 wide in a
    // 1000-wide app, so a point near the corner lies outside it. Such a click closes only a
    // cancelable dialog, and neither row runs a callback.
    void clickOutside()
    {
        QFETCH(bool, cancelable);
        int calls = 0;
        SimpleDialogOptions o;
        o.cancelable = cancelable;
        o.subContent = QStringLiteral("重复事件");
        o.onOKCallback = [&] { ++calls; };
        o.onCancelCallback = [&] { ++calls; };
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), o);
        QVERIFY(inTop<QLabel>(QStringLiteral("DialogSubContent")));
        QVERIFY(top()->panel()->width() <= 420);
        clickAt(QPoint(10, 10));
        QCOMPARE(DialogRoute::openRoutes().isEmpty(), cancelable);
        QCOMPARE(calls, 0);
    }
    // Esc acts as the click outside: it closes a dismissible dialog with no callback, also when the key
    // reaches a child of the dialog first, and leaves a dialog that must be answered open.
    void escapeActsAsAClickOutside_data() { clickOutside_data(); }
    void escapeActsAsAClickOutside()
    {
        QFETCH(bool, cancelable);
        int calls = 0;
        SimpleDialogOptions o;
        o.cancelable = cancelable;
        o.onOKCallback = [&] { ++calls; };
        o.onCancelCallback = [&] { ++calls; };
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), o);
        QVERIFY(top());
        // The key starts at a child of the panel, so it has to travel up to the dialog to be
        // handled there.
        auto *child = top()->panel()->findChild<QWidget *>();
        QVERIFY(child);
        QTest::keyClick(child, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(DialogRoute::openRoutes().isEmpty(), cancelable);
        QCOMPARE(calls, 0);
        if (!cancelable) {
            // Even sent to the route itself, Esc leaves a non-cancelable dialog open.
            QTest::keyClick(top(), Qt::Key_Escape);
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
        }
    }

    // Return and keypad Enter press the focused button, which runs its own callback.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("取消, Return") << QStringLiteral("CancelButton") << int(Qt::Key_Return) << QStringLiteral("cancel");
        QTest::newRow("取消, keypad Enter") << QStringLiteral("CancelButton") << int(Qt::Key_Enter)
                                          << QStringLiteral("cancel");
        QTest::newRow("确定, Return") << QStringLiteral("ConfirmButton") << int(Qt::Key_Return) << QStringLiteral("ok");
        QTest::newRow("确定, keypad Enter") << QStringLiteral("ConfirmButton") << int(Qt::Key_Enter)
                                          << QStringLiteral("ok");
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QStringList called;
        SimpleDialogOptions o;
        o.onOKCallback = [&] { called << QStringLiteral("ok"); };
        o.onCancelCallback = [&] { called << QStringLiteral("cancel"); };
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), o);
        // Tab reaches the button.
        auto *target = inTop<QPushButton>(button);
        QVERIFY(target);
        // Up to five Tabs, each sent to whatever holds the focus at the time, until the target
        // button has it.
        for (int i = 0; i < 5 && window->focusWidget() != target; ++i)
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        QCOMPARE(window->focusWidget(), target);
        // Keypad Enter carries KeypadModifier, as a real keypad key does.
        QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Exactly one callback runs, so the key is not handled twice.
        QCOMPARE(called, QStringList{expected});
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // A dialog is modal for the keys too: Tab and Shift+Tab go round its own buttons only.
    void tabStaysInsideTheDialog()
    {
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), SimpleDialogOptions{});
        QStringList reached;
        // Three Tabs, then three Backtabs. With only two buttons every move switches between them,
        // which gives the alternating list, and every stop must lie inside the top route.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(window->focusWidget(), i < 3 ? Qt::Key_Tab : Qt::Key_Backtab);
            QWidget *f = window->focusWidget();
            QVERIFY2(f && top()->isAncestorOf(f), f ? qPrintable(f->objectName()) : "none");
            reached << f->objectName();
        }
        QCOMPARE(reached, (QStringList{"CancelButton", "ConfirmButton", "CancelButton", "ConfirmButton",
                                       "CancelButton", "ConfirmButton"}));
    }

    // With no button focused, Return presses the confirming button; a destructive one never.
    void enterWithoutAFocusedButton_data()
    {
        QTest::addColumn<QString>("textCancel");
        QTest::addColumn<QString>("textOK");
        QTest::addColumn<QString>("expected"); // empty: nothing runs, the dialog stays
        // A plain 确定, or 修改 beside a 删除 cancel button, confirms; 确认注销 or 删除 as the confirming text
        // leaves the dialog alone.
        QTest::newRow("确定") << QStringLiteral("取消") << QStringLiteral("确定") << QStringLiteral("ok");
        QTest::newRow("修改 beside 删除") << QStringLiteral("删除") << QStringLiteral("修改") << QStringLiteral("ok");
        QTest::newRow("确认注销") << QStringLiteral("取消") << QStringLiteral("确认注销") << QString();
        QTest::newRow("删除") << QStringLiteral("取消") << QStringLiteral("删除") << QString();
    }
    void enterWithoutAFocusedButton()
    {
        QFETCH(QString, textCancel);
        QFETCH(QString, textOK);
        QFETCH(QString, expected);
        QStringList called;
        SimpleDialogOptions o;
        o.textCancel = textCancel;
        o.textOK = textOK;
        o.onOKCallback = [&] { called << QStringLiteral("ok"); };
        o.onCancelCallback = [&] { called << QStringLiteral("cancel"); };
        DialogUtil::showSimpleDialog(app, QStringLiteral("m"), QStringLiteral("t"), o);
        // The route itself holds the focus when the dialog opens, so Return reaches it with no
        // button focused.
        QCOMPARE(window->focusWidget(), top());
        QTest::keyClick(window->focusWidget(), Qt::Key_Return);
        QCOMPARE(called, expected.isEmpty() ? QStringList() : QStringList{expected});
        // The dialog closes exactly when a callback has run.
        QCOMPARE(DialogRoute::openRoutes().isEmpty(), !expected.isEmpty());
    }

    // Return in the text field presses "确定" once: an empty field is refused once, a text is
    // handed over once.
    void enterInTheTextFieldConfirmsOnce()
    {
        QStringList confirmed;
        int toasts = 0;
        DialogUtil::showTextFieldDialog(app, nullptr, [&](const QString &t) { confirmed << t; }, QStringLiteral("t"));
        auto *field = inTop<QLineEdit>(QStringLiteral("DialogTextField"));
        QVERIFY(field);
        QCOMPARE(window->focusWidget(), field);
        // Counts Show events of any object named Toast across the application, so a refusal
        // handled twice would count 2, even if the second toast replaced the first.
        struct Counter : QObject {
            int *n;
            explicit Counter(int *c) : n(c) { qApp->installEventFilter(this); }
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Show && o->objectName() == QLatin1String("Toast"))
                    ++*n;
                return false;
            }
        } counter(&toasts);
        // Return on the empty field gives one refusal toast and confirms nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(toasts, 1);
        QCOMPARE(toastText(), QStringLiteral("输入不能为空"));
        QTest::keyClicks(field, QStringLiteral("name & more"));
        // Text with spaces and & is handed over unchanged; keypad Enter confirms just as Return
        // does.
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(confirmed, QStringList{QStringLiteral("name & more")});
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void textDialogRefusesEmptyInputAndHonoursItsLimit()
    {
        QStringList confirmed;
        TextFieldOptions o;
        // With a limit of 11 and 12 digits typed, the twelfth is dropped and the counter reads
        // 11/11.
        o.limit = 11;
        o.cancelable = false;
        DialogUtil::showTextFieldDialog(app, nullptr, [&](const QString &t) { confirmed << t; },
                                        QStringLiteral("输入新手机号"), o);
        auto *field = inTop<QLineEdit>(QStringLiteral("DialogTextField"));
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QStringLiteral("请输入"));
        QTest::mouseClick(inTop<QPushButton>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
        QCOMPARE(toastText(), QStringLiteral("输入不能为空"));
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QVERIFY(confirmed.isEmpty());

        clickAt(QPoint(5, 5)); // not cancelable
        QCOMPARE(DialogRoute::openRoutes().size(), 1);

        QTest::keyClicks(field, QStringLiteral("123456789012"));
        QCOMPARE(field->text(), QStringLiteral("12345678901"));
        QCOMPARE(inTop<QLabel>(QStringLiteral("DialogCounter"))->text(), QStringLiteral("11/11"));
        QTest::mouseClick(inTop<QPushButton>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
        QCOMPARE(confirmed, QStringList{QStringLiteral("12345678901")});
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        // Without a limit: no counter, and spaces are text.
        DialogUtil::showTextFieldDialog(app, nullptr, [&](const QString &t) { confirmed << t; }, QStringLiteral("t"));
        QVERIFY(!inTop<QLabel>(QStringLiteral("DialogCounter")));
        QTest::keyClicks(inTop<QLineEdit>(QStringLiteral("DialogTextField")), QStringLiteral("  "));
        QTest::mouseClick(inTop<QPushButton>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
        // Two spaces count as text and are confirmed as they are.
        QCOMPARE(confirmed.last(), QStringLiteral("  "));
    }

    void imageDialogShowsSpinnerThenPictureOrError_data()
    {
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("state");
        QTest::newRow("picture") << true << QStringLiteral("image");
        QTest::newRow("error") << false << QStringLiteral("error");
    }
    void imageDialogShowsSpinnerThenPictureOrError()
    {
        QFETCH(bool, loads);
        QFETCH(QString, state);
        std::function<void(const QImage &)> pending;
        // The hook keeps the done callback instead of loading, so the test decides when the load
        // finishes and with what. Calling pending below relies on showImageDialog starting the
        // load before it returns.
        DialogUtil::setImageLoaderForTesting([&](const QUrl &, QObject *, std::function<void(const QImage &)> done) {
            pending = std::move(done);
        });
        int seconds = 0;
        DialogUtil::showImageDialog(app, TestEnv::loopbackBase() + QStringLiteral("/subimage/n.png"), nullptr,
                                    [&] { ++seconds; }, QStringLiteral("公告"));
        auto *box = inTop<QWidget>(QStringLiteral("PictureBox"));
        QCOMPARE(box->property("state").toString(), QStringLiteral("loading"));
        QImage red(10, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        // A null image stands for a failed load and must switch the box to error.
        pending(loads ? red : QImage());
        QCOMPARE(box->property("state").toString(), state);
        clickAt(QPoint(5, 5)); // the notice stays on a click outside
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QTest::mouseClick(inTop<QPushButton>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
        // 确定 runs the second callback once and closes the notice.
        QCOMPARE(seconds, 1);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void imageAddressesMustBeHttpsUnderAPublicBase_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString base = TestEnv::loopbackBase(); // the test configuration's public bases
        QTest::newRow("public base") << base + QStringLiteral("/subimage/a/b.png") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:9/subimage/a.png") << false;
        QTest::newRow("other host") << QStringLiteral("https://evil.example/a.png") << false;
        QTest::newRow("other port") << QStringLiteral("https://127.0.0.1:10/subimage/a.png") << false;
        // /subimage.evil/ begins with the same characters as /subimage but is a different folder,
        // so the check must compare whole path segments, not raw text.
        QTest::newRow("look-alike path") << base + QStringLiteral("/subimage.evil/a.png") << false;
        QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    }
    void imageAddressesMustBeHttpsUnderAPublicBase()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(DialogUtil::isAllowedImageUrl(QUrl(url)), allowed);
    }

    void simpleImageDialogClosesOnAClickOutside()
    {
        // The asset does not exist, so the box reaches error at once, with no loader involved.
        DialogUtil::showSimpleImageDialog(app, QStringLiteral("assets/icons/missing.png"), nullptr, nullptr,
                                          QStringLiteral("QQ交流群"));
        QCOMPARE(inTop<QWidget>(QStringLiteral("PictureBox"))->property("state").toString(), QStringLiteral("error"));
        // Unlike the notice dialog, this one closes on a click outside.
        clickAt(QPoint(5, 5));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void selectionListsCallBackWithTheRow()
    {
        int chosen = -1;
        bool closedFirst = false;
        auto cb = [&](int i) {
            chosen = i;
            closedFirst = DialogRoute::openRoutes().isEmpty();
        };
        DialogUtil::showBottomSingleSelectDialog(app, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, cb);
        QVERIFY(top()->panel()->width() <= 420);
        // Rows are 60 high. Row 2 is the third item, and the callback receives its index after the
        // sheet has closed.
        QCOMPARE(inTop<QAbstractButton>(QStringLiteral("SelectionRow2"))->height(), 60);
        QTest::mouseClick(inTop<QAbstractButton>(QStringLiteral("SelectionRow2")), Qt::LeftButton);
        QCOMPARE(chosen, 2);
        QVERIFY(closedFirst);

        chosen = -1;
        DialogUtil::showBottomSingleSelectDialogWithIcon(app, {QStringLiteral("x.png"), QStringLiteral("y.png")},
                                                         {QStringLiteral("雨"), QStringLiteral("海")}, cb);
        // Dismissing the icon list by a click outside calls nothing.
        clickAt(QPoint(5, 5));
        QCOMPARE(chosen, -1); // dismissed: nothing called
    }

    // A list taller than its panel scrolls: every row keeps its 60, the wheel brings a row far
    // down into view, and a real click on its middle chooses that row; the arrow keys move
    // the focus from row to row, keep the focused row in view, and Enter chooses it.
    void longSelectionListScrolls_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("smallest window") << QSize(400, 470);
        QTest::newRow("1000 x 800") << QSize(1000, 800);
    }
    void longSelectionListScrolls()
    {
        QFETCH(QSize, window);
        resizeWindow(window);
        QStringList texts;
        // n runs from 2 to 99, giving 98 rows; row index i holds 重复(i+2)次, so index 58 is 重复60次.
        for (int n = 2; n <= 99; ++n)
            texts << QStringLiteral("重复%1次").arg(n);
        int chosen = -1;
        DialogUtil::showBottomSingleSelectDialog(app, texts, [&](int i) { chosen = i; });
        QCoreApplication::processEvents();
        // The whole panel fits inside app, even in the 400 x 470 window.
        QVERIFY(app->rect().contains(top()->panel()->geometry()));
        const QList<QAbstractButton *> rows = selectionRows();
        QCOMPARE(rows.size(), 98);
        // Every row keeps its height of 60 and starts below the previous row's bottom, so rows
        // neither overlap nor shrink to fit the panel.
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->height(), 60);
            if (i > 0)
                QVERIFY(rows[i]->y() > rows[i - 1]->geometry().bottom());
        }
        QAbstractButton *target = rows.at(58); // 重复60次
        // The row starts out of view, so the scroll is really needed.
        QVERIFY(!wholeInView(target));
        QVERIFY(scrollIntoView(target));
        // The click goes to the row's centre mapped into window coordinates, so the hit test must
        // find the row through the scrolled list.
        clickAt(target->mapTo(this->window.get(), target->rect().center()));
        QCOMPARE(chosen, 58);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        chosen = -1;
        DialogUtil::showBottomSingleSelectDialog(app, texts, [&](int i) { chosen = i; });
        const QList<QAbstractButton *> again = selectionRows();
        // Thirty Downs from row 0 land on row 30. The list must have scrolled it whole into view,
        // and Return on it chooses 30.
        again.first()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), again.at(30));
        QVERIFY(wholeInView(again.at(30)));
        QTest::keyClick(again.at(30), Qt::Key_Return);
        QCOMPARE(chosen, 30);
    }

    // In the smallest window the theme chooser's rows scroll under its switch row; the dark
    // theme, last but one, is reached and chosen.
    void themeChooserScrollsInASmallWindow()
    {
        resizeWindow(QSize(400, 470));
        int chosen = -1;
        DialogUtil::showThemeSelectDialog(app, false, [&](int i) { chosen = i; });
        QCoreApplication::processEvents();
        QVERIFY(app->rect().contains(top()->panel()->geometry()));
        // The switch row stays whole in view while the rows beneath it scroll.
        QVERIFY(wholeInView(inTop<QAbstractButton>(QStringLiteral("FollowDarkSwitch"))));
        const QList<QAbstractButton *> rows = selectionRows();
        QCOMPARE(rows.size(), 9);
        for (QAbstractButton *row : rows)
            QCOMPARE(row->height(), 60);
        QVERIFY(scrollIntoView(rows.at(7)));
        clickAt(rows.at(7)->mapTo(window.get(), rows.at(7)->rect().center()));
        QCOMPARE(chosen, 7);
    }

    void responsiveDialogCompletesWithItsValue()
    {
        // The content is 600 wide, yet the panel is capped at 420 and takes the 200 height passed
        // in.
        auto *content = new QLabel(QStringLiteral("x"));
        content->setFixedSize(600, 100);
        auto future = DialogUtil::showResponsiveBottomDialog(app, content, 200);
        QCOMPARE(top()->panel()->width(), 420);
        QCOMPARE(top()->panel()->height(), 200);
        // Closing with a value finishes the future at once, carrying that value.
        top()->close(QStringLiteral("v"));
        QVERIFY(future.isFinished());
        QCOMPARE(future.result().toString(), QStringLiteral("v"));
    }

    void listDialogHasItsSize()
    {
        int chosen = -1;
        DialogUtil::showListDialog(app, {QStringLiteral("今日"), QStringLiteral("本周"), QStringLiteral("本月"),
                                         QStringLiteral("本季"), QStringLiteral("今年")},
                                   [&](int i) { chosen = i; });
        auto *list = inTop<QWidget>(QStringLiteral("ListDialogList"));
        // The list keeps 315 x 250 for its five rows; clicking SelectionRow4, the fifth, passes
        // index 4.
        QCOMPARE(list->size(), QSize(315, 250));
        QTest::mouseClick(inTop<QAbstractButton>(QStringLiteral("SelectionRow4")), Qt::LeftButton);
        QCOMPARE(chosen, 4);
    }

    void themeChooser()
    {
        int chosen = -1;
        auto &themes = ThemeWrapper::of<ThemeStateProvider>();
        auto &widget = ThemeWrapper::of<SimpleWidgetSettingProvider>();
        DialogUtil::showThemeSelectDialog(app, false, [&](int i) { chosen = i; });
        // Nine rows of 60 plus 46 more: 9 × 60 + 46 = 586.
        QCOMPARE(inTop<QWidget>(QStringLiteral("ThemeSelectList"))->height(), 9 * 60 + 46);
        auto *toggle = inTop<QAbstractButton>(QStringLiteral("FollowDarkSwitch"));
        // With false, the switch shows and sets followSystemDarkMode: a click clears the
        // provider's flag and the stored key, and leaves the widget's own flag alone.
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(themes.followSystemDarkMode, false);
        QCOMPARE(widget.spSettingSimpleWidgetFollowNight, true); // the widget's flag is its own
        QCOMPARE(SpUtil::getData<bool>(SpKeys::followSystemDarkMode, true), false);
        QCOMPARE(DialogRoute::openRoutes().size(), 1); // the switch keeps the sheet open
        QTest::mouseClick(inTop<QAbstractButton>(QStringLiteral("SelectionRow7")), Qt::LeftButton);
        QCOMPARE(chosen, 7);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        // With true, the same switch works the simple widget's follow-night flag instead.
        DialogUtil::showThemeSelectDialog(app, true, [&](int i) { chosen = i; });
        toggle = inTop<QAbstractButton>(QStringLiteral("FollowDarkSwitch"));
        QVERIFY(toggle->isChecked());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(widget.spSettingSimpleWidgetFollowNight, false);
        QCOMPARE(themes.followSystemDarkMode, false);
        // Follows the holder when it changes elsewhere.
        widget.saveFollowNight(true);
        QVERIFY(toggle->isChecked());
        // The switch stands alone: it takes the focus, and Space and Enter work it.
        QVERIFY(toggle->focusPolicy() & Qt::TabFocus);
        QVERIFY(!toggle->accessibleName().isEmpty() && !toggle->toolTip().isEmpty());
        // Space turns it off from the true just saved, and Return turns it back on.
        QTest::keyClick(toggle, Qt::Key_Space);
        QCOMPARE(widget.spSettingSimpleWidgetFollowNight, false);
        QTest::keyClick(toggle, Qt::Key_Return);
        QCOMPARE(widget.spSettingSimpleWidgetFollowNight, true);
        QTest::mouseClick(inTop<QAbstractButton>(QStringLiteral("SelectionRow0")), Qt::LeftButton);
        QCOMPARE(chosen, 0);
    }

    // ---- page opening

    void openPageIsABoundedDialog()
    {
        auto *page = new QLabel(QStringLiteral("设置"));
        PageUtil::openPage(app, page);
        DialogRoute *route = top();
        // At 1000 x 800 the page gets a fixed 420 x 500 panel.
        QCOMPARE(route->panel()->size(), QSize(420, 500));
        // A small window: kept 40 from the sides and 24 from top and bottom.
        window->resize(400, 450);
        app->resize(window->size());
        QCoreApplication::processEvents();
        // 400 − 2 × 40 = 320 wide and 450 − 2 × 24 = 402 high.
        QCOMPARE(route->panel()->geometry(), QRect(40, 24, 320, 402));
        // x = 10 falls in the 40-px side margin, so the click is outside the panel and closes the
        // page.
        clickAt(QPoint(10, 200));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void startTodoDetailPageSelectsTheTask()
    {
        PageUtil::startTodoDetailPageWithId(QStringLiteral("t-1"));
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, QStringLiteral("t-1"));
    }

    void openWebPageUsesTheBrowser_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // "" = refused with the toast
        // Expected encoded forms: a URL without a query gains a trailing "?", a query or fragment
        // is kept as given, http is raised to https and a space becomes %20. javascript: and a
        // bare path are refused.
        QTest::newRow("https") << QStringLiteral("https://kestu.app/privacy.html")
                               << QStringLiteral("https://kestu.app/privacy.html?");
        QTest::newRow("http opens as https") << QStringLiteral("http://kestu.app/a") << QStringLiteral("https://kestu.app/a?");
        QTest::newRow("query and fragment kept") << QStringLiteral("https://kestu.app/p?x=1&y=a%20b#top")
                                                 << QStringLiteral("https://kestu.app/p?x=1&y=a%20b#top");
        QTest::newRow("space encoded") << QStringLiteral("https://kestu.app/a b") << QStringLiteral("https://kestu.app/a%20b?");
        QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << QString();
        QTest::newRow("no host") << QStringLiteral("/local/path") << QString();
    }
    void openWebPageUsesTheBrowser()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        PageUtil::openWebPage(app, QStringLiteral("隐私"), address);
        // A refusal launches nothing and shows the failure toast instead.
        if (opened.isEmpty()) {
            QVERIFY(launcher->launched.isEmpty());
            QCOMPARE(toastText(), QStringLiteral("打开网页失败"));
        } else {
            QCOMPARE(launcher->launched.size(), 1);
            QCOMPARE(QString::fromUtf8(launcher->launched.first().toEncoded()), opened);
        }
    }

    void launchUrlOpensOnlyHttps()
    {
        // The https address is launched exactly as given, query and fragment included.
        QVERIFY(UrlUtil::launchUrl(QStringLiteral("https://kestu.app/x?a=1#b")));
        QCOMPARE(launcher->launched.last(), QUrl(QStringLiteral("https://kestu.app/x?a=1#b")));
        QVERIFY(!UrlUtil::launchUrl(QStringLiteral("file:///etc/passwd")));
        // A refused scheme gives a toast naming the address.
        QCOMPARE(toastText(), QStringLiteral("无法打开链接file:///etc/passwd"));
        // canLaunch now refuses, so launchUrl fails even for https.
        launcher->openable = false;
        QVERIFY(!UrlUtil::launchUrl(QStringLiteral("https://kestu.app/")));
    }

    void feedbackMail()
    {
        // userId 3 from init fills the ID field of the subject.
        QCOMPARE(FeedBackUtil::buildSubject(QStringLiteral("反馈")),
                 QStringLiteral("[Kestu]反馈（ID：3/2.5.2/linux/linux/SDK：unknown）"));
        // A stored -1 appears in the subject as is.
        SpUtil::saveData(SpKeys::userId, -1);
        const QString subject = FeedBackUtil::buildSubject(QStringLiteral("统计相关建议 & more?"));
        QVERIFY(subject.contains(QStringLiteral("（ID：-1/")));
        FeedBackUtil::openEmail(QStringLiteral("统计相关建议 & more?"));
        QCOMPARE(launcher->launched.size(), 1);
        const QUrl mail = launcher->launched.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("feedback@kestu.app"));
        const QByteArray encoded = mail.toEncoded();
        // The value is everything after the first "?", minus the 8-character "subject=" key.
        const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
        QVERIFY(query.startsWith("subject="));
        const QByteArray value = query.mid(8);
        // RFC 3986: only unreserved characters and escapes stay; the value decodes back.
        for (char c : value)
            QVERIFY2(isalnum(uchar(c)) || QByteArray("-._~%").contains(c), value.constData());
        // Spaces must be %20 rather than +, and decoding the value must give back the subject
        // exactly.
        QVERIFY(value.contains("%20"));
        QCOMPARE(QUrl::fromPercentEncoding(value), subject);

        // A refused launch gives the mail-client toast.
        launcher->openable = false;
        FeedBackUtil::openEmail(QStringLiteral("反馈"));
        QCOMPARE(toastText(), QStringLiteral("打开邮箱失败，请检查是否已安装邮箱软件"));
    }

    void encodeQueryParameters()
    {
        // Worked: "a b" becomes a%20b, "x=y&z" becomes x%3Dy%26z, and 中's three UTF-8 bytes E4 B8
        // AD are each escaped; the pairs are joined by & in the given order.
        QCOMPARE(FeedBackUtil::encodeQueryParameters({{QStringLiteral("a b"), QStringLiteral("x=y&z")},
                                                     {QStringLiteral("k"), QStringLiteral("中")}}),
                 QStringLiteral("a%20b=x%3Dy%26z&k=%E4%B8%AD"));
    }
};

// Creates the application object and runs every private slot, each test once per row of its _data
// slot, between init and cleanup.
QTEST_MAIN(TstOverlays)
#include "tst_overlays.moc"
