#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// Files that only their owner may read or write (secrets, the signed-in user, the SMS outbox).
// They are created with mode 0600 from the start, never widened afterwards.
namespace platform {

// Replaces the file's content atomically. False when it cannot be written.
bool writePrivateFile(const QString &path, const QByteArray &content);
// Appends one line (a "\n" is added). False when it cannot be written.
bool appendPrivateLine(const QString &path, const QByteArray &line);
// The content, none when the file does not exist or cannot be read.
std::optional<QByteArray> readFile(const QString &path);

} // namespace platform
