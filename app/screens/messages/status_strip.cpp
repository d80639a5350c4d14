// The statuses tab: its list, the viewer and its actions, and status creation.
#include "screens/messages/status_strip.h"

#include <QPointer>
#include <algorithm>


#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "core/turkish_text.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "screens/messages/messages_notices.h"
#include "services/status_service.h"
#include "services/user_service.h"

namespace {

// Written by createStatus and read by isOwn; both must use the same key, or own statuses would be
// listed among other people's.
const QString keyIsMyStatus = QStringLiteral("isMyStatus");
// The viewer is both pushed and recognised by this name, so closeViewer works only while the two
// uses agree.
const QString viewerType = QStringLiteral("StatusViewer");
// 86,400,000 ms, added to the scheduler's clock when a status is saved.
constexpr qint64 statusLifetimeMs = 24LL * 60 * 60 * 1000;

bool isOwn(const messages::Entry &entry)
{
    return entry.record->value(keyIsMyStatus).toBool();
}

// Gives nothing for a null record, a missing key, a null value or a value that is not a string: a
// stored number 5 yields nullopt, not "5". An empty string is returned as it is, so callers that
// need a visible character must check for it.
std::optional<QString> recordText(const UserProfileRecord *record, const QString &key)
{
    if (!record)
        return std::nullopt;
    const QVariant value = record->value(key);
    if (!value.isValid() || value.isNull() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Closes the viewer when it is the page shown (it may have been closed meanwhile).
void closeViewer()
{
    // With no page, or another one on top, nothing is popped; an unconditional pop would close
    // whatever page the user had moved on to.
    const core::Navigator::Page *top = core::Navigator::instance().top();
    if (top && top->screen.name() == viewerType)
        core::Navigator::instance().pop();
}

} // namespace

// The token is both the field given to the list model and its key.
StatusStrip::StatusStrip(QObject *parent)
    : QObject(parent), m_recentStatusList(new RecordListModel({QStringLiteral("token")}, QStringLiteral("token"), this))
{
    m_notifier.notifyChanged();
}

void StatusStrip::changed()
{
    // Callers must have altered m_entries already, since the listeners and the two steps below
    // read the list as it stands now.
    emit stateChanged();
    m_recentStatusList->setRecords(recentStatusItems());
    m_notifier.notifyChanged();
}

bool StatusStrip::hasOwnStatus() const
{
    // entries() returns a reference, so both iterators belong to the same vector; if it returned a
    // copy they would not match.
    return std::any_of(entries().cbegin(), entries().cend(), isOwn);
}

QVariantList StatusStrip::recentStatusItems() const
{
    QVariantList items;
    // Own statuses are left out here because the user's row stands for them.
    for (const Entry &entry : entries())
        if (!isOwn(entry))
            items << messages::itemOf(entry);
    return items;
}

QVariantList StatusStrip::statusSwatches()
{
    // A text status is white text on its colour (and so is its letter disc in the list): each hue
    // in the shade under which white reads.
    return {core::Theme::blueFill(),   core::Theme::greenFill(),  core::Theme::redFill(),
            core::Theme::purpleFill(), core::Theme::orangeFill(), core::Theme::tealFill()};
}

QString StatusStrip::colourText(const QColor &colour)
{
    // rgba() packs alpha first, so opaque white becomes "#ffffffff" and not the six-digit web
    // form.
    return QLatin1Char('#') + QString::number(colour.rgba(), 16);
}

void StatusStrip::ownStatusRowTapped()
{
    // New statuses go to the front: the first own one is the newest.
    for (const Entry &entry : entries()) {
        if (isOwn(entry)) {
            _showStatusViewer(entry.token);
            return;
        }
    }
    // Reached only when no entry is the user's own: the same row then starts creating one.
    _showAddStatusDialog();
}

void StatusStrip::_showStatusViewer(quint64 token)
{
    // Looked up by token, since positions shift whenever a status is added or deleted. A token
    // without an entry opens no page.
    for (const Entry &entry : entries()) {
        if (entry.token != token)
            continue;
        QVariantMap properties;
        properties.insert(QStringLiteral("record"), messages::itemOf(entry));
        properties.insert(QStringLiteral("token"), token);
        // Stored as a plain QObject pointer, through which the viewer can call this object's
        // invokable actions with the token above.
        properties.insert(QStringLiteral("statuses"), QVariant::fromValue<QObject *>(this));
        core::Navigator::instance().push(core::Screen::type(viewerType, properties));
        return;
    }
}

void StatusStrip::_showViewersList(quint64 token)
{
    const Record record = status(token);
    if (!record)
        return;
    QVariantMap properties;
    // A missing count reads as 0. The sheet's answer is not awaited, as nothing here depends on
    // it.
    properties.insert(QStringLiteral("viewCount"), record->value(QStringLiteral("viewCount")).toInt());
    core::SheetOptions options;
    options.heightFraction = 0.6;
    core::OverlayHost::instance().showBottomSheet(core::Screen::type(QStringLiteral("StatusViewersSheet"), properties),
                                                  options);
}

// The record is fetched before the viewer closes and held for the notice text. When the token has
// no record, the viewer stays open and no notice appears.
void StatusStrip::_replyToStatus(quint64 token)
{
    const Record record = status(token);
    if (!record)
        return;
    closeViewer();
    messages::showNotice(record->value(QStringLiteral("name")).toString()
                             + QStringLiteral(" kişisine yanıt gönderiliyor..."),
                         {}, 4000, QStringLiteral("Mesaj Gönder"));
}

// A plain void entry for the view; the work is in the coroutine, which C++ callers can await.
void StatusStrip::_deleteStatus(quint64 token)
{
    messages::runGuarded(deleteStatus(token), QStringLiteral("status deletion"));
}

// Asks first, then removes, redraws, closes the viewer and tells the user. The token is a by-value
// parameter, so it lives in the coroutine frame while the question is open.
QCoro::Task<> StatusStrip::deleteStatus(quint64 token)
{
    QPointer<StatusStrip> self(this);
    core::Confirmation question;
    question.title = QStringLiteral("Anlığı Sil");
    question.message = QStringLiteral("Bu anlık paylaşımı silmek istediğinizden emin misiniz?");
    question.verb = QStringLiteral("Sil");
    question.destructive = true;
    const bool confirmed = co_await core::OverlayHost::instance().confirm(question);
    // The null check comes first: the screen may have been left while the question was open, and
    // m_entries would be gone with it.
    if (!self || !confirmed)
        co_return;
    // Exactly the record the viewer shows; its stored document stays as it is.
    std::erase_if(m_entries.entries(), [token](const Entry &entry) { return entry.token == token; });
    // Must follow the removal, so that the tiles and the own-status flag are worked out from the
    // shortened list.
    changed();
    closeViewer();
    messages::showNotice(QStringLiteral("Anlık paylaşım silindi"), core::Theme::red());
}

// ---- creation

void StatusStrip::_showAddStatusDialog()
{
    messages::runGuarded(showAddStatusSheet(), QStringLiteral("add status sheet"));
}

// First step of creation: the sheet's answer picks the text dialog or the media sheet. Both are
// awaited, so a failure in either comes out through this task and is logged by whoever runs it.
QCoro::Task<> StatusStrip::showAddStatusSheet()
{
    QPointer<StatusStrip> self(this);
    core::SheetOptions options;
    options.heightFraction = 0.8;
    options.transparentBackground = true;
    const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("AddStatusSheet")), options);
    if (!self)
        co_return;
    // An answer that is not text converts to an empty string, matches no branch and ends the flow.
    const QString kind = choice.toString();
    if (kind == QLatin1String("text"))
        co_await showTextStatusDialog();
    else if (kind == QLatin1String("image") || kind == QLatin1String("video"))
        co_await showMediaOptionsSheet(kind);
}

void StatusStrip::_showTextStatusDialog()
{
    messages::runGuarded(showTextStatusDialog(), QStringLiteral("text status dialog"));
}

// Collects text and colour, then starts the save. A null answer or a text of spaces only ends here
// with no status and no notice.
QCoro::Task<> StatusStrip::showTextStatusDialog()
{
    QPointer<StatusStrip> self(this);
    QVariantMap properties;
    properties.insert(QStringLiteral("swatches"), statusSwatches());
    const QVariant answer = co_await core::OverlayHost::instance().showDialog(
        core::Screen::type(QStringLiteral("TextStatusDialog"), properties));
    if (!self || answer.isNull())
        co_return;
    const QVariantMap result = answer.toMap();
    const QString text = result.value(QStringLiteral("text")).toString().trimmed();
    if (text.isEmpty())
        co_return;
    // A missing or unreadable colour converts to an invalid QColor, which the blue fill then
    // replaces.
    QColor background = result.value(QStringLiteral("color")).value<QColor>();
    if (!background.isValid())
        background = core::Theme::blueFill();
    // Started but not awaited, so this flow ends at once and the save is logged under its own
    // name.
    messages::runGuarded(_createTextStatus(text, background), QStringLiteral("text status"));
}

// kind is taken by value because the coroutine reads it after suspending, when a caller's string
// could be gone.
QCoro::Task<> StatusStrip::showMediaOptionsSheet(QString kind)
{
    QPointer<StatusStrip> self(this);
    QVariantMap properties;
    properties.insert(QStringLiteral("kind"), kind);
    const QVariant choice = co_await core::OverlayHost::instance().showBottomSheet(
        core::Screen::type(QStringLiteral("StatusMediaOptionsSheet"), properties));
    if (!self)
        co_return;
    const QString source = choice.toString();
    // Whatever is not "image" is handled as video; showAddStatusSheet passes only these two.
    const bool image = kind == QLatin1String("image");
    if (source == QLatin1String("camera"))
        image ? _takePhotoFromCamera() : _recordVideoFromCamera();
    else if (source == QLatin1String("gallery"))
        image ? _selectPhotoFromGallery() : _selectVideoFromGallery();
}

// Common path of the four camera and gallery actions: the notice appears at once, but a status is
// created only if its button is pressed. The colour is that of the notice; the status gets an
// empty one, since createStatus picks media colours by kind.
void StatusStrip::_simulationNotice(const QString &text, const QColor &colour, StatusKind kind, const QString &caption)
{
    // The notice can outlive this object, so the callback holds a guarded pointer and checks it
    // instead of capturing this.
    QPointer<StatusStrip> self(this);
    messages::showNotice(text, colour, 4000, QStringLiteral("Simüle Et"), [self, kind, caption] {
        if (self)
            messages::runGuarded(self->createStatus(kind, caption, {}), QStringLiteral("simulated status"));
    });
}

void StatusStrip::_takePhotoFromCamera()
{
    _simulationNotice(QStringLiteral("Kamera açılıyor..."), core::Theme::blue(), StatusKind::Image,
                      QStringLiteral("Kameradan çekilen fotoğraf"));
}

void StatusStrip::_selectPhotoFromGallery()
{
    _simulationNotice(QStringLiteral("Galeri açılıyor..."), core::Theme::purple(), StatusKind::Image,
                      QStringLiteral("Galeriden seçilen fotoğraf"));
}

void StatusStrip::_recordVideoFromCamera()
{
    _simulationNotice(QStringLiteral("Video kaydı başlıyor..."), core::Theme::red(), StatusKind::Video,
                      QStringLiteral("Kameradan kaydedilen video"));
}

void StatusStrip::_selectVideoFromGallery()
{
    _simulationNotice(QStringLiteral("Video galerisi açılıyor..."), core::Theme::orange(), StatusKind::Video,
                      QStringLiteral("Galeriden seçilen video"));
}

QCoro::Task<> StatusStrip::_createTextStatus(QString text, QColor background)
{
    co_await createStatus(StatusKind::Text, text, background);
}

// An empty caption is allowed: createStatus replaces it with "Resim paylaştı".
QCoro::Task<> StatusStrip::_createImageStatus(QString caption)
{
    co_await createStatus(StatusKind::Image, caption, {});
}

QCoro::Task<> StatusStrip::_createVideoStatus(QString caption)
{
    co_await createStatus(StatusKind::Video, caption, {});
}

namespace {
// Wording that differs by kind. The pointers refer to string literals, which last as long as the
// program, so copies are cheap and stay valid across suspensions.
struct KindTexts
{
    const char *contentType;
    const char *emptyCaption;
    const char *success;
    const char *successLog;
    const char *failureLog;
    // Shown to the user with the error text appended, hence the colon and space at its end;
    // failureLog works the same way for the log.
    const char *failureLeadIn;
};

// Takes an int because StatusKind is private to the class. The rows must keep the enum's order,
// Text 0, Image 1, Video 2, and the index is not range-checked, so a new kind needs a row here
// first.
KindTexts textsOf(int kind)
{
    static const KindTexts texts[] = {
        {"text", "", "Metin anlığın paylaşıldı! 24 saat sonra otomatik silinecek.", "✅ Text status saved to Firebase",
         "❌ Failed to save text status: ", "Anlık paylaşım kaydedilemedi: "},
        {"image", "Resim paylaştı", "Resim anlığın paylaşıldı! 24 saat sonra otomatik silinecek.",
         "✅ Image status saved to Firebase", "❌ Failed to save image status: ", "Resim anlığı kaydedilemedi: "},
        {"video", "Video paylaştı", "Video anlığın paylaşıldı! 24 saat sonra otomatik silinecek.",
         "✅ Video status saved to Firebase", "❌ Failed to save video status: ", "Video anlığı kaydedilemedi: "},
    };
    return texts[kind];
}

// Background of the success notice: blue, green or red. Image and video entries use the same green
// and red in the list, while a text entry keeps its chosen colour.
QColor kindColour(int kind)
{
    return kind == 0 ? core::Theme::blue() : kind == 1 ? core::Theme::green() : core::Theme::red();
}
} // namespace

// Saves the status first and lists it only afterwards, so a failed save leaves no entry behind.
// All three kinds end up here; content is the coroutine's own copy and may be changed freely.
QCoro::Task<> StatusStrip::createStatus(StatusKind kind, QString content, QColor background)
{
    QPointer<StatusStrip> self(this);
    // Fetched outside the try block because the catch needs the failure texts too.
    const KindTexts texts = textsOf(int(kind));
    try {
        const std::shared_ptr<UserProfileRecord> user = UserService::instance().userData();
        // The profile may be null or lack fields: without a uid the status is saved as
        // "anonymous".
        const QString userId = recordText(user.get(), QStringLiteral("uid")).value_or(QStringLiteral("anonymous"));
        const std::optional<QString> firstName = recordText(user.get(), QStringLiteral("firstName"));
        const QString name = firstName.value_or(QStringLiteral("Kullanıcı"));
        // "ayşe" gives "A"; a missing or empty first name gives "K".
        const QString avatar =
            firstName && !firstName->isEmpty() ? core::firstCharacter(*firstName).toUpper() : QStringLiteral("K");
        if (kind == StatusKind::Text)
            content = content.trimmed();
        else if (content.isEmpty())
            content = QString::fromUtf8(texts.emptyCaption);
        const QColor white(0xFFFFFFFFu);

        statuses::NewStatus status;
        status.userId = userId;
        status.name = name;
        status.avatar = avatar;
        status.contentType = QString::fromUtf8(texts.contentType);
        status.content = content;
        if (kind == StatusKind::Image)
            status.mediaUrl = QStringLiteral("placeholder_image_url");
        if (kind == StatusKind::Video)
            status.mediaUrl = QStringLiteral("placeholder_video_url");
        // The saved status carries its colours as text, and only for the text kind; the list entry
        // built later holds QColor values for every kind.
        if (kind == StatusKind::Text) {
            status.backgroundColor = colourText(background);
            status.textColor = colourText(white);
        }
        // For example, saving when the clock reads 1,000 ms gives an expiry of 86,401,000 ms.
        status.expiresAtMs = core::scheduler().nowMs() + statusLifetimeMs;

        QCoro::Task<QString> adding = statuses::save(status);
        // A failed save throws here and jumps to the catch, skipping the success log, the list
        // entry and the notice.
        co_await adding;
        core::log(QString::fromUtf8(texts.successLog));
        // The area may have been left meanwhile: the status is stored, there is nothing to show.
        if (!self)
            co_return;

        // The list entry is built separately from the saved status: it carries a fixed title and
        // time label instead of the user's name and a timestamp.
        auto record = std::make_shared<OrderedRecord>();
        record->insert(QStringLiteral("name"), QStringLiteral("Anlığım"));
        record->insert(QStringLiteral("time"), QStringLiteral("Şimdi"));
        record->insert(QStringLiteral("avatar"), avatar);
        // This flag makes hasOwnStatus true and keeps the entry out of recentStatusItems.
        record->insert(keyIsMyStatus, true);
        record->insert(QStringLiteral("viewCount"), 0);
        record->insert(QStringLiteral("contentType"), QString::fromUtf8(texts.contentType));
        record->insert(QStringLiteral("content"), content);
        record->insert(QStringLiteral("backgroundColor"),
                       kind == StatusKind::Text        ? background
                           : kind == StatusKind::Image ? core::Theme::green()
                                                       : core::Theme::red());
        record->insert(QStringLiteral("textColor"), white);
        // Added at the front because ownStatusRowTapped opens the first own entry it meets.
        m_entries.prepend(record);
        changed();
        messages::showNotice(QString::fromUtf8(texts.success), kindColour(int(kind)));
    } catch (const std::exception &e) {
        // Logged even when the screen has been left; only the notice depends on this object still
        // being there.
        core::log(QString::fromUtf8(texts.failureLog) + failureText(e));
        if (self)
            messages::showNotice(QString::fromUtf8(texts.failureLeadIn) + failureText(e), core::Theme::red());
    }
}
