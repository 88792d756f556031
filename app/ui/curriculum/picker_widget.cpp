/*
 * Implements the two picker widgets. PickerWidget puts a WheelPicker in a fixed 200-high box and
 * keeps a PickerController's value and callbacks in step with the wheel. WidgetPickerWeek paints
 * the 25 teaching weeks as a grid above a row of three radio buttons. Its selection changes by
 * tap, stroke, Space or radio choice: toggle updates the list and the radios, and report passes
 * the selection to the owner once the gesture ends. Cell geometry follows from the width alone,
 * with a margin and gaps of 8 around five columns and cells half as high as they are wide.
 */
#include "picker_widget.h"

#include "curriculum_tap.h"
#include "ui/app/app_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "ui/common/wheel_picker.h"

PickerWidget::PickerWidget(int initialValue, PickerController *controller, int count,
                           std::function<QString(int)> label, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // Clamps the start into 1..count (to 1 when count is 0) and stores it at once, so confirming
    // without any scroll returns it.
    const int initial = std::clamp(initialValue, 1, std::max(1, count));
    controller->value = initial;
    auto *wheel = new WheelPicker(count, std::move(label), initial - 1, kItemHeight, kHeight, this);
    m_wheel = wheel;
    v->addWidget(wheel);
    // jump takes a 1-based value, while the wheel takes a 0-based index.
    controller->jump = [wheel](int value) { wheel->setCurrentIndex(value - 1); };
    connect(wheel, &WheelPicker::settled, this, [controller](int index) {
        controller->value = index + 1;
        if (controller->onChanged)
            controller->onChanged(index + 1);
    });
}

// ---- teaching weeks ----

WidgetPickerWeek::WidgetPickerWeek(const QList<int> &weeks, std::function<void(const QList<int> &)> onChanged,
                                   QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("WidgetPickerWeek"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("选择上课周数"));
    // Duplicates are dropped so each week appears in the selection once.
    for (int w : weeks)
        if (!m_selection.contains(w))
            m_selection.append(w);
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    m_radioRow = new QWidget(this);
    auto *h = new QHBoxLayout(m_radioRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    const QStringList texts{QStringLiteral("单周"), QStringLiteral("双周"), QStringLiteral("全部")};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(texts.at(i), m_radioRow);
        r->setObjectName(QStringLiteral("Radio%1").arg(i + 1));
        // The radios are not auto-exclusive so that syncRadios can uncheck all three when the
        // selection matches no group. A click that unchecks a checked radio is undone by the sync
        // inside chooseRadio.
        r->setAutoExclusive(false);
        connect(r, &QRadioButton::clicked, this, [this, i] { chooseRadio(i + 1); });
        h->addWidget(r);
        m_radios.append(r);
    }
    h->addStretch(1);
    syncRadios();
}

double WidgetPickerWeek::gridHeight() const
{
    // A cell is (width − 48) / 5 wide and half as high; the grid is five rows plus four gaps of 8.
    // Example: width 448 gives 80-by-40 cells and a grid 232 high.
    const double cellH = std::max(0.0, (width() - 48) / 10.0);
    return 5 * cellH + 4 * 8;
}

int WidgetPickerWeek::heightForWidth(int w) const
{
    // The grid height rounded up, then a gap of 8 and the 40-high radio row. Example: width 400
    // gives 176 + 32 = 208, so 256 in all.
    return int(std::ceil(5 * std::max(0.0, (w - 48) / 10.0) + 32)) + 8 + 40;
}

QSize WidgetPickerWeek::sizeHint() const
{
    return QSize(400, heightForWidth(400));
}

void WidgetPickerWeek::resizeEvent(QResizeEvent *)
{
    m_radioRow->setGeometry(0, int(gridHeight()) + 8, width(), 40);
}

QRectF WidgetPickerWeek::cellRect(int week) const
{
    const double cellW = std::max(0.0, (width() - 48) / 5.0);
    const double cellH = cellW / 2;
    const int i = week - 1;
    // Each cell starts 8 in from the left and steps by cell plus gap per column. Example: week 7
    // gives i 6, which is column 1, row 1.
    return QRectF(8 + (i % 5) * (cellW + 8), (i / 5) * (cellH + 8), cellW, cellH);
}

int WidgetPickerWeek::weekAt(const QPointF &p) const
{
    if (p.x() < 0 || p.y() < 0 || width() <= 48)
        return 0;
    // Columns split the full width into fifths, and rows step by cell height plus gap, so a point
    // in a gap maps to a nearby week. x at or past the width, or a row past the fifth, gives 0.
    const int column = int(std::floor(p.x() / (width() / 5.0)));
    const int row = int(std::floor(p.y() / ((width() - 48) / 10.0 + 8)));
    if (column > 4)
        return 0;
    const int week = row * 5 + column + 1;
    return week >= 1 && week <= 25 ? week : 0;
}

int WidgetPickerWeek::groupValue() const
{
    QList<int> sorted = m_selection;
    std::sort(sorted.begin(), sorted.end());
    QList<int> odd, even, all;
    for (int w = 1; w <= 25; ++w) {
        all << w;
        (w % 2 ? odd : even) << w;
    }
    // This is checked before the odd and even lists; an empty selection gives 4.
    if (m_selection.size() == 25)
        return 3;
    if (sorted == even)
        return 2;
    if (sorted == odd)
        return 1;
    return 4;
}

void WidgetPickerWeek::syncRadios()
{
    const int g = groupValue();
    for (int i = 0; i < m_radios.size(); ++i)
        m_radios.at(i)->setChecked(g == i + 1);
}

void WidgetPickerWeek::chooseRadio(int value)
{
    m_selection.clear();
    // Values other than 1, 2 or 3 leave the selection empty.
    for (int w = 1; w <= 25; ++w)
        if (value == 3 || (value == 1 && w % 2 == 1) || (value == 2 && w % 2 == 0))
            m_selection << w;
    syncRadios();
    update();
    report();
}

void WidgetPickerWeek::toggle(int week)
{
    if (week < 1 || week > 25)
        return;
    // toggle does not report; the gesture that called it reports once it ends.
    if (m_selection.contains(week))
        m_selection.removeAll(week);
    else
        m_selection.append(week);
    syncRadios();
    update();
}

void WidgetPickerWeek::report()
{
    if (m_onChanged)
        m_onChanged(m_selection);
}

void WidgetPickerWeek::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &theme = AppStyle::theme();
    p.setFont(AppStyle::font(14));
    for (int w = 1; w <= 25; ++w) {
        const QRectF r = cellRect(w);
        const bool on = m_selection.contains(w);
        p.setPen(Qt::NoPen);
        p.setBrush(on ? theme.primary : QColor::fromRgb(0xFFEEEEEE));
        p.drawRoundedRect(r, 4, 4);
        p.setPen(on ? QColor(Qt::white) : theme.textColor);
        p.drawText(r, Qt::AlignCenter, QString::number(w));
        // The ring is drawn only while the grid has focus.
        if (hasFocus() && w == m_focusWeek)
            CurriculumTap::paintFocusRing(p, r.adjusted(-3, -3, 3, 3), CurriculumTap::ringColor(), 6);
    }
}

void WidgetPickerWeek::keyPressEvent(QKeyEvent *e)
{
    // Keys pressed with modifiers (the keypad flag aside) go to the base class, so Shift or Ctrl
    // combinations are not handled here.
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    int to = m_focusWeek;
    switch (e->key()) {
    case Qt::Key_Left: to -= 1; break;
    case Qt::Key_Right: to += 1; break;
    // Moves follow the week numbers, so Left from week 6 lands on week 5 at the end of the row
    // above. A move outside 1..25 is accepted but leaves the ring where it is.
    case Qt::Key_Up: to -= 5; break;
    case Qt::Key_Down: to += 5; break;
    case Qt::Key_Space:
        // A tap on the week in the ring (Return is the sheet's "确定").
        e->accept();
        // Auto-repeat is ignored, so holding Space flips the week once.
        if (!e->isAutoRepeat()) {
            m_lastToggled = 0;
            toggle(m_focusWeek);
            report();
        }
        return;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
    if (to >= 1 && to <= 25) {
        m_focusWeek = to;
        update();
    }
}

void WidgetPickerWeek::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void WidgetPickerWeek::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

void WidgetPickerWeek::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_pressPos = e->position();
}

void WidgetPickerWeek::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed)
        return;
    // Movement below the platform's drag distance still counts as a tap.
    if (!m_dragging && (e->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        m_dragging = true;
    if (!m_dragging)
        return;
    const int week = weekAt(e->position());
    // Skipping the last flipped week keeps one cell from flipping on every move inside it. After
    // the stroke passes through another cell, coming back flips it again.
    if (week == 0 || week == m_lastToggled)
        return;
    toggle(week);
    m_lastToggled = week;
}

void WidgetPickerWeek::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_pressed || e->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (!m_dragging) {
        // A tap: forget the stroke's last week, flip this one.
        m_lastToggled = 0;
        // weekAt gives 0 for a press outside the cells, and toggle ignores 0.
        toggle(weekAt(m_pressPos));
    }
    m_dragging = false;
    // Reported after every left release, whether tap or stroke.
    report();
}
