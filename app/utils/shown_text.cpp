/*
 * Escapes text for Qt's markup readers: a tooltip "<b>x</b>" shows literally, and button text "A &
 * B" becomes "A && B".
 */
#include "shown_text.h"

#include <QTextDocument>

QString ShownText::toolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString ShownText::buttonText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}
