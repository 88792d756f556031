/*
 * Decides at start whether the database can be used and builds the two dialogs that report a
 * problem. checkAtStart first connects the database's set-aside signal, so a damaged file found at
 * any later point is reported over `view`. It then opens the database, and on failure shows the
 * dialog that ends the application. checkWhenShown defers the check that the open left pending
 * until the first screen is up. Both dialogs come from one builder that differs only in texts and
 * in whether closing the dialog quits.
 */
#include "database_problem.h"

#include "app_style.h"
#include "db/app_database.h"
#include "ui/common/line_height_label.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/first_screen.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

bool DatabaseProblem::checkAtStart(QWidget *view, db::AppDatabase &database)
{
    // A damaged file, found now or met by a later statement, is set aside and the planner
    // goes on with a new one; the user is told once the screens are there.
    QObject::connect(&database, &db::AppDatabase::damagedFileSetAside, view,
                     [view](const QString &file, const QString &movedTo) { showSetAside(view, file, movedTo); });
    if (database.tryOpenLeavingCheck())
        return true;
    // The log has the whole message; the user is told the short reason.
    Log::d(QStringLiteral("start-up stopped: the database %1 cannot be used: %2")
               .arg(database.path(), database.openError()));
    const QString reason = database.openReason();
    // A missing short reason is replaced by a generic one, so the dialog never shows an empty
    // reason.
    show(view, database.path(), reason.isEmpty() ? QStringLiteral("打开它时出错") : reason);
    return false;
}

void DatabaseProblem::checkWhenShown(QWidget *view, db::AppDatabase &database)
{
    // QPointer turns into null if the database is destroyed before the first screen shows, and the
    // deferred check is then skipped.
    QPointer<db::AppDatabase> target = &database;
    FirstScreen::whenShown(view, [target] {
        if (!target)
            return;
        try {
            // A damaged file that this check sets aside is reported through the connection made in
            // checkAtStart.
            target->runPendingCheck();
        } catch (const db::DbError &e) {
            // The check could not run (no damage found): the next write tries it again first.
            Log::d(QStringLiteral("database: the check could not run: ") + e.message());
        }
    });
}

DialogRoute *DatabaseProblem::show(QWidget *view, const QString &file, const QString &reason)
{
    // The path and the reason are shown as plain text, whatever they hold.
    const QString text = QStringLiteral("数据库文件\n%1\n无法使用：%2。\n\n"
                                        "磁盘上的文件没有任何改动。关闭此提示后，应用将退出。")
                             .arg(QDir::toNativeSeparators(file), reason);
    // The final true makes closing this dialog exit the application with code 1.
    return open(view, QStringLiteral("无法打开数据库"), text, QStringLiteral("退出"), true);
}

DialogRoute *DatabaseProblem::showSetAside(QWidget *view, const QString &file, const QString &movedTo)
{
    const QString text = QStringLiteral("数据库文件\n%1\n已损坏，已原样保留为\n%2\n\n"
                                        "应用将使用新的数据库继续运行。登录后，您的清单、任务和标签会从服务器恢复。")
                             .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(movedTo));
    // The final false means the application keeps running after this dialog closes.
    return open(view, QStringLiteral("数据库已损坏"), text, QStringLiteral("确定"), false);
}

DialogRoute *DatabaseProblem::open(QWidget *view, const QString &titleText, const QString &text,
                                   const QString &buttonText, bool quitWhenClosed)
{
    // Colours and fonts are read once, from the style current when the dialog opens.
    const ThemeData &theme = AppStyle::theme();
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("DatabaseProblem"));
    root->setMinimumWidth(320);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(24, 20, 24, 8);
    column->setSpacing(16);

    auto colour = [](QWidget *w, const QColor &c) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, c);
        w->setPalette(p);
    };
    auto *title = new QLabel(titleText, root);
    title->setObjectName(QStringLiteral("DialogTitle"));
    // Plain text, so markup characters in a title show as typed.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(AppStyle::font(16, true));
    colour(title, theme.titleTextColor);
    column->addWidget(title);

    auto *message = new LineHeightLabel(text, 1.8, root);
    message->setObjectName(QStringLiteral("DialogMessage"));
    message->setFont(AppStyle::font(14));
    message->setMaximumWidth(452);
    colour(message, theme.bodyTextColor);
    column->addWidget(message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *quit = new QPushButton(buttonText, root);
    quit->setObjectName(QStringLiteral("ConfirmButton"));
    DialogRoute::setDefaultButton(quit);
    quit->setFlat(true);
    quit->setCursor(Qt::PointingHandCursor);
    quit->setFont(AppStyle::font(14, true));
    quit->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:8px 12px;color:%1;}")
                            .arg(theme.secondary.name()));
    buttons->addWidget(quit);
    column->addLayout(buttons);

    DialogRoute::Options options;
    options.barrierDismissible = false; // only the button closes it
    options.maxWidth = 500;
    DialogRoute *route = DialogRoute::open(view, root, options);
    // If no dialog could be opened, the fatal case still ends the application, at once and with
    // the same code 1; the set-aside case just returns null.
    if (!route) {
        if (quitWhenClosed)
            QCoreApplication::exit(1);
        return nullptr;
    }
    QObject::connect(quit, &QPushButton::clicked, route, [route] { route->close(); });
    // Quit once the dialog is gone, from the event loop.
    if (quitWhenClosed)
        QObject::connect(route, &DialogRoute::closed, QCoreApplication::instance(), [] { QCoreApplication::exit(1); },
                         Qt::QueuedConnection);
    // Focus starts on the only button, so the keyboard reaches it without a click.
    quit->setFocus();
    return route;
}
