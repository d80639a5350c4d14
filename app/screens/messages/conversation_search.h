#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The app bar's search over the conversations: whether the field is open and what it holds. The
// conversation list reads the query here and follows searchQueryChanged.
class ConversationSearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the messages screen")
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)

public:
    explicit ConversationSearch(QObject *parent);

    bool isSearching() const { return m_isSearching; }
    QString searchQuery() const { return m_searchQuery; }

    Q_INVOKABLE void startSearch();
    Q_INVOKABLE void setSearchQuery(const QString &query);
    Q_INVOKABLE void clearSearch();

signals:
    void isSearchingChanged();
    void searchQueryChanged();
    // Something the screen shows changed.
    void stateChanged();

private:
    bool m_isSearching = false;
    QString m_searchQuery;
};
