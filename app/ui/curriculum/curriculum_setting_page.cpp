/*
 * Settings pages for the timetable: a settings list (semester, current week, sections and times),
 * a page for the number of sections, a page with one row per section and its class time, and a
 * semester chooser grouped by academic year. Each page reads its state from the current database
 * provider into members and rebuilds its rows from those members. Each edit opens a picker or
 * dialog whose callback holds a QPointer to the page, writes inside runWrite, logs and returns on
 * an exception or a false result, and re-reads only after a successful write. The settings page
 * re-reads the active semester when the semester chooser's route closes.
 */
#include "curriculum_setting_page.h"

#include "curriculum_bar.h"
#include "curriculum_list_row.h"
#include "curriculum_page.h"
#include "curriculum_tap.h"
#include "picker_util.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/log.h"
#include "utils/page_util.h"
#include "utils/toast_util.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Any exception from the DAO is logged and turned into an empty optional, so callers treat a
// failed read the same as having no active semester.
std::optional<TSemester> readActive()
{
    try {
        return DatabaseProvider::current().tSemesterDao().getSemester();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the active semester cannot be read: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// `context` is the receiver, so the connection ends when it is destroyed; the closed payload is
// ignored. If `page` has no dialog route, nothing is connected and `after` never runs.
void whenClosed(QWidget *page, QObject *context, std::function<void()> after)
{
    if (auto *route = DialogRoute::of(page))
        QObject::connect(route, &DialogRoute::closed, context, [after](const QVariant &) { after(); });
}

// White in the light themes: the theme's card.
QWidget *whitePanel(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    AppStyle::fillWithCard(panel);
    return panel;
}

// The colour goes into the Window role, which shows only because autoFillBackground is on.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, AppStyle::theme().divider);
    line->setPalette(p);
    return line;
}

// Linear search on the rows' title text; the first match wins, and null is returned when none
// matches.
CurriculumListRow *findRow(const QList<CurriculumListRow *> &rows, const QString &title)
{
    for (auto *r : rows)
        if (r->titleLabel()->text() == title)
            return r;
    return nullptr;
}

} // namespace

// ---- settings ----

CurriculumSettingPage::CurriculumSettingPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumSettingPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The bar starts with an empty title; getActiveSemester fills it with the week title.
    m_bar = new CurriculumBar(QString(), false, this);
    auto *close = m_bar->addIconAction(QStringLiteral("close"), QStringLiteral("CloseButton"), QStringLiteral("关闭"));
    connect(close, &QToolButton::clicked, this, [this] { CurriculumBar::closePage(this); });
    // Esc closes the page as the close button does.
    DialogRoute::setBackButton(close);
    v->addWidget(m_bar);
    auto *panel = whitePanel(this);
    auto *pv = new QVBoxLayout(panel);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    // The order of these titles fixes the indices 0, 1 and 2 used below for onTap and by
    // getActiveSemester for setValue; reordering them means changing those indices too.
    const QStringList titles{QStringLiteral("当前学期"), QStringLiteral("当前周数"), QStringLiteral("设置节数与时间")};
    for (int i = 0; i < titles.size(); ++i) {
        // A divider goes between rows only, never above the first one.
        if (i > 0) {
            auto *line = divider(panel);
            line->setContentsMargins(16, 0, 0, 0);
            pv->addWidget(line);
        }
        auto *row = new CurriculumListRow(titles.at(i), true, panel);
        pv->addWidget(row);
        m_rows.append(row);
    }
    m_rows.at(0)->onTap = [this] { openSemesters(); };
    m_rows.at(1)->onTap = [this] { changeCurrentWeek(); };
    m_rows.at(2)->onTap = [this] { openTimeSettings(); };
    v->addWidget(panel);
    v->addStretch(1);
    // Called last because it writes into m_bar and m_rows, which must exist by then.
    getActiveSemester();
}

void CurriculumSettingPage::open(const QWidget *context, CurriculumSettingPage *page)
{
    DialogRoute::Options o;
    // Zero insets, no radius, no shadow and expand let the route fill the whole context; with a
    // non-dismissible, transparent barrier, tapping outside does not close it, and paintEvent's
    // dimming is the only shade.
    o.maxWidth = 1 << 20;
    o.insetX = 0;
    o.insetY = 0;
    o.radius = 0;
    o.shadow = false;
    o.expand = true;
    o.barrierDismissible = false;
    o.barrierColor = Qt::transparent;
    o.background = Qt::transparent;
    DialogRoute::open(context, page, o);
}

void CurriculumSettingPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Black at alpha 100 over the whole page dims whatever lies underneath it.
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

QString CurriculumSettingPage::title() const
{
    // Week 5 gives "第5周"; with no week the number is simply left out.
    return QStringLiteral("第") + (m_week ? QString::number(*m_week) : QString()) + QStringLiteral("周");
}

CurriculumListRow *CurriculumSettingPage::row(const QString &title) const
{
    return findRow(m_rows, title);
}

void CurriculumSettingPage::getActiveSemester()
{
    // The week and label are reset first, so a failed read or a missing semester clears the values
    // from the previous read.
    m_semester = readActive();
    m_week.reset();
    m_label.clear();
    if (m_semester) {
        m_week = CurriculumUtil::getWeekBySemester(m_semester);
        // A missing year or term falls back to 0 in the label.
        m_label = CurriculumUtil::getSemesterLabel(m_semester->year.value_or(0), m_semester->semester.value_or(0));
    }
    // The same week title is shown both in the bar and in the second row.
    m_bar->titleLabel()->setText(title());
    m_rows.at(0)->setValue(m_label);
    m_rows.at(1)->setValue(title());
}

void CurriculumSettingPage::openSemesters()
{
    auto *page = new CurriculumYearPage;
    PageUtil::pushPage(this, page);
    // Connected after pushPage; the chooser can switch the active semester, so this page reads it
    // again once the chooser's route closes.
    whenClosed(page, this, [this] { getActiveSemester(); });
}

void CurriculumSettingPage::changeCurrentWeek()
{
    // Without a semester or a computed week there is nothing to shift, so the tap does nothing.
    if (!m_semester || !m_week)
        return;
    const int current = *m_week;
    // The picker answers later; the QPointer turns the callback into a no-op if this page has been
    // destroyed in the meantime.
    QPointer<CurriculumSettingPage> self(this);
    PickerUtil::pickWeeks(this, current, [self, current](std::optional<int> picked) {
        if (!self || !picked || !self->m_semester)
            return;
        // Only a true result, meaning the moved first-week date was stored, triggers a re-read.
        // Picking 7 while in week 5 makes the title read week 7 afterwards.
        if (CurriculumPage::storeMovedWeek(self->m_semester->fWeekDate.value_or(QString()), current, *picked))
            self->getActiveSemester();
    });
}

void CurriculumSettingPage::openTimeSettings()
{
    PageUtil::pushPage(this, new CurriculumTimeSettingPage);
}

// ---- sections and times ----

CurriculumTimeSettingPage::CurriculumTimeSettingPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumTimeSettingPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new CurriculumBar(QStringLiteral("设置节数与时间"), true, this));
    for (const QString &t : {QStringLiteral("设置课表最大节数"), QStringLiteral("设置上课时间")}) {
        auto *row = new CurriculumListRow(t, true, this);
        m_rows.append(row);
        v->addWidget(row);
    }
    m_rows.at(0)->onTap = [this] { changeMaxSerial(); };
    m_rows.at(1)->onTap = [this] { PageUtil::pushPage(this, new CurriculumTimePage); };
    v->addStretch(1);
    getActiveSemester();
}

CurriculumListRow *CurriculumTimeSettingPage::row(const QString &title) const
{
    return findRow(m_rows, title);
}

void CurriculumTimeSettingPage::getActiveSemester()
{
    m_semester = readActive();
    // With no semester or no stored count, the row shows only the unit "节".
    const QString n = m_semester && m_semester->maxSerial ? QString::number(*m_semester->maxSerial) : QString();
    m_rows.at(0)->setValue(n + QStringLiteral("节"));
}

void CurriculumTimeSettingPage::changeMaxSerial()
{
    if (!m_semester)
        return;
    QPointer<CurriculumTimeSettingPage> self(this);
    // The picker starts at the stored count, or at 12 when none is stored. The write passes no
    // value for the first argument and the picked count as the second; a false runWrite skips the
    // refresh.
    PickerUtil::pickSerial(this, int(m_semester->maxSerial.value_or(12)), [self](std::optional<int> picked) {
        if (!self || !picked)
            return;
        try {
            auto &database = DatabaseProvider::current();
            if (!database.runWrite([&] { database.tSemesterDao().changeSemester(std::nullopt, *picked); }))
                return;
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the number of sections cannot be stored: ") +
                   QString::fromUtf8(e.what()));
            return;
        }
        self->getActiveSemester();
    });
}

// ---- class times ----

CurriculumTimePage::CurriculumTimePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumTimePage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new CurriculumBar(QStringLiteral("设置上课时间"), true, this);
    connect(bar->addTextAction(QStringLiteral("清空"), QStringLiteral("ClearButton")), &QPushButton::clicked, this,
            &CurriculumTimePage::askClear);
    v->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // its rows and cells take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = whitePanel(scroll);
    auto *lv = new QVBoxLayout(m_list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    // The stretch stays as the last item; rebuildRows inserts each row in front of it.
    lv->addStretch(1);
    scroll->setWidget(m_list);
    v->addWidget(scroll, 1);
    // Both calls rebuild the rows: the first rebuild has the semester but no periods yet, and the
    // second fills in the times.
    getActiveSemester();
    getSerialList();
}

void CurriculumTimePage::getActiveSemester()
{
    m_semester = readActive();
    rebuildRows();
}

void CurriculumTimePage::getSerialList()
{
    // Cleared first so that a failed read leaves no stale periods behind.
    m_periods.clear();
    try {
        m_periods = CurriculumUtil::latestSerials(DatabaseProvider::current().tSerialDao().getList());
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the class periods cannot be read: ") + QString::fromUtf8(e.what()));
    }
    rebuildRows();
}

void CurriculumTimePage::rebuildRows()
{
    // The cast relies on the constructor giving m_list a QVBoxLayout.
    auto *lv = static_cast<QVBoxLayout *>(m_list->layout());
    // The key focus stays on the section's row.
    int focused = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i)->hasFocus())
            focused = i;
    for (auto *r : std::as_const(m_rows)) {
        lv->removeWidget(r);
        // Hidden at once so it does not paint while it waits for deleteLater.
        r->hide();
        r->deleteLater();
    }
    m_rows.clear();
    // The count is clamped to 0..1000; no semester, no stored count or a negative count all give
    // no rows.
    const int count = m_semester ? int(std::clamp<qint64>(m_semester->maxSerial.value_or(0), 0, 1000)) : 0;
    for (int n = 1; n <= count; ++n) {
        auto *row = new CurriculumListRow(QStringLiteral("第 ") + QString::number(n) + QStringLiteral(" 节"), true,
                                          m_list);
        // Every period with this index and both times set writes the row's value, so when several
        // match, the last one in the list wins.
        for (const TSerial &p : std::as_const(m_periods)) {
            if (p.index != n || !p.time || !p.endTime)
                continue;
            row->setValue(CurriculumUtil::getMills(int(*p.time)) + QStringLiteral(" - ") +
                          CurriculumUtil::getMills(int(*p.endTime)));
            // The colour is red when overlaps reports a clash; otherwise it is reset to an invalid
            // colour.
            const bool red = CurriculumUtil::overlaps(int(*p.time), int(*p.endTime), m_periods, -1, p.id);
            row->setValueColor(red ? QColor(Qt::red) : QColor());
        }
        // n is captured by value, so each row edits its own section.
        row->onTap = [this, n] { editSection(n); };
        lv->insertWidget(lv->count() - 1, row);
        m_rows.append(row);
    }
    if (focused >= 0 && !m_rows.isEmpty())
        m_rows.at(std::min(focused, int(m_rows.size()) - 1))->setFocus(Qt::OtherFocusReason);
}

// The first stored period with both times opens the pickers. Otherwise the start is 3 steps (15
// minutes) after the end of the last period in list order, or 0 when there are none. A last end of
// 30 gives 33 and 42.
QPair<int, int> CurriculumTimePage::pickerStart(int section) const
{
    for (const TSerial &p : m_periods)
        if (p.index == section && p.time && p.endTime)
            return {int(*p.time), int(*p.endTime)};
    const int start = m_periods.isEmpty() ? 0 : int(m_periods.last().endTime.value_or(0)) + 3;
    // No stored end: the end list opens 45 minutes after the start.
    return {start, start + 9};
}

void CurriculumTimePage::editSection(int section)
{
    const auto [start, end] = pickerStart(section);
    QPointer<CurriculumTimePage> self(this);
    PickerUtil::pickSerialTime(this, start, end, [self, section](std::optional<QList<int>> picked) {
        // The answer must hold exactly two values, the start and the end.
        if (!self || !picked || picked->size() != 2)
            return;
        const int s = picked->at(0), e = picked->at(1);
        // An overlap only shows a warning: the write below still happens, and the rebuilt rows
        // mark the clashing times in red.
        if (CurriculumUtil::overlaps(s, e, self->m_periods, section))
            ToastUtil::showError(QStringLiteral("红色时间已重合，请从新设定"));
        try {
            auto &database = DatabaseProvider::current();
            if (!database.runWrite([&] { database.tSerialDao().setSerial(section, s, e); }))
                return;
        } catch (const std::exception &ex) {
            Log::d(QStringLiteral("timetable: the class time cannot be stored: ") + QString::fromUtf8(ex.what()));
            return;
        }
        // Reading the periods again also rebuilds the rows.
        self->getSerialList();
    });
}

void CurriculumTimePage::askClear()
{
    QPointer<CurriculumTimePage> self(this);
    SimpleDialogOptions o;
    // The confirm dialog is styled as destructive. The DAO call takes no section, and on success
    // the list is read again.
    o.destructive = true;
    o.onOKCallback = [self] {
        if (!self)
            return;
        try {
            auto &database = DatabaseProvider::current();
            if (!database.runWrite([&] { database.tSerialDao().removeSerial(); }))
                return;
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the class times cannot be removed: ") + QString::fromUtf8(e.what()));
            return;
        }
        self->getSerialList();
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("是否清空时间?"), QStringLiteral("提示"), o);
}

// ---- semesters ----

namespace {
// A tappable card for one semester. Its term, active flag and highlight are fixed at construction,
// so a change in any of them requires rebuild to create new cards. The semesterId property lets
// rebuild find the card again to restore focus. For year 2023, term 1, the accessible name reads
// "2023-2024学年 第1学期".
class SemesterCard : public CurriculumTap {
public:
    SemesterCard(const TSemester &s, bool highlighted, QWidget *parent)
        : CurriculumTap(parent), m_term(s.semester.value_or(0)), m_active(s.active.value_or(0) == 1),
          m_highlighted(highlighted)
    {
        setObjectName(QStringLiteral("SemesterCard"));
        setProperty("semesterId", s.id);
        setFixedHeight(100);
        setCursor(Qt::PointingHandCursor);
        QString name = QString::number(s.year.value_or(0)) + QLatin1Char('-') +
                       QString::number(s.year.value_or(0) + 1) + QStringLiteral("学年 第") +
                       QString::number(m_term) + QStringLiteral("学期");
        if (m_active)
            name += QStringLiteral(" 当前学期");
        setAccessibleName(name);
    }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = AppStyle::theme().primary;
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        // An 8-wide pen in the primary colour outlines a highlighted card; otherwise the pen is
        // transparent and only the filled shape shows.
        p.setPen(QPen(m_highlighted ? primary : QColor(Qt::transparent), 8));
        p.setBrush(primary);
        p.drawRoundedRect(r, 4, 4);
        // A half-white panel 84 high, centred vertically, inset 8 on each side; a card 100 high
        // puts it at y = 8.
        const QRectF panel(8, (height() - 84) / 2.0, width() - 16, 84);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 128));
        p.drawRoundedRect(panel, 4, 4);
        p.setPen(Qt::black);
        p.setFont(AppStyle::font(14));
        p.drawText(panel.adjusted(0, 6, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("第") + QString::number(m_term) + QStringLiteral("学期"));
        if (m_active) {
            const QString badge = QStringLiteral("当前学期");
            p.setFont(AppStyle::font(13));
            const QFontMetrics fm(p.font());
            // The badge is sized from the font metrics plus 24 and 10 of padding, then centred in
            // the panel.
            const QRectF b(0, 0, fm.horizontalAdvance(badge) + 24, fm.height() + 10);
            const QRectF placed(panel.center() - QPointF(b.width() / 2, b.height() / 2), b.size());
            p.setBrush(QColor(0, 0, 0, 150));
            p.drawRoundedRect(placed, 12, 12);
            p.setPen(Qt::white);
            p.drawText(placed, Qt::AlignCenter, badge);
        }
        // The key focus: a ring outside the frame, in a colour of its own.
        if (hasFocus())
            CurriculumTap::paintFocusRing(p, rect(), CurriculumTap::ringColor(), 6);
    }

private:
    qint64 m_term;
    bool m_active;
    bool m_highlighted;
};
} // namespace

CurriculumYearPage::CurriculumYearPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumYearPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new CurriculumBar(QStringLiteral("选择学期"), true, this);
    m_action = bar->addTextAction(QStringLiteral("编辑"), QStringLiteral("EditButton"));
    connect(m_action, &QPushButton::clicked, this, &CurriculumYearPage::toggleEdit);
    v->addWidget(bar);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus); // its rows and cells take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_column = new QWidget(scroll);
    auto *cv = new QVBoxLayout(m_column);
    cv->setContentsMargins(12, 0, 12, 0);
    cv->setSpacing(0);
    scroll->setWidget(m_column);
    v->addWidget(scroll, 1);
    m_viewport = scroll->viewport();
    m_viewport->installEventFilter(this);
    m_bottom = new QPushButton(this);
    m_bottom->setObjectName(QStringLiteral("BottomBar"));
    m_bottom->setFixedHeight(50);
    m_bottom->setCursor(Qt::PointingHandCursor);
    connect(m_bottom, &QPushButton::clicked, this, &CurriculumYearPage::tapBottom);
    v->addWidget(m_bottom);
    getTSemester();
}

void CurriculumYearPage::getTSemester()
{
    // Cleared first; after a failed read the page shows an empty list and is still rebuilt.
    m_semesters.clear();
    try {
        m_semesters = DatabaseProvider::current().tSemesterDao().getSemesterList();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the semesters cannot be read: ") + QString::fromUtf8(e.what()));
    }
    rebuild();
}

// Distinct years, with a missing year counted as 0, sorted ascending, each labelled as the span y
// to y+1.
QStringList CurriculumYearPage::headings() const
{
    QList<qint64> years;
    for (const auto &s : m_semesters)
        if (!years.contains(s.year.value_or(0)))
            years << s.year.value_or(0);
    std::sort(years.begin(), years.end());
    QStringList out;
    for (qint64 y : years)
        out << QString::number(y) + QLatin1Char('-') + QString::number(y + 1) + QStringLiteral("学年");
    return out;
}

QString CurriculumYearPage::bottomText() const
{
    return isEditing() ? QStringLiteral("删除选中学期") : QStringLiteral("创建新学期");
}

QString CurriculumYearPage::actionText() const
{
    return isEditing() ? QStringLiteral("完成") : QStringLiteral("编辑");
}

void CurriculumYearPage::rebuild()
{
    auto *cv = static_cast<QVBoxLayout *>(m_column->layout());
    // The key focus stays on the semester's card.
    QVariant focusedId;
    // Cards are recreated, so focus is remembered by the semester id rather than by the widget
    // itself.
    if (QWidget *f = window()->focusWidget(); f && m_column->isAncestorOf(f))
        focusedId = f->property("semesterId");
    // Every item goes, including the trailing stretch and the year blocks; the old cards are
    // destroyed with their blocks.
    while (QLayoutItem *item = cv->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // rebuild computes the years again exactly as headings does, so heads.at(i) matches
    // years.at(i); the two must stay in step.
    const QStringList heads = headings();
    QList<qint64> years;
    for (const auto &s : m_semesters)
        if (!years.contains(s.year.value_or(0)))
            years << s.year.value_or(0);
    std::sort(years.begin(), years.end());
    const int cardW = cardWidth();
    for (int i = 0; i < years.size(); ++i) {
        auto *head = new QLabel(heads.at(i), m_column);
        head->setObjectName(QStringLiteral("YearHeading"));
        head->setContentsMargins(0, 8, 0, 8);
        cv->addWidget(head);
        auto *block = new QWidget(m_column);
        auto *grid = new QGridLayout(block);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(40);
        grid->setVerticalSpacing(10);
        int n = 0;
        for (const auto &s : std::as_const(m_semesters)) {
            if (s.year.value_or(0) != years.at(i))
                continue;
            // In edit mode, highlight marks the selection; otherwise it marks the active semester.
            const bool highlighted = isEditing() ? m_selection->contains(s.id) : s.active.value_or(0) == 1;
            auto *card = new SemesterCard(s, highlighted, block);
            card->setFixedWidth(cardW);
            const qint64 id = s.id;
            card->onTap = [this, id] { tapCard(id); };
            // Two cards a line: the third card of a year, with n = 2, goes to row 1, column 0.
            grid->addWidget(card, n / 2, n % 2, Qt::AlignLeft);
            ++n;
        }
        // A stretch in the empty third column keeps the two card columns packed to the left.
        grid->setColumnStretch(2, 1);
        cv->addWidget(block);
    }
    cv->addStretch(1);
    // Tab in reading order: the title's action, the cards, then the bottom bar.
    QWidget *previous = m_action;
    // The old cards are hidden but not yet deleted, and isVisibleTo skips them, so only the new
    // cards enter the tab chain.
    for (QWidget *card : m_column->findChildren<QWidget *>(QStringLiteral("SemesterCard")))
        if (card->isVisibleTo(m_column)) {
            setTabOrder(previous, card);
            previous = card;
        }
    setTabOrder(previous, m_bottom);
    if (focusedId.isValid())
        for (QWidget *card : m_column->findChildren<QWidget *>(QStringLiteral("SemesterCard")))
            if (card->isVisibleTo(m_column) && card->property("semesterId") == focusedId)
                card->setFocus(Qt::OtherFocusReason);
    m_action->setText(actionText());
    m_bottom->setText(bottomText());
    // The bottom bar turns red in edit mode, where it deletes.
    const QColor bg = isEditing() ? QColor(Qt::red) : AppStyle::theme().primary;
    m_bottom->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;background:%1;}").arg(bg.name()));
}

int CurriculumYearPage::cardWidth() const
{
    // Two cards a line: 12 at each side and 40 between them fill the width the list has.
    return std::max(60, (m_viewport->width() - 64) / 2);
}

bool CurriculumYearPage::eventFilter(QObject *watched, QEvent *event)
{
    // The cards have fixed widths, so a resize of the viewport sets every card's width again.
    if (watched == m_viewport && event->type() == QEvent::Resize) {
        const int w = cardWidth();
        for (QWidget *card : m_column->findChildren<QWidget *>(QStringLiteral("SemesterCard")))
            card->setFixedWidth(w);
    }
    return QWidget::eventFilter(watched, event);
}

void CurriculumYearPage::toggleEdit()
{
    // Edit mode is tied to m_selection holding a value: leaving it drops the selection, and
    // entering it starts an empty one.
    if (isEditing())
        m_selection.reset();
    else
        m_selection = QList<qint64>();
    rebuild();
}

void CurriculumYearPage::tapCard(qint64 id)
{
    const auto it = std::find_if(m_semesters.begin(), m_semesters.end(), [id](const TSemester &s) { return s.id == id; });
    // An id no longer in the list is ignored.
    if (it == m_semesters.end())
        return;
    // Outside edit mode a tap asks for confirmation, switches the active semester, and then reads
    // the list again.
    if (!isEditing()) {
        QPointer<CurriculumYearPage> self(this);
        SimpleDialogOptions o;
        o.onOKCallback = [self, id] {
            if (!self)
                return;
            try {
                auto &database = DatabaseProvider::current();
                if (!database.runWrite([&] { database.tSemesterDao().changeActiveSemester(id); }))
                    return;
            } catch (const std::exception &e) {
                Log::d(QStringLiteral("timetable: the semester cannot be switched: ") + QString::fromUtf8(e.what()));
                return;
            }
            self->getTSemester();
        };
        DialogUtil::showSimpleDialog(this, QStringLiteral("确定要切换学期？"), QStringLiteral("提示"), o);
        return;
    }
    // In edit mode a tap toggles the selection; the active semester cannot be selected and gets a
    // toast instead.
    if (m_selection->contains(id))
        m_selection->removeAll(id);
    else if (it->active.value_or(0) == 1)
        ToastUtil::showInfo(QStringLiteral("无法选中当前学期"));
    else
        m_selection->append(id);
    rebuild();
}

void CurriculumYearPage::tapBottom()
{
    QPointer<CurriculumYearPage> self(this);
    // Creating a semester needs an active one, whose year and term, or 2019 and 1 when missing,
    // open the picker. The picked pair is passed to addSemester as year and term.
    if (!isEditing()) {
        const auto active = std::find_if(m_semesters.begin(), m_semesters.end(),
                                         [](const TSemester &s) { return s.active.value_or(0) == 1; });
        if (active == m_semesters.end())
            return;
        PickerUtil::pickYears(this, int(active->year.value_or(2019)), int(active->semester.value_or(1)),
                              [self](std::optional<QList<int>> picked) {
                                  if (!self || !picked || picked->size() != 2)
                                      return;
                                  try {
                                      auto &database = DatabaseProvider::current();
                                      if (!database.runWrite([&] {
                                              database.tSemesterDao().addSemester(picked->at(0), picked->at(1));
                                          }))
                                          return;
                                  } catch (const std::exception &e) {
                                      Log::d(QStringLiteral("timetable: the semester cannot be created: ") +
                                             QString::fromUtf8(e.what()));
                                      return;
                                  }
                                  self->getTSemester();
                              });
        return;
    }
    // With nothing selected, the delete button does nothing.
    if (m_selection->isEmpty())
        return;
    SimpleDialogOptions o;
    o.destructive = true;
    o.onOKCallback = [self] {
        // The selection is checked again because edit mode may have been left before OK was
        // pressed.
        if (!self || !self->m_selection)
            return;
        try {
            auto &database = DatabaseProvider::current();
            if (!database.runWrite([&] { database.tSemesterDao().deleteSemesterByIds(*self->m_selection); }))
                return;
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the semesters cannot be deleted: ") + QString::fromUtf8(e.what()));
            return;
        }
        // Resetting the selection is the same step toggleEdit uses to leave edit mode, so the page
        // is rebuilt in its normal state.
        self->m_selection.reset();
        self->getTSemester();
        ToastUtil::showSuccess(QStringLiteral("删除成功"));
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("确定要删除选中学期?"), QStringLiteral("提示"), o);
}
