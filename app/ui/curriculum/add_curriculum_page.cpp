/*
 * Shows the form for adding, or editing, a course: a name field followed by one or more time-slot
 * blocks. Each block's values live in a shared AddCurriculumnFormControler held in m_blocks. Text
 * fields write into it as they change, while pickers write into it and call rebuild, which deletes
 * and recreates every block's widgets from m_blocks while keeping the keyboard focus. submit
 * checks the name, each block's weeks and sections, overlaps between blocks and clashes with
 * stored courses, and asks before replacing clashing courses. save then writes all blocks in one
 * database write and closes the page.
 */
#include "add_curriculum_page.h"

#include "curriculum_bar.h"
#include "curriculum_tap.h"
#include "picker_util.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/home_widget_util.h"
#include "utils/log.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Weeks 1 to 25: a new course starts out in every week.
QList<int> allWeeks()
{
    QList<int> out;
    for (int w = 1; w <= 25; ++w)
        out << w;
    return out;
}

// One row of the form: white (the theme's card), 60 high, the title, then a field or a
// value. A row with a value acts on a click (and takes the focus); in a row with a field
// the field has it.
class FormItem : public CurriculumTap {
public:
    FormItem(const QString &title, QWidget *parent) : CurriculumTap(parent)
    {
        // Rows take no focus by default; addValue turns it on for rows that act on a click.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(60);
        AppStyle::fillWithCard(this);
        row = new QHBoxLayout(this);
        row->setContentsMargins(20, 0, 16, 0);
        row->setSpacing(20);
        auto *t = new QLabel(title, this);
        t->setTextFormat(Qt::PlainText);
        t->setFont(AppStyle::font(16));
        row->addWidget(t);
    }
    QLineEdit *addField(const QString &text)
    {
        auto *f = new QLineEdit(text, this);
        f->setPlaceholderText(QStringLiteral("未填写"));
        f->setFrame(false);
        f->setFont(AppStyle::font(16));
        row->addWidget(f, 1);
        return f;
    }
    QLabel *addValue(const QString &text)
    {
        auto *l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setFont(AppStyle::font(16));
        row->addWidget(l, 1);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        return l;
    }
    QHBoxLayout *row = nullptr;
};

// A tappable line: the heading of a further block, and "添加其他时段".
using TapLine = CurriculumTap;

QString weeksText(const AddCurriculumnFormData &d)
{
    return CurriculumUtil::getRangeLabel(d.weeks, QStringLiteral("周 ")) + QLatin1Char(' ');
}

QString sectionsText(const AddCurriculumnFormData &d)
{
    // With no weekday yet, the text starts with an empty name before the space.
    QString out = d.weekday ? CurriculumUtil::weekdayName(*d.weekday) : QString();
    out += QLatin1Char(' ');
    // Sections are stored from 0 and shown from 1, so stored 0 and 1 read as sections 1 and 2.
    if (d.sections)
        out += CurriculumUtil::getRangeLabel(int(d.sections->size()), QStringLiteral("节"),
                                             [&](int i) { return qint64(d.sections->at(i)) + 1; });
    return out;
}

} // namespace

AddCurriculumPage::AddCurriculumPage(const std::optional<TSubject> &course, const QList<int> &sections,
                                     std::optional<int> weekday, const std::optional<TSemester> &semester,
                                     QWidget *parent)
    : QWidget(parent), m_course(course), m_semester(semester)
{
    setObjectName(QStringLiteral("AddCurriculumPage"));
    auto first = std::make_shared<AddCurriculumnFormControler>();
    if (course) {
        m_name = course->name.value_or(QString());
        // When editing, the first block takes the course's stored weeks, day, sections, teacher
        // and room.
        first->data.weeks = CurriculumUtil::intListOrEmpty(course->weeks);
        first->data.weekday = int(course->weekDate.value_or(0));
        // A stored day outside 1..7 (0 included) leaves the day unset. The form then shows none,
        // and submit refuses the block until a day is picked.
        if (*first->data.weekday < 1 || *first->data.weekday > 7)
            first->data.weekday.reset();
        first->data.sections = CurriculumUtil::intListOrEmpty(course->serialNo);
        first->data.teacher = course->teacher.value_or(QString());
        first->data.room = course->room.value_or(QString());
        // Only this block updates the course itself; blocks added later are saved as new courses.
        first->editsCourse = true;
    } else {
        first->data.weeks = allWeeks();
        first->data.weekday = weekday;
        // An empty section list leaves sections unset rather than set to an empty list.
        if (!sections.isEmpty())
            first->data.sections = sections;
    }
    m_blocks.append(first);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new CurriculumBar(QStringLiteral("添加课程"), true, this);
    auto *save = bar->addTextAction(QStringLiteral("保存"), QStringLiteral("SaveButton"));
    connect(save, &QPushButton::clicked, this, &AddCurriculumPage::submit);
    // Return in a field saves, as "保存" does.
    DialogRoute::setDefaultButton(save);
    v->addWidget(bar);

    auto *scroll = new QScrollArea(this);

    scroll->setFocusPolicy(Qt::NoFocus); // its rows and cells take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 16, 0, 16);
    cv->setSpacing(0);
    auto *nameRow = new FormItem(QStringLiteral("课名"), content);
    m_nameField = nameRow->addField(m_name);
    m_nameField->setObjectName(QStringLiteral("NameField"));
    // The page opens with the cursor in the name.
    setFocusProxy(m_nameField);
    // m_name follows the field as it is typed; submit and rowOf read it.
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString &t) { m_name = t; });
    cv->addWidget(nameRow);
    cv->addSpacing(24);
    // The blocks get a host of their own, so rebuild can replace them without touching the name
    // row or the add row.
    m_blocksHost = new QWidget(content);
    m_blocksLayout = new QVBoxLayout(m_blocksHost);
    m_blocksLayout->setContentsMargins(0, 0, 0, 0);
    m_blocksLayout->setSpacing(0);
    cv->addWidget(m_blocksHost);

    auto *add = new TapLine(content);
    m_addRow = add;
    add->setObjectName(QStringLiteral("AddBlockRow"));
    AppStyle::fillWithCard(add);
    add->setCursor(Qt::PointingHandCursor);
    auto *al = new QHBoxLayout(add);
    al->setContentsMargins(0, 16, 0, 16);
    auto *addText = new QLabel(QStringLiteral("添加其他时段"), add);
    addText->setAlignment(Qt::AlignCenter);
    QPalette tp = addText->palette();
    tp.setColor(QPalette::WindowText, AppStyle::theme().primary);
    addText->setPalette(tp);
    al->addWidget(addText);
    add->onTap = [this] { addBlock(); };
    cv->addWidget(add);
    cv->addStretch(1);
    scroll->setWidget(content);
    v->addWidget(scroll, 1);
    // Builds the widgets of the first block.
    rebuild();
}

void AddCurriculumPage::rebuild()
{
    // The keyboard focus stays on the same row of the same block (a removed block's heading
    // hands it to the heading that takes its place, or to "添加其他时段").
    QString focusBlock, focusName;
    // Before those widgets are deleted, records two names. One is the focused widget's block (its
    // ancestor that is a direct child of m_blocksHost, named "Block<n>"). The other is the name of
    // its row, field or heading.
    QWidget *focused = window()->focusWidget();
    for (QWidget *w = focused; w && w != m_blocksHost; w = w->parentWidget())
        if (w->parentWidget() == m_blocksHost) {
            focusBlock = w->objectName();
            for (QWidget *f = focused; f && f != w; f = f->parentWidget())
                if (f->objectName().startsWith(QLatin1String("Row_")) ||
                    f->objectName().startsWith(QLatin1String("Field_")) ||
                    f->objectName() == QLatin1String("BlockHeading"))
                    focusName = f->objectName();
        }
    while (QLayoutItem *item = m_blocksLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Old boxes stay children until deleteLater runs, so they are marked "gone" and
            // hidden. Lookups by name, here and in field(), skip them, since a new box carries the
            // same name.
            w->setProperty("gone", true);
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < m_blocks.size(); ++i)
        m_blocksLayout->addWidget(buildBlock(i));
    // Tab in reading order: the name, each block's rows, then "添加其他时段".
    QWidget *previous = m_nameField;
    for (int i = 0; i < m_blocksLayout->count(); ++i)
        if (QWidget *box = m_blocksLayout->itemAt(i)->widget())
            for (QWidget *w : box->findChildren<QWidget *>())
                if (w->focusPolicy() & Qt::TabFocus) {
                    setTabOrder(previous, w);
                    previous = w;
                }
    setTabOrder(previous, m_addRow);
    // If the focus was not inside a block, there is nothing to put back.
    if (focusName.isEmpty())
        return;
    QWidget *again = nullptr;
    for (QWidget *box : m_blocksHost->findChildren<QWidget *>(focusBlock, Qt::FindDirectChildrenOnly))
        if (!box->property("gone").toBool())
            again = box->findChild<QWidget *>(focusName);
    // Falls back to "添加其他时段" when no live box of that name holds a widget of that name.
    if (!again)
        again = m_addRow;
    if (again)
        again->setFocus(Qt::OtherFocusReason);
}

QWidget *AddCurriculumPage::buildBlock(int index)
{
    auto handle = m_blocks.at(index);
    auto *box = new QWidget(m_blocksHost);
    // Named by position, "Block1" for the first; rebuild and field() look boxes up by this name.
    box->setObjectName(QStringLiteral("Block%1").arg(index + 1));
    auto *v = new QVBoxLayout(box);
    // Only blocks after the first get a heading, so the first block can never be removed.
    v->setContentsMargins(0, 0, 0, index == 0 ? 0 : 16);
    v->setSpacing(0);
    if (index > 0) {
        auto *heading = new TapLine(box);
        heading->setObjectName(QStringLiteral("BlockHeading"));
        heading->setCursor(Qt::PointingHandCursor);
        // The red icon says "remove"; the name says so too.
        heading->setToolTip(QStringLiteral("删除时段") + QString::number(index + 1));
        heading->setAccessibleName(heading->toolTip());
        auto *h = new QHBoxLayout(heading);
        h->setContentsMargins(20, 12, 20, 8);
        h->setSpacing(8);
        auto *icon = new QLabel(heading);
        icon->setPixmap(SvgIcon::material(QStringLiteral("remove_circle"), QColor::fromRgb(0xFFF44336), 20));
        h->addWidget(icon);
        auto *t = new QLabel(QStringLiteral("时段") + QString::number(index + 1), heading);
        t->setObjectName(QStringLiteral("BlockTitle"));
        h->addWidget(t);
        h->addStretch(1);
        QPointer<AddCurriculumPage> self(this);
        std::weak_ptr<AddCurriculumnFormControler> weak = handle;
        // The tap looks up the block's current position by its controller. The weak pointer does
        // not keep a removed block alive, and a block no longer in m_blocks gives -1, so nothing
        // happens.
        heading->onTap = [self, weak] {
            if (!self)
                return;
            const auto h = weak.lock();
            const int at = int(self->m_blocks.indexOf(h));
            // The removal is queued, so it and the rebuild that deletes this heading run after the
            // tap handler has returned.
            if (at > 0)
                QMetaObject::invokeMethod(self, [self, at] { if (self) self->removeBlock(at); }, Qt::QueuedConnection);
        };
        v->addWidget(heading);
    }
    auto addItem = [&](const QString &title) {
        auto *item = new FormItem(title, box);
        // Row names such as "Row_教室" are what rebuild uses to restore the focus.
        item->setObjectName(QStringLiteral("Row_") + title);
        v->addWidget(item);
        return item;
    };
    auto *room = addItem(QStringLiteral("教室"))->addField(handle->data.room);
    room->setObjectName(QStringLiteral("Field_教室"));
    // Typing writes straight into the block's data, so a field needs no rebuild.
    connect(room, &QLineEdit::textChanged, this, [handle](const QString &t) { handle->data.room = t; });
    auto *weeksItem = addItem(QStringLiteral("周数"));
    auto *weeks = weeksItem->addValue(weeksText(handle->data));
    weeks->setObjectName(QStringLiteral("Value_周数"));
    // The block's index is captured at build time; every change to m_blocks rebuilds, so the index
    // stays right.
    weeksItem->onTap = [this, index] { tapRow(index, QStringLiteral("周数")); };
    auto *sectionsItem = addItem(QStringLiteral("节数"));
    auto *sections = sectionsItem->addValue(sectionsText(handle->data));
    sections->setObjectName(QStringLiteral("Value_节数"));
    sectionsItem->onTap = [this, index] { tapRow(index, QStringLiteral("节数")); };
    auto *teacher = addItem(QStringLiteral("老师"))->addField(handle->data.teacher);
    teacher->setObjectName(QStringLiteral("Field_老师"));
    connect(teacher, &QLineEdit::textChanged, this, [handle](const QString &t) { handle->data.teacher = t; });
    return box;
}

// Gives the text a row shows, taken from the data rather than the widgets. A block outside the
// list gives an empty string, and any title other than the three known ones gives the teacher.
QString AddCurriculumPage::rowText(int block, const QString &title) const
{
    if (block < 0 || block >= m_blocks.size())
        return QString();
    const auto &d = m_blocks.at(block)->data;
    if (title == QStringLiteral("周数"))
        return weeksText(d);
    if (title == QStringLiteral("节数"))
        return sectionsText(d);
    if (title == QStringLiteral("教室"))
        return d.room;
    return d.teacher;
}

// Returns the live line edit of a block's field, skipping boxes marked gone; nullptr when the
// block or the field does not exist.
QLineEdit *AddCurriculumPage::field(int block, const QString &title) const
{
    const auto boxes = m_blocksHost->findChildren<QWidget *>(QStringLiteral("Block%1").arg(block + 1),
                                                             Qt::FindDirectChildrenOnly);
    for (QWidget *b : boxes)
        if (!b->property("gone").toBool())
            return b->findChild<QLineEdit *>(QStringLiteral("Field_") + title);
    return nullptr;
}

void AddCurriculumPage::tapRow(int block, const QString &title)
{
    if (block < 0 || block >= m_blocks.size())
        return;
    auto handle = m_blocks.at(block);
    QPointer<AddCurriculumPage> self(this);
    if (title == QStringLiteral("周数")) {
        // The callback does nothing if the page is gone or the picker gave no result.
        PickerUtil::pickAddWeeks(this, handle->data.weeks, [self, handle](std::optional<QList<int>> weeks) {
            if (!self || !weeks)
                return;
            handle->data.weeks = *weeks;
            self->rebuild();
        });
    } else if (title == QStringLiteral("节数")) {
        const auto &d = handle->data;
        // A block without sections yet opens on Monday, first section to first section.
        const int last = d.sections && !d.sections->isEmpty() ? d.sections->last() : 0;
        const std::optional<int> first =
            d.sections && !d.sections->isEmpty() ? std::optional<int>(d.sections->first()) : std::optional<int>(0);
        // Passes the last and first section, the weekday (1 when none is set) and the semester's
        // section count.
        PickerUtil::pickSerials(this, last, first, d.weekday.value_or(1), maxSerial(),
                                [self, handle](std::optional<QList<int>> picked) {
                                    if (!self || !picked || picked->isEmpty())
                                        return;
                                    // The picker's result is the weekday followed by the chosen
                                    // sections: [3, 0, 1] sets day 3 and sections 0 and 1.
                                    handle->data.weekday = picked->first();
                                    handle->data.sections = picked->mid(1);
                                    self->rebuild();
                                });
    }
}

// Replaces a block's data as a whole and rebuilds; a block outside the list is ignored.
void AddCurriculumPage::setBlockData(int block, const AddCurriculumnFormData &data)
{
    if (block < 0 || block >= m_blocks.size())
        return;
    m_blocks.at(block)->data = data;
    rebuild();
}

void AddCurriculumPage::addBlock()
{
    auto block = std::make_shared<AddCurriculumnFormControler>();
    // m_blocks is never empty: the constructor adds the first block and removeBlock never removes
    // it.
    const auto &first = m_blocks.first()->data;
    block->data.weeks = first.weeks;
    block->data.teacher = first.teacher;
    block->data.room = first.room;
    // Day and sections stay unset, so the new block must be given them before it can be saved.
    m_blocks.append(block);
    rebuild();
}

void AddCurriculumPage::removeBlock(int block)
{
    // Index 0 and indices past the end are ignored.
    if (block <= 0 || block >= m_blocks.size())
        return;
    m_blocks.removeAt(block);
    rebuild();
}

int AddCurriculumPage::maxSerial() const
{
    // Uses the semester's own section count when it is positive; otherwise 12.
    if (m_semester && m_semester->maxSerial && *m_semester->maxSerial > 0)
        return int(*m_semester->maxSerial);
    return 12;
}

qint64 AddCurriculumPage::semesterKey() const
{
    // The semester passed in wins, then the edited course's semester; 0 when there is neither.
    if (m_semester)
        return m_semester->semesterId;
    return m_course ? m_course->semesterId : 0;
}

bool AddCurriculumPage::checkData(const AddCurriculumnFormControler &block) const
{
    const auto &d = block.data;
    // A block is complete when the page has a name and the block has weeks, a day and at least one
    // section.
    return !m_name.isEmpty() && !d.weeks.isEmpty() && d.weekday && d.sections && !d.sections->isEmpty();
}

bool AddCurriculumPage::overlapsEarlier(int index) const
{
    const auto &c = m_blocks.at(index)->data;
    // Needs this block and every earlier one to have passed checkData, since the minimum and
    // maximum of an empty list cannot be read; submit checks them in that order.
    const auto [cMin, cMax] = std::minmax_element(c.sections->begin(), c.sections->end());
    for (int i = 0; i < index; ++i) {
        const auto &e = m_blocks.at(i)->data;
        if (e.weekday != c.weekday)
            continue;
        const auto [eMin, eMax] = std::minmax_element(e.sections->begin(), e.sections->end());
        // Only the span from lowest to highest section counts, and weeks are ignored. On the same
        // day, [2, 3] and [3, 5] overlap, while [0, 1] and [4, 5] do not.
        if (*cMin <= *eMax && *eMin <= *cMax)
            return true;
    }
    return false;
}

bool AddCurriculumPage::checkRepet(AddCurriculumnFormControler &block)
{
    // Stored courses of this semester that clash in weeks, sections and day are kept on the block,
    // so save can delete them.
    block.clashes = DatabaseProvider::current().tSubjectDao().checkHaveCurriculum(
        semesterKey(), block.data.weeks, *block.data.sections, *block.data.weekday);
    // When editing, the course being edited would clash with itself, so it is dropped from the
    // list.
    if (m_course) {
        const qint64 own = m_course->id;
        block.clashes.erase(std::remove_if(block.clashes.begin(), block.clashes.end(),
                                           [own](const TSubject &s) { return s.id == own; }),
                            block.clashes.end());
    }
    return !block.clashes.isEmpty();
}

void AddCurriculumPage::submit()
{
    if (m_name.isEmpty()) {
        ToastUtil::showError(QStringLiteral("请输入课名"));
        return;
    }
    // True when any block clashes with a stored course.
    bool clash = false;
    for (int i = 0; i < m_blocks.size(); ++i) {
        auto &block = *m_blocks.at(i);
        if (!checkData(block)) {
            ToastUtil::showError(QStringLiteral("周数、节数不能为空"));
            return;
        }
        if (overlapsEarlier(i)) {
            ToastUtil::showError(QStringLiteral("课程时间重合"));
            return;
        }
        try {
            // checkRepet is evaluated first so that every block's clash list is filled, even after
            // an earlier block has clashed.
            clash = checkRepet(block) || clash;
        } catch (const std::exception &e) {
            // A failed check is logged and stops the submit: nothing is saved and the page stays
            // open.
            Log::d(QStringLiteral("timetable: the clash check failed: ") + QString::fromUtf8(e.what()));
            return;
        }
    }
    // With no clashes, saves without asking.
    if (!clash) {
        save();
        return;
    }
    QPointer<AddCurriculumPage> self(this);
    SimpleDialogOptions o;
    o.destructive = true; // going on replaces the courses it clashes with
    // Confirming saves, and save deletes the clashing courses; the QPointer guards against the
    // page having closed meanwhile.
    o.onOKCallback = [self] {
        if (self)
            self->save();
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("监测到同时间段有课，是否继续"), QStringLiteral("提示"), o);
}

TSubject AddCurriculumPage::rowOf(const AddCurriculumnFormControler &block) const
{
    TSubject row{};
    // The edited course keeps its id, creation time and other stored fields; only the form's
    // fields are overwritten below.
    if (block.editsCourse && m_course) {
        row = *m_course;
    } else {
        // A new course gets id 0, this page's semester, the year from the semester or else from
        // the edited course, and the current time.
        row.id = 0;
        row.semesterId = semesterKey();
        row.year = m_semester ? m_semester->year : (m_course ? m_course->year : std::nullopt);
        row.createTime = Clock::currentMSecsSinceEpoch();
    }
    row.name = m_name;
    row.room = block.data.room;
    row.teacher = block.data.teacher;
    // The day is 0 only when none is set, which submit does not let through.
    row.weekDate = block.data.weekday.value_or(0);
    row.weeks = CurriculumUtil::toListText(block.data.weeks);
    row.serialNo = CurriculumUtil::toListText(block.data.sections.value_or(QList<int>()));
    return row;
}

void AddCurriculumPage::save()
{
    auto &database = DatabaseProvider::current();
    auto &dao = database.tSubjectDao();
    try {
        // Every block or none: a refused one leaves the page open with what was typed, and
        // nothing stored that a second save would store twice.
        if (!database.runWrite([&] {
                // Inside the write, each block's clashing courses are deleted before the block
                // itself is written.
                for (const auto &block : m_blocks) {
                    if (!block->clashes.isEmpty()) {
                        QList<qint64> ids;
                        for (const auto &c : block->clashes)
                            ids << c.id;
                        dao.deleteCurriculum(ids);
                    }
                    // The first block of an edited course updates it; every other block is added
                    // as a new course.
                    if (block->editsCourse && m_course)
                        dao.updateSubject(rowOf(*block));
                    else
                        dao.addSubject(rowOf(*block));
                }
            }))
            return;
        (void)HomeWidgetUtil::updateClass();
    } catch (const std::exception &e) {
        // A thrown error is logged and the page stays open.
        Log::d(QStringLiteral("timetable: the course cannot be saved: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Reached only after the write succeeded.
    CurriculumBar::closePage(this, true);
}
