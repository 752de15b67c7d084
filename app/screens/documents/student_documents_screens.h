#pragma once
// The parents' lists of their children's published documents: StudentCertificatesScreen on
// "/certificates" and StudentIdCardsScreen on "/id-cards". Both read each linked child's profile
// (one after another, 15 s each; a child whose profile does not come is left out without a
// message), group the copies of one document into one line and open, download or share it:
// through its stored file, or, for a document published with a render payload only, drawn on
// this computer first.

#include "screens/documents/published_documents.h"
#include "widgets/document_renderer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>

namespace qb {

class ActionCardView;
class AuthProvider;
class LoadingPage;
class RecordListModel;
class SchoolApiService;
class TopBar;

class StudentDocumentsScreen : public QWidget
{
    Q_OBJECT
public:
    ~StudentDocumentsScreen() override;

    // How long one child's profile may take (15 s); tests shorten it.
    static int profileLimitMs();
    static void setProfileLimitMs(int milliseconds);

    const std::vector<published::StudentDocumentGroup> &groups() const { return m_groups; }
    LoadingPage *page() const { return m_page; }
    // The renderer of documents without a stored file; tests put their own.
    void setRenderer(DocumentRenderer renderer) { m_renderer = std::move(renderer); }

    // The copies of a group by the list's kind rules: the first PDF-like, the first image-like,
    // and the one Open and Share use (PDF, else image, else the first).
    const Json *pdfDocument(const published::StudentDocumentGroup &group) const;
    const Json *imageDocument(const published::StudentDocumentGroup &group) const;
    const Json &primaryDocument(const published::StudentDocumentGroup &group) const;

    virtual QCoro::Task<> openGroup(published::StudentDocumentGroup group) = 0;
    virtual QCoro::Task<> downloadGroup(published::StudentDocumentGroup group) = 0;
    virtual QCoro::Task<> shareGroup(published::StudentDocumentGroup group) = 0;

signals:
    void listChanged();

protected:
    struct Kind
    {
        QString title;
        QString emptyText;
        QString failurePrefix;
        QString icon; // Feather name of a line
        published::StudentDocumentRule rule;
        bool refresh;
        bool (*isPdf)(const Json &);
        bool (*isImage)(const Json &);
    };
    StudentDocumentsScreen(AuthProvider &auth, Kind kind, DocumentRenderer renderer, QWidget *parent);
    // The line under a group's title.
    virtual QString lineOf(const published::StudentDocumentGroup &group) const = 0;
    virtual QString titleOf(const published::StudentDocumentGroup &group) const = 0;

    DocumentRenderer m_renderer;

private:
    QCoro::Task<std::vector<published::StudentDocumentGroup>> load();
    void showMenu(int row, QPoint at);

    QPointer<AuthProvider> m_auth;
    Kind m_kind;
    std::shared_ptr<SchoolApiService> m_api;
    std::vector<published::StudentDocumentGroup> m_groups;
    TopBar *m_bar = nullptr;
    LoadingPage *m_page = nullptr;
    ActionCardView *m_list = nullptr;
    RecordListModel *m_model = nullptr;
};

class StudentCertificatesScreen : public StudentDocumentsScreen
{
    Q_OBJECT
public:
    explicit StudentCertificatesScreen(AuthProvider &auth, QWidget *parent = nullptr);

    QCoro::Task<> openGroup(published::StudentDocumentGroup group) override;
    QCoro::Task<> downloadGroup(published::StudentDocumentGroup group) override;
    QCoro::Task<> shareGroup(published::StudentDocumentGroup group) override;

protected:
    QString lineOf(const published::StudentDocumentGroup &group) const override;
    QString titleOf(const published::StudentDocumentGroup &group) const override;
};

class StudentIdCardsScreen : public StudentDocumentsScreen
{
    Q_OBJECT
public:
    explicit StudentIdCardsScreen(AuthProvider &auth, QWidget *parent = nullptr);

    QCoro::Task<> openGroup(published::StudentDocumentGroup group) override;
    QCoro::Task<> downloadGroup(published::StudentDocumentGroup group) override;
    QCoro::Task<> shareGroup(published::StudentDocumentGroup group) override;

protected:
    QString lineOf(const published::StudentDocumentGroup &group) const override;
    QString titleOf(const published::StudentDocumentGroup &group) const override;
};

} // namespace qb
