/*
 * Builds the rows of a settings page and the scrolling list that groups them. A SettingRow lays
 * out its labels and trailing control once, fills them from the Options callbacks in refresh,
 * restyles them on each theme change, and paints its own card, hover shade and focus ring. A
 * click, Enter or Return goes to activate, which either toggles through the holder's callbacks or
 * runs onTap. SettingList keeps a column layout that always ends with a stretch and the end gap.
 * It inserts everything before those two items and gathers consecutive rows into one group until a
 * section, gap or widget breaks it.
 */
#include "setting_row.h"

#include "provider/change_notifier.h"
#include "switch_button.h"
#include "svg_icon.h"
#include "ui/app/app_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

SettingRow::SettingRow(Options options, QWidget *parent) : QAbstractButton(parent), m_options(std::move(options))
{
    setText(m_options.text);
    // The labels inside draw with WindowText, as outside a button (a button's background
    // role would hand them ButtonText and drop the colours they are given).
    setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Together with the Fixed vertical policy below, this keeps each row at its height, 52 by
    // default.
    setMinimumHeight(m_options.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 0, 16, 0);
    h->setSpacing(8);
    // The icon label and its extra 4 pixels of spacing exist only when an icon name is given.
    if (!m_options.iconName.isEmpty()) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("SettingRowIcon"));
        // Child labels ignore the mouse, so every press lands on the row and only the row handles
        // clicks and hover.
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_icon);
        h->addSpacing(4);
    }
    m_text = new QLabel(m_options.text, this);
    m_text->setObjectName(QStringLiteral("SettingRowText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_text);
    if (m_options.afterText) {
        h->addSpacing(8);
        // Given widgets are reparented to the row and so are deleted with it.
        m_options.afterText->setParent(this);
        m_options.afterText->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_options.afterText);
    }
    h->addStretch(1);

    if (m_options.valueText) {
        m_value = new QLabel(this);
        m_value->setObjectName(QStringLiteral("SettingRowValue"));
        m_value->setTextFormat(Qt::PlainText);
        m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_value);
    }
    if (m_options.valueWidget) {
        m_options.valueWidget->setParent(this);
        m_options.valueWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_options.valueWidget);
    }
    switch (m_options.trailing) {
    case Trailing::Switch:
        m_switch = new SwitchButton(this);
        m_switch->setObjectName(QStringLiteral("SettingRowSwitch"));
        // A click on the switch is the row's: the row is the control the keyboard reaches.
        m_switch->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_switch);
        connect(m_switch, &QAbstractButton::clicked, this, &SettingRow::activate);
        break;
    case Trailing::Chevron: {
        auto *chevron = new QLabel(this);
        chevron->setObjectName(QStringLiteral("SettingRowChevron"));
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(chevron);
        m_chevron = chevron;
        break;
    }
    case Trailing::None:
        break;
    }
    connect(this, &QAbstractButton::clicked, this, &SettingRow::activate);
    AppStyle::follow(this, [this] { restyle(); });
    refresh();
}

void SettingRow::restyle()
{
    const ThemeData &t = AppStyle::theme();
    const QColor body = t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
    if (m_icon)
        m_icon->setPixmap(SvgIcon::material(m_options.iconName, t.iconColor.isValid() ? t.iconColor : t.textColor, 20,
                                            devicePixelRatioF()));
    m_text->setFont(AppStyle::font(m_options.textSize, m_options.boldText));
    if (m_value) {
        m_value->setFont(AppStyle::font(14));
        QPalette p = m_value->palette();
        // An explicit valueColor wins; otherwise the body text colour at valueOpacity, 0.6 by
        // default.
        p.setColor(QPalette::WindowText,
                   m_options.valueColor.isValid() ? m_options.valueColor : withAlpha(body, m_options.valueOpacity));
        m_value->setPalette(p);
    }
    if (auto *chevron = qobject_cast<QLabel *>(m_chevron))
        chevron->setPixmap(SvgIcon::material(QStringLiteral("chevron_right"), withAlpha(body, 0.3), 20,
                                             devicePixelRatioF()));
    update();
}

SettingRow *SettingRow::switchRow(const QString &text, std::function<bool()> value, std::function<void(bool)> onToggle,
                                  QWidget *parent)
{
    Options o;
    o.text = text;
    o.trailing = Trailing::Switch;
    o.value = std::move(value);
    o.onToggle = std::move(onToggle);
    return new SettingRow(std::move(o), parent);
}

SettingRow *SettingRow::valueRow(const QString &text, std::function<QString()> valueText, std::function<void()> onTap,
                                 QWidget *parent)
{
    Options o;
    o.text = text;
    o.valueText = std::move(valueText);
    o.onTap = std::move(onTap);
    return new SettingRow(std::move(o), parent);
}

SettingRow *SettingRow::linkRow(const QString &text, const QString &iconName, std::function<void()> onTap,
                                QWidget *parent)
{
    Options o;
    o.text = text;
    o.iconName = iconName;
    o.trailing = Trailing::Chevron;
    o.onTap = std::move(onTap);
    return new SettingRow(std::move(o), parent);
}

void SettingRow::refresh()
{
    if (m_switch && m_options.value)
        m_switch->setChecked(m_options.value());
    if (m_value && m_options.valueText)
        m_value->setText(m_options.valueText());
}

void SettingRow::follow(ChangeNotifier &holder)
{
    // Each call adds another connection, so following the same holder twice refreshes twice per
    // change.
    connect(&holder, &ChangeNotifier::changed, this, &SettingRow::refresh);
}

void SettingRow::activate()
{
    if (m_options.trailing == Trailing::Switch) {
        // The holder decides, not the switch: a value changed behind the page's back counts.
        if (m_options.onToggle && m_options.value)
            m_options.onToggle(!m_options.value());
        // Reading the value back after the toggle makes the switch show what the holder stored,
        // even if onToggle kept the old value.
        refresh();
        return;
    }
    if (m_options.onTap)
        m_options.onTap();
}

void SettingRow::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own (it clicks on release); Enter and Return act at once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SettingRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &t = AppStyle::theme();
    p.fillRect(rect(), t.cardColor.isValid() ? t.cardColor : palette().color(QPalette::Base));
    // A pressed row is shaded with 8% of the text colour and a hovered one with 4%, over the card
    // fill.
    if (isDown() || underMouse())
        p.fillRect(rect(), withAlpha(t.textColor, isDown() ? 0.08 : 0.04));
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(t.secondary.isValid() ? t.secondary : t.primary, 0.9), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on a rectangle inset by 1, so the focus ring stays inside the
        // row.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- SettingList

SettingList::SettingList(QWidget *parent, int endGap) : QWidget(parent), m_endGap(endGap)
{
    setObjectName(QStringLiteral("SettingList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("SettingColumn"));
    m_column->setAutoFillBackground(true);
    AppStyle::follow(m_column, [column = m_column] {
        QPalette p = column->palette();
        const ThemeData &t = AppStyle::theme();
        if (t.scaffoldBackground.isValid())
            p.setColor(QPalette::Window, t.scaffoldBackground);
        column->setPalette(p);
    });
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // These two items stay last because every insert goes at count() - 2. In an empty list count()
    // is 2, so the first item goes at index 0.
    m_layout->addStretch(1);
    m_layout->addSpacing(m_endGap);
    m_scroll->setWidget(m_column);
}

void SettingList::addWidget(QWidget *widget)
{
    // Ending the group here means the next addRow starts a new group below this widget.
    m_group = nullptr;
    m_layout->insertWidget(m_layout->count() - 2, widget);
}

void SettingList::addGap(int height)
{
    m_group = nullptr;
    m_layout->insertSpacing(m_layout->count() - 2, height);
}

QLabel *SettingList::addSection(const QString &title)
{
    // The 12-pixel gap only separates sections: a section added before anything else gets none.
    if (m_started)
        addGap(12);
    m_started = true;
    m_group = nullptr;
    // An empty title still starts a new section, with its gap, but adds no label.
    if (title.isEmpty())
        return nullptr;
    auto *label = new QLabel(title, m_column);
    label->setObjectName(QStringLiteral("SettingSectionTitle"));
    label->setTextFormat(Qt::PlainText);
    AppStyle::follow(label, [label] { label->setFont(AppStyle::font(14, true)); });
    label->setContentsMargins(16, 8, 16, 8);
    addWidget(label);
    return label;
}

void SettingList::addRow(QWidget *row)
{
    if (!m_group) {
        auto *group = new QWidget(m_column);
        group->setObjectName(QStringLiteral("SettingGroup"));
        m_group = new QVBoxLayout(group);
        m_group->setContentsMargins(0, 0, 0, 0);
        // The 1-pixel spacing inside a group lets the column's scaffold background show between
        // the row cards as a hairline.
        m_group->setSpacing(1);
        m_started = true;
        m_layout->insertWidget(m_layout->count() - 2, group);
    }
    // The row moves to the group widget, so it is deleted with the list.
    row->setParent(m_group->parentWidget());
    m_group->addWidget(row);
}

QList<SettingRow *> SettingList::rows() const
{
    return m_column->findChildren<SettingRow *>();
}

SettingRow *SettingList::row(const QString &text) const
{
    // The first row whose text matches is returned; nullptr when none does.
    for (auto *r : rows())
        if (r->options().text == text)
            return r;
    return nullptr;
}
