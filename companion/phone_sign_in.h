#pragma once
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// Signing an installation in through the SMS-code road, as a person does on the phone sign-in
// pages, for a program that has no such pages: the code the backend "sends" is read from the
// backend folder's SMS outbox.
namespace companion {

// A line for the person running the program, one step at a time.
using StepReporter = std::function<void(const QString &line)>;

// Runs the event loop until ready() holds (true) or timeoutMs pass (false).
QCoro::Task<bool> waitUntil(std::function<bool()> ready, qint64 timeoutMs);

// The last code the backend's SMS outbox holds for phoneNumber (as the backend writes it: with its
// country prefix), empty when none.
QString latestSmsCode(const QString &phoneNumber);

// The names the mandatory profile is completed with when the account is new.
struct ProfileNames
{
    QString firstName;
    QString lastName;
    QString username;
};

enum class SignInRoad {
    reused,          // the installation's own stored session was still valid
    existingAccount, // signed in by SMS; the account's users document filled the user record
    newAccount,      // signed in by SMS; the mandatory profile was completed with the given names
};

struct SignInResult
{
    SignInRoad road = SignInRoad::reused;
    QString uid;
};

// Needs the backend app initialised. Starts the user record and the session manager, keeps a
// session that still allows auto-login, and otherwise asks for a code for phoneNumber, verifies
// it, and loads the users document or completes the mandatory profile with names. Completes once
// the session manager holds the session. Throws a Failure with the text for the person.
QCoro::Task<SignInResult> signIn(QString phoneNumber, ProfileNames names, StepReporter report);

} // namespace companion
