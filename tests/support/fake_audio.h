/*
 * Gives tests an audio plug-in that counts the players it creates and records what is done to
 * them. FakeAudio hands each new FakeAudioPlayer a pointer to its own log, so calls from every
 * player, including its destruction, land in one list in call order. The log must outlive every
 * player, because the destructor still appends to it.
 */
#pragma once
#include "engine/plugin_interfaces.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

// An audio plug-in whose players write every call into one shared log and report
// "playing" from the last play() until pause() or stop().
class FakeAudioPlayer : public AudioPlayer {
public:
    explicit FakeAudioPlayer(QStringList *log) : m_log(log) {}
    ~FakeAudioPlayer() override { m_log->append(QStringLiteral("dispose")); }
    void setSource(const QUrl &source) override
    {
        m_source = source;
        m_log->append(QStringLiteral("source ") + source.toString());
    }
    void play() override
    {
        m_playing = true;
        m_log->append(QStringLiteral("play"));
    }
    void pause() override
    {
        m_playing = false;
        m_log->append(QStringLiteral("pause"));
    }
    void stop() override
    {
        m_playing = false;
        m_log->append(QStringLiteral("stop"));
    }
    void seek(qint64 positionMs) override { m_log->append(QStringLiteral("seek %1").arg(positionMs)); }
    // Looping is accepted but neither logged nor stored, so the log cannot show it.
    void setLooping(bool) override {}
    bool isPlaying() const override { return m_playing; }
    QUrl source() const { return m_source; }

private:
    QStringList *m_log;
    QUrl m_source;
    bool m_playing = false;
};

class FakeAudio : public QObject, public AudioPlayerInterface {
    Q_OBJECT
    Q_INTERFACES(AudioPlayerInterface)
public:
    AudioPlayer *createPlayer() override
    {
        ++created;
        return new FakeAudioPlayer(&log);
    }
    int created = 0;
    QStringList log;
};
