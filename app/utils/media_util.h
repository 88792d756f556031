#pragma once
#include <QCoroTask>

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

    // The current player, or nullptr.
    static AudioPlayer *audioPlayer();

    static constexpr const char *kEmptySound = "qrc:/assets/audios/empty.mp3";
};
