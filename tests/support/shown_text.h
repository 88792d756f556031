#pragma once
// What the user sees of a text given to a button or a tooltip, for tests that check that
// a title is shown exactly as typed.
#include <QString>
#include <QTextDocument>

namespace shown_text {

// A button's text as drawn: "&&" shows one "&"; a single "&" marks the next letter as a
// shortcut and is not drawn.
inline QString onButton(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text.at(i);
    }
    return out;
}

// A tooltip's text as shown: Qt reads it as rich text when it looks like markup.
inline QString inToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

} // namespace shown_text
