#pragma once
#include <QJSEngine>
#include <QObject>
#include <functional>
#include <memory>

class QQmlEngine;

// Process-wide services: made on first use, shared by C++ and every QML engine, reset by tests.
//
//   class UserService : public QObject, public core::Singleton<UserService>
//   {
//       Q_OBJECT
//       QML_ELEMENT
//       QML_SINGLETON
//   public:
//       explicit UserService(core::SingletonKey);   // no default constructor (see below)
//       ...
//   };
//
//   UserService::instance().initialize();            // C++
//   UserService.isLoggedIn                           // QML (import Tolvix)
//
// Qt 6.4 makes a second instance of a QML_SINGLETON class that has a default constructor and
// ignores create(); the key parameter rules that out, and since only Singleton<T> can make a key,
// nobody else can construct the service either.
//
// A constructor that throws leaves no instance behind: the next instance() tries again.
// The instance is owned by C++ (no QML engine deletes it) and is destroyed with the application
// object, in reverse order of creation. Tests call core::resetSingletons() (or T::resetInstance())
// between cases, after destroying the QML engines that used them.
namespace core {

class SingletonKey
{
    template<class> friend class Singleton;
    SingletonKey() = default;
};

namespace detail {
// Remembers how to destroy a made instance; returns nothing. Called once per creation.
void registerSingletonReset(const void *owner, std::function<void()> reset);
void forgetSingletonReset(const void *owner);
} // namespace detail

// Destroys every service instance made so far, newest first (tests, between cases).
void resetSingletons();

template<class T> class Singleton
{
public:
    static T &instance()
    {
        std::unique_ptr<T> &slot = storage();
        if (!slot) {
            slot.reset(new T(SingletonKey()));
            detail::registerSingletonReset(&storage(), [] { storage().reset(); });
        }
        return *slot;
    }

    // Whether the instance has been made (it is not made by asking this).
    static bool hasInstance() { return storage() != nullptr; }

    // The QML singleton factory (QML_SINGLETON): every engine gets the one C++ instance.
    static T *create(QQmlEngine *, QJSEngine *)
    {
        T *object = &instance();
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    }

    // Destroys the instance; the next instance() makes a fresh one (tests).
    static void resetInstance()
    {
        detail::forgetSingletonReset(&storage());
        storage().reset();
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static std::unique_ptr<T> &storage()
    {
        static std::unique_ptr<T> slot;
        return slot;
    }
};

} // namespace core
