#pragma once
// A home, a runtime folder and a shared temporary folder of the test's own, set in the
// environment for as long as the sandbox lives (the old values come back afterwards), so a
// test of where files go never writes into the real ones. block() puts a plain file where a
// folder would be made, so that folder cannot be made.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace qb::test {

class HomeSandbox
{
public:
    HomeSandbox()
    {
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        set("HOME", m_home.path());
        set("XDG_RUNTIME_DIR", m_runtime.path());
        set("TMPDIR", m_sharedTemp.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            m_saved.emplace_back(name, qgetenv(name));
            qunsetenv(name);
        }
    }
    ~HomeSandbox()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }
    HomeSandbox(const HomeSandbox &) = delete;
    HomeSandbox &operator=(const HomeSandbox &) = delete;

    bool isValid() const { return m_home.isValid() && m_runtime.isValid() && m_sharedTemp.isValid(); }
    QString home() const { return m_home.path(); }
    QString runtime() const { return m_runtime.path(); }
    // What QDir::tempPath() answers inside the sandbox: the folder every local user shares.
    QString sharedTemp() const { return m_sharedTemp.path(); }

    // A plain file at the path (relative to the home), where a folder would otherwise be made.
    bool block(const QString &relativePath) const
    {
        QFile file(QDir(m_home.path()).filePath(relativePath));
        return file.open(QIODevice::WriteOnly);
    }

private:
    void set(const char *name, const QString &value)
    {
        m_saved.emplace_back(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QTemporaryDir m_sharedTemp;
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace qb::test
