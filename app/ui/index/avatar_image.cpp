/*
 * Shows a user's picture fetched from an address: a turning spinner while the fetch runs, the
 * image cropped to fill a rounded square once it arrives, and the bundled default picture when the
 * address is blank or the fetch hands back a null image. setUrl sets the state and bumps a request
 * counter. The loader's callback ignores any answer whose counter is stale. paintEvent draws
 * according to the state and adds a focus ring on top.
 */
#include "avatar_image.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/network_image_loader.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>


AvatarImage::AvatarImage(QWidget *parent, int side) : QWidget(parent)
{
    setObjectName(QStringLiteral("Avatar"));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *spin = new QTimer(this);
    // The timer runs for the widget's whole life, and this check limits repaints to Loading; 30
    // degrees every 80 ms makes one turn in about 960 ms.
    connect(spin, &QTimer::timeout, this, [this] {
        if (m_state != State::Loading)
            return;
        m_angle = (m_angle + 30) % 360;
        update();
    });
    spin->start(80);
}

void AvatarImage::setSpinnerColor(const QColor &color)
{
    m_spinnerColor = color;
    update();
}

void AvatarImage::setLoaderForTesting(Loader l)
{
    NetworkImageLoader::setHookForTesting(std::move(l));
}

void AvatarImage::setUrl(const QString &url)
{
    // Setting the same address again retries only after a failure; m_urlSet makes the very first
    // call go through even when it matches the empty default m_url.
    if (m_urlSet && url == m_url && m_state != State::Failed)
        return;
    m_urlSet = true;
    m_url = url;
    m_image = QImage();
    // Each call gets a new number, so a slow answer for an older address cannot overwrite a newer
    // one.
    const int request = ++m_request;
    if (url.trimmed().isEmpty()) {
        // Nothing to load: the default picture at once.
        m_state = State::Failed;
        update();
        return;
    }
    m_state = State::Loading;
    NetworkImageLoader::load(
        QUrl(url), this,
        [this, request](const QImage &image) {
            if (request != m_request)
                return; // an answer for an address shown earlier
            m_image = image;
            m_state = image.isNull() ? State::Failed : State::Loaded;
            update();
        },
        size() * devicePixelRatioF());
    update();
}

void AvatarImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    switch (m_state) {
    case State::Loaded: {
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        p.setClipPath(clip);
        // Cropped to fill the square.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawImage(target, m_image);
        break;
    }
    case State::Loading: {
        // A small activity spinner, radius 10.
        p.translate(box.center());
        p.rotate(m_angle);
        for (int i = 0; i < 12; ++i) {
            QColor c = m_spinnerColor;
            // The alpha runs from 0.2 up to about 0.93 for the last stroke, giving the spinner a
            // fading tail.
            c.setAlphaF(0.2 + 0.8 * i / 12.0);
            p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -6), QPointF(0, -10));
            p.rotate(30);
        }
        break;
    }
    case State::Failed: {
        QPainterPath clip;
        clip.addRoundedRect(box, 4, 4);
        p.save();
        p.setClipPath(clip);
        p.drawPixmap(rect(), SvgIcon::asset(QString::fromLatin1(kDefaultPicture), size(), devicePixelRatioF()));
        p.restore();
        break;
    }
    }
    if (hasFocus()) {
        // The keyboard focus: a ring just inside the edge.
        p.resetTransform();
        p.setClipping(false);
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    }
}

void AvatarImage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit activated();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AvatarImage::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints so the ring appears or disappears.
    update();
}

void AvatarImage::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
