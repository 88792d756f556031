#pragma once
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QPushButton;

// The title bar of the timetable's pages: on the theme's primary colour, an optional back
// arrow, the title at the start and the actions at the end.
class CurriculumBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    // `back` shows the back arrow, which closes the page's route with no result (Esc too).
    CurriculumBar(const QString &title, bool back, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }
    // A text action in white ("保存", "删除", "编辑").
    QPushButton *addTextAction(const QString &text, const QString &objectName);
    // An icon action ("menu", "close"), named `name` (its tooltip and accessible name).
    QToolButton *addIconAction(const QString &icon, const QString &objectName, const QString &name);
    // Puts a widget in the title's place.
    void setTitleWidget(QWidget *widget);

    // Closes the route of the page that holds `inside` with `result`.
    static void closePage(QWidget *inside, const QVariant &result = QVariant());

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QHBoxLayout *m_row = nullptr;
    QLabel *m_title = nullptr;
};
