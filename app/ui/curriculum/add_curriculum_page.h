#pragma once
#include "db/rows.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

// The values of one time block of a course.
struct AddCurriculumnFormData {
    QList<int> weeks;
    std::optional<QList<int>> sections; // section indexes from 0, in marking order
    std::optional<int> weekday;         // 1 Monday .. 7 Sunday
    QString teacher;
    QString room;
};

// The handle of one block, held by the page: its values and its last clash list.
struct AddCurriculumnFormControler {
    AddCurriculumnFormData data;
    QList<TSubject> clashes;
    bool editsCourse = false; // the block that rewrites the edited course's row
};

// Adds a course, or edits one: a name and one or more time blocks (room, weeks, weekday
// with sections, teacher), each stored as a subject row. Saving checks every block, the
// blocks against each other and against the stored courses (asking before it replaces
// clashing ones), writes the rows and closes the page with true.
class AddCurriculumPage : public QWidget {
    Q_OBJECT
public:
    AddCurriculumPage(const std::optional<TSubject> &course, const QList<int> &sections, std::optional<int> weekday,
                      const std::optional<TSemester> &semester, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_nameField; }
    int blockCount() const { return int(m_blocks.size()); }
    const AddCurriculumnFormData &blockData(int block) const { return m_blocks.at(block)->data; }
    // Replaces a block's values (as its pickers and fields do) and redraws.
    void setBlockData(int block, const AddCurriculumnFormData &data);
    // The text of a block's row ("教室", "周数", "节数", "老师").
    QString rowText(int block, const QString &title) const;
    // Runs the tap action of a block's "周数" or "节数" row.
    void tapRow(int block, const QString &title);
    QLineEdit *field(int block, const QString &title) const;

    void addBlock();
    void removeBlock(int block); // 1 and later; the first block stays
    // "保存".
    void submit();

private:
    void rebuild();
    QWidget *buildBlock(int index);
    bool checkData(const AddCurriculumnFormControler &block) const;
    bool overlapsEarlier(int index) const;
    bool checkRepet(AddCurriculumnFormControler &block);
    void save();
    qint64 semesterKey() const;
    int maxSerial() const;
    TSubject rowOf(const AddCurriculumnFormControler &block) const;

    std::optional<TSubject> m_course;
    std::optional<TSemester> m_semester;
    QString m_name;
    QList<std::shared_ptr<AddCurriculumnFormControler>> m_blocks;

    QLineEdit *m_nameField = nullptr;
    QVBoxLayout *m_blocksLayout = nullptr;
    QWidget *m_blocksHost = nullptr;
    QWidget *m_addRow = nullptr;
};
