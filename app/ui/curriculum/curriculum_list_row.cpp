/*
 * Builds a CurriculumTap row with a title, a stretch, a value label and an optional chevron, and
 * gives setters for the value's text and colour. The chevron decides both the pointing cursor and
 * whether the row can take focus.
 */
#include "curriculum_list_row.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>

CurriculumListRow::CurriculumListRow(const QString &title, bool chevron, QWidget *parent) : CurriculumTap(parent)
{
    // The object name comes from the title, so two rows with the same title share it.
    setObjectName(QStringLiteral("Row_") + title);
    setFixedHeight(48);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 0, chevron ? 8 : 16, 0);
    h->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppStyle::font(15));
    h->addWidget(m_title);
    h->addStretch(1);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("RowValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setFont(AppStyle::font(14));
    h->addWidget(m_value);
    if (chevron) {
        auto *c = new QLabel(this);
        c->setPixmap(SvgIcon::material(QStringLiteral("chevron_right"), AppStyle::theme().iconColor, 20));
        h->addWidget(c);
        setCursor(Qt::PointingHandCursor);
    } else {
        // Rows without a chevron stay out of the focus order and keep the default cursor.
        setFocusPolicy(Qt::NoFocus);
    }
}

void CurriculumListRow::setValue(const QString &text)
{
    m_value->setText(text);
}

QString CurriculumListRow::value() const
{
    return m_value->text();
}

void CurriculumListRow::setValueColor(const QColor &color)
{
    QPalette p = m_value->palette();
    // An invalid colour, such as a default QColor, puts back the theme's text colour.
    p.setColor(QPalette::WindowText, color.isValid() ? color : AppStyle::theme().textColor);
    m_value->setPalette(p);
}
