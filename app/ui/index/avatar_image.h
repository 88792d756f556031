#pragma once
#include <QColor>
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>

// The user's picture in the side rail: loaded from its address (https under the
// configured public bases only), cropped to fill, corners rounded by 4; a small spinner
// while it loads. A user without a picture, or whose picture cannot be loaded, gets the
// bundled default picture. It takes the keyboard focus with Tab; Enter or Space activate it.
class AvatarImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    // The bundled picture shown for a user without a picture of their own.
    static constexpr const char *kDefaultPicture = "assets/icons/ic_default_avatar.svg";

    // A square of `side` by `side`: 40 in the side rail and on the account page, 56 on the Me tab.
    explicit AvatarImage(QWidget *parent = nullptr, int side = 40);

    // The spinner is white for the side rail's dark band; pages on a light card set their own.
    void setSpinnerColor(const QColor &color);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    State state() const { return m_state; }
    // Whether the bundled default picture is what shows (no address, or loading failed).
    bool showsDefaultPicture() const { return m_state == State::Failed; }

    // How pictures are fetched: `done` gets a null image on failure. Tests replace it.
    using Loader = std::function<void(const QUrl &url, QObject *owner, std::function<void(const QImage &)> done)>;
    static void setLoaderForTesting(Loader loader);

signals:
    // Enter or Space while it has the focus.
    void activated();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_url;
    bool m_urlSet = false;
    QImage m_image;
    State m_state = State::Loading;
    int m_request = 0;
    int m_angle = 0;
    QColor m_spinnerColor = Qt::white;
};
