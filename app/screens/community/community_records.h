#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// A map from key/value pairs: props("title", text, "rows", rows). Coroutines build their maps
// with it, since GCC 12 rejects string literals inside braced lists in a coroutine body.
inline void addProps(QVariantMap &) {}
template<class V, class... Rest> void addProps(QVariantMap &map, const char *key, V &&value, Rest &&...rest)
{
    map.insert(QString::fromUtf8(key), QVariant(std::forward<V>(value)));
    addProps(map, std::forward<Rest>(rest)...);
}
template<class... A> QVariantMap props(A &&...args)
{
    QVariantMap map;
    addProps(map, std::forward<A>(args)...);
    return map;
}

// One channel of a community. Held by shared pointer: the column, the management sheet and the
// panel all look at the record inside its community, never at a copy.
struct ChannelRecord
{
    QString id;
    QString name;
    QString type; // "text" or "voice"
    QString icon; // Material icon name: "tag" or "volume_up"
    int memberCount = 0;
    bool isActive = false;
};
using ChannelPtr = std::shared_ptr<ChannelRecord>;

// One community of the rail, with its own channel list.
struct CommunityRecord
{
    QString id;
    QString name;
    std::optional<QString> description;
    QString icon;
    int memberCount = 0;
    bool isOwner = false;
    std::optional<bool> isPrivate;
    std::optional<QString> inviteCode; // a created community's code; none for an open one
    std::optional<QString> createdAt;
    std::optional<QVariantList> members; // MemberEntry maps
    QList<ChannelPtr> channels;
};
using CommunityPtr = std::shared_ptr<CommunityRecord>;

// A member of a voice channel as this screen lists it.
struct VoiceMemberRecord
{
    QString name;
    QString avatar;
    bool isMuted = false;
    bool isSpeaking = false;
};

// The streamers of the voice view, shared with the bulk watching page that shows the same list.
class StreamerList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the community screen")
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    using QObject::QObject;
    QVariantList entries() const { return m_entries; }
    void setEntries(QVariantList entries)
    {
        m_entries = std::move(entries);
        emit entriesChanged();
    }
    void clear() { setEntries({}); }
signals:
    void entriesChanged();

private:
    QVariantList m_entries;
};
