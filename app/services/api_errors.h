#pragma once
// Failures of the backend client. SchoolApiException carries a text that screens show
// unchanged; every other failure (time-out, transport, malformed reply, export, local file)
// is its own type, whose what() reads well after a screen's own prefix.

#include <QByteArray>
#include <QString>

#include <exception>
#include <stdexcept>

namespace qb {

// The backend refused the request (or an argument check failed before sending). `message`
// is the text to show as it stands.
class SchoolApiException : public std::exception
{
public:
    explicit SchoolApiException(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}
    const char *what() const noexcept override { return m_what.constData(); }

    QString message;

private:
    QByteArray m_what;
};

// Base of the failures that are not SchoolApiException.
class ApiFailure : public std::runtime_error
{
public:
    explicit ApiFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// A request through one of the time-limited routines got no reply in time.
class ApiTimeoutError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

// The backend could not be reached or the connection broke before a reply arrived.
class ApiTransportError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

// A successful reply whose content is not what the operation needs.
class ApiFormatError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

// A file export answered with a status other than 200 ("Export failed: 204").
class ApiExportError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

// A local file to send could not be read, or an exported file could not be written.
class ApiFileError : public ApiFailure
{
public:
    using ApiFailure::ApiFailure;
};

} // namespace qb
