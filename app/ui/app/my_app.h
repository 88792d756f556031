#pragma once
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

// The root view. Applies the language, the theme, the font family and the text scale to
// everything below it (the overlays included) and shows the home screen that the state
// holders call for: the first unfinished onboarding page, else the sign-in page, else the
// root page. It chooses again whenever the theme, user, onboarding or global-settings
// holder notifies, or the system's brightness changes; there is no navigation.
class MyApp : public QWidget {
    Q_OBJECT
public:
    enum class Home { Welcome1, Welcome2, Welcome3, Welcome4, Welcome7, Welcome8, Login, Index };

    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    Home home() const { return m_homeKind; }
    QWidget *homeWidget() const { return m_home; }

    // Builds the frame again now (a notification schedules it for the next turn of the
    // event loop, after the save operation has also written its key).
    void rebuild();

    // The interface locale: the chosen one, else Chinese by the script that the device's
    // locale name states ("Hant": zh_HK; another or none: zh_CN), else English. Only a
    // stated script counts: "zh_TW" names none (Qt would guess Traditional for it).
    static QLocale resolveLocale(const std::optional<QLocale> &chosen, const QString &deviceName);
    // The device's preferred locale name, as the environment states it: the first entry
    // of LANGUAGE, else LC_ALL, LC_MESSAGES or LANG (the first that is set).
    static QString deviceLocaleName();
    static Home chooseHome();

protected:
    // Return and keypad Enter that no control below used press the focused button, as Space
    // does (a plain button leaves them alone). Dialogs handle them themselves.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void scheduleRebuild();
    QWidget *buildHome(Home kind);

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_home;
    Home m_homeKind = Home::Welcome1;
    bool m_rebuildPending = false;
};
