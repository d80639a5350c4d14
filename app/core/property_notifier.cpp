#include "property_notifier.h"

#include <QMetaProperty>

PropertyNotifier::PropertyNotifier(QObject *object) : m_object(object) {}

void PropertyNotifier::notifyChanged()
{
    const QMetaObject *meta = m_object->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Objects (lists, parts, items) announce their own changes.
        if (!property.hasNotifySignal() || (property.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        QVariant value = property.read(m_object);
        auto last = m_last.find(i);
        if (last != m_last.end() && *last == value)
            continue;
        const bool first = last == m_last.end();
        m_last.insert(i, std::move(value));
        if (!first)
            property.notifySignal().invoke(m_object, Qt::DirectConnection);
    }
}
