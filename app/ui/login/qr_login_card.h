#pragma once
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLabel;

// The QR code of a text, drawn with libqrencode: dark modules on a transparent ground,
// a quiet zone of four modules all round, whole pixels per module, centred.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The code as one pixel per module (no quiet zone); null for an empty text.
    static QImage encode(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QImage m_modules;
};

// The desktop QR sign-in card: "扫码登录", the hint, and a 220 by 220 square holding three
// layers: the code, the refresh layer (states above 2) and the scan layer (states 1, 2).
class QrLoginCard : public QWidget {
    Q_OBJECT
public:
    explicit QrLoginCard(QWidget *parent = nullptr);

    void setQrText(const QString &text);
    // Shows the layers of `qrState` (0 to 5).
    void setQrState(int qrState);
    void setScannerAvatar(const QPixmap &avatar);

    QWidget *qrSquare() const { return m_square; }
    // The text under the layer on top, empty when the code lies open.
    static QString stateText(int qrState);

signals:
    // A tap on the refresh layer.
    void refreshRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_square = nullptr;
    QrCodeView *m_code = nullptr;
    QWidget *m_refreshLayer = nullptr;
    QLabel *m_refreshText = nullptr;
    QWidget *m_scanLayer = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_scanText = nullptr;
};
