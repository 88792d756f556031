#pragma once
// The focus timer's tab: the mode tabs (while idle) or the title, the settings button,
// the progress ring with the task chip, the time and the way into the immersive view,
// the main and "结束" buttons, and the white-noise control in the bottom left corner.
// The timer itself is TomatoPageState; this page shows it and forwards its buttons.
#include <QWidget>

class GradientCircularProgressIndicator;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVariantAnimation;
class TomatoPageState;

class TomatoPage : public QWidget {
    Q_OBJECT
public:
    explicit TomatoPage(QWidget *parent = nullptr);
    ~TomatoPage() override;

    TomatoPageState *state() const { return m_state; }

    // The ring's radius for a window of this size: a third of the width in a tall window,
    // else half of what is left of the height under the title bar (88); above 150 it is 200.
    static double getCircleRadius(const QSize &window, double topInset = 0);

    // ---- pieces, for the tests ----
    QWidget *modeTabs() const { return m_modeTabs; }
    QLabel *titleLabel() const { return m_title; }
    QAbstractButton *modeTab(int index) const;
    QAbstractButton *settingsButton() const { return m_settingsButton; }
    GradientCircularProgressIndicator *ring() const { return m_ring; }
    QLabel *timeLabel() const { return m_time; }
    QAbstractButton *todoChip() const { return m_todoChip; }
    // What the chip says in full: the selected task's title, "专注" or "休息".
    QString todoChipTitle() const { return m_todoChipTitle; }
    QAbstractButton *immersiveChip() const { return m_immersiveChip; }
    QPushButton *mainButton() const { return m_mainButton; }
    QPushButton *endButton() const { return m_endButton; }
    QAbstractButton *whiteNoiseButton() const { return m_noiseButton; }
    QAbstractButton *whiteNoisePicture() const { return m_noisePicture; }
    QLabel *whiteNoiseName() const { return m_noiseName; }
    bool isPictureTurning() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTitleBar();
    QWidget *buildRingArea();
    QWidget *buildButtons();
    QWidget *buildWhiteNoiseWidget();
    void placeBody();
    void placeTodoChip();
    void refresh();
    void openTodoSelect();
    void openImmersive();
    void openWhiteNoiseList();

    TomatoPageState *m_state = nullptr;

    QWidget *m_titleBar = nullptr;
    QWidget *m_modeTabs = nullptr;
    QList<QAbstractButton *> m_tabButtons;
    QLabel *m_title = nullptr;
    QAbstractButton *m_settingsButton = nullptr;

    QWidget *m_body = nullptr;
    QWidget *m_ringArea = nullptr;
    GradientCircularProgressIndicator *m_ring = nullptr;
    QLabel *m_time = nullptr;
    QAbstractButton *m_todoChip = nullptr;
    QString m_todoChipTitle;
    QAbstractButton *m_immersiveChip = nullptr;
    QWidget *m_buttons = nullptr;
    QPushButton *m_mainButton = nullptr;
    QPushButton *m_endButton = nullptr;

    QWidget *m_noise = nullptr;
    QAbstractButton *m_noisePicture = nullptr;
    QLabel *m_noiseName = nullptr;
    QAbstractButton *m_noiseButton = nullptr;
    QVariantAnimation *m_rotation = nullptr;
    double m_angle = 0;
    bool m_tall = false;
    double m_radius = 0;
};
