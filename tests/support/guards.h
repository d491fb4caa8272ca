// Guards that put back what a test changes in its own process, however the test ends: a failed
// QVERIFY or QCOMPARE returns from the test function at once, and without a guard every later
// test would run with the changed PATH or in the changed folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

// An environment variable, as it was when the guard was made.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;
    // Sets the variable to value, or unsets it for std::nullopt, until the guard goes.
    EnvironmentGuard(const char *name, const std::optional<QByteArray> &value)
        : EnvironmentGuard(name)
    {
        if (value)
            set(*value);
        else
            unset();
    }
    ~EnvironmentGuard()
    {
        if (m_wasSet)
            qputenv(m_name.constData(), m_value);
        else
            qunsetenv(m_name.constData());
    }

    void set(const QByteArray &value) { qputenv(m_name.constData(), value); }
    void unset() { qunsetenv(m_name.constData()); }
    // The value the variable had when the guard was made.
    QByteArray before() const { return m_value; }

private:
    QByteArray m_name;
    bool m_wasSet;
    QByteArray m_value;
};

// The current folder of the process, as it was when the guard was made. It goes back there even
// from a folder that was deleted or whose path is too long to name, through a descriptor of the
// folder rather than its path.
class CurrentFolderGuard
{
public:
    CurrentFolderGuard() = default;
    CurrentFolderGuard(const CurrentFolderGuard &) = delete;
    CurrentFolderGuard &operator=(const CurrentFolderGuard &) = delete;
    ~CurrentFolderGuard()
    {
        if (m_fd < 0)
            return;
        if (::fchdir(m_fd) != 0)
            qWarning("could not go back to the folder %s", qPrintable(m_before));
        ::close(m_fd);
    }

    // Makes folder the current one; false when it cannot be.
    bool set(const QString &folder) { return QDir::setCurrent(folder); }
    // The folder that was current when the guard was made.
    QString before() const { return m_before; }

private:
    int m_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString m_before = QDir::currentPath();
};

// A desktop without any opener, as long as the guard lives: PATH names only an empty folder,
// and no browser is named.
class NoOpenerGuard
{
public:
    NoOpenerGuard()
    {
        m_path.set(m_emptyBin.path().toLocal8Bit());
        m_browser.unset();
        m_defaultBrowser.unset();
    }

    // False when the empty folder could not be made.
    bool isValid() const { return m_emptyBin.isValid(); }

private:
    QTemporaryDir m_emptyBin;
    EnvironmentGuard m_path{"PATH"};
    EnvironmentGuard m_browser{"BROWSER"};
    EnvironmentGuard m_defaultBrowser{"DEFAULT_BROWSER"};
};
