#include "phone_sign_in.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <optional>

#include "foundation/failure.h"
#include "desktop/folders.h"
#include "foundation/scheduler.h"
#include "services/firebase_firestore_service.h"
#include "services/phone_auth_service.h"
#include "services/session_manager.h"
#include "services/user_service.h"

namespace companion {
namespace {

constexpr qint64 codeSentTimeoutMs = 10000;
constexpr qint64 sessionStartTimeoutMs = 10000;

bool signedIn()
{
    return UserService::instance().isLoggedIn() && SessionManager::instance().isLoggedIn();
}

// What the person sees of the mandatory profile's validation: every failing field's message.
QString profileErrors(const ProfileNames &names, const QString &username)
{
    QStringList errors;
    for (const std::optional<QString> &error :
         {UserService::validateFirstName(names.firstName), UserService::validateLastName(names.lastName),
          UserService::validateUsername(username)})
        if (error)
            errors << *error;
    return errors.join(QStringLiteral(", "));
}

// The mandatory profile page's completion, without its page: the same validation, user-name check
// and record, then the session manager takes the person up.
QCoro::Task<> completeMandatoryProfile(QString phoneNumber, ProfileNames names)
{
    UserService &users = UserService::instance();
    const QString username = UserService::formatUsername(names.username);
    const QString errors = profileErrors(names, username);
    if (!errors.isEmpty())
        throw Failure(QStringLiteral("Profil bilgileri geçersiz: ") + errors);
    const bool available = co_await users.isUsernameAvailable(username);
    if (!available)
        throw Failure(QStringLiteral("Bu kullanıcı adı kullanılamıyor. Lütfen farklı bir kullanıcı adı seçin."));
    // Made before the wait: GCC 12 destroys a braced temporary written inside a co_await twice.
    MandatoryProfile profile{phoneNumber, names.firstName, names.lastName, username, std::nullopt};
    co_await users.completeMandatoryProfile(std::move(profile));
    co_await SessionManager::instance().completeSignIn();
}

// The SMS-code road: request, the code from the outbox, verification. Answers the user's uid.
QCoro::Task<QString> verifyByCode(QString phoneNumber, StepReporter report)
{
    PhoneAuthService &phoneAuth = PhoneAuthService::instance();
    struct Outcome
    {
        bool codeSent = false;
        std::optional<QString> error;
    };
    auto outcome = std::make_shared<Outcome>();
    const QString formatted = PhoneAuthService::formatPhoneNumber(phoneNumber);
    report(QStringLiteral("SMS kodu isteniyor: ") + PhoneAuthService::maskedPhone(formatted));
    // Named first: GCC 12 destroys the captures of a lambda written inside a co_await twice.
    const PhoneAuthService::TextCallback onCodeSent = [outcome](const QString &) { outcome->codeSent = true; };
    const PhoneAuthService::TextCallback onError = [outcome](const QString &text) { outcome->error = text; };
    co_await phoneAuth.sendOTP(phoneNumber, onCodeSent, {}, {}, onError);
    const std::function<bool()> answered = [outcome] { return outcome->codeSent || outcome->error.has_value(); };
    const bool arrived = co_await waitUntil(answered, codeSentTimeoutMs);
    if (outcome->error) {
        phoneAuth.clearVerificationData();
        throw Failure(*outcome->error);
    }
    if (!arrived) {
        phoneAuth.clearVerificationData();
        throw Failure(QStringLiteral("SMS kodu gönderilmedi (arka uç yanıt vermedi)"));
    }
    const QString code = latestSmsCode(formatted);
    if (code.isEmpty()) {
        phoneAuth.clearVerificationData();
        throw Failure(QStringLiteral("SMS kodu arka ucun giden kutusunda bulunamadı: ")
                      + platform::folders::smsOutboxFile());
    }
    report(QStringLiteral("SMS kodu giden kutusundan okundu"));
    std::optional<QString> uid;
    try {
        const backend::UserCredential credential = co_await phoneAuth.verifyOTP(code);
        uid = credential.user.uid;
    } catch (...) {
        phoneAuth.clearVerificationData();
        throw;
    }
    // The code is used; nothing of this verification is needed any more.
    phoneAuth.clearVerificationData();
    if (const std::optional<backend::User> user = phoneAuth.currentUser())
        uid = user->uid;
    report(QStringLiteral("Kod doğrulandı"));
    co_return *uid;
}

} // namespace

QCoro::Task<bool> waitUntil(std::function<bool()> ready, qint64 timeoutMs)
{
    constexpr qint64 stepMs = 50;
    for (qint64 waited = 0; !ready(); waited += stepMs) {
        if (waited >= timeoutMs)
            co_return false;
        co_await core::sleep(stepMs);
    }
    co_return true;
}

QString latestSmsCode(const QString &phoneNumber)
{
    QFile outbox(platform::folders::smsOutboxFile());
    if (!outbox.open(QIODevice::ReadOnly))
        return {};
    // One "time<TAB>number<TAB>code" line per message; the newest comes last.
    QString code;
    for (const QString &line : QString::fromUtf8(outbox.readAll()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 3 && fields[1] == phoneNumber)
            code = fields[2].trimmed();
    }
    return code;
}

QCoro::Task<SignInResult> signIn(QString phoneNumber, ProfileNames names, StepReporter report)
{
    co_await UserService::instance().initialize();
    SessionManager &sessions = SessionManager::instance();
    co_await sessions.initialize();

    // A stored session is kept on the terms the application's own start keeps it.
    const bool autoLogin = co_await sessions.shouldAutoLogin();
    if (autoLogin) {
        const bool resumed = co_await sessions.performAutoLogin();
        if (resumed && signedIn())
            co_return SignInResult{SignInRoad::reused, sessions.currentUserId().value_or(QString())};
    } else if (signedIn()) {
        co_return SignInResult{SignInRoad::reused, sessions.currentUserId().value_or(QString())};
    }

    const QString uid = co_await verifyByCode(phoneNumber, report);
    // As the SMS code page goes on: the session starts, then the account's users document, when
    // there is one, becomes the user record; without one the mandatory profile follows.
    co_await sessions.completeSignIn();
    SignInRoad road = SignInRoad::newAccount;
    std::optional<QVariantMap> document;
    try {
        document = co_await FirebaseFirestoreService::instance().getUserData(uid);
    } catch (const std::exception &e) {
        report(QStringLiteral("Uyarı: kullanıcı belgesi okunamadı: ") + failureText(e));
    }
    if (document && !document->isEmpty()) {
        co_await UserService::instance().saveUserData(UserProfileRecord::fromVariantMap(*document));
        road = SignInRoad::existingAccount;
    } else {
        co_await completeMandatoryProfile(phoneNumber, names);
    }
    const std::function<bool()> started = [] { return signedIn(); };
    const bool sessionStarted = co_await waitUntil(started, sessionStartTimeoutMs);
    if (!sessionStarted)
        throw Failure(QStringLiteral("Oturum başlatılamadı"));
    co_return SignInResult{road, uid};
}

} // namespace companion
