#pragma once
// Pull to refresh for a desktop: scrolling up past the top of the content pulls a header
// down above it. With a touchpad the pull is let go when the gesture ends; with a mouse
// wheel, when no notch has come for a while. Let go beyond the trigger distance, the
// refresh starts; the header then keeps its extent until the refresh has ended and the
// completion time has passed, and closes. F5 starts a refresh at once.
//
// The header is pluggable: any PullToRefreshHeader, which gives the settings and is told
// every change of the state, the pulled distance and the extent.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;

struct PullState {
    enum Mode { Inactive, Drag, Armed, Refresh, Refreshed, Done };
    Mode mode = Inactive;
    double offset = 0; // how far the content is pulled down (logical pixels)
    double extent = 0; // the height the header keeps while the refresh runs

    bool operator==(const PullState &) const = default;
};

class PullToRefreshHeader : public QWidget {
    Q_OBJECT
public:
    struct Settings {
        double extent = 60;
        double triggerDistance = 70;
        bool floating = false;   // the header pushes the content down when false
        int completionMs = 1000; // shown after the refresh has ended, then it closes
        bool infiniteRefresh = false;
        bool hapticFeedback = false;
        bool overScroll = true;
        QColor background = Qt::transparent;
    };

    using QWidget::QWidget;
    virtual Settings settings() const = 0;
    // Every change of the container's state.
    virtual void onPullState(const PullState &state) = 0;
    // The height the header wants for a state (at least the visible offset).
    virtual double heightFor(const PullState &state) const;
};

class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    // The refresh: call `done` when it has ended (at once is fine).
    using OnRefresh = std::function<void(std::function<void()> done)>;

    // One wheel notch pulls this far.
    static constexpr double kNotchPull = 40;
    // A wheel pull is let go after this long without a notch.
    static constexpr int kWheelReleaseMs = 250;

    explicit PullToRefresh(QWidget *parent = nullptr);

    // Taken over. The header sits above the content; its settings apply from now on.
    void setHeader(PullToRefreshHeader *header);
    PullToRefreshHeader *header() const { return m_header; }
    // Taken over: what is pulled.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // A scroll area inside the content whose top the pull starts from (its wheel events
    // are watched). Without one, wheel events that reach the container itself pull.
    void watchScrollArea(QAbstractScrollArea *area);
    void setOnRefresh(OnRefresh onRefresh) { m_onRefresh = std::move(onRefresh); }

    const PullState &state() const { return m_state; }

    // The pull as the wheel and the touchpad drive it: pulls further by `pixels`, and lets go.
    void dragBy(double pixels);
    void release();
    // Starts a refresh at once, as if pulled past the trigger and let go (F5).
    void startRefresh();

signals:
    void stateChanged(const PullState &state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Takes a wheel event when it pulls (or pushes back an open pull); true when taken.
    bool handleWheel(QWheelEvent *event, bool atTop);
    void setState(PullState::Mode mode, double offset);
    void finishRefresh();
    void layoutChildren();
    PullToRefreshHeader::Settings settings() const;

    QPointer<PullToRefreshHeader> m_header;
    QPointer<QWidget> m_content;
    QList<QPointer<QAbstractScrollArea>> m_areas;
    OnRefresh m_onRefresh;
    PullState m_state;
    QTimer m_wheelRelease;
    QTimer m_completion;
    int m_refreshGeneration = 0;
};
