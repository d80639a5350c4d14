/*
 * Maps each kind's name to a factory and the instance it made, which later lookups share until the
 * kind is provided again or the registry is reset.
 */
#include "foundation/registry.h"

#include <QMutex>
#include <map>
#include <string>

namespace platform {
namespace {
struct Slot
{
    detail::Factory factory;
    std::shared_ptr<void> instance;
};
// Recursive because find() runs the factory with the lock held, and a factory may look up another
// kind.
QRecursiveMutex registryMutex;
std::map<std::string, Slot> &registrySlots()
{
    static std::map<std::string, Slot> s;
    return s;
}
} // namespace

void detail::provide(const char *kind, Factory factory)
{
    QMutexLocker lock(&registryMutex);
    // Also drops an instance already made. The raw pointers given out by find<Kind>() do not keep
    // it alive.
    registrySlots()[kind] = Slot{std::move(factory), nullptr};
}

std::shared_ptr<void> detail::find(const char *kind)
{
    QMutexLocker lock(&registryMutex);
    auto it = registrySlots().find(kind);
    if (it == registrySlots().end())
        return nullptr;
    // A failed construction is tried again on the next access.
    if (!it->second.instance && it->second.factory)
        it->second.instance = it->second.factory();
    return it->second.instance;
}

void resetRegistry()
{
    QMutexLocker lock(&registryMutex);
    registrySlots().clear();
}

MissingPluginFailure::MissingPluginFailure(const QString &kind)
    : Failure(QStringLiteral("No implementation found for %1").arg(kind), QStringLiteral("missing-plugin"))
{
    // The Failure constructor stored its own "Exception: " form, so what() is rebuilt to agree
    // with toString().
    m_what = toString().toUtf8();
}

QString MissingPluginFailure::toString() const
{
    return QStringLiteral("MissingPluginException(%1)").arg(m_message);
}

} // namespace platform
