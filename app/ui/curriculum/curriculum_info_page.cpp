/*
 * Shows one stored subject row read-only and offers to edit or delete it. The constructor builds
 * the rows once; refresh() rewrites their texts from m_subject and runs again after the editor
 * closes with a result, once the row has been read back by id. Deletion asks first, writes inside
 * runWrite, updates the home widget and closes the page's route. Database errors are logged and
 * leave the page as it was.
 */
#include "curriculum_info_page.h"

#include "add_curriculum_page.h"
#include "curriculum_bar.h"
#include "curriculum_tap.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/home_widget_util.h"
#include "utils/log.h"
#include "utils/page_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A dense row: the title at the start, the value at the end. Only the name row acts (and
// takes the focus).
class InfoRow : public CurriculumTap {
public:
    InfoRow(const QString &title, QWidget *parent) : CurriculumTap(parent)
    {
        // Rows take no focus by default; the page turns it on only for the name row, the one that
        // acts.
        setFocusPolicy(Qt::NoFocus);
        setFixedHeight(48);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        auto *t = new QLabel(title, this);
        t->setTextFormat(Qt::PlainText);
        t->setFont(AppStyle::font(16));
        h->addWidget(t);
        h->addStretch(1);
        // The value label is public so the page can move it and read it.
        value = new QLabel(this);
        value->setTextFormat(Qt::PlainText);
        value->setFont(AppStyle::font(14));
        h->addWidget(value);
    }
    QLabel *value = nullptr;
    // The cast holds because the constructor installs a QHBoxLayout as the row's layout.
    QHBoxLayout *row() const { return static_cast<QHBoxLayout *>(layout()); }
};
} // namespace

CurriculumInfoPage::CurriculumInfoPage(const TSubject &subject, QWidget *parent) : QWidget(parent), m_subject(subject)
{
    setObjectName(QStringLiteral("CurriculumInfoPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new CurriculumBar(QStringLiteral("课程详情"), true, this);
    connect(bar->addTextAction(QStringLiteral("删除"), QStringLiteral("DeleteButton")), &QPushButton::clicked, this,
            &CurriculumInfoPage::askDelete);
    v->addWidget(bar);
    v->addSpacing(8);

    // The name row is built with an empty title; moving the value label to index 0 gives the order
    // name, empty title, stretch, then "编辑".
    auto *nameRow = new InfoRow(QString(), this);
    nameRow->setObjectName(QStringLiteral("NameRow"));
    nameRow->setCursor(Qt::PointingHandCursor);
    m_name = nameRow->value;
    // The name leads; "编辑" ends the row.
    nameRow->row()->removeWidget(m_name);
    nameRow->row()->insertWidget(0, m_name);
    m_name->setFont(AppStyle::font(16));
    auto *edit = new QLabel(QStringLiteral("编辑"), nameRow);
    edit->setTextFormat(Qt::PlainText);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::WindowText, AppStyle::theme().primary);
    edit->setPalette(pal);
    nameRow->row()->addWidget(edit);
    nameRow->onTap = [this] { openEditor(); };
    nameRow->setFocusPolicy(Qt::StrongFocus);
    v->addWidget(nameRow);
    // Each title is kept with its label; refresh() and valueOf() find rows by this exact text, so
    // the strings must match theirs.
    for (const QString &title :
         {QStringLiteral("教室"), QStringLiteral("周数"), QStringLiteral("节数"), QStringLiteral("老师")}) {
        auto *row = new InfoRow(title, this);
        m_values.append({title, row->value});
        v->addWidget(row);
    }
    v->addSpacing(8);
    v->addStretch(1);
    // The semester is read before the first refresh and kept only to pass to the editor; a failed
    // read leaves it empty.
    getActiveSemester();
    refresh();
}

void CurriculumInfoPage::getActiveSemester()
{
    try {
        m_semester = DatabaseProvider::current().tSemesterDao().getSemester();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the active semester cannot be read: ") + QString::fromUtf8(e.what()));
    }
}

void CurriculumInfoPage::refresh()
{
    const QList<int> weeks = CurriculumUtil::intListOrEmpty(m_subject.weeks);
    // serialNo holds section indexes from 0, so the label adds 1 to each: stored {2, 3} is shown
    // as sections 3 and 4. A missing weekday is passed to weekdayName as 0.
    const QList<int> sections = CurriculumUtil::intListOrEmpty(m_subject.serialNo);
    m_name->setText(m_subject.name.value_or(QString()));
    for (const auto &[title, label] : m_values) {
        if (title == QStringLiteral("教室"))
            label->setText(m_subject.room.value_or(QString()));
        else if (title == QStringLiteral("周数"))
            label->setText(CurriculumUtil::getRangeLabel(weeks, QStringLiteral("周 ")));
        else if (title == QStringLiteral("节数"))
            label->setText(CurriculumUtil::weekdayName(int(m_subject.weekDate.value_or(0))) + QLatin1Char(' ') +
                           CurriculumUtil::getRangeLabel(int(sections.size()), QStringLiteral("节"),
                                                         [&](int i) { return qint64(sections.at(i)) + 1; }));
        else
            label->setText(m_subject.teacher.value_or(QString()));
    }
}

QString CurriculumInfoPage::valueOf(const QString &title) const
{
    // An empty title means the name row; a title that matches no row gives an empty string.
    if (title.isEmpty())
        return m_name->text();
    for (const auto &[t, label] : m_values)
        if (t == title)
            return label->text();
    return QString();
}

void CurriculumInfoPage::openEditor()
{
    // The editor gets the stored subject and the kept semester, with no preset sections or
    // weekday.
    auto *page = new AddCurriculumPage(m_subject, {}, std::nullopt, m_semester);
    PageUtil::pushPage(this, page);
    if (auto *route = DialogRoute::of(page))
        connect(route, &DialogRoute::closed, this, [this](const QVariant &result) {
            // An invalid QVariant comes from closing without a result, as the bar's back arrow
            // does; only a result leads to reading the row again.
            if (!result.isValid())
                return;
            try {
                // Reading back by id shows what the editor stored; if the read throws, the old
                // values stay and refresh() redraws them.
                m_subject = DatabaseProvider::current().tSubjectDao().getSubjectById(m_subject.id);
            } catch (const std::exception &e) {
                Log::d(QStringLiteral("timetable: the course cannot be read again: ") + QString::fromUtf8(e.what()));
            }
            refresh();
        });
}

void CurriculumInfoPage::askDelete()
{
    // The callback runs later from the dialog; the QPointer turns it into a no-op if the page is
    // gone by then.
    QPointer<CurriculumInfoPage> self(this);
    SimpleDialogOptions o;
    o.destructive = true;
    o.onOKCallback = [self] {
        if (!self)
            return;
        try {
            auto &database = DatabaseProvider::current();
            // When runWrite reports failure nothing was deleted, and the page stays open.
            if (!database.runWrite([&] { database.tSubjectDao().deleteCurriculum({self->m_subject.id}); }))
                return;
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the course cannot be deleted: ") + QString::fromUtf8(e.what()));
            return;
        }
        (void)HomeWidgetUtil::updateClass();
        CurriculumBar::closePage(self);
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("是否删除课程?"), QStringLiteral("提示"), o);
}
