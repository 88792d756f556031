#pragma once
// A pull-to-refresh header with a round spinner: while pulled, an arc that grows with the
// pull; while the refresh runs, the arc turns; the colour is given (a page's primary).
#include "pull_to_refresh.h"

#include <QColor>
#include <QTimer>

class SpinnerPullHeader : public PullToRefreshHeader {
    Q_OBJECT
public:
    explicit SpinnerPullHeader(QWidget *parent = nullptr);

    Settings settings() const override { return {}; }
    void onPullState(const PullState &state) override;

    // The colour is read when painting, so that a new theme shows at once.
    void setColorSource(std::function<QColor()> color) { m_color = std::move(color); }
    const PullState &pullState() const { return m_state; }
    bool isSpinning() const { return m_spin.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PullState m_state;
    QTimer m_spin;
    int m_angle = 0;
    std::function<QColor()> m_color;
};
