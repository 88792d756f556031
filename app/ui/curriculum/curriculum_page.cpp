/*
 * Shows the timetable: a title bar whose tappable title names the shown week and semester, a
 * collapsible strip of 25 week cells, and a CurriculumWeek grid filling the rest.
 * getActiveSemester reloads the semester and class periods, sets the current and shown week,
 * redraws header and grid, then scrolls the strip; it runs at construction, after the current week
 * is moved and after the settings page closes. Choosing a week changes only m_shownWeek, slides
 * the grid in and scrolls the strip. The strip reads the page's state through its accessors and
 * reports choices through chooseWeek.
 */
#include "curriculum_page.h"

#include "curriculum_bar.h"
#include "curriculum_setting_page.h"
#include "curriculum_tap.h"
#include "curriculum_week.h"
#include "picker_util.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/log.h"
#include "utils/page_util.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

// The colour of the texts and the icon on the week strip, whose grey is the same in every
// theme: the light themes' text colour.
static QColor stripInk()
{
    // The same colour whatever AppStyle::theme() returns; it inks the strip's texts, its palette
    // and the edit icon.
    return QColor::fromRgb(0xFF000000);
}

// The 25 weeks of the strip, 80 wide each, painted in one widget. From the keyboard, Left
// and Right (Home, End) move a ring over the weeks and Space or Enter chooses the week in it.

class CurriculumWeekStrip : public QWidget {
public:
    // Created with no parent; the scroll area's setWidget gives it one. Its width is 25 × 80 =
    // 2000 px.
    explicit CurriculumWeekStrip(CurriculumPage *page) : QWidget(), m_page(page)
    {
        setObjectName(QStringLiteral("CurriculumWeekStrip"));
        setFixedSize(CurriculumPage::kWeekCount * 80, CurriculumPage::kStripHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("选择周"));
    }
    // The week under the keyboard's ring (1 to 25).
    int focusWeek() const { return m_focusWeek; }
    // The week is clamped to 1..25, and with reveal the cell's centre is scrolled into view: week
    // 3 gives x = 2 × 80 + 40 = 200, kept visible with 60 px to spare on each side.
    void setFocusWeek(int week, bool reveal = true)
    {
        m_focusWeek = std::clamp(week, 1, CurriculumPage::kWeekCount);
        if (auto *scroll = m_page->strip(); scroll && reveal)
            scroll->ensureVisible((m_focusWeek - 1) * 80 + 40, height() / 2, 60, 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a semester neither the shown-week highlight nor the "(本周)" mark is drawn; the
        // numbers still are.
        const bool known = m_page->semester().has_value();
        for (int w = 1; w <= CurriculumPage::kWeekCount; ++w) {
            const QRectF cell((w - 1) * 80, 0, 80, height());
            if (known && w == m_page->shownWeek()) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(255, 255, 255, 150));
                p.drawRoundedRect(cell.adjusted(4, 8, -4, -8), 8, 8);
            }
            p.setPen(stripInk());
            const QFont small = AppStyle::font(14), big = AppStyle::font(26);
            const QFontMetricsF fs(small), fb(big);
            const QString number = QString::number(w);
            // The small "第" and "周" and the big number are measured together so the group is
            // centred in the 80 px cell on one baseline 52 px down.
            const double total = fs.horizontalAdvance(QStringLiteral("第周")) + fb.horizontalAdvance(number);
            double x = cell.center().x() - total / 2;
            const double base = cell.top() + 52;
            p.setFont(small);
            p.drawText(QPointF(x, base), QStringLiteral("第"));
            x += fs.horizontalAdvance(QStringLiteral("第"));
            p.setFont(big);
            p.drawText(QPointF(x, base), number);
            x += fb.horizontalAdvance(number);
            p.setFont(small);
            p.drawText(QPointF(x, base), QStringLiteral("周"));
            // The current-week mark sits just under the baseline, centred in the cell.
            if (known && w == m_page->currentWeek()) {
                p.setFont(AppStyle::font(12));
                p.drawText(QRectF(cell.left(), base + 4, cell.width(), 20), Qt::AlignHCenter | Qt::AlignTop,
                           QStringLiteral("(本周)"));
            }
            if (hasFocus() && w == m_focusWeek)
                CurriculumTap::paintFocusRing(p, cell.adjusted(2, 4, -2, -4), CurriculumTap::ringColor(), 8);
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release outside the strip, after dragging off, chooses nothing.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
            return;
        // Each cell is 80 px wide: x = 175 gives 175 / 80 + 1 = week 3.
        const int week = int(e->position().x()) / 80 + 1;
        m_focusWeek = std::clamp(week, 1, CurriculumPage::kWeekCount);
        m_page->chooseWeek(week);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Any modifier other than the keypad flag sends the key to QWidget, so modified keys are
        // left to it.
        if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QWidget::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_Left: setFocusWeek(m_focusWeek - 1); break;
        case Qt::Key_Right: setFocusWeek(m_focusWeek + 1); break;
        case Qt::Key_Home: setFocusWeek(1); break;
        case Qt::Key_End: setFocusWeek(CurriculumPage::kWeekCount); break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Auto-repeat is ignored, so holding Enter chooses the week once.
            if (!e->isAutoRepeat())
                m_page->chooseWeek(m_focusWeek);
            break;
        // Unhandled keys return here, before the accept below.
        default: QWidget::keyPressEvent(e); return;
        }
        e->accept();
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        // The ring starts on the week shown; a click does not scroll the strip under it.
        if (m_page->shownWeek() >= 1 && m_page->shownWeek() <= CurriculumPage::kWeekCount)
            m_focusWeek = m_page->shownWeek();
        // Only keyboard focus scrolls the ring into view.
        setFocusWeek(m_focusWeek, e->reason() != Qt::MouseFocusReason);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }

private:
    CurriculumPage *m_page;
    int m_focusWeek = 1;
};

namespace {
// The tappable title: the week line with its arrow over the semester's label. Its focus
// ring is white, on the title bar's colour.
class TitleBox : public CurriculumTap {
public:
    using CurriculumTap::CurriculumTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the focus ring is painted; the background is the bar's.
        if (!hasFocus())
            return;
        QPainter p(this);
        CurriculumTap::paintFocusRing(p, rect(), QColor(255, 255, 255, 230), 4);
    }
};

void openTimetable(const QWidget *context)
{
    PageUtil::pushPage(context, new CurriculumPage);
}

// Asks for the enrolment year: the year picked in the date dialog's decade view, under a
// caption that says what is asked.
void askEnterYear(const QWidget *context, std::function<void(const QDate &)> picked)
{
    // Today is both the dialog's starting date and the value passed after the callback.
    const QDate today = Clock::today();
    DialogUtil::showDateSelectDialog(context, false, CalendarPicker::View::Decade, today, std::move(picked), today,
                                     std::nullopt, QStringLiteral("请选择入学年份"));
}
} // namespace

// A failed read of the year opens nothing. A stored year opens the timetable at once; otherwise
// the year is asked first.
void CurriculumPage::push(const QWidget *context)
{
    std::optional<qint64> year;
    try {
        year = DatabaseProvider::current().tMemberDao().getEnterYear();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the enrolment year cannot be read: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (year) {
        openTimetable(context);
        return;
    }
    // The context may be destroyed while the dialog is open; the QPointer keeps the page from
    // opening on it.
    QPointer<const QWidget> ctx(context);
    askEnterYear(context, [ctx](const QDate &picked) {
        auto &db = DatabaseProvider::current();
        try {
            // Both or neither: a semester stored without the year would be made again at
            // the next open, which asks for the year again.
            if (!db.runWrite([&] {
                    db.tSemesterDao().addSemester(picked.year());
                    db.tMemberDao().setEnterYear(picked.year());
                }))
                return;
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the first semester cannot be stored: ") + QString::fromUtf8(e.what()));
            return;
        }
        if (ctx)
            openTimetable(ctx);
    });
}

CurriculumPage::CurriculumPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumPage"));
    const auto &theme = AppStyle::theme();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The bar's title is empty because setTitleWidget replaces it with the tappable box.
    auto *bar = new CurriculumBar(QString(), true, this);
    auto *titleBox = new TitleBox(bar);
    titleBox->setObjectName(QStringLiteral("TitleBox"));
    titleBox->setCursor(Qt::PointingHandCursor);
    auto *tv = new QVBoxLayout(titleBox);
    tv->setContentsMargins(0, 4, 0, 4);
    tv->setSpacing(0);
    auto *line = new QHBoxLayout;
    line->setSpacing(2);
    m_title = new QLabel(titleBox);
    m_title->setObjectName(QStringLiteral("WeekTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppStyle::font(18, true));
    line->addWidget(m_title);
    m_arrow = new QLabel(titleBox);
    line->addWidget(m_arrow);
    line->addStretch(1);
    tv->addLayout(line);
    m_subtitle = new QLabel(titleBox);
    m_subtitle->setObjectName(QStringLiteral("SemesterLabel"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(AppStyle::font(12));
    QPalette sp = m_subtitle->palette();
    sp.setColor(QPalette::WindowText, theme.primaryTitleColor);
    m_subtitle->setPalette(sp);
    tv->addWidget(m_subtitle);
    // Tapping the title opens or closes the week strip.
    titleBox->onTap = [this] { toggleStrip(); };
    bar->setTitleWidget(titleBox);
    auto *menu = bar->addIconAction(QStringLiteral("menu"), QStringLiteral("SettingsButton"), QStringLiteral("课表设置"));
    connect(menu, &QToolButton::clicked, this, &CurriculumPage::openSettings);
    v->addWidget(bar);

    m_stripBox = new QWidget(this);
    m_stripBox->setObjectName(QStringLiteral("WeekStripBox"));
    m_stripBox->setAutoFillBackground(true);
    // The strip is light grey in every theme: what is written on it is dark.
    QPalette gp = m_stripBox->palette();
    gp.setColor(QPalette::Window, QColor::fromRgb(0xFFE0E0E0));
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        gp.setColor(role, stripInk());
    m_stripBox->setPalette(gp);
    // The strip starts closed at height 0; toggleStrip animates its fixed height between 0 and
    // kStripHeight.
    m_stripBox->setFixedHeight(0);
    // A closed strip is out of the Tab order too.
    m_stripBox->hide();
    auto *sh = new QHBoxLayout(m_stripBox);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(0);
    auto *edit = new QPushButton(m_stripBox);
    edit->setObjectName(QStringLiteral("ChangeWeekButton"));
    edit->setFixedWidth(60);
    // As high as the strip: the icon and both lines show (a button is one line high).
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    edit->setFlat(true);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setToolTip(QStringLiteral("修改当前周"));
    edit->setAccessibleName(edit->toolTip());
    auto *ev = new QVBoxLayout(edit);
    ev->setContentsMargins(0, 8, 0, 8);
    ev->setSpacing(2);
    auto *editIcon = new QLabel(edit);
    editIcon->setAlignment(Qt::AlignCenter);
    editIcon->setPixmap(SvgIcon::material(QStringLiteral("edit"), stripInk(), 22));
    ev->addWidget(editIcon);
    // The line break in the plain text splits the label into two lines.
    auto *editText = new QLabel(QStringLiteral("修改\r\n当前周"), edit);
    editText->setObjectName(QStringLiteral("ChangeWeekText"));
    editText->setTextFormat(Qt::PlainText);
    editText->setAlignment(Qt::AlignCenter);
    editText->setFont(AppStyle::font(16));
    ev->addWidget(editText);
    connect(edit, &QPushButton::clicked, this, &CurriculumPage::changeCurrentWeek);
    sh->addWidget(edit);
    m_stripScroll = new CurriculumScrollArea(m_stripBox);
    m_stripScroll->setFocusPolicy(Qt::NoFocus); // its rows and cells take the focus
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->viewport()->setAutoFillBackground(false);
    // The strip holds the page so it can read the shown and current week and call chooseWeek.
    m_strip = new CurriculumWeekStrip(this);
    m_stripScroll->setWidget(m_strip);
    sh->addWidget(m_stripScroll, 1);
    v->addWidget(m_stripBox);

    m_gridHost = new QWidget(this);
    m_gridHost->setObjectName(QStringLiteral("GridHost"));
    // The grid is a hand-placed child of the host rather than in a layout, so the slide animation
    // can move it; the event filter keeps its size and updateGrid shows it.
    m_grid = new CurriculumWeek(m_gridHost);
    m_grid->hide();
    v->addWidget(m_gridHost, 1);
    m_gridHost->installEventFilter(this);

    m_stripAnimation = new QVariantAnimation(this);
    m_stripAnimation->setDuration(200);
    connect(m_stripAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &h) { m_stripBox->setFixedHeight(h.toInt()); });
    // The box is hidden only at the end of a closing animation; if it was reopened meanwhile,
    // m_stripOpen is true and it stays shown.
    connect(m_stripAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_stripOpen)
            m_stripBox->hide();
    });
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(200);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &x) { m_stripScroll->horizontalScrollBar()->setValue(x.toInt()); });
    m_slideAnimation = new QVariantAnimation(this);
    m_slideAnimation->setDuration(200);
    m_slideAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The slide moves the grid's x from ± one host width to 0.
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &x) { m_grid->move(x.toInt(), 0); });

    getActiveSemester();
}

QString CurriculumPage::titleText() const
{
    // Shown week 5 with current week 7 gives "第5周(非本周)".
    QString t = QStringLiteral("第") + QString::number(m_shownWeek) + QStringLiteral("周");
    if (m_shownWeek != m_currentWeek)
        t += QStringLiteral("(非本周)");
    return t;
}

void CurriculumPage::refreshHeader()
{
    const auto &theme = AppStyle::theme();
    m_title->setText(titleText());
    QColor c = theme.primaryTitleColor;
    // A week other than the current one is shown at 60% opacity.
    if (m_shownWeek != m_currentWeek)
        c.setAlphaF(0.6);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, c);
    m_title->setPalette(p);
    m_arrow->setPixmap(SvgIcon::material(m_stripOpen ? QStringLiteral("keyboard_arrow_up")
                                                     : QStringLiteral("keyboard_arrow_down"),
                                         theme.primaryTitleColor, 22));
    m_subtitle->setText(m_label);
    // The strip is repainted because its highlight and mark depend on both weeks.
    m_strip->update();
}

void CurriculumPage::getActiveSemester()
{
    auto &db = DatabaseProvider::current();
    // Cleared first, so a failed read leaves no semester rather than the old one.
    m_semester.reset();
    try {
        m_semester = db.tSemesterDao().getSemester();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the active semester cannot be read: ") + QString::fromUtf8(e.what()));
    }
    if (m_semester) {
        // A week that cannot be worked out becomes 0, which matches no cell from 1 to 25, so
        // nothing is highlighted.
        m_currentWeek = CurriculumUtil::getWeekBySemester(m_semester).value_or(0);
        m_shownWeek = m_currentWeek;
        m_label = CurriculumUtil::getSemesterLabel(m_semester->year.value_or(0), m_semester->semester.value_or(0));
    } else {
        m_currentWeek = 0;
        m_shownWeek = 0;
        m_label.clear();
    }
    m_periods.clear();
    try {
        m_periods = db.tSerialDao().getList();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the class periods cannot be read: ") + QString::fromUtf8(e.what()));
    }
    refreshHeader();
    // A reload redraws the grid in place, without a slide.
    updateGrid(false, 0);
    QPointer<CurriculumPage> self(this);
    // Deferred to the event loop so the page has its size and the strip's scroll range is set
    // before the target is clamped.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->weekScrollTo();
    });
}

void CurriculumPage::updateGrid(bool slide, int direction)
{
    // With no semester, or one whose maxSerial tests false, the grid is hidden and nothing else is
    // set.
    if (!m_semester || !m_semester->maxSerial) {
        m_grid->hide();
        return;
    }
    m_grid->setInputs(m_periods, m_semester->fWeekDate.value_or(QString()), *m_semester, m_shownWeek);
    m_grid->setGeometry(m_gridHost->rect());
    m_grid->show();
    // The slide needs a direction and a host with width; direction 1, a later week, starts the
    // grid one host width to the right.
    if (slide && direction != 0 && m_gridHost->width() > 0) {
        m_slideAnimation->stop();
        m_slideAnimation->setStartValue(direction * m_gridHost->width());
        m_slideAnimation->setEndValue(0);
        m_slideAnimation->start();
    }
}

void CurriculumPage::toggleStrip()
{
    m_stripOpen = !m_stripOpen;
    m_stripAnimation->stop();
    if (m_stripOpen)
        m_stripBox->show();
    // Starting from the present height lets a toggle during the animation turn back from where the
    // box is.
    m_stripAnimation->setStartValue(m_stripBox->height());
    m_stripAnimation->setEndValue(m_stripOpen ? kStripHeight : 0);
    m_stripAnimation->start();
    refreshHeader();
    if (m_semester)
        m_grid->setInputs(m_periods, m_semester->fWeekDate.value_or(QString()), *m_semester, m_shownWeek);
}

void CurriculumPage::chooseWeek(int week)
{
    const int before = m_shownWeek;
    m_shownWeek = week;
    refreshHeader();
    // A later week slides in from the right, an earlier one from the left, the same week does not
    // slide.
    updateGrid(true, week > before ? 1 : week < before ? -1 : 0);
    weekScrollTo();
}

void CurriculumPage::weekScrollTo()
{
    const int w = m_shownWeek;
    const int W = width();
    auto *bar = m_stripScroll->horizontalScrollBar();
    // The cell centre 80w − 40 is placed (W − 80) / 2 from the strip's left edge, then clamped to
    // the scroll range: for W = 440 and week 5 the centre 360 gives value 180.
    const int target = std::clamp(80 * w - (W - 80) / 2 - 40, bar->minimum(), bar->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

bool CurriculumPage::storeMovedWeek(const QString &firstWeekDate, int current, int picked)
{
    // An empty result from moveFirstWeek stores nothing and returns false.
    const QString moved = CurriculumUtil::moveFirstWeek(firstWeekDate, current, picked);
    if (moved.isEmpty())
        return false;
    try {
        auto &database = DatabaseProvider::current();
        if (!database.runWrite([&] { database.tSemesterDao().changeSemester(moved); }))
            return false;
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the first-week date cannot be stored: ") + QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void CurriculumPage::changeCurrentWeek()
{
    // Without a semester there is no first-week date to move.
    if (!m_semester)
        return;
    // The current week is captured now, so the move is measured from the week that was current
    // when the picker opened.
    const int current = m_currentWeek;
    QPointer<CurriculumPage> self(this);
    PickerUtil::pickWeeks(this, current, [self, current](std::optional<int> picked) {
        if (!self || !picked || !self->m_semester)
            return;
        // The page reloads only after the new first-week date was stored.
        if (CurriculumPage::storeMovedWeek(self->m_semester->fWeekDate.value_or(QString()), current, *picked))
            self->getActiveSemester();
    });
}

void CurriculumPage::openSettings()
{
    auto *page = new CurriculumSettingPage;
    CurriculumSettingPage::open(this, page);
    if (auto *route = DialogRoute::of(page))
        connect(route, &DialogRoute::closed, this, [this](const QVariant &) { getActiveSemester(); });
}

bool CurriculumPage::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the hand-placed grid the size of its host; the filter lets the event go on.
    if (watched == m_gridHost && event->type() == QEvent::Resize)
        m_grid->resize(m_gridHost->size());
    return QWidget::eventFilter(watched, event);
}
