/*
 * Reads an object's notifying properties through its meta-object, remembers the last values by
 * property index, and emits the signals of those that differ.
 */
#include "property_notifier.h"

#include <QMetaProperty>

PropertyNotifier::PropertyNotifier(QObject *object, const QMetaObject *firstClass, FirstReading first)
    : m_object(object), m_firstClass(firstClass), m_first(first)
{
}

void PropertyNotifier::notifyChanged()
{
    const QMetaObject *meta = m_object->metaObject();
    // Without a first class, inherited properties are skipped: propertyOffset() is where the most
    // derived class's own begin.
    const int firstProperty = m_firstClass ? m_firstClass->propertyOffset() : meta->propertyOffset();
    for (int i = firstProperty; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Objects (lists, parts, items) announce their own changes.
        if (!property.hasNotifySignal() || (property.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        QVariant value = property.read(m_object);
        auto last = m_last.find(i);
        if (last != m_last.end() && *last == value)
            continue;
        const bool first = last == m_last.end();
        // Stored before the signal goes out, so a handler that calls notifyChanged() again finds
        // the value already recorded.
        m_last.insert(i, std::move(value));
        if (!first || m_first == FirstReading::Signalled)
            property.notifySignal().invoke(m_object, Qt::DirectConnection);
    }
}
