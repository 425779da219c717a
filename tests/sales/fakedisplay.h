#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace mzt::test {

// A pseudo terminal standing in for the customer display: the counter writes to its slave
// device, the test reads the master side. The test keeps the slave open too, so the line
// never hangs up between the counter's writes.
struct FakeDisplay
{
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    int master = -1;
    int slave = -1;
    QString path;

    FakeDisplay()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        path = QString::fromLocal8Bit(ptsname(master));
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~FakeDisplay()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    bool ok() const { return master >= 0 && slave >= 0; }
    // Everything written so far.
    QByteArray take()
    {
        QByteArray out;
        char buffer[512];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }
};

} // namespace mzt::test
