// Every entry point a module header declares is found in its module, under the name and in the
// module its header gives: a definition that lost its C linkage or its export, or that moved to
// another module, fails here rather than at its first use. The entries are read from the module
// headers themselves (every app/**/*_module.h), so an entry point added to a header is looked
// for without a line here.

#include "platform/lazy_module.h"
#include "support/environment.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace qb;

namespace {

QString appFolder()
{
    return qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/app");
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The file names of the modules by their names in qb::modules, as platform/lazy_module.h gives them.
QHash<QString, QString> moduleFiles()
{
    QHash<QString, QString> files;
    static const QRegularExpression name(QString::fromLatin1("inline\\s+constexpr\\s+char\\s+(\\w+)\\[\\]\\s*=\\s*\"([^\"]+)\""));
    auto it = name.globalMatch(readText(appFolder() + QStringLiteral("/platform/lazy_module.h")));
    while (it.hasNext()) {
        const auto match = it.next();
        files.insert(match.captured(1), match.captured(2));
    }
    return files;
}

} // namespace

class ModuleEntriesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyEntryPointIsInItsModule_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("symbol");
        QVERIFY2(!qEnvironmentVariable("QB_SOURCE_DIR").isEmpty(), "QB_SOURCE_DIR names the source tree");
        const QHash<QString, QString> files = moduleFiles();
        QVERIFY2(!files.isEmpty(), "platform/lazy_module.h names no module");

        static const QRegularExpression entry(QString::fromLatin1("QB_MODULE_ENTRY\\s*\\(\\s*(?:qb\\s*::\\s*)?modules\\s*::\\s*(\\w+)\\s*,\\s*(\\w+)\\s*\\)"));
        static const QRegularExpression declaration(QString::fromLatin1("QB_MODULE_FUNCTION\\b"));
        int headers = 0;
        QDirIterator it(appFolder(), {QStringLiteral("*_module.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/lazy_module.h")))
                continue;
            const QString shown = QDir(appFolder()).relativeFilePath(path);
            const QString text = readText(path);
            ++headers;
            int entries = 0;
            auto found = entry.globalMatch(text);
            while (found.hasNext()) {
                const auto match = found.next();
                const QString module = files.value(match.captured(1), QStringLiteral("(no module named %1)").arg(match.captured(1)));
                const QByteArray symbol = match.captured(2).toLatin1();
                QTest::addRow("%s", symbol.constData()) << shown << module << symbol;
                ++entries;
            }
            // A declaration this reading missed would go unlooked-for.
            QVERIFY2(entries == int(text.count(declaration)),
                     qPrintable(shown + QStringLiteral(": its QB_MODULE_FUNCTION declarations and QB_MODULE_ENTRY lines do not pair up")));
        }
        QVERIFY2(headers > 0, "no module header under app/");
    }
    void everyEntryPointIsInItsModule()
    {
        QFETCH(QString, header);
        QFETCH(QString, module);
        QFETCH(QByteArray, symbol);
        QVERIFY2(detail::resolveModuleSymbol(module.toLatin1().constData(), symbol.constData()) != nullptr,
                 qPrintable(QStringLiteral("%1, declared in %2, is not in %3").arg(QString::fromLatin1(symbol), header, module)));
    }
};

QB_TEST_MAIN(ModuleEntriesTest)
#include "test_module_entries.moc"
