#pragma once
#include <QString>
#include <QStringList>

// Splitting and checking of document paths and field paths. A path never reaches SQL as text
// to interpret: it is split here, every segment checked, and the parts are bound as parameters.
namespace backend::detail {

struct ParsedPath
{
    QStringList segments;
    QString error; // empty when the path is valid
    bool ok() const { return error.isEmpty(); }
};

// "users/u1" (an even number of segments).
ParsedPath parseDocumentPath(const QString &path);
// "users", "chats/c1/messages" (an odd number of segments).
ParsedPath parseCollectionPath(const QString &path);
// Why segment cannot be a collection or document id, empty when it can: no empty id, no "/",
// not "." or "..", not a reserved name "__...__", at most 1500 bytes.
QString segmentError(const QString &segment);

// Why name cannot be a field name, empty when it can (not empty, not "__...__", at most 1500 bytes).
QString fieldNameError(const QString &name);
// "userData.uid" → {"userData", "uid"}; error set for an empty part or a reserved name.
ParsedPath parseFieldPath(const QString &path);
// The index name of a field path: parts joined by ".", a part holding "." or "`" quoted in backticks.
QString fieldPathKey(const QStringList &parts);

} // namespace backend::detail
