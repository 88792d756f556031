#pragma once
#include "db/rows.h"

#include <QWidget>
#include <optional>

class QLabel;

// One stored course block: name, room, weeks, weekday with sections, teacher. The name row
// opens the course editor; "删除" deletes the block after a confirmation and closes the page.
class CurriculumInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit CurriculumInfoPage(const TSubject &subject, QWidget *parent = nullptr);

    const TSubject &subject() const { return m_subject; }
    // The value shown in the row with that title ("教室", "周数", "节数", "老师"; "" for the name).
    QString valueOf(const QString &title) const;

    void openEditor();
    void askDelete();

private:
    void getActiveSemester();
    void refresh();

    TSubject m_subject;
    std::optional<TSemester> m_semester;
    QLabel *m_name = nullptr;
    QList<QPair<QString, QLabel *>> m_values;
};
