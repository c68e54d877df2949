/*
 * Hashes a file's path, size and modification time into a short key without reading its content.
 */
#include "filekey.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

QString fileKey(const QString &mediaPath)
{
    const QFileInfo info(mediaPath);
    if (!info.exists())
        return QString();
    // Stored keys and cache file names depend on these exact bytes.
    const QByteArray identity = info.absoluteFilePath().toUtf8() + '\n'
        + QByteArray::number(info.size()) + '\n'
        + QByteArray::number(info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
    // The newlines keep the fields apart: size 12 with time 3 must not hash like size 1 with time
    // 23.
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}
