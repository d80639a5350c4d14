/*
 * Shows message log entries as cards and deletes the message behind an entry on request. The base
 * class fetches the page, passes each entry to cardFor and routes menu presses to menuTriggered.
 * From there a confirmation dialog runs as a detached coroutine, and its answer, the typed reason,
 * goes to _deleteMessage, which fills in an Action for runAction. The log entry and the message
 * have separate ids: the actions here work with messageId.
 */
#include "message_moderation_screen.h"

#include <QPointer>

#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/theme.h"

using Json = ModerationListState::Json;

namespace {

QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Supplies badges, icons and filter options, in this order. An entry of another type still gets a
// card, with the unknown badge.
constexpr ModerationListState::EntryType messageTypes[] = {
    {"message_sent", "Gönderildi", "send", "green", "Gönderilen"},
    {"message_edited", "Düzenlendi", "edit", "orange", "Düzenlenen"},
    {"message_deleted", "Silindi", "delete", "red", "Silinen"},
};

} // namespace

MessageModerationScreenState::MessageModerationScreenState(QObject *parent) : ModerationListState(parent) {}

QString MessageModerationScreenState::logsPath() const
{
    return txt("/admin/messages");
}

QStringList MessageModerationScreenState::filterKeys() const
{
    // Four keys can narrow this log; setFilter ignores others. filterDialogProperties must offer
    // the same names, or what is typed there would not be stored.
    return {txt("communityId"), txt("channelId"), txt("userId"), txt("type")};
}

QString MessageModerationScreenState::loadFailureLeadIn() const
{
    return txt("Mesaj kayıtları yüklenirken hata: ");
}

QVariantList MessageModerationScreenState::statCards() const
{
    return {statCard(txt("Toplam Mesaj"), statText("totalMessages"), "message", "blue"),
            statCard(txt("Son 24 Saat"), statText("messagesLast24h"), "schedule", "green"),
            statCard(txt("Düzenlenen"), statText("totalEdits"), "edit", "orange"),
            statCard(txt("Silinen"), statText("totalDeletes"), "delete", "red")};
}

QVariantMap MessageModerationScreenState::cardFor(const Json &entry) const
{
    const QString type = field(entry, "type");
    // Only the nested name is this screen's: a top-level username is not read.
    QString user = txt("Bilinmeyen");
    // has rules out a missing or null name, and the object test comes before the nested lookup. A
    // name that is not a string is still shown, as its JSON text.
    if (has(entry, "userInfo") && entry["userInfo"].is_object() && has(entry["userInfo"], "username"))
        user = valueText(entry["userInfo"]["username"]);
    QVariantList blocks;
    blocks << line(txt("Kullanıcı: ") + user, "medium")
           << line(txt("Topluluk: ") + field(entry, "communityId", txt("N/A")), "small")
           << line(txt("Kanal: ") + field(entry, "channelId", txt("N/A")), "small");
    // Content gets its own block kind instead of a styled line. It is independent of the type, so
    // any entry that carries content shows it.
    if (has(entry, "content"))
        blocks << QVariantMap{{txt("kind"), txt("content")}, {txt("text"), field(entry, "content")}};
    if (type == QLatin1String("message_edited")) {
        // The two flags tell the view whether each text was in the entry at all, which the text
        // alone cannot: an old content of "" has hasOld true and an empty oldText.
        blocks << QVariantMap{{txt("kind"), txt("edit")},
                              {txt("hasOld"), has(entry, "oldContent")},
                              {txt("oldText"), field(entry, "oldContent")},
                              {txt("hasNew"), has(entry, "newContent")},
                              {txt("newText"), field(entry, "newContent")}};
    } else if (type == QLatin1String("message_deleted") && has(entry, "reason")) {
        blocks << line(txt("Silme Nedeni: ") + field(entry, "reason"), "red");
    }
    const QVariantMap badge = badgeFor(messageTypes, type, "chat_bubble");
    // The delete menu is attached whatever the type, unknown types included, and entryId names the
    // message so that it matches the id runAction marks as running.
    return {{txt("badge"), badge},
            {txt("time"), entryTime(entry)},
            {txt("blocks"), blocks},
            {txt("menu"), QVariantList{menuItem("delete", txt("Sil"), "delete", "red")}},
            {txt("entryId"), field(entry, "messageId")}};
}

QVariantMap MessageModerationScreenState::filterDialogProperties() const
{
    const QVariantList options = typeOptions(messageTypes);
    // Takes literals and converts both to QString, so each text field below is just a label and a
    // filter key.
    const auto text = [](const char *label, const char *key) {
        return QVariantMap{{txt("label"), txt(label)}, {txt("key"), txt(key)}};
    };
    return {{txt("typeLabel"), txt("Mesaj Türü")},
            {txt("typeOptions"), options},
            {txt("typeValue"), filter(txt("type"))},
            {txt("textFields"),
             QVariantList{text("Topluluk ID", "communityId"), text("Kanal ID", "channelId"),
                          text("Kullanıcı ID", "userId")}}};
}

void MessageModerationScreenState::menuTriggered(const Json &entry, const QString &key)
{
    if (key != QLatin1String("delete"))
        return;
    // The task runs on by itself after its handle is dropped; entry is copied into the coroutine,
    // so the caller's copy may go away meanwhile.
    QCoro::Task<void> task = _showDeleteConfirmation(entry);
    Q_UNUSED(task);
}

QCoro::Task<void> MessageModerationScreenState::_showDeleteConfirmation(Json entry)
{
    // Guards the wait for the dialog, during which the page may be destroyed.
    QPointer<MessageModerationScreenState> self(this);
    try {
        // The content is passed along so that the person can see which message is about to be
        // deleted.
        const QVariantMap properties{{txt("frame"), QVariant::fromValue<QObject *>(this)},
                                     {txt("entryId"), field(entry, "messageId")},
                                     {txt("title"), txt("Mesajı Sil")},
                                     {txt("question"), txt("Bu mesajı silmek istediğinizden emin misiniz?")},
                                     {txt("boldQuestion"), false},
                                     {txt("content"), field(entry, "content")},
                                     {txt("showContent"), true}};
        const QVariant answer = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(txt("ModerationDeleteDialog"), properties));
        // Confirmation is recognised by the answer being a string, even an empty one. Any other
        // type, such as the invalid variant of a closed dialog, leaves the message alone.
        if (!self || answer.metaType().id() != QMetaType::QString)
            co_return;
        co_await _deleteMessage(field(entry, "messageId"), answer.toString());
    } catch (...) {
    }
}

QCoro::Task<void> MessageModerationScreenState::_deleteMessage(QString messageId, QString reasonText)
{
    // Trimmed before the emptiness test below, so a reason of spaces also gets the default text.
    const QString reason = reasonText.trimmed();
    Action action;
    // An id that cannot serve as a path segment is refused by runAction with invalidIdMessage,
    // before anything is sent.
    action.id = messageId;
    action.method = "DELETE";
    action.pathPrefix = txt("/admin/messages/");
    action.body = {{"reason", (reason.isEmpty() ? txt("Admin tarafından silindi") : reason).toStdString()}};
    action.invalidIdMessage = txt("Geçersiz mesaj kimliği");
    action.statusFailure = txt("Failed to delete message");
    action.successText = txt("Mesaj başarıyla silindi");
    action.successColour = core::Theme::instance().green();
    action.failureLeadIn = txt("Mesaj silinirken hata: ");
    // Sending, the message to the person and the reload of the list all happen in there; failures
    // are reported there too and do not come back as exceptions.
    co_await runAction(std::move(action));
}
