/*
 * Lays out the focus timer tab: a title bar with mode tabs or a title, a body with the progress
 * ring, a task chip, the time and an immersive chip, a main button and an end button beside or
 * under the ring, and a white-noise control at the bottom left. TomatoPageState holds the timer
 * state. Its change signal, database changes, setting changes and theme changes all lead to
 * refresh. refresh restyles every part from the state and then calls placeBody, which does all
 * geometry by hand from the tab's size. A looping animation turns the noise picture while the
 * state says so.
 */
#include "tomato_page.h"

#include "generated/l10n.h"
#include "gradient_circular_progress_indicator.h"
#include "immersive_focus_page.h"
#include "provider/database_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/tomato_setting_provider.h"
#include "responsive.h"
#include "tomato_page_state.h"
#include "tomato_setting_page.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/page_util.h"
#include "utils/string_util.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Height of the title bar and of each mode tab.
constexpr int kTitleHeight = 56;

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// Builds a stylesheet colour with alpha as 0–255. For example, white at alphaF 0.8 becomes
// rgba(255,255,255,204).
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The chosen track's round picture, turned by the page's animation.
class NoisePicture : public QAbstractButton {
public:
    // A 50×50 round button. The track picture is clipped to a circle of radius 23, and the outline
    // ring has radius 24.
    explicit NoisePicture(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("WhiteNoisePicture"));
        setFixedSize(50, 50);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("选择白噪音"));
        setAccessibleName(QStringLiteral("选择白噪音"));
    }
    void setPicture(const QString &assetPath)
    {
        // The same asset path is not loaded again, so refresh can call this on every pass without
        // re-rendering the picture.
        if (assetPath == m_path)
            return;
        m_path = assetPath;
        m_pixmap = SvgIcon::asset(assetPath, QSize(48, 48), devicePixelRatioF());
        update();
    }
    void setAngle(double degrees)
    {
        m_angle = degrees;
        update();
    }
    double angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const auto &theme = AppStyle::theme();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.cardColor.isValid() ? theme.cardColor : QColor(Qt::white));
        p.drawEllipse(QRectF(0, 0, 50, 50));
        // The painter is moved to the centre and turned there, so the picture spins in place and
        // the clip circle turns with it.
        p.translate(25, 25);
        p.rotate(m_angle);
        QPainterPath clip;
        clip.addEllipse(QPointF(0, 0), 23, 23);
        p.setClipPath(clip);
        if (!m_pixmap.isNull())
            p.drawPixmap(QRectF(-24, -24, 48, 48), m_pixmap, QRectF(QPointF(0, 0), m_pixmap.size()));
        p.setClipping(false);
        // With keyboard focus the outline is fully opaque and 3 wide; otherwise it is 60% opaque
        // and 2 wide.
        p.setPen(QPen(withAlpha(theme.secondary, hasFocus() ? 1.0 : 0.6), hasFocus() ? 3 : 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), 24, 24);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Space presses a button already; Enter does here too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && !(event->modifiers() & ~Qt::KeypadModifier)) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    QString m_path;
    QPixmap m_pixmap;
    double m_angle = 0;
};

// A 40×40 icon-only button. When it has keyboard focus it shows a round 2-pixel border in the icon
// colour at 80% opacity.
QToolButton *flatIconButton(QWidget *parent, const QString &name, const QString &icon, const QColor &color)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 40);
    b->setIcon(SvgIcon::materialIcon(icon, color, 24));
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                    "QToolButton:focus{border:2px solid %1;border-radius:20px;}")
                         .arg(rgba(withAlpha(color, 0.8))));
    return b;
}

} // namespace

TomatoPage::TomatoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TomatoPage"));
    // The page passes itself to the state as its parent and as a second constructor argument.
    m_state = new TomatoPageState(this, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = buildTitleBar();
    column->addWidget(m_titleBar);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("TomatoBody"));
    column->addWidget(m_body, 1);
    m_ringArea = buildRingArea();
    m_buttons = buildButtons();
    m_noise = buildWhiteNoiseWidget();
    // The body is filtered by this page.
    m_body->installEventFilter(this);

    m_rotation = new QVariantAnimation(this);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    // One full turn takes ten seconds, and a loop count of −1 repeats forever until stop or pause.
    m_rotation->setDuration(10'000);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toDouble();
        static_cast<NoisePicture *>(m_noisePicture)->setAngle(m_angle);
    });
    connect(m_state, &TomatoPageState::rotationChanged, this, [this](bool turning) {
        if (turning) {
            // A paused animation resumes from the angle it stopped at. A stopped one starts again
            // from 0.
            if (m_rotation->state() == QAbstractAnimation::Paused)
                m_rotation->resume();
            else if (m_rotation->state() == QAbstractAnimation::Stopped)
                m_rotation->start();
        } else if (m_rotation->state() == QAbstractAnimation::Running) {
            m_rotation->pause(); // the picture keeps its angle
        }
    });

    connect(m_state, &TomatoPageState::changed, this, &TomatoPage::refresh);
    connect(&DatabaseProvider::current(), &ChangeNotifier::changed, this, &TomatoPage::refresh);
    connect(&ThemeWrapper::of<TomatoSettingProvider>(), &ChangeNotifier::changed, this, &TomatoPage::refresh);
    // "Resumed" is the active state, "paused" hidden or suspended.
    connect(qApp, &QGuiApplication::applicationStateChanged, m_state,
            &TomatoPageState::didChangeAppLifecycleState);
    // A new theme, dark mode or text size: the colours come from the style the frame has
    // applied, so the page restyles once it is in place (the theme holder notifies before).
    AppStyle::follow(this, [this] { refresh(); });
}

TomatoPage::~TomatoPage()
{
    // The lifecycle connection is cut first so that no app-state change reaches the state while it
    // is being deleted.
    disconnect(qApp, &QGuiApplication::applicationStateChanged, m_state, nullptr);
    m_rotation->stop();
    delete m_state; // releases the noise player, the ticker and the keep-awake switch
    // With m_state null, any refresh that arrives during teardown returns at once.
    m_state = nullptr;
}

double TomatoPage::getCircleRadius(const QSize &window, double topInset)
{
    // A tall window takes a third of its width. A wide one takes half of what is left of its
    // height after the inset and 88. For example, 390×844 gives 130, and 1280×800 with no inset
    // gives 356, which then becomes 200.
    double r = window.height() > window.width() ? window.width() / 3.0
                                                : (window.height() - topInset - 88) / 2.0;
    if (r > 150)
        r = 200;
    // Whatever the window, the radius is never below the stroke width of 12.
    return std::max(r, GradientCircularProgressIndicator::kStrokeWidth);
}

QAbstractButton *TomatoPage::modeTab(int index) const
{
    // An index outside the tabs gives nullptr rather than failing.
    return m_tabButtons.value(index);
}

bool TomatoPage::isPictureTurning() const
{
    return m_rotation->state() == QAbstractAnimation::Running;
}

// ---- building ----

QWidget *TomatoPage::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TomatoTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(kTitleHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(0);

    m_modeTabs = new QWidget(bar);
    m_modeTabs->setObjectName(QStringLiteral("TomatoModeTabs"));
    auto *tabs = new QHBoxLayout(m_modeTabs);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(8);
    const QString labels[2] = {QStringLiteral("番茄倒计时"), QStringLiteral("正计时")};
    for (int i = 0; i < 2; ++i) {
        auto *tab = new QToolButton(m_modeTabs);
        tab->setObjectName(QStringLiteral("TomatoModeTab%1").arg(i));
        tab->setText(labels[i]);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFixedHeight(kTitleHeight);
        // Tab 0 switches to the count-down mode and tab 1 to the count-up mode. Their order in
        // m_tabButtons is what modeTab and refresh index by.
        connect(tab, &QToolButton::clicked, this, [this, i] { m_state->setCountDown(i == 0); });
        tabs->addWidget(tab);
        m_tabButtons << tab;
    }
    row->addWidget(m_modeTabs);

    m_title = new QLabel(S::of(this).pageIndex3(), bar);
    m_title->setObjectName(QStringLiteral("TomatoTitle"));
    m_title->setTextFormat(Qt::PlainText);
    row->addWidget(m_title);
    row->addStretch(1);

    // The statistics are tab 5 of the root page on a desktop: only the settings here.
    m_settingsButton = flatIconButton(bar, QStringLiteral("TomatoSettingsButton"), QStringLiteral("settings_outlined"),
                                      Qt::white);
    m_settingsButton->setToolTip(QStringLiteral("番茄钟设置"));
    m_settingsButton->setAccessibleName(QStringLiteral("番茄钟设置"));
    connect(m_settingsButton, &QAbstractButton::clicked, this,
            [this] { PageUtil::openPage(this, new TomatoSettingPage); });
    row->addWidget(m_settingsButton);
    return bar;
}

QWidget *TomatoPage::buildRingArea()
{
    auto *area = new QWidget(m_body);
    area->setObjectName(QStringLiteral("TomatoRingArea"));
    m_ring = new GradientCircularProgressIndicator(area);

    auto *todo = new QToolButton(area);
    todo->setObjectName(QStringLiteral("TomatoTodoChip"));
    todo->setCursor(Qt::PointingHandCursor);
    todo->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(todo, &QToolButton::clicked, this, &TomatoPage::openTodoSelect);
    m_todoChip = todo;

    m_time = new QLabel(area);
    m_time->setObjectName(QStringLiteral("TomatoTime"));
    m_time->setAlignment(Qt::AlignCenter);
    m_time->setTextFormat(Qt::PlainText);

    auto *immersive = new QToolButton(area);
    immersive->setObjectName(QStringLiteral("TomatoImmersiveChip"));
    immersive->setText(QStringLiteral("沉浸模式"));
    immersive->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    immersive->setIconSize(QSize(14, 14));
    immersive->setCursor(Qt::PointingHandCursor);
    connect(immersive, &QToolButton::clicked, this, &TomatoPage::openImmersive);
    m_immersiveChip = immersive;
    return area;
}

QWidget *TomatoPage::buildButtons()
{
    auto *box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("TomatoButtons"));
    m_mainButton = new QPushButton(box);
    m_mainButton->setObjectName(QStringLiteral("TomatoMainButton"));
    m_mainButton->setCursor(Qt::PointingHandCursor);
    connect(m_mainButton, &QPushButton::clicked, m_state, &TomatoPageState::onMainButton);
    m_endButton = new QPushButton(QStringLiteral("结束"), box);
    m_endButton->setObjectName(QStringLiteral("TomatoEndButton"));
    m_endButton->setCursor(Qt::PointingHandCursor);
    m_endButton->setFlat(true);
    connect(m_endButton, &QPushButton::clicked, m_state, &TomatoPageState::onEndButton);
    return box;
}

QWidget *TomatoPage::buildWhiteNoiseWidget()
{
    auto *box = new QWidget(m_body);
    box->setObjectName(QStringLiteral("WhiteNoiseWidget"));
    // The box is 137 wide. The pill starts 25 in, at the picture's centre, so the 50-wide picture
    // covers the pill's left end.
    box->setFixedSize(25 + 112, 50);

    auto *pill = new QWidget(box);
    pill->setObjectName(QStringLiteral("WhiteNoisePill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setGeometry(25, 5, 112, 40);
    auto *row = new QHBoxLayout(pill);
    // The left margin of 30 keeps the track name clear of the part of the picture that overlaps
    // the pill.
    row->setContentsMargins(30, 0, 4, 0);
    row->setSpacing(0);
    m_noiseName = new QLabel(pill);
    m_noiseName->setObjectName(QStringLiteral("WhiteNoiseName"));
    m_noiseName->setTextFormat(Qt::PlainText);
    row->addWidget(m_noiseName, 1);
    auto *button = new QToolButton(pill);
    button->setObjectName(QStringLiteral("WhiteNoiseButton"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(32, 32);
    connect(button, &QToolButton::clicked, m_state, &TomatoPageState::onWhiteNoiseButton);
    row->addWidget(button);
    m_noiseButton = button;

    auto *picture = new NoisePicture(box);
    picture->move(0, 0);
    connect(picture, &QAbstractButton::clicked, this, &TomatoPage::openWhiteNoiseList);
    m_noisePicture = picture;
    // The picture is raised so that it stays drawn over the pill it overlaps.
    picture->raise();
    return box;
}

// ---- actions ----

void TomatoPage::openTodoSelect()
{
    // In a rest phase the chip is disabled and this returns, so no chooser opens.
    if (!m_state->isFocus)
        return; // "休息" does nothing
    // The task chosen, or none with the chooser's clear action, is credited from now on.
    DialogUtil::showTodoSelectDialog(this, [](const std::optional<Todo> &todo) {
        DatabaseProvider::current().setSelectedTodo(todo);
    });
}

void TomatoPage::openImmersive()
{
    // Immersive mode opens only while the timer runs, and the state is told before the view is
    // pushed.
    if (!m_state->isRunning)
        return;
    m_state->enterImmersive();
    auto *view = new ImmersiveFocusPage;
    PageUtil::pushPage(this, view);
    // The view gets the focus so that its Esc handling receives key presses right away.
    view->setFocus(Qt::OtherFocusReason);
}

void TomatoPage::openWhiteNoiseList()
{
    QStringList pictures, names;
    for (int i = 0; i < TomatoPageState::kTrackCount; ++i) {
        pictures << QString::fromUtf8(TomatoPageState::track(i).picture);
        names << QString::fromUtf8(TomatoPageState::track(i).name);
    }
    // The choice is only applied if the state still exists when the dialog reports a row.
    QPointer<TomatoPageState> state(m_state);
    DialogUtil::showBottomSingleSelectDialogWithIcon(this, pictures, names, [state](int index) {
        if (state)
            state->chooseWhiteNoise(index);
    });
}

// ---- layout and look ----

void TomatoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

void TomatoPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeBody();
}

void TomatoPage::placeBody()
{
    // The buttons first: the ring leaves them their room.
    m_mainButton->adjustSize();
    m_endButton->adjustSize();
    // Both buttons are centred in a box as wide as the wider of the two.
    const int buttonsWidth = std::max(m_mainButton->width(), m_endButton->width());
    const int w = m_body->width(), h = m_body->height();

    // The ring's radius and the layout's shape come from the tab (beside the side rail, a
    // window's size is not the tab's). Where the tab is too small for the ring and the
    // buttons side by side (or one above the other), the ring is made smaller.
    const QSize tab = size();
    m_tall = tab.height() > tab.width();
    // A wide layout with the end button hidden leaves no room for it, so the main button alone is
    // centred beside the ring.
    const bool keepEndSpace = m_tall || m_endButton->isVisibleTo(m_buttons);
    const int buttonsHeight = m_mainButton->height() + (keepEndSpace ? 8 + m_endButton->height() : 0);
    double radius = getCircleRadius(tab);
    // For example, take a 400×800 tab with a body of 400×744 and buttons 56 and 30 high: the
    // buttons take 94, the radius is min(133.3, 200, 313) = 133.3, and the ring's side is 267.
    if (m_tall)
        radius = std::min({radius, double(w / 2), double((h - 24 - buttonsHeight) / 2)});
    else
        radius = std::min({radius, double((w - 2 * buttonsWidth) / 2), double(h / 2)});
    m_radius = std::max(radius, GradientCircularProgressIndicator::kStrokeWidth);
    const int side = int(std::ceil(2 * m_radius));
    m_ring->setRadius(m_radius);
    m_ringArea->setFixedSize(side, side);
    m_ring->move(0, 0);

    placeTodoChip();
    // Over the ring's centre, a column of height r spaced evenly: chip, time, immersive chip.
    const QList<QWidget *> column{m_todoChip, m_time, m_immersiveChip};
    int total = 0;
    for (QWidget *w : column) {
        w->adjustSize();
        total += w->height();
    }
    // The column is at least r tall. With r = 133 and items 24, 48 and 24 high, the 37 left over
    // gives four gaps of 9.25, and the first item sits at 67 + 9.25.
    const double colHeight = std::max<double>(m_radius, total);
    const double gap = (colHeight - total) / (column.size() + 1);
    double y = (side - colHeight) / 2 + gap;
    for (QWidget *w : column) {
        w->move((side - w->width()) / 2, int(y));
        y += w->height() + gap;
    }

    // The buttons: the main one, a gap of 8 and "结束".
    m_buttons->setFixedSize(buttonsWidth, buttonsHeight);
    m_mainButton->move((buttonsWidth - m_mainButton->width()) / 2, 0);
    m_endButton->move((buttonsWidth - m_endButton->width()) / 2, m_mainButton->height() + 8);

    if (m_tall) {
        const double free = std::max(0, h - side - 24);
        // The space above the ring and the buttons' area share what is left 8 : 10, but the
        // buttons' area is never less than the buttons, so that they do not cover the ring.
        const int buttonsArea = std::min(int(free), std::max(int(free * 10 / 18), buttonsHeight));
        const int top = int(free) - buttonsArea;
        m_ringArea->move((w - side) / 2, top);
        m_buttons->move((w - buttonsWidth) / 2, top + side + (buttonsArea - buttonsHeight) / 2);
    } else {
        // The ring is centred across the width and the buttons are centred in the strip to its
        // right, which is as wide as the gap on the left.
        const int share = std::max(0, (w - side) / 2);
        m_ringArea->move(share, (h - side) / 2);
        m_buttons->move(share + side + (share - buttonsWidth) / 2, (h - buttonsHeight) / 2);
    }
    // The noise control sits 24 from the left and bottom edges and is raised over the ring area
    // and the buttons.
    m_noise->move(24, h - 24 - m_noise->height());
    m_noise->raise();
}

// The chip is at most 1.4 r wide; a longer title is cut with an ellipsis and shown whole
// on hover. The text is the title as typed ("&" doubled, so that it shows as "&").
void TomatoPage::placeTodoChip()
{
    // The chip can be at most 1.4 r wide. For r = 133.3 that is 186.
    const int maxWidth = std::max(0, int(m_radius * 1.4));
    m_todoChip->setMaximumWidth(maxWidth);
    const QFontMetrics fm(m_todoChip->font());
    m_todoChip->setText(StringUtil::buttonText(m_todoChipTitle));
    // What the chip adds around its text: border and padding.
    const int chrome = m_todoChip->sizeHint().width() - fm.size(Qt::TextShowMnemonic, m_todoChip->text()).width();
    const QString shown = fm.elidedText(m_todoChipTitle, Qt::ElideRight, std::max(0, maxWidth - chrome));
    if (shown != m_todoChipTitle)
        m_todoChip->setText(StringUtil::buttonText(shown));
    // The tool tip is set only when the title was cut, and the accessible name always holds the
    // whole title.
    m_todoChip->setToolTip(shown != m_todoChipTitle ? StringUtil::plainToolTip(m_todoChipTitle) : QString());
    m_todoChip->setAccessibleName(m_todoChipTitle);
}

void TomatoPage::refresh()
{
    // Nothing is restyled once the destructor has released the state.
    if (!m_state)
        return;
    const auto &theme = AppStyle::theme();
    const QColor accent = theme.secondary;
    const TomatoPageState &s = *m_state;

    // Title bar: the mode tabs while idle, else the title.
    m_titleBar->setStyleSheet(QStringLiteral("#TomatoTitleBar{background:%1;}").arg(theme.primary.name()));
    const bool idle = s.isIdle();
    // While idle the mode tabs show and the title is hidden. In any other state it is the reverse.
    m_modeTabs->setVisible(idle);
    m_title->setVisible(!idle);
    const QColor titleColor = theme.primaryTitleColor.isValid() ? theme.primaryTitleColor : QColor(Qt::white);
    m_title->setFont(AppStyle::font(16, true));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(titleColor)));
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        QAbstractButton *tab = m_tabButtons[i];
        // Tab 0 is selected exactly when the state is counting down, and tab 1 otherwise. The
        // selected tab gets a white underline and full title colour, the other 70% opacity.
        const bool selected = (i == 0) == s.isCountDown;
        tab->setChecked(selected);
        tab->setFont(AppStyle::font(16, true));
        tab->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;color:%1;padding:0 4px;"
                                          "border-bottom:2px solid %2;}")
                               .arg(rgba(selected ? titleColor : withAlpha(titleColor, 0.7)),
                                    selected ? QStringLiteral("white") : QStringLiteral("transparent")));
    }

    // The ring and the time.
    m_ring->setColors({accent, accent});
    m_ring->setBackgroundColor(withAlpha(theme.bodyTextColor, 0.1));
    m_ring->setValue(s.progress());
    QFont digits(QStringLiteral("BebasNeue"));
    digits.setBold(true);
    // The digits are 48 pixels on small layouts, 64 on medium ones and 80 otherwise.
    digits.setPixelSize(Responsive::isSmall(this) ? 48 : Responsive::isMedium(this) ? 64 : 80);
    m_time->setFont(digits);
    m_time->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(theme.textColor)));
    m_time->setText(s.shownText());

    // The task chip: the task credited, or "专注"; "休息" in a rest phase.
    if (s.isFocus) {
        const auto &selected = DatabaseProvider::current().selectedTodo;
        // The chip shows the title of the task stored as selected in the database provider, or
        // "专注" when no task is selected.
        m_todoChipTitle = selected ? selected->title : QStringLiteral("专注");
        m_todoChip->setEnabled(true);
        m_todoChip->setCursor(Qt::PointingHandCursor);
        m_todoChip->setFont(AppStyle::font(13));
        m_todoChip->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:4px;background:%2;"
                                                 "color:%3;padding:2px 8px;}")
                                      .arg(rgba(withAlpha(accent, 0.6)), rgba(withAlpha(accent, 0.08)),
                                           rgba(accent)));
    } else {
        m_todoChipTitle = QStringLiteral("休息");
        // In a rest phase the chip is disabled and grey, which matches openTodoSelect's early
        // return.
        m_todoChip->setEnabled(false);
        m_todoChip->setFont(AppStyle::font(13));
        m_todoChip->setStyleSheet(QStringLiteral("QToolButton{border:1px solid rgba(128,128,128,120);"
                                                 "border-radius:4px;background:rgba(128,128,128,30);"
                                                 "color:rgba(128,128,128,255);padding:2px 8px;}"));
    }

    // The immersive chip is visible only while the timer runs, the same condition openImmersive
    // checks.
    m_immersiveChip->setVisible(s.isRunning);
    m_immersiveChip->setFont(AppStyle::font(12));
    m_immersiveChip->setIcon(SvgIcon::materialIcon(QStringLiteral("aspect_ratio"), theme.bodyTextColor, 14));
    m_immersiveChip->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:12px;background:%2;"
                                                  "color:%3;padding:2px 10px;}")
                                       .arg(rgba(withAlpha(theme.bodyTextColor, 0.2)),
                                            rgba(withAlpha(theme.bodyTextColor, 0.05)), rgba(theme.bodyTextColor)));

    // The buttons.
    m_mainButton->setText(s.mainButtonText());
    m_mainButton->setFont(AppStyle::font(16, true));
    const int padY = Responsive::isMobile() ? 12 : 20;
    m_mainButton->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:24px;background:%1;color:white;"
                                               "padding:%2px 64px;}")
                                    .arg(rgba(accent))
                                    .arg(padY));
    // Whether the end button is visible here feeds into placeBody's keepEndSpace test on the next
    // layout.
    m_endButton->setVisible(s.showsEndButton());
    m_endButton->setFont(AppStyle::font(14, true));
    m_endButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;color:%1;"
                                              "padding:%2px 56px;}")
                                   .arg(rgba(theme.bodyTextColor))
                                   .arg(Responsive::isMobile() ? 4 : 12));

    // The white-noise control.
    const WhiteNoiseTrack &track = TomatoPageState::track(s.whiteNoiseIndex);
    static_cast<NoisePicture *>(m_noisePicture)->setPicture(QString::fromUtf8(track.picture));
    m_noiseName->setText(QString::fromUtf8(track.name));
    m_noiseName->setFont(AppStyle::font(13));
    m_noiseName->setStyleSheet(QStringLiteral("color:%1;").arg(rgba(theme.textColor)));
    // The button shows pause only when all three hold: a focus phase, a running timer and white
    // noise switched on. Otherwise it shows play.
    const bool playing = s.isFocus && s.isRunning && s.isWhiteNoiseOn;
    m_noiseButton->setProperty("playing", playing);
    m_noiseButton->setIcon(SvgIcon::materialIcon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                                 accent, 22));
    const QString noiseAction = playing ? QStringLiteral("暂停白噪音") : QStringLiteral("播放白噪音");
    m_noiseButton->setToolTip(noiseAction);
    m_noiseButton->setAccessibleName(noiseAction);
    m_noiseButton->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"
                                                "QToolButton:focus{border:2px solid %1;border-radius:16px;}")
                                     .arg(rgba(accent)));
    // The pill is found by its object name, since only the box holding it is kept as a member.
    m_noise->findChild<QWidget *>(QStringLiteral("WhiteNoisePill"))
        ->setStyleSheet(QStringLiteral("#WhiteNoisePill{background:%1;border-top-right-radius:20px;"
                                       "border-bottom-right-radius:20px;}")
                            .arg(rgba(theme.cardColor.isValid() ? theme.cardColor : QColor(Qt::white))));

    // New texts, fonts and paddings change the widgets' sizes, so the layout is computed again
    // after every restyle.
    placeBody();
}
