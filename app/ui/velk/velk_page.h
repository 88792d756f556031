#pragma once
// The Velk board: the tips card, the overdue block and the five period blocks, over a
// celebration layer that plays one of nine animations when a block's "Bingo" is pressed.
#include "utils/event_bus.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class OverlayTimer;
class PageScaffold;
class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class VelkBlockWidget;

namespace rlottie {
class Animation;
}

// The celebration: a Lottie animation drawn into an ARGB32-premultiplied picture, centred,
// only while the flag is set; it never takes the mouse.
class CelebrationLayer : public QWidget {
    Q_OBJECT
public:
    explicit CelebrationLayer(const QString &assetPath, QWidget *parent = nullptr);
    ~CelebrationLayer() override;

    // Reads the animation file at the first celebration, not on the way to the first
    // screen; true when it is loaded.
    bool ensureLoaded();
    bool isLoaded() const { return m_animation != nullptr; }
    QString assetPath() const { return m_path; }
    void setFlag(bool flag);
    bool flag() const { return m_flag; }
    void setProgress(double value);
    // The frame at `progress` (0..1) in a square picture of `side`; null when nothing loaded.
    QImage renderFrame(double progress, int side) const;

    // Loads a Lottie file of the application ("assets/lottie/...").
    static std::unique_ptr<rlottie::Animation> load(const QString &assetPath);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_path;
    bool m_tried = false;
    std::unique_ptr<rlottie::Animation> m_animation;
    bool m_flag = false;
    double m_progress = 0;
};

class VelkPage : public QWidget {
    Q_OBJECT
public:
    explicit VelkPage(QWidget *parent = nullptr);
    ~VelkPage() override;

    // The nine celebration animations, by the number drawn.
    static QStringList animationPaths();
    // The ten tips, by index.
    static QStringList tips();
    // Where the celebration's number (0..8) comes from; empty restores the random one.
    static void setRandomSourceForTesting(std::function<int()> source);

    static constexpr int kCelebrationDelayMs = 500;
    static constexpr int kCelebrationMs = 2000;

    // ---- for the tests ----
    QString animationPath() const { return m_animationPath; }
    bool celebrating() const { return m_celebrating; }
    CelebrationLayer *celebrationLayer() const { return m_layer; }
    QVariantAnimation *celebrationController() const { return m_controller; }
    QWidget *tipsCard() const { return m_card; }
    QLabel *tipLabel() const { return m_tip; }
    QCheckBox *showAtStartBox() const { return m_showBox; }
    QToolButton *closeTipsButton() const { return m_close; }
    QToolButton *settingsButton() const { return m_settings; }
    QWidget *previousTipButton() const { return m_previous; }
    QWidget *nextTipButton() const { return m_next; }
    QList<VelkBlockWidget *> blocks() const { return m_blocks; }
    VelkBlockWidget *block(int velkType, bool overdue = false) const;
    PageScaffold *scaffold() const { return m_scaffold; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTipsCard();
    void refreshTips();
    void onCongratulations();
    void runCelebration();
    void advanceStoredTip();

    PageScaffold *m_scaffold = nullptr;
    QScrollArea *m_scroll = nullptr;
    CelebrationLayer *m_layer = nullptr;
    QVariantAnimation *m_controller = nullptr;
    QList<std::shared_ptr<OverlayTimer>> m_celebrationTimers;
    EventBus::Subscription m_subscription;
    QString m_animationPath;
    bool m_celebrating = false;
    bool m_tipsFlag = true;
    bool m_shownOnce = false;

    QWidget *m_card = nullptr;
    QLabel *m_tip = nullptr;
    QCheckBox *m_showBox = nullptr;
    QToolButton *m_close = nullptr;
    QToolButton *m_settings = nullptr;
    QWidget *m_previous = nullptr;
    QWidget *m_next = nullptr;
    QList<VelkBlockWidget *> m_blocks;
};
