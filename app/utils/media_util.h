#pragma once
#include <QCoroTask>
#include <QString>
#include <QUrl>

class AudioPlayer;

// The app-wide short-sound player. The root page opens the slot when it starts and
// releases it when it goes; the focus timer and the task rows play through it. The
// platform player itself is made at the first sound, not at the root page's start:
// building it loads the media back end, which the first screen does not need.
class MediaUtil {
public:
    // Opens the slot (dropping an earlier player); the player follows at the first sound.
    static QCoro::Task<> initAudioPlayer();
    // Stops and disposes the player, when there is one, and closes the slot.
    static QCoro::Task<> releaseAudioPlayer();

    // Plays one asset ("assets/audios/...") on the shared player: a sound still playing is
    // paused and rewound first, so the sound asked for last is the one that plays. Without a
    // player nothing happens. Callers do not wait.
    static void playAudio(const QString &path);
    // A task was marked complete (never when it is reopened).
    static void playThingsFinishAudio();
    // The Velk board's celebration.
    static void playCongratulationsAudio();
    // A focus phase or a rest phase of the focus timer ended.
    static void playTomatoEndAudio();
    static void playRestEndAudio();

    // The player, made now if the slot is open and it does not exist yet; nullptr while
    // the slot is closed or no audio plug-in is registered.
    static AudioPlayer *audioPlayer();
    // Whether the slot is open (between initAudioPlayer and releaseAudioPlayer).
    static bool isOpen();
    // The player if it has been made, without making it.
    static AudioPlayer *existingPlayer();
    // Counts the openings of the slot, so that the page that opened it last releases it.
    static int generation();

    static constexpr const char *kEmptySound = "qrc:/assets/audios/empty.mp3";
    static constexpr const char *kThingsFinishSound = "assets/audios/thingsFinish.mp3";
    static constexpr const char *kCongratulationsSound = "assets/audios/congratulations.mp3";
    static constexpr const char *kTomatoEndSound = "assets/audios/tomatoEnd.mp3";
    static constexpr const char *kRestEndSound = "assets/audios/restEnd.mp3";

    // The address the player is given for an asset path.
    static QUrl assetUrl(const QString &path);
};
