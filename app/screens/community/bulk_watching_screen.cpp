/*
 * Keeps a grid of stream tiles in step with a list object owned elsewhere. Replacing that object,
 * or a change signal from it, leads to streamersUpdated, which re-reads the list through entries,
 * cleans each record with normalised and passes the result to the record model. The column count
 * is worked out from the same entries at each read.
 */
#include "bulk_watching_screen.h"

#include "screens/community/community_records.h"
#include "core/navigator.h"
#include "core/overlay_host.h"

namespace {
// A number 1 or the text "true" gives false here, although toBool alone would accept both.
bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}
QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

BulkWatchingScreenState::BulkWatchingScreenState(QObject *parent)
    : QObject(parent), m_entryList(new RecordListModel({}, QStringLiteral("id"), this))
{
    m_notifier.notifyChanged();
}

void BulkWatchingScreenState::setStreamers(QObject *list)
{
    if (m_streamers == list)
        return;
    // Without this the previous list would go on refreshing the page after being replaced.
    if (m_streamers)
        disconnect(m_streamers, nullptr, this, nullptr);
    m_streamers = list;
    // An object of another type is still stored and read, but its later changes are not followed;
    // null connects nothing and leaves the grid empty.
    if (auto *shared = qobject_cast<StreamerList *>(list))
        connect(shared, &StreamerList::entriesChanged, this, &BulkWatchingScreenState::streamersUpdated);
    emit streamersChanged();
    streamersUpdated();
}

void BulkWatchingScreenState::streamersUpdated()
{
    m_entryList->setRecords(entries());
    m_notifier.notifyChanged();
}

QVariantMap BulkWatchingScreenState::normalised(const QVariantMap &streamer)
{
    return {{QStringLiteral("id"), textOf(streamer.value(QStringLiteral("id")))},
            {QStringLiteral("name"), textOf(streamer.value(QStringLiteral("name")))},
            {QStringLiteral("avatar"), textOf(streamer.value(QStringLiteral("avatar")))},
            {QStringLiteral("isScreenSharing"), isTrue(streamer.value(QStringLiteral("isScreenSharing")))},
            {QStringLiteral("isMuted"), isTrue(streamer.value(QStringLiteral("isMuted")))},
            {QStringLiteral("isSpeaking"), isTrue(streamer.value(QStringLiteral("isSpeaking")))}};
}

QVariantList BulkWatchingScreenState::entries() const
{
    QVariantList result;
    if (!m_streamers)
        return result;
    // The list is read by property name, so an object without "entries" yields no tiles. An entry
    // that is not a map becomes a tile with empty texts and false flags.
    for (const QVariant &entry : m_streamers->property("entries").toList())
        result.append(normalised(entry.toMap()));
    return result;
}

int BulkWatchingScreenState::columnsFor(int count)
{
    // Up to nine tiles the grid stays near square: 5 tiles take 3 columns in two rows, 9 fill
    // three rows, and 10 move to 4 columns.
    if (count <= 1)
        return 1;
    if (count <= 4)
        return 2;
    if (count <= 9)
        return 3;
    return 4;
}

void BulkWatchingScreenState::openFullscreenStream(const QVariantMap &streamer)
{
    core::OverlayHost::instance().showDialog(core::Screen::type(QStringLiteral("FullscreenStreamDialog"),
                                                                {{QStringLiteral("streamer"), normalised(streamer)}}));
}

void BulkWatchingScreenState::showWatchingSettings()
{
    const auto row = [](const char *icon, const char *title, const char *subtitle) {
        return QVariantMap{{QStringLiteral("value"), QString::fromUtf8(title)},
                           {QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("subtitle"), QString::fromUtf8(subtitle)}};
    };
    core::OverlayHost::instance().showBottomSheet(core::Screen::type(
        QStringLiteral("ChoiceDialog"),
        {{QStringLiteral("title"), QStringLiteral("İzleme Ayarları")},
         {QStringLiteral("showCancel"), false},
         {QStringLiteral("rows"),
          QVariantList{row("grid_view", "Grid Düzeni", "Yayıncıların nasıl düzenleneceğini ayarlayın"),
                       row("volume_up", "Ses Ayarları", "Ses seviyesi ve ses karıştırma ayarları"),
                       row("video_settings", "Video Kalitesi", "Video kalitesi ve performans ayarları")}}}));
}

void BulkWatchingScreenState::close()
{
    core::Navigator::instance().pop();
}
