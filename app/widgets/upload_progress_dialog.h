#pragma once
// The modal dialog shown while a file is uploaded with progress. show() opens it over the
// whole window and returns its controller at once; the caller feeds the controller's
// updateProgress from the upload's progress callback and calls close() when the upload has
// ended, whether it succeeded or failed. The user cannot dismiss it.
//
//     auto progress = UploadProgressDialog::show(this, file.name, QStringLiteral("Uploading Photo"));
//     try { co_await api.uploadFile(token, file.path, module, progress->callback()); } catch (...) { ... }
//     progress->close();

#include "core/overlay.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;

namespace qb {

class UploadProgressController : public QObject
{
    Q_OBJECT
public:
    // Share of the request sent (0 to 1), bytes sent, bytes to send (below 1 when unknown)
    // and the size line under the bar.
    double progress() const { return m_progress; }
    qint64 sentBytes() const { return m_sentBytes; }
    qint64 totalBytes() const { return m_totalBytes; }
    QString sizeText() const { return m_sizeText; }
    // The percentage shown beside "Upload Progress": the whole part of progress × 100, "%".
    QString percentText() const;
    bool isClosed() const { return m_closed; }

    // The upload's progress callback. Ignored once closed.
    void updateProgress(qint64 sent, qint64 total);
    // A progress callback that feeds this controller for as long as it exists.
    std::function<void(qint64, qint64)> callback();

    // Closes this controller's dialog, and only that one. Safe to call more than once.
    void close();
    // Called by the dialog when it is built: the entry close() closes. An entry attached after
    // close() is closed at once.
    void attachContext(const ModalHandle &context);

    // "0 B", "1023 B", "1.5 KB", "10.0 MB".
    static QString formatSize(qint64 bytes);

signals:
    void changed();

private:
    double m_progress = 0.0;
    qint64 m_sentBytes = 0;
    qint64 m_totalBytes = 0;
    QString m_sizeText;
    bool m_closed = false;
    ModalHandle m_context;
};

class UploadProgressDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens the dialog on the main navigator's overlay and returns its controller. screen is
    // the calling screen (the dialog covers the whole window, not only the screen). Without a
    // main navigator the controller is returned all the same, and nothing is shown.
    static std::shared_ptr<UploadProgressController> show(QWidget *screen, const QString &fileName, const QString &title);

    UploadProgressDialog(const QString &fileName, const QString &title,
                         std::shared_ptr<UploadProgressController> controller, QWidget *parent = nullptr);

    const std::shared_ptr<UploadProgressController> &controller() const { return m_controller; }

private:
    void refresh();

    std::shared_ptr<UploadProgressController> m_controller;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_size = nullptr;
};

} // namespace qb
