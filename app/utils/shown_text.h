#pragma once
#include <QString>

// Text from the user, the server or another device, made ready for the two places where Qt
// reads markup into a string: a tooltip (shown as rich text when it looks like markup) and
// a button's text (an "&" marks a mnemonic and gives the button an Alt shortcut). What the
// user then sees is exactly the text as typed.
class ShownText {
public:
    // For setToolTip: unchanged when Qt would show it as plain text anyway, else escaped
    // inside a paragraph that keeps its spaces and line breaks.
    static QString toolTip(const QString &text);
    // For QAbstractButton::setText (and QAction texts): every "&" doubled.
    static QString buttonText(const QString &text);
};
