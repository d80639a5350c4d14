/*
 * Brings the shown rows in step with a new list through changes a view can follow. setRecords()
 * first drops the rows whose keys are gone, then fills the positions from the top, so that
 * everything above the current position is final. Each insertion, removal and move happens between
 * its begin and end calls.
 */
#include "record_list_model.h"

namespace {
constexpr int recordRole = Qt::UserRole;
}

RecordListModel::RecordListModel(QStringList fields, QString keyField, QObject *parent)
    : QAbstractListModel(parent), m_fields(std::move(fields)), m_keyField(std::move(keyField))
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QVariantMap record = m_rows.at(index.row()).toMap();
    if (role == recordRole)
        return record;
    // Undoes the numbering in roleNames(): the second field has role recordRole + 2, which gives 1
    // here. Built-in roles below recordRole come out negative and get an empty value.
    const int field = role - recordRole - 1;
    if (field < 0 || field >= m_fields.size())
        return {};
    return record.value(m_fields.at(field));
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names{{recordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < m_fields.size(); ++i)
        names.insert(recordRole + 1 + i, m_fields.at(i).toUtf8());
    return names;
}

QString RecordListModel::keyOf(const QVariant &record) const
{
    return record.toMap().value(m_keyField).toString();
}

void RecordListModel::setRecords(const QVariantList &records)
{
    const int before = count();
    removeRowsMissingFrom(records);
    for (int row = 0; row < records.size(); ++row)
        placeRow(row, records.at(row));
    // Rows left over carry keys listed fewer times now.
    if (m_rows.size() > records.size()) {
        beginRemoveRows({}, int(records.size()), int(m_rows.size()) - 1);
        m_rows.resize(records.size());
        endRemoveRows();
    }
    if (count() != before)
        emit countChanged();
}

// Takes out, last first, every row whose key the new list no longer holds as often.
void RecordListModel::removeRowsMissingFrom(const QVariantList &records)
{
    QHash<QString, int> wanted;
    for (const QVariant &record : records)
        ++wanted[keyOf(record)];
    QList<bool> keep(m_rows.size(), false);
    for (int row = 0; row < m_rows.size(); ++row) {
        // Earlier rows use up the count first: shown a, a, b against new a, b keeps the first a
        // and the b. A key the new list lacks starts at 0.
        int &left = wanted[keyOf(m_rows.at(row))];
        keep[row] = left > 0;
        if (left > 0)
            --left;
    }
    // Going from the end, a removal shifts only rows already visited, so keep still matches the
    // rest.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (keep.at(row))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

// Puts record at row: the row there already (updated if it changed), a later row with its key
// moved up, or a new row.
void RecordListModel::placeRow(int row, const QVariant &record)
{
    const QString key = keyOf(record);
    int found = -1;
    for (int i = row; i < m_rows.size(); ++i)
        if (keyOf(m_rows.at(i)) == key) {
            found = i;
            break;
        }
    if (found < 0) {
        beginInsertRows({}, row, row);
        m_rows.insert(row, record);
        endInsertRows();
        return;
    }
    if (found != row) {
        // Shown a, b, c against new c, a, b moves c from 2 to 0; a and b are then found in place.
        beginMoveRows({}, found, found, {}, row);
        m_rows.move(found, row);
        endMoveRows();
    }
    if (m_rows.at(row) != record) {
        m_rows[row] = record;
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
    }
}
