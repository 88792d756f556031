/*
 * An empty page that shows only its title, in bold 16 size at the top left with 16 of margin, the
 * rest of the column left blank by the stretch.
 */
#include "tab_placeholder_page.h"

#include "ui/app/app_style.h"

#include <QLabel>
#include <QVBoxLayout>

TabPlaceholderPage::TabPlaceholderPage(const QString &objectName, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("PageTitle"));
    // Plain text, so a title is always shown as typed and never read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppStyle::font(16, true));
    column->addWidget(m_title, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
}

QString TabPlaceholderPage::title() const
{
    return m_title->text();
}
