#include "media_util.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"

#include <QUrl>
#include <memory>

namespace {

std::unique_ptr<AudioPlayer> &current()
{
    static std::unique_ptr<AudioPlayer> player;
    return player;
}

} // namespace

QCoro::Task<> MediaUtil::initAudioPlayer()
{
    auto *plugin = PluginRegistry::get<AudioPlayerInterface>();
    if (!plugin) {
        current().reset();
        co_return;
    }
    // The earlier player goes only once the new one is there.
    std::unique_ptr<AudioPlayer> player(plugin->createPlayer());
    if (current())
        current()->stop();
    current() = std::move(player);
    if (!current())
        co_return;
    current()->setSource(QUrl(QString::fromLatin1(kEmptySound)));
    current()->play();
    co_return;
}

QCoro::Task<> MediaUtil::releaseAudioPlayer()
{
    if (auto player = std::move(current()))
        player->stop();
    co_return;
}

AudioPlayer *MediaUtil::audioPlayer()
{
    return current().get();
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
