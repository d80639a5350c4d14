/*
 * Writes owner-only files and reads files back whole. Replacing goes through a temporary file,
 * while appending works directly on the target with POSIX calls.
 */
#include "foundation/private_file.h"

#include <QFile>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    // write() may take only part of the bytes, so the rest is offered again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

bool writePrivateFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file gets the owner-only mode before any content reaches it.
    if (!file.setPermissions(ownerOnly))
        return false;
    if (file.write(content) != content.size())
        return false;
    // Only commit() puts the new content in place; after an earlier return the old file is
    // untouched.
    return file.commit();
}

bool appendPrivateLine(const QString &path, const QByteArray &line)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // open() applies its mode only to a file it creates, so fchmod() narrows an existing one
    // before the line is added.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, line + '\n');
    ::close(fd);
    return ok;
}

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace platform
