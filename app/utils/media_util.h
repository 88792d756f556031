#pragma once
#include <QCoroTask>
#include <QString>
#include <QUrl>

class AudioPlayer;

// The app-wide short-sound player. The root page creates it when it starts and releases
// it when it goes; the focus timer and the task rows play through it.
class MediaUtil {
public:
    // Creates the player (replacing an earlier one) and, on the desktop, plays the silent
    // sound once so that the audio output is set up before the first real sound.
    static QCoro::Task<> initAudioPlayer();
    // Stops and disposes the player, when there is one, and forgets it.
    static QCoro::Task<> releaseAudioPlayer();

    // Plays one asset ("assets/audios/...") on the shared player: a sound still playing is
    // paused and rewound first, so the sound asked for last is the one that plays. Without a
    // player nothing happens. Callers do not wait.
    static void playAudio(const QString &path);
    // A task was marked complete (never when it is reopened).
    static void playThingsFinishAudio();

    // The current player, or nullptr.
    static AudioPlayer *audioPlayer();

    static constexpr const char *kEmptySound = "qrc:/assets/audios/empty.mp3";
    static constexpr const char *kThingsFinishSound = "assets/audios/thingsFinish.mp3";

    // The address the player is given for an asset path.
    static QUrl assetUrl(const QString &path);
};
