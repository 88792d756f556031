/*
 * Builds the time picker dialog: a day/night band over an hour wheel and a minute wheel, with
 * clear, cancel and OK buttons, all driven by one TimeModelBindingState. The wheels and buttons
 * report to the state, and the state's changed signal recolours the wheels and moves the band to
 * the new hour. The state is parented to the dialog's content. Every lambda that reaches it holds
 * a QPointer and does nothing once the state is gone. The route is handed to the state only after
 * it opens, and the content then fades in.
 */
#include "sundial.h"

#include "day_night_banner.h"
#include "ui/app/app_style.h"
#include "ui/common/wheel_picker.h"
#include "utils/dialog_util/dialog_route.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString twoDigits(int n)
{
    // Pads to two digits: 7 gives "07" and 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QPushButton *textButton(const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(14));
    // An invalid colour keeps the default look; a valid one is written with alpha so translucent
    // colours survive.
    if (color.isValid())
        b->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:8px 12px;}").arg(color.name(QColor::HexArgb)));
    return b;
}

} // namespace

SundialIos::SundialIos(TimeModelBindingState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("SundialIos"));
    const TimeModelBinding &b = state->binding();
    const int hours = b.maxHour - b.minHour + 1;
    // Example: minutes 0 to 59 in steps of 5 give 59 / 5 + 1 = 12 rows, 00 to 55; a step below 1
    // counts as 1.
    const int minutes = (b.maxMinute - b.minMinute) / std::max(1, b.minuteStep) + 1;
    const int minHour = b.minHour, minMinute = b.minMinute, step = std::max(1, b.minuteStep);
    m_hours = new WheelPicker(hours, [minHour](int i) { return twoDigits(minHour + i); },
                              state->time().hour - b.minHour, kRowHeight, kWheelHeight, this);
    // The starting row rounds down: minute 37 with step 5 starts on row 7, shown as 35.
    m_minutes = new WheelPicker(minutes, [minMinute, step](int i) { return twoDigits(minMinute + i * step); },
                                (state->time().minute - b.minMinute) / step, kRowHeight, kWheelHeight, this);
    m_hours->setObjectName(QStringLiteral("HourWheel"));
    m_minutes->setObjectName(QStringLiteral("MinuteWheel"));
    for (WheelPicker *w : {m_hours, m_minutes}) {
        w->setFixedWidth(kWheelWidth);
        w->setOffCentreOpacity(0.25);
        w->setTextFont(AppStyle::font(20));
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(m_hours);
    auto *hourLabel = new QLabel(b.hourLabel, this);
    auto *minuteLabel = new QLabel(b.minuteLabel, this);
    row->addWidget(hourLabel);
    row->addSpacing(12);
    row->addWidget(m_minutes);
    row->addWidget(minuteLabel);
    row->addStretch(1);

    // Turning a wheel changes its part, and after this frame (while the dial is still
    // shown) selects it.
    QPointer<TimeModelBindingState> guard(state);
    connect(m_hours, &WheelPicker::currentIndexChanged, this, [this, guard, minHour](int i) {
        if (!guard)
            return;
        guard->onHourChange(minHour + i);
        // Deferred to the next event-loop pass and skipped if the dial is hidden by then, so a
        // wheel that settles as the dialog goes away selects nothing.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && isVisible())
                guard->onHourIsSelectedChange(true);
        });
    });
    connect(m_minutes, &WheelPicker::currentIndexChanged, this, [this, guard, minMinute, step](int i) {
        if (!guard)
            return;
        guard->onMinuteChange(minMinute + i * step);
        // Passing false marks the minute, not the hour, as selected.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && isVisible())
                guard->onHourIsSelectedChange(false);
        });
    });
    connect(state, &TimeModelBindingState::changed, this, &SundialIos::restyle);
    restyle();
}

void SundialIos::restyle()
{
    const QColor accent = AppStyle::theme().secondary.isValid() ? AppStyle::theme().secondary : QColor(Qt::blue);
    const QColor grey(Qt::gray);
    // The selected part takes the accent colour and the other turns grey; this runs again on every
    // state change.
    m_hours->setTextColor(m_state->hourIsSelected() ? accent : grey);
    m_minutes->setTextColor(m_state->hourIsSelected() ? grey : accent);
}

ActionButtons::ActionButtons(TimeModelBindingState *state, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ActionButtons"));
    const TimeModelBinding &b = state->binding();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *clear = textButton(b.clearText, b.clearColor, QStringLiteral("ClearButton"), this);
    auto *cancel = textButton(b.cancelText, b.cancelColor, QStringLiteral("CancelButton"), this);
    auto *ok = textButton(b.okText, b.okColor, QStringLiteral("OkButton"), this);
    DialogRoute::setDefaultButton(ok);
    row->addWidget(clear);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(ok);
    QPointer<TimeModelBindingState> guard(state);
    // A click after the state is gone does nothing.
    connect(clear, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->onClear();
    });
    connect(cancel, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->onCancel();
    });
    connect(ok, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->onOk();
    });
}

DialogRoute *showPicker(const QWidget *context, TimeModelBinding binding)
{
    // The copy is kept because binding is moved into the state below, and the dialog options still
    // need its sizes.
    const TimeModelBinding b = binding;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("Sundial"));
    // As a child of content, the state is destroyed with it.
    auto *state = new TimeModelBindingState(std::move(binding), content);

    auto *dial = new QWidget;
    auto *v = new QVBoxLayout(dial);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *banner = new DayNightBanner(state->time().hour, dial);
    v->addWidget(banner);
    auto *body = new QWidget(dial);
    body->setFixedHeight(200);
    auto *bv = new QVBoxLayout(body);
    bv->setContentsMargins(12, 12, 12, 0);
    bv->setSpacing(0);
    bv->addStretch(1); // the morning/afternoon row draws nothing on a 24-hour dial
    auto *wheels = new SundialIos(state, body);
    bv->addWidget(wheels);
    // The keys turn the hours at once; Return presses "确定".
    content->setFocusProxy(wheels->hourWheel());
    bv->addStretch(1);
    bv->addWidget(new ActionButtons(state, body));
    v->addWidget(body);
    // setHour returns at once when the hour is unchanged, so a minute change leaves the band
    // alone.
    QObject::connect(state, &TimeModelBindingState::changed, banner,
                     [banner, state] { banner->setHour(state->time().hour); });

    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    DialogRoute::Options o;
    o.barrierColor = QColor(0, 0, 0, 115); // black at 45 %
    o.maxWidth = b.maxWidth;
    o.insetX = b.insetX;
    o.insetY = b.insetY;
    o.radius = b.radius;
    o.shadow = true;
    o.expand = false;
    // A window wider than tall may be too low for the dial: it scrolls then.
    const QWidget *window = context ? context->window() : nullptr;
    if (window && window->width() > window->height()) {
        auto *scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setWidget(dial);
        scroll->setMinimumWidth(300);
        scroll->setObjectName(QStringLiteral("SundialScroll"));
        outer->addWidget(scroll);
        // Example: a 900 by 300 window with insetY 24 leaves 252, less than the dial's height, so
        // the content is 252 tall and scrolls; max keeps the limit from going negative.
        content->setMinimumHeight(std::min(dial->sizeHint().height(), std::max(0, window->height() - 2 * b.insetY)));
    } else {
        outer->addWidget(dial);
    }
    content->setMinimumWidth(300);

    DialogRoute *route = DialogRoute::open(context, content, o);
    if (!route)
        return nullptr;
    // Only a route that actually opened is handed to the state.
    state->setRoute(route);
    // Comes in over 200 ms, fading in.
    auto *fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto *anim = new QPropertyAnimation(fade, "opacity", content);
    anim->setDuration(200);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    // Clearing the effect once it is fully opaque deletes it and returns the content to normal
    // painting.
    QObject::connect(anim, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return route;
}
