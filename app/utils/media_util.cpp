#include "media_util.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"

#include <memory>

namespace {

struct Slot {
    std::unique_ptr<AudioPlayer> player;
    bool open = false;
    int generation = 0;
};

Slot &slot()
{
    static Slot s;
    return s;
}

// The player of the open slot, made at its first use; empty while the slot is closed.
std::unique_ptr<AudioPlayer> &current()
{
    Slot &s = slot();
    if (s.open && !s.player)
        if (auto *plugin = PluginRegistry::get<AudioPlayerInterface>())
            s.player.reset(plugin->createPlayer());
    return s.player;
}

} // namespace

QCoro::Task<> MediaUtil::initAudioPlayer()
{
    Slot &s = slot();
    if (auto earlier = std::move(s.player))
        earlier->stop();
    s.open = true;
    ++s.generation;
    co_return;
}

QCoro::Task<> MediaUtil::releaseAudioPlayer()
{
    Slot &s = slot();
    s.open = false;
    if (auto player = std::move(s.player))
        player->stop();
    co_return;
}

AudioPlayer *MediaUtil::audioPlayer()
{
    return current().get();
}

bool MediaUtil::isOpen()
{
    return slot().open;
}

AudioPlayer *MediaUtil::existingPlayer()
{
    return slot().player.get();
}

int MediaUtil::generation()
{
    return slot().generation;
}

QUrl MediaUtil::assetUrl(const QString &path)
{
    return QUrl(QStringLiteral("qrc:/") + path);
}

void MediaUtil::playAudio(const QString &path)
{
    // Every step of the player is synchronous here, so a later call always runs after an
    // earlier one has finished: the last sound asked for is the one left playing.
    AudioPlayer *player = current().get();
    if (!player)
        return;
    if (player->isPlaying()) {
        player->pause();
        player->seek(0);
    }
    player->setSource(assetUrl(path));
    player->play();
}

void MediaUtil::playThingsFinishAudio()
{
    playAudio(QString::fromLatin1(kThingsFinishSound));
}

void MediaUtil::playCongratulationsAudio()
{
    playAudio(QString::fromLatin1(kCongratulationsSound));
}

void MediaUtil::playTomatoEndAudio()
{
    playAudio(QString::fromLatin1(kTomatoEndSound));
}

void MediaUtil::playRestEndAudio()
{
    playAudio(QString::fromLatin1(kRestEndSound));
}
