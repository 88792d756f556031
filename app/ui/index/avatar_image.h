#pragma once
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <functional>

// The user's picture in the side rail: loaded from its address (https under the
// configured public bases only), cropped to fill, corners rounded by 4; a small spinner
// while it loads and an error icon when it fails.
class AvatarImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    explicit AvatarImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    State state() const { return m_state; }

    // How pictures are fetched: `done` gets a null image on failure. Tests replace it.
    using Loader = std::function<void(const QUrl &url, QObject *owner, std::function<void(const QImage &)> done)>;
    static void setLoaderForTesting(Loader loader);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_url;
    QImage m_image;
    State m_state = State::Loading;
    int m_request = 0;
    int m_angle = 0;
};
