#pragma once
#include <QWidget>
#include <functional>

class QLabel;

// The header bar of a group of tasks: title, an optional label with its own action,
// the count and an arrow (down while the group is open, left while it is closed).
// A tap on the label runs the label action; a tap anywhere else runs the tap action. The
// bar and its label are reached with Tab and work with Space or Enter as with a click.
class GroupTitleBarWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        int count = 0;
        bool isExpanded = true;
        QString labelText;                  // shown only with a label action
        std::function<void()> labelAction;  // none: no label
        std::function<void()> onTap;
    };

    explicit GroupTitleBarWidget(Options options, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *labelWidget() const { return m_label; } // nullptr without a label action
    QLabel *countLabel() const { return m_count; }
    QLabel *arrowLabel() const { return m_arrow; }
    QString arrowName() const { return m_arrowName; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Options m_options;
    QLabel *m_title = nullptr;
    QWidget *m_label = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_arrow = nullptr;
    QString m_arrowName;
};
