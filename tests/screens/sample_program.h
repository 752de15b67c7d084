#pragma once
// A test program that runs against the sample backend as a whole, with a home of its own.

#include "services/api_config.h"
#include "support/sample_backend_client.h"

#include <QFile>
#include <QTemporaryDir>

namespace qb::test {

// The sample backend of a whole test program, which runs with a home folder of its own (where
// the app keeps what it stores); stop() puts the home back and clears the backend override.
struct SampleProgram
{
    SampleBackendClient backend;
    QTemporaryDir home;
    QByteArray oldHome;

    bool start(QString *error)
    {
        if (!home.isValid()) {
            *error = QStringLiteral("no temporary home");
            return false;
        }
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        return backend.start({}, error);
    }
    void stop()
    {
        qputenv("HOME", oldHome);
        ApiConfig::setOverride({}, {});
    }
};

} // namespace qb::test
