#pragma once
// The "Documents" panel of the student profile sheet: one DocumentTile per stored document with
// open, download and share for everyone, and, for admins, receptionists and teachers, "Add
// Document" and a delete button. A published ID card without a stored file is rendered on
// this computer (IdCardRenderer) when it is opened, downloaded or shared, a published
// certificate by the certificate re-draw (widgets/document_renderer.h). After an upload or a
// delete the panel calls its reload action, which makes the sheet load the profile again.

#include "student_profile/student_profile_sections.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

class QPushButton;
class QToolButton;

namespace qb {

class AuthProvider;
class SaveRoutine;

// What a tile derives from its document record.
struct DocumentFacts
{
    QString id;
    QString title;    // "title", else "Document"
    QString address;  // "file_url", else "url"; may be empty
    QString fileName; // "file_name", else the title
    bool certificate = false; // document_type "certificate": drawn by the certificate re-draw
    bool idCard = false;
    bool pdf = false;
    bool actionable = false;

    static DocumentFacts of(const Json &document);
};

// The display title with every run of characters other than A-Z, a-z, 0-9, "_" and "-"
// replaced by one "_" ("ID Card 2024" -> "ID_Card_2024").
QString cleanedTitle(const QString &title);

class DocumentTile : public ResultPanel
{
    Q_OBJECT
public:
    DocumentTile(const Json &document, QString studentId, bool manager, QPointer<AuthProvider> auth,
                 std::function<void()> reload, QWidget *parent = nullptr);

    const DocumentFacts &facts() const { return m_facts; }
    // The Feather icon of the kind: "award" (certificate), "credit-card" (ID card), "file-text"
    // (PDF) or "image".
    QString kindIcon() const;

    QCoro::Task<> openDocument();
    QCoro::Task<> downloadDocument();
    QCoro::Task<> shareDocument();
    QCoro::Task<> deleteDocument();

protected:
    void applyColours() override;

private:
    QCoro::Task<std::optional<QString>> render(QString format);

    Json m_document;
    DocumentFacts m_facts;
    QString m_studentId;
    bool m_manager = false;
    QPointer<AuthProvider> m_auth;
    std::function<void()> m_reload;
    SaveRoutine *m_deleting = nullptr;
    QLabel *m_kind = nullptr;
    QList<QPair<QToolButton *, QString>> m_buttons;
};

class DocumentsSection : public Panel
{
    Q_OBJECT
public:
    DocumentsSection(const Json &student, const qb::JsonList &documents, QPointer<AuthProvider> auth,
                     std::function<void()> reload, QWidget *parent = nullptr);

    QCoro::Task<> uploadDocument();
    // Whether the signed-in user may add and delete documents.
    static bool isManager(const AuthProvider *auth);

private:
    QString m_studentId;
    QPointer<AuthProvider> m_auth;
    std::function<void()> m_reload;
    QPushButton *m_add = nullptr;
    SaveRoutine *m_uploading = nullptr;
};

} // namespace qb
