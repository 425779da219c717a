#include "instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace mzt {

InstanceLock::InstanceLock(const QString& folder) : m_file(QDir(folder).filePath(fileName()))
{
    // The program runs for days: only a lock whose copy has ended is stale, never an old one.
    m_file.setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    m_error.clear();
    if (m_file.tryLock(0))
        return true;
    if (m_file.error() != QLockFile::LockFailedError)
        m_error = QStringLiteral("无法在程序文件夹中建立运行标记文件 ") + fileName() + QStringLiteral("!");
    return false;
}

QString InstanceLock::serverName(const QString& folder)
{
    const QByteArray path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toUtf8();
    return QStringLiteral("铭泽通-") +
           QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(12));
}

} // namespace mzt
