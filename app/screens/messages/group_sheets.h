#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/property_notifier.h"

// The new group sheet: a name, a description and members chosen among seven samples, in the
// order they were chosen. "Oluştur" closes the sheet with {name, description, members}.
class GroupSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY groupNameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QStringList selected READ selected NOTIFY selectedChanged)
    // name, avatar, isOnline, selected
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)

public:
    explicit GroupSheetState(QObject *parent = nullptr);

    QString groupName() const { return m_name; }
    void setGroupName(const QString &name);
    QString description() const { return m_description; }
    void setDescription(const QString &description);
    QStringList selected() const { return m_selected; }
    QVariantList members() const;
    // Two members at least and a name (not trimmed: a blank is a name).
    bool canCreate() const { return m_selected.size() >= 2 && !m_name.isEmpty(); }

    static QStringList sampleMembers();
    Q_INVOKABLE void toggle(const QString &member);
    Q_INVOKABLE void remove(const QString &member);
    Q_INVOKABLE void create();

signals:
    void groupNameChanged();
    void descriptionChanged();
    void selectedChanged();
    void membersChanged();
    void canCreateChanged();

private:
    QString m_name;
    QString m_description;
    QStringList m_selected;
    PropertyNotifier m_notifier{this};
};

// The new broadcast list and the bulk message sheets: a text and the recipients, which no
// control of these sheets adds, so their action stays disabled until a recipient is there.
class BroadcastSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString listName READ listName WRITE setListName NOTIFY listNameChanged)
    Q_PROPERTY(QStringList recipients READ recipients WRITE setRecipients NOTIFY recipientsChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)

public:
    explicit BroadcastSheetState(QObject *parent = nullptr) : QObject(parent) { m_notifier.notifyChanged(); }
    QString listName() const { return m_name; }
    void setListName(const QString &name);
    QStringList recipients() const { return m_recipients; }
    void setRecipients(const QStringList &recipients);
    bool canCreate() const { return !m_recipients.isEmpty() && !m_name.isEmpty(); }
    Q_INVOKABLE void remove(const QString &recipient);
    Q_INVOKABLE void create();

signals:
    void listNameChanged();
    void recipientsChanged();
    void canCreateChanged();

private:
    QString m_name;
    QStringList m_recipients;
    PropertyNotifier m_notifier{this};
};

class BulkMessageSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QStringList recipients READ recipients WRITE setRecipients NOTIFY recipientsChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)

public:
    explicit BulkMessageSheetState(QObject *parent = nullptr) : QObject(parent) { m_notifier.notifyChanged(); }
    QString message() const { return m_message; }
    void setMessage(const QString &message);
    QStringList recipients() const { return m_recipients; }
    void setRecipients(const QStringList &recipients);
    bool canSend() const { return !m_recipients.isEmpty() && !m_message.trimmed().isEmpty(); }
    Q_INVOKABLE void remove(const QString &recipient);
    Q_INVOKABLE void send();
    // The two attachment buttons only say that they are simulated.
    Q_INVOKABLE void attachFile();
    Q_INVOKABLE void attachPhoto();

signals:
    void messageChanged();
    void recipientsChanged();
    void canSendChanged();

private:
    QString m_message;
    QStringList m_recipients;
    PropertyNotifier m_notifier{this};
};
