#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/property_notifier.h"
#include "core/record_list_model.h"
#include "screens/messages/messages_entries.h"


// The statuses tab: the user's own row, the recent statuses of other people, the viewer and its
// actions (viewers, delete, reply) and the creation of text, image and video statuses.
class StatusStrip : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages screen")
    Q_PROPERTY(bool statusesEmpty READ statusesEmpty NOTIFY statusesEmptyChanged)
    Q_PROPERTY(bool hasOwnStatus READ hasOwnStatus NOTIFY hasOwnStatusChanged)
    Q_PROPERTY(RecordListModel *recentStatuses READ recentStatusList CONSTANT)

public:
    using Record = messages::Record;
    using Entry = messages::Entry;

    explicit StatusStrip(QObject *parent);

    bool statusesEmpty() const { return m_entries.empty(); }
    bool hasOwnStatus() const;
    RecordListModel *recentStatusList() const { return m_recentStatusList; }
    QVariantList recentStatusItems() const;
    // The statuses, newest first.
    const std::vector<Entry> &entries() const { return m_entries.entries(); }
    // The record behind a token, or null when it is gone.
    Record status(quint64 token) const { return m_entries.find(token); }

    Q_INVOKABLE void ownStatusRowTapped();
    Q_INVOKABLE void _showAddStatusDialog();
    Q_INVOKABLE void _showStatusViewer(quint64 token);
    Q_INVOKABLE void _showViewersList(quint64 token);
    Q_INVOKABLE void _deleteStatus(quint64 token);
    Q_INVOKABLE void _replyToStatus(quint64 token);
    QCoro::Task<> showAddStatusSheet();
    QCoro::Task<> deleteStatus(quint64 token);

    // ---- creation
    Q_INVOKABLE void _showTextStatusDialog();
    void _takePhotoFromCamera();
    void _selectPhotoFromGallery();
    void _recordVideoFromCamera();
    void _selectVideoFromGallery();
    QCoro::Task<> showTextStatusDialog();
    QCoro::Task<> showMediaOptionsSheet(QString kind);
    QCoro::Task<> _createTextStatus(QString text, QColor background);
    QCoro::Task<> _createImageStatus(QString caption);
    QCoro::Task<> _createVideoStatus(QString caption);

    // The six background swatches of a text status, the first selected at first.
    static QVariantList statusSwatches();
    // "#ff2196f3"
    static QString colourText(const QColor &colour);

signals:
    void statusesEmptyChanged();
    void hasOwnStatusChanged();
    // Something the screen shows changed.
    void stateChanged();

private:
    enum class StatusKind { Text, Image, Video };
    QCoro::Task<> createStatus(StatusKind kind, QString content, QColor background);
    void _simulationNotice(const QString &text, const QColor &colour, StatusKind kind, const QString &caption);
    // A change of the list: the screen's build, then the tiles and the flags that changed.
    void changed();

    messages::EntryList m_entries;
    RecordListModel *m_recentStatusList;
    PropertyNotifier m_notifier{this};
};
