#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The bulk watching page: every streamer of a voice channel as a tile. It reads the community
// screen's own streamer list at every change and keeps nothing of its own.
class BulkWatchingScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *streamers READ streamers WRITE setStreamers NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)

public:
    explicit BulkWatchingScreenState(QObject *parent = nullptr) : QObject(parent) {}

    QObject *streamers() const { return m_streamers; }
    void setStreamers(QObject *list);
    // Each streamer with its flags read strictly: only the boolean true counts.
    QVariantList entries() const;
    int columns() const { return columnsFor(int(entries().size())); }
    static int columnsFor(int count);
    static QVariantMap normalised(const QVariantMap &streamer);

    Q_INVOKABLE void openFullscreenStream(const QVariantMap &streamer);
    Q_INVOKABLE void showWatchingSettings();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    QPointer<QObject> m_streamers;
};
