#pragma once
// The keys on a question that deletes or discards data: Return and keypad Enter with no
// button focused never confirm it; its "确定", reached with Tab, answers Return, Enter and
// Space as a click does.
#include "utils/dialog_util/dialog_route.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace question_keys {

inline DialogRoute *top()
{
    const auto open = DialogRoute::openRoutes();
    return open.isEmpty() ? nullptr : open.last();
}

// Where the keys go in the question's window (its focused widget, or the question).
inline QWidget *keyTarget(DialogRoute *ask)
{
    QWidget *focused = ask->window()->focusWidget();
    return focused ? focused : ask;
}

inline QString titleOf(DialogRoute *route)
{
    auto *title = route ? route->findChild<QLabel *>(QStringLiteral("DialogTitle")) : nullptr;
    return title ? title->text() : QString();
}

// Presses Return and keypad Enter where the keys go while the question is open, with no
// button of it focused. Empty when it is still the top dialog afterwards; else what went
// wrong, for a failure message.
inline QString returnAndEnterLeaveItOpen()
{
    const QPointer<DialogRoute> ask = top();
    if (!ask)
        return QStringLiteral("no question is open");
    QWidget *focused = ask->window()->focusWidget();
    if (qobject_cast<QAbstractButton *>(focused) && ask->isAncestorOf(focused))
        return QStringLiteral("a button has the focus: ") + focused->objectName();
    QTest::keyClick(keyTarget(ask), Qt::Key_Return);
    QCoreApplication::processEvents();
    if (!ask || top() != ask || ask->isClosed())
        return QStringLiteral("Return answered the question");
    QTest::keyClick(keyTarget(ask), Qt::Key_Enter, Qt::KeypadModifier);
    QCoreApplication::processEvents();
    if (!ask || top() != ask || ask->isClosed())
        return QStringLiteral("keypad Enter answered the question");
    return QString();
}

// Tab to the question's "确定" (ConfirmButton) and press `key` on it.
inline bool confirmWithKey(Qt::Key key)
{
    const QPointer<DialogRoute> ask = top();
    if (!ask)
        return false;
    auto *ok = ask->findChild<QAbstractButton *>(QStringLiteral("ConfirmButton"));
    if (!ok)
        return false;
    for (int i = 0; i < 6 && ask->window()->focusWidget() != ok; ++i)
        QTest::keyClick(keyTarget(ask), Qt::Key_Tab);
    if (ask->window()->focusWidget() != ok)
        return false;
    QTest::keyClick(ok, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
    return !ask || ask->isClosed();
}

} // namespace question_keys
