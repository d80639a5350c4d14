#pragma once
#include <QHash>
#include <QObject>
#include <QVariant>

// Gives each property of an object its own change signal without a hand-written comparison per
// property: notifyChanged() reads every notifying property the object's class declares, and
// emits the signal of each one whose value differs from the last reading. The first call only
// reads. Properties that hold objects are left to announce their own changes.
//
// A base class whose properties its subclasses share names itself as the first class to read;
// as its properties can be read only once the object is whole, its first call may signal every
// property instead (nothing has read them before).
class PropertyNotifier
{
public:
    enum class FirstReading { Silent, Signalled };

    explicit PropertyNotifier(QObject *object, const QMetaObject *firstClass = nullptr,
                              FirstReading first = FirstReading::Silent);
    void notifyChanged();

private:
    QObject *m_object;
    const QMetaObject *m_firstClass;
    FirstReading m_first;
    QHash<int, QVariant> m_last;
};
