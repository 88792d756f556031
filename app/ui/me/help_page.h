/*
 * Declares the help page, which exposes the feedback box and the answer label, and the static
 * question-and-answer text it shows.
 */
#pragma once
#include "ui/common/page_scaffold.h"

class QAbstractButton;
class QLabel;

// "帮助与反馈": the feedback mail and the common questions.
class HelpPage : public PageScaffold {
    Q_OBJECT
public:
    explicit HelpPage(QWidget *parent = nullptr);

    QAbstractButton *feedbackBox() const { return m_box; }
    QLabel *answers() const { return m_answers; }
    static QString questionsAndAnswers();

private:
    QAbstractButton *m_box = nullptr;
    QLabel *m_answers = nullptr;
};
