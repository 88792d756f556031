#pragma once
// The header of the task list's pull to refresh: a looping animation of a sync, sized to
// the pulled distance. UploadHeader gives the container its settings and passes every
// state change to its notifier; UploadHeaderWidget draws the animation box 80 high at
// the bottom of the header; UploadController blends the "Sync" part of the animation in
// over its "idle" part while the pull is armed or the refresh runs.
#include "ui/common/pull_to_refresh.h"

#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <optional>

namespace rlottie {
class Animation;
}

// The animation file: Lottie JSON with the markers "idle" and "Sync".
class UploadAnimation {
public:
    struct Marker {
        QString name;
        int startFrame = 0;
        int endFrame = 0;
    };

    // ":/assets/flare/uploading.flr"
    static std::shared_ptr<UploadAnimation> load(const QString &resourcePath = QStringLiteral(":/assets/flare/uploading.flr"));
    ~UploadAnimation();

    QList<Marker> markers() const { return m_markers; }
    std::optional<Marker> marker(const QString &name) const;
    double frameRate() const { return m_frameRate; }
    // One frame, fitted to `size` keeping its proportions, centred.
    QImage render(int frame, const QSize &size) const;

private:
    UploadAnimation() = default;
    std::unique_ptr<rlottie::Animation> m_animation;
    QList<Marker> m_markers;
    double m_frameRate = 30;
};

class UploadController {
public:
    struct Layer {
        QString name;
        UploadAnimation::Marker marker;
        double time = 0;      // seconds into the marker
        double blendTime = 0; // seconds since it began to play
        double weight = 1;    // how strongly it is applied (0..1)
        bool loops = true;
        double duration(double frameRate) const { return (marker.endFrame - marker.startFrame) / frameRate; }
    };

    QStringList animationNames{QStringLiteral("Sync")};
    QList<Layer> layers;
    QString currentName;
    double blendSeconds = 0.1;
    bool isActive = false;

    // A layer per animation name that the file holds, at time 0.
    void initialize(const std::shared_ptr<UploadAnimation> &animation);
    void play();
    void stop();
    // Moves the layers of the current name on; false while it has no layer.
    bool advance(double elapsedSeconds);
    // The frame of the file that a layer shows now.
    int frameOf(const Layer &layer) const;
    const Layer *layer(const QString &name) const;

private:
    std::shared_ptr<UploadAnimation> m_animation;
};

class PullStateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const PullState &value() const { return m_value; }
    void setValue(const PullState &state)
    {
        if (state == m_value)
            return;
        m_value = state;
        emit changed(state);
    }
signals:
    void changed(const PullState &state);

private:
    PullState m_value;
};

// The content of the header: the animation box, with its own controller.
class UploadHeaderWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxHeight = 80;

    explicit UploadHeaderWidget(PullStateNotifier *notifier, QWidget *parent = nullptr);

    UploadController &controller() { return m_controller; }
    // The box the animation is drawn in, at the bottom of the widget.
    QRect boxRect() const;
    // The "idle" animation's own time (the player's animation).
    double idleTime() const { return m_idleTime; }
    // Moves the animations on as a frame of the player does.
    void tick(double elapsedSeconds);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void onState(const PullState &state);

    std::shared_ptr<UploadAnimation> m_animation;
    UploadController m_controller;
    double m_idleTime = 0;
    QTimer m_frames;
    QElapsedTimer m_clock;
};

class UploadHeader : public PullToRefreshHeader {
    Q_OBJECT
public:
    explicit UploadHeader(QWidget *parent = nullptr);

    Settings settings() const override;
    void onPullState(const PullState &state) override;

    PullStateNotifier *notifier() const { return m_notifier; }
    UploadHeaderWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    PullStateNotifier *m_notifier = nullptr;
    UploadHeaderWidget *m_content = nullptr;
};
