/*
 * Shows a colour chooser as two pages of a stacked widget: a grid of round swatches from
 * materialPrimaries() and a ColorWheel, switched by a row of checkable tab buttons. Swatch clicks
 * and the wheel's picked signal both end in pick(), which stores the colour, rechecks the
 * swatches, moves the wheel's marker and calls the caller's callback. The wheel renders its disc
 * into a cached image and rebuilds it only when the size or pixel ratio changes.
 */
#include "color_picker_dialog.h"

#include "focus_ring.h"
#include "ui/app/app_style.h"
#include "utils/dialog_util/dialog_parts.h"
#include "utils/dialog_util/dialog_route.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// A round swatch; a ring marks the current colour.
class Swatch : public QAbstractButton {
public:
    Swatch(const QColor &color, QWidget *parent) : QAbstractButton(parent), m_color(color)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 40);
        setToolTip(color.name(QColor::HexArgb));
        setAccessibleName(color.name(QColor::HexArgb));
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // In the 40×40 box the colour disc is inset by 4 (diameter 32) and the checked ring by 11
        // (diameter 18), so the white ring sits inside the disc.
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
        if (isChecked()) {
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(11, 11, -11, -11));
        }
        if (hasFocus())
            FocusRing::paint(p, QRectF(rect()), width() / 2.0);
    }

private:
    QColor m_color;
};

} // namespace

// ---- the wheel ----

ColorWheel::ColorWheel(QWidget *parent) : QWidget(parent), m_color(QColor::fromRgba(ColorPickerDialog::kStartColor))
{
    setObjectName(QStringLiteral("ColorWheel"));
    setMinimumSize(200, 200);
    setCursor(Qt::CrossCursor);
}

QPointF ColorWheel::center() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

double ColorWheel::radius() const
{
    // Leaves 8 px at the rim for the marker; the floor of 1 keeps colorAt from dividing by zero.
    // Example: 240×200 gives 200 / 2 − 8 = 92.
    return std::max(1.0, std::min(width(), height()) / 2.0 - 8);
}

QColor ColorWheel::colorAt(const QPointF &pos) const
{
    const QPointF d = pos - center();
    // Screen y grows downwards: the angle is counted anticlockwise from the right.
    double angle = qRadiansToDegrees(std::atan2(-d.y(), d.x()));
    if (angle < 0)
        angle += 360;
    // Example: a point 50 px straight above the centre has d = (0, −50), so the angle is 90° (hue
    // 0.25) and the saturation 50 / radius; points past the rim clamp to 1.
    const double saturation = std::min(1.0, std::hypot(d.x(), d.y()) / radius());
    return QColor::fromHsvF(float(std::fmod(angle, 360.0) / 360.0), float(saturation), 1.0f);
}

QPointF ColorWheel::pointOf(const QColor &color) const
{
    const QColor hsv = color.toHsv();
    // Qt gives hue −1 for achromatic colours; clamping to 0 does no harm because their saturation
    // of 0 puts them at the centre anyway.
    const double hue = std::max(0.0, double(hsv.hsvHueF()));
    const double a = qDegreesToRadians(hue * 360.0);
    const double r = hsv.hsvSaturationF() * radius();
    return center() + QPointF(std::cos(a) * r, -std::sin(a) * r);
}

void ColorWheel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorWheel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_wheel = QImage();
}

void ColorWheel::paintEvent(QPaintEvent *)
{
    const qreal dpr = devicePixelRatioF();
    // The cache is built in device pixels, so a 200×200 widget at ratio 2 renders 400×400; each
    // pixel samples colorAt at x / dpr, and pixels beyond the radius stay transparent.
    if (m_wheel.isNull() || m_wheel.size() != size() * dpr) {
        m_wheel = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_wheel.setDevicePixelRatio(dpr);
        m_wheel.fill(Qt::transparent);
        const QPointF c = center();
        const double r = radius();
        for (int y = 0; y < m_wheel.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(m_wheel.scanLine(y));
            for (int x = 0; x < m_wheel.width(); ++x) {
                const QPointF pos(x / dpr, y / dpr);
                if (std::hypot(pos.x() - c.x(), pos.y() - c.y()) <= r)
                    line[x] = colorAt(pos).rgba();
            }
        }
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(0, 0, m_wheel);
    const QPointF at = pointOf(m_color);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(m_color);
    p.drawEllipse(at, 7, 7);
}

void ColorWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_color = colorAt(event->position());
    update();
    emit picked(m_color);
}

void ColorWheel::mouseMoveEvent(QMouseEvent *event)
{
    // During a move button() reports no button, so the held buttons are read instead; dragging
    // keeps picking, and points outside the widget pick rim colours.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_color = colorAt(event->position());
    update();
    emit picked(m_color);
}

// ---- the dialog ----

const QList<QRgb> &ColorPickerDialog::materialPrimaries()
{
    // The order fixes each swatch's index and grid place, row i / 5 and column i % 5, so the 19
    // entries fill four rows.
    static const QList<QRgb> colors{0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3, 0xFF03A9F4,
                                    0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39, 0xFFFFEB3B, 0xFFFFC107,
                                    0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF9E9E9E, 0xFF607D8B};
    return colors;
}

ColorPickerDialog::ColorPickerDialog(const QColor &start, OnPick onPick, QWidget *parent)
    : QWidget(parent), m_color(start), m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("ColorPickerDialog"));
    QVBoxLayout *body = nullptr;
    QHBoxLayout *buttons = nullptr;
    // makeAlert returns the frame and hands back its body and buttons layouts through the
    // pointers; everything below goes into those two.
    QWidget *frame = dialog_parts::makeAlert(QStringLiteral("选择颜色"), &body, &buttons);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    frame->setParent(this);

    auto *tabs = new QHBoxLayout;
    const QStringList labels{QStringLiteral("快速选择"), QStringLiteral("色环选择")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QPushButton(labels.at(i), frame);
        b->setObjectName(QStringLiteral("ColorPickerTab%1").arg(i));
        b->setCheckable(true);
        b->setFlat(true);
        b->setFont(AppStyle::font(14, true));
        // Tab i shows page i because the grid is added to m_pages first and the wheel second;
        // showTab also rechecks a tab that its own click unchecked.
        connect(b, &QPushButton::clicked, this, [this, i] { showTab(i); });
        tabs->addWidget(b);
        m_tabs << b;
    }
    body->addLayout(tabs);

    m_pages = new QStackedWidget(frame);
    auto *grid = new QWidget;
    auto *g = new QGridLayout(grid);
    g->setSpacing(4);
    const auto &colors = materialPrimaries();
    for (int i = 0; i < colors.size(); ++i) {
        auto *s = new Swatch(QColor::fromRgba(colors.at(i)), grid);
        s->setObjectName(QStringLiteral("ColorSwatch%1").arg(i));
        // Only a swatch equal to start is checked; a start colour not in the table leaves every
        // swatch unchecked.
        s->setChecked(QColor::fromRgba(colors.at(i)) == start);
        const QColor c = s->color();
        connect(s, &QAbstractButton::clicked, this, [this, c] { pick(c); });
        g->addWidget(s, i / 5, i % 5);
        m_swatches << s;
    }
    m_pages->addWidget(grid);
    m_wheel = new ColorWheel;
    m_wheel->setColor(start);
    connect(m_wheel, &ColorWheel::picked, this, &ColorPickerDialog::pick);
    m_pages->addWidget(m_wheel);
    body->addWidget(m_pages);

    auto *done = dialog_parts::confirmButton(QStringLiteral("确定"), frame);
    buttons->addWidget(done);
    // No follow-up action is given: every pick has already reached m_onPick through pick().
    dialog_parts::closeThen(done, {});
    showTab(0);
}

ColorPickerDialog *ColorPickerDialog::open(const QWidget *context, const QColor &start, OnPick onPick)
{
    auto *dialog = new ColorPickerDialog(start, std::move(onPick));
    DialogRoute::open(context, dialog);
    return dialog;
}

QAbstractButton *ColorPickerDialog::swatch(int index) const
{
    return m_swatches.value(index);
}

QAbstractButton *ColorPickerDialog::tabButton(int index) const
{
    return m_tabs.value(index);
}

void ColorPickerDialog::showTab(int index)
{
    m_pages->setCurrentIndex(index);
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabs.at(i)->setChecked(i == index);
}

void ColorPickerDialog::pick(const QColor &color)
{
    m_color = color;
    // Every entry of m_swatches was built as a Swatch in the constructor; a wheel colour that
    // matches no table entry unchecks them all.
    for (QAbstractButton *b : std::as_const(m_swatches))
        b->setChecked(static_cast<Swatch *>(b)->color() == color);
    // setColor only stores and repaints without emitting picked, so this does not call pick()
    // again.
    m_wheel->setColor(color);
    if (m_onPick)
        m_onPick(color);
}
