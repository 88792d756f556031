#pragma once
// The pieces of the shared alert frame (dialog_util.cpp), for the dialogs of DialogUtil
// that live in other files.
#include <QString>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace dialog_parts {

// Title (large title style), a body column and a button row at the bottom right.
QWidget *makeAlert(const QString &title, QVBoxLayout **body, QHBoxLayout **buttons);
QPushButton *cancelButton(const QString &text, QWidget *parent);
QPushButton *confirmButton(const QString &text, QWidget *parent);
// The button closes its dialog, then calls back.
void closeThen(QAbstractButton *button, std::function<void()> callback);

} // namespace dialog_parts
