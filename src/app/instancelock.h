#pragma once

#include <QLockFile>
#include <QString>

namespace mzt {

// One running copy per program folder: a lock file in the folder, taken without a race and
// held while this object lives. A lock left behind by a copy that has ended is taken over.
class InstanceLock final
{
public:
    explicit InstanceLock(const QString& folder);

    // true when this copy now holds the lock. false when another copy holds it (error()
    // empty) or the lock file cannot be made (error() says why).
    bool acquire();
    QString error() const { return m_error; }
    // The name of the local server by which a second copy asks this one to come to the front.
    static QString serverName(const QString& folder);
    static QString fileName() { return QStringLiteral("mingzetong.lock"); }

private:
    QLockFile m_file;
    QString m_error;
};

} // namespace mzt
