/*
 * Gathers the people to chat with from two sources, the `users` collection and the device's
 * address book, as key-value records of one shape. loadAppUsers has to finish before loadContacts,
 * because a device contact is marked hasApp by looking its number up in m_appUsers.
 * getCombinedContacts then joins the two lists on that mark, and searchContacts filters the joined
 * list. The loads log a std exception and go on with an older or a sample list, while
 * sendInvitation passes a failed write on to its caller.
 */
#include "services/contact_service.h"

#include <algorithm>

#include "backend/backend_values.h"
#include "build_settings.h"
#include "core/random_source.h"
#include "core/turkish_text.h"
#include "contacts/device_contacts.h"
#include "foundation/failure.h"
#include "backend/firestore.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "services/user_service.h"

namespace {

const QString keyId = QStringLiteral("id");
const QString keyName = QStringLiteral("name");
const QString keyPhone = QStringLiteral("phone");
const QString keyAvatar = QStringLiteral("avatar");
const QString keyHasApp = QStringLiteral("hasApp");
const QString keyIsOnline = QStringLiteral("isOnline");
const QString keyLastSeen = QStringLiteral("lastSeen");
const QString keyProfilePicture = QStringLiteral("profilePicture");

// A document's text field, or fallback when it is missing; any other kind of value cannot be a
// contact's text and fails the conversion.
QString textField(const QVariantMap &data, const QString &key, const std::optional<QString> &fallback = {})
{
    const QVariant value = data.value(key);
    if (backend::isNull(value)) {
        if (fallback)
            return *fallback;
        return {};
    }
    if (value.typeId() != QMetaType::QString)
        throw Failure(QStringLiteral("Field '%1' is not a text").arg(key));
    return value.toString();
}

// Unlike textField, this keeps a missing or null field apart from an empty text, so the caller can
// try another field instead. A value of another kind still throws.
std::optional<QString> optionalText(const QVariantMap &data, const QString &key)
{
    const QVariant value = data.value(key);
    if (backend::isNull(value))
        return std::nullopt;
    if (value.typeId() != QMetaType::QString)
        throw Failure(QStringLiteral("Field '%1' is not a text").arg(key));
    return value.toString();
}

// The lenient counterpart of optionalText: a value of another kind counts as missing instead of
// throwing, so a malformed name in the user's own record does not stop an invitation.
std::optional<QString> recordText(const UserProfileRecord &record, const QString &key)
{
    const QVariant value = record.value(key);
    if (backend::isNull(value) || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Character-code order of names (not the locale's); equal names keep no defined order.
void sortByName(ContactList &list)
{
    // The sort is stable, so equal names stay in the order they arrived: in the combined list an
    // app user stays ahead of a device contact of the same name. Names compare by UTF-16 code
    // unit, so "Z" (90) comes before "a" (97) and "Ç" (199) after both. Records must not be null.
    std::stable_sort(list.begin(), list.end(), [](const ContactRecord &a, const ContactRecord &b) {
        return a->value(keyName).toString() < b->value(keyName).toString();
    });
}

// Converts one `users` document, or throws Failure when a field it checks holds another kind of
// value. loadAppUsers catches that for each document separately.
ContactRecord contactFromDocument(const backend::DocumentSnapshot &document)
{
    const QVariantMap data = document.data();
    // displayName wins over name, and "Unknown User" is used when both are missing. The argument
    // of value_or is evaluated either way, so a name field that is not a text rejects the document
    // even when displayName is a proper text.
    const QString name = optionalText(data, QStringLiteral("displayName"))
                             .value_or(optionalText(data, keyName).value_or(QStringLiteral("Unknown User")));
    bool online = false;
    const QVariant isOnline = data.value(keyIsOnline);
    if (!backend::isNull(isOnline)) {
        if (isOnline.typeId() != QMetaType::Bool)
            throw Failure(QStringLiteral("Field 'isOnline' is not a bool"));
        online = isOnline.toBool();
    }
    const QVariant picture = data.value(keyProfilePicture);
    auto record = std::make_shared<OrderedRecord>();
    record->insert(keyId, document.id());
    record->insert(keyName, name);
    record->insert(keyPhone, textField(data, QStringLiteral("phoneNumber"), QString()));
    record->insert(keyAvatar, ContactService::_getInitials(name));
    // Being in the `users` collection is what counts as having the app.
    record->insert(keyHasApp, true);
    record->insert(keyIsOnline, online);
    record->insert(keyLastSeen, textField(data, keyLastSeen, QStringLiteral("Unknown")));
    // The key is present even without a picture: a missing one is stored as an explicit null. The
    // kind of value is not checked here, unlike that of the texts above.
    record->insert(keyProfilePicture, backend::isNull(picture) ? QVariant::fromValue(nullptr) : picture);
    return record;
}

struct SampleContact
{
    const char *name;
    bool hasApp;
    bool isOnline;
    const char *lastSeen;
};

// Sample people shown when the device's contacts cannot be read.
const SampleContact sampleContacts[] = {
    {"Ahmet Yılmaz", true, true, "Şimdi"},
    {"Ayşe Demir", true, false, "2 dakika önce"},
    {"Mehmet Kaya", false, false, "Uygulamada değil"},
    {"Fatma Şahin", true, true, "Şimdi"},
    {"Mustafa Çelik", false, false, "Uygulamada değil"},
    {"Zeynep Arslan", true, false, "1 saat önce"},
    {"Emre Koç", false, false, "Uygulamada değil"},
    {"Elif Aydın", true, true, "Şimdi"},
};

} // namespace

ContactService::ContactService(core::SingletonKey) {}

QString ContactService::invitationText()
{
    return QStringLiteral("Merhaba! Ben Tolvix Uygulaması kullanıyorum, hadi şimdi sen de sohbete katıl! ")
        + QString::fromUtf8(build_settings::serviceWebAddress);
}

// Reduces a number to its digits and puts a country code in front. An empty input stays empty,
// which loadContacts relies on to drop contacts without a number.
QString ContactService::_formatPhoneNumber(const QString &phone)
{
    if (phone.isEmpty())
        return {};
    QString digits;
    QChar firstMark;
    for (const QChar c : phone) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Only the first digit or plus is remembered, so a bracket or blank ahead of the plus does
        // not hide it, and a plus after the first digit does not count.
        if (firstMark.isNull() && (digit || c == QLatin1Char('+')))
            firstMark = c;
        if (digit)
            digits.append(c);
    }
    // A leading zero marks the national form and gives way to the country code: "0555 12" becomes
    // "+9055512". This is tested before the plus sign.
    if (digits.startsWith(QLatin1Char('0')))
        return QStringLiteral("+90") + digits.mid(1);
    // A number already written internationally keeps its own country code: "+49 30 1" becomes
    // "+49301".
    if (firstMark == QLatin1Char('+'))
        return QLatin1Char('+') + digits;
    // Neither a zero nor a plus in front: the number is taken as a Turkish one, so "555 12" also
    // becomes "+9055512".
    return QStringLiteral("+90") + digits;
}

QString ContactService::_getInitials(const QString &name)
{
    // Leading, trailing or doubled blanks make empty words: they have no letter to give.
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // At most two words count, so "yeni grup üyesi" gives "YG". A single word gives one letter.
    QString initials = core::firstCharacter(words.at(0));
    if (words.size() >= 2)
        initials += core::firstCharacter(words.at(1));
    return initials.toUpper();
}

// Compares whole strings with the phone stored for each app user, so both sides must be written
// alike. An empty number is turned away first, because app users without a phone are stored with
// an empty text and would match it.
bool ContactService::_checkIfHasApp(const QString &phone) const
{
    if (phone.isEmpty())
        return false;
    return std::any_of(m_appUsers.cbegin(), m_appUsers.cend(),
                       [&](const ContactRecord &user) { return user->value(keyPhone).toString() == phone; });
}

QString ContactService::_generateLastSeen()
{
    static const char *const texts[] = {"Şimdi",       "2 dakika önce", "5 dakika önce", "1 saat önce",
                                        "3 saat önce", "Dün",           "2 gün önce",    "1 hafta önce"};
    // The bound has to equal the number of texts above. If the table shrinks and the bound does
    // not, the index runs past its end; if only the table grows, the new text is never drawn.
    return QString::fromUtf8(texts[core::randomSource().plainInt(8)]);
}

// Builds fresh records on each call, so a change made to one sample record does not carry over
// into the next load.
ContactList ContactService::_generateMockContacts()
{
    ContactList list;
    int index = 0;
    for (const SampleContact &sample : sampleContacts) {
        ++index;
        const QString name = QString::fromUtf8(sample.name);
        auto record = std::make_shared<OrderedRecord>();
        record->insert(keyId, QString::number(index));
        record->insert(keyName, name);
        // Padding to two digits keeps the numbers equally long: index 1 ends in 01, index 8 in 08.
        record->insert(keyPhone, QStringLiteral("+9055512345%1").arg(index, 2, 10, QLatin1Char('0')));
        record->insert(keyAvatar, _getInitials(name));
        record->insert(keyHasApp, sample.hasApp);
        record->insert(keyIsOnline, sample.isOnline);
        record->insert(keyLastSeen, QString::fromUtf8(sample.lastSeen));
        list << record;
    }
    return list;
}

QCoro::Task<> ContactService::initialize()
{
    // Both loads handle std exceptions themselves, so a failed load of the app users still lets
    // the device contacts load. The count in the log includes samples when those were used.
    try {
        co_await loadAppUsers();
        co_await loadContacts();
        core::log(QStringLiteral("📱 Contact service initialized with %1 contacts").arg(m_deviceContacts.size()));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to initialize contact service: ") + failureText(e));
    } catch (...) {
        core::log(QStringLiteral("❌ Failed to initialize contact service: unknown failure"));
    }
}

// A std exception, from the registry lookup or from the device, counts as a refusal, which sends
// loadContacts to the samples.
QCoro::Task<bool> ContactService::requestPermission()
{
    try {
        platform::DeviceContacts &contacts = platform::require<platform::DeviceContacts>();
        const bool granted = co_await contacts.requestPermission();
        co_return granted;
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to request contacts permission: ") + failureText(e));
    }
    co_return false;
}

QCoro::Task<> ContactService::loadContacts()
{
    // One load at a time: a call made while another is suspended returns at once, without waiting
    // for that load's result.
    if (m_isLoadingContacts)
        co_return;
    m_isLoadingContacts = true;
    try {
        const bool granted = co_await requestPermission();
        if (!granted) {
            m_deviceContacts = _generateMockContacts();
            // This early exit skips the reset at the end. With the flag left set, later calls
            // would return without loading anything.
            m_isLoadingContacts = false;
            co_return;
        }
        platform::DeviceContacts &device = platform::require<platform::DeviceContacts>();
        const QList<platform::DeviceContact> read = co_await device.getContacts();
        // Built aside and assigned only once sorted; while the device is being read,
        // deviceContacts() still gives the former list.
        ContactList list;
        for (const platform::DeviceContact &contact : read) {
            const QString firstNumber = contact.phoneNumbers.isEmpty() ? QString() : contact.phoneNumbers.first();
            const QString name = contact.displayName.isEmpty() ? QStringLiteral("Unknown") : contact.displayName;
            auto record = std::make_shared<OrderedRecord>();
            record->insert(keyId, contact.identifier);
            record->insert(keyName, name);
            record->insert(keyPhone, _formatPhoneNumber(firstNumber));
            record->insert(keyAvatar, _getInitials(name));
            // The number as the device gives it, not the normalised one.
            record->insert(keyHasApp, _checkIfHasApp(firstNumber));
            // Drawn at random, not read from the device: the online state and the last-seen text
            // of a device contact can change with each load.
            record->insert(keyIsOnline, core::randomSource().plainInt(2) == 1);
            record->insert(keyLastSeen, _generateLastSeen());
            // _formatPhoneNumber gives an empty text only for an empty input, so this drops
            // exactly the contacts without a first number.
            if (!record->value(keyPhone).toString().isEmpty())
                list << record;
        }
        sortByName(list);
        m_deviceContacts = list;
        core::log(QStringLiteral("✅ Loaded %1 device contacts").arg(list.size()));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to load contacts: ") + failureText(e));
        // The samples replace whatever an earlier load had left.
        m_deviceContacts = _generateMockContacts();
    }
    m_isLoadingContacts = false;
}

// Without a user record, or on a std exception, m_appUsers keeps what the last load left. It is
// replaced only after the whole result has been converted.
QCoro::Task<> ContactService::loadAppUsers()
{
    const std::shared_ptr<UserProfileRecord> user = UserService::instance().userData();
    if (!user)
        co_return;
    try {
        backend::Query query = backend::Firestore::instance().collection(QStringLiteral("users"));
        const QVariant uid = user->value(QStringLiteral("uid"));
        // Without a uid there is nobody to leave out: the first documents of the collection.
        if (!backend::isNull(uid))
            query = query.where(QStringLiteral("uid"), backend::Op::NotEqual, uid);
        // The user's own document is excluded by the query and not afterwards, so it does not take
        // up one of the 50 places.
        QCoro::Task<backend::QuerySnapshot> reading = query.limit(appUserLimit).get();
        const backend::QuerySnapshot result = co_await reading;
        ContactList list;
        for (const backend::DocumentSnapshot &document : result.docs()) {
            // A document that is no person's (a field of another kind) is left out, not the list.
            try {
                list << contactFromDocument(document);
            } catch (const Failure &failure) {
                const QString path = document.reference().path();
                // The set outlives the load, so a document that fails again on a reload is not
                // logged a second time.
                if (!m_skippedDocuments.contains(path)) {
                    m_skippedDocuments.insert(path);
                    core::log(QStringLiteral("⚠️ Skipped user document %1: %2").arg(path, failure.message()));
                }
            }
        }
        m_appUsers = list;
        core::log(QStringLiteral("✅ Loaded %1 app users").arg(list.size()));
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to load app users: ") + failureText(e));
    }
}

ContactList ContactService::getCombinedContacts() const
{
    // Copies the list but not the records: appending leaves m_appUsers untouched, while a change
    // to a record shows in each list that holds it.
    ContactList combined = m_appUsers;
    // A device contact marked hasApp is left out, as its number was found among the app users. The
    // mark alone decides: of the eight samples, the three marked false are added.
    for (const ContactRecord &contact : m_deviceContacts)
        if (contact->value(keyHasApp).toBool() != true)
            combined << contact;
    sortByName(combined);
    return combined;
}

ContactList ContactService::searchContacts(const QString &query) const
{
    const ContactList combined = getCombinedContacts();
    if (query.isEmpty())
        return combined;
    // Lower-casing both sides makes the search ignore case. A hit in the name or the phone is
    // enough, and the sorted order carries over to the result.
    const QString needle = query.toLower();
    ContactList found;
    for (const ContactRecord &contact : combined) {
        if (contact->value(keyName).toString().toLower().contains(needle)
            || contact->value(keyPhone).toString().toLower().contains(needle))
            found << contact;
    }
    return found;
}

// The contact comes by value, so the coroutine shares ownership of the record while the write is
// awaited. Only a document is stored; nothing here sends a message to the phone.
QCoro::Task<bool> ContactService::sendInvitation(ContactRecord contact)
{
    const std::shared_ptr<UserProfileRecord> user = UserService::instance().userData();
    if (!user || !contact)
        co_return false;
    try {
        const QVariant uid = user->value(QStringLiteral("uid"));
        const QString fromName = recordText(*user, QStringLiteral("displayName"))
                                     .value_or(recordText(*user, keyName).value_or(QStringLiteral("Unknown")));
        // Built entry by entry: a braced list of literals does not compile inside a coroutine.
        QVariantMap invitation;
        // A missing uid is written as an explicit null, so the invitation has the same fields
        // either way.
        invitation.insert(QStringLiteral("fromUserId"), backend::isNull(uid) ? QVariant::fromValue(nullptr) : uid);
        invitation.insert(QStringLiteral("fromUserName"), fromName);
        invitation.insert(QStringLiteral("toPhone"), contact->value(keyPhone));
        invitation.insert(QStringLiteral("toName"), contact->value(keyName));
        invitation.insert(QStringLiteral("message"), invitationText());
        // A marker that the server replaces with its own time, so the order of invitations does
        // not depend on the clock of each device.
        invitation.insert(QStringLiteral("timestamp"), backend::FieldValue::serverTimestamp());
        invitation.insert(QStringLiteral("status"), QStringLiteral("sent"));
        QCoro::Task<backend::DocumentReference> adding =
            backend::Firestore::instance().collection(QStringLiteral("invitations")).add(invitation);
        co_await adding;
        core::log(QStringLiteral("✅ Invitation sent to ") + contact->value(keyName).toString());
    } catch (const std::exception &e) {
        core::log(QStringLiteral("❌ Failed to send invitation: ") + failureText(e));
        // Passed on after logging, so false keeps its narrow meaning: there was no user record or
        // no contact.
        throw;
    }
    co_return true;
}
