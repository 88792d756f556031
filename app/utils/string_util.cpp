/*
 * Prepares plain text for tooltips and buttons so Qt shows it literally.
 */
#include "string_util.h"

QString StringUtil::plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + escaped + QStringLiteral("</p>");
}

QString StringUtil::buttonText(const QString &text)
{
    // The copy is needed because replace works in place and the argument is const.
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
