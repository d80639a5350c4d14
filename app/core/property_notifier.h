#pragma once
#include <QHash>
#include <QObject>
#include <QVariant>

// Gives each property of an object its own change signal without a hand-written comparison per
// property: notifyChanged() reads every notifying property the object's class declares, and
// emits the signal of each one whose value differs from the last reading. The first call only
// reads. Properties that hold objects are left to announce their own changes.
class PropertyNotifier
{
public:
    explicit PropertyNotifier(QObject *object);
    void notifyChanged();

private:
    QObject *m_object;
    QHash<int, QVariant> m_last;
};
