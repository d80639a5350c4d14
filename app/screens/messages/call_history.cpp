/*
 * Answers presses on the calls tab with a notice or a question, taking the name and call type from
 * the pressed row of the history.
 */
#include "screens/messages/call_history.h"

#include "screens/messages/messages_notices.h"

CallHistory::CallHistory(QObject *parent) : QObject(parent) {}

void CallHistory::callButtonPressed(int index)
{
    // The row comes from the view, and at() must not get an index outside the list.
    if (index < 0 || index >= m_callHistory.size())
        return;
    const QVariantMap entry = m_callHistory.at(index).toMap();
    const QString name = entry.value(QStringLiteral("name")).toString();
    // Any other type, a missing one included, is announced as a voice call.
    if (entry.value(QStringLiteral("callType")).toString() == QLatin1String("video"))
        messages::showNotice(name + QStringLiteral(" ile görüntülü arama başlatılıyor..."));
    else
        messages::showNotice(name + QStringLiteral(" ile sesli arama başlatılıyor..."));
}

void CallHistory::_showNewCallDialog()
{
    messages::askOnly(QStringLiteral("Yeni Arama"),
                      QStringLiteral("Kişi seçerek arama yapmak istediğinizden emin misiniz?"), QStringLiteral("Ara"),
                      QStringLiteral("new call dialog"));
}
