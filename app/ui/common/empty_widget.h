#pragma once
#include <QWidget>

class QLabel;

// The empty state of a list: a picture chosen by "welcome_selected_sex" and a text,
// centred, below a space of a sixth (or, on a small layout outside a dialog, a fifth) of
// the window's height.
class EmptyWidget : public QWidget {
    Q_OBJECT
public:
    explicit EmptyWidget(const QString &text, bool inDialog = false, QWidget *parent = nullptr);

    // The picture for a "welcome_selected_sex" value (0 and unknown values: the neutral one).
    static QString pictureFor(int selectedSex);
    QString picturePath() const { return m_picture; }
    QLabel *textLabel() const { return m_text; }
    QLabel *pictureLabel() const { return m_image; }
    int topSpace() const;
    QSize pictureSize() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    bool m_inDialog;
    QString m_picture;
    QWidget *m_space = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_text = nullptr;
};
