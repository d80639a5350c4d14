#pragma once
#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A list of records (string-keyed maps) for a view. Each field named at construction is a role,
// and "record" is the whole map. setRecords() matches the new list to the shown rows by a key
// field: a changed row is updated in place, a new one inserted, a gone one removed and a moved
// one moved, so that a view rebuilds only the delegates whose rows changed.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    RecordListModel(QStringList fields, QString keyField, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QVariantList &records() const { return m_rows; }
    QVariantMap at(int row) const { return m_rows.value(row).toMap(); }
    Q_INVOKABLE QVariantMap get(int row) const { return at(row); }

    void setRecords(const QVariantList &records);

signals:
    void countChanged();

private:
    QString keyOf(const QVariant &record) const;
    void removeRowsMissingFrom(const QVariantList &records);
    void placeRow(int row, const QVariant &record);

    QStringList m_fields;
    QString m_keyField;
    QVariantList m_rows;
};
