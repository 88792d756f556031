#pragma once
#include <QPointer>
#include <QWidget>

// Layout tests and the three-slot container. Widths are logical pixels of the window
// that a widget belongs to.
class Responsive : public QWidget {
    Q_OBJECT
public:
    enum class Platform { Desktop, Mobile };

    static bool isMobile();
    static bool isPC();
    static bool isSmall(const QWidget *context);
    static bool isMedium(const QWidget *context);
    static bool isLarge(const QWidget *context);
    // isLarge for code without a widget: the main window's width.
    static bool isLarge2();

    // The width of the window `context` belongs to (the primary screen without one).
    static int screenWidth(const QWidget *context);

    // Tests may pose as a phone or tablet to check the mobile rules.
    static void setPlatformForTesting(Platform platform);

    Responsive(QWidget *small, QWidget *medium, QWidget *large, QWidget *parent = nullptr);
    // The slot chosen for a container offered `width`.
    QWidget *childForWidth(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void choose(int width);

    QPointer<QWidget> m_small, m_medium, m_large;
};
