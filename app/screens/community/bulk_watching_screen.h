#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/property_notifier.h"
#include "core/record_list_model.h"

// The bulk watching page: every streamer of a voice channel as a tile. It reads the community
// screen's own streamer list at every change and keeps nothing of its own.
class BulkWatchingScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *streamers READ streamers WRITE setStreamers NOTIFY streamersChanged)
    // The tiles of entries, by streamer id.
    Q_PROPERTY(RecordListModel *entries READ entryList CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)

public:
    explicit BulkWatchingScreenState(QObject *parent = nullptr);

    QObject *streamers() const { return m_streamers; }
    void setStreamers(QObject *list);
    // Each streamer with its flags read strictly: only the boolean true counts.
    QVariantList entries() const;
    RecordListModel *entryList() const { return m_entryList; }
    int columns() const { return columnsFor(int(entries().size())); }
    static int columnsFor(int count);
    static QVariantMap normalised(const QVariantMap &streamer);

    Q_INVOKABLE void openFullscreenStream(const QVariantMap &streamer);
    Q_INVOKABLE void showWatchingSettings();
    Q_INVOKABLE void close();

signals:
    void streamersChanged();
    void columnsChanged();

private:
    // The shared list changed: the tiles that changed, and the columns when their number did.
    void streamersUpdated();

    QPointer<QObject> m_streamers;
    RecordListModel *m_entryList;
    PropertyNotifier m_notifier{this};
};
