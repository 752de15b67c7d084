#pragma once
// The certificate studio: a member of staff picks a class and a student, fills the
// certificate's fields, chooses its kind, design and page, adds the principal's signature, and
// sees the page drawn live beside the form (below it on a narrow window). The form and the
// preview are one widget tree that is re-laid at 900 pixels.
//
// The studio is the page and the form's state; its parts each have one job: the page it draws
// (CertificatePreview, from certificateModel), the signature tile (CertificateSignatureTile),
// the mark rows (MarkRowsEditor), and the student lists, the file and the publish actions and
// their lock (StudioFlow, which the ID card designer shares).

#include "core/async.h"
#include "core/json.h"
#include "screens/documents/certificate_model.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class AdaptiveSplit;
class AuthProvider;
class BusyButton;
class ElidedLabel;
class FormBuilder;
class ProgressRing;
class SchoolApiService;
class TopBar;

class CertificatePreview;
class CertificateSignatureTile;
class MarkRowsEditor;
class StudioFlow;

class CertificateGeneratorScreen : public QWidget
{
    Q_OBJECT
public:
    explicit CertificateGeneratorScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~CertificateGeneratorScreen() override;

    // What "/certificates" opens for the signed-in user: the studio, the parents' list, or a
    // panel saying the tool is not for this role.
    static QWidget *forRoute(AuthProvider &auth);

    // ---- state -------------------------------------------------------------------------------
    // The certificate as it is drawn now.
    documents::CertificateModel model() const;
    QString fieldText(const QString &key) const;
    QString selectedKind() const;
    QString selectedDesign() const;
    QString selectedRatio() const;
    QDateTime issuedOn() const { return m_issuedOn; }
    QString selectedClassId() const { return m_selectedClassId; }
    QString selectedStudentId() const { return m_selectedStudentId; }
    bool isLoadingStudents() const { return m_loadingStudents; }
    bool isWorking() const;
    QByteArray signaturePicked() const;
    QByteArray signatureForRender() const;
    QString signatureLabel() const;
    // The school logo URL last made absolute.
    QString syncedLogoUrl() const { return m_syncedLogoUrl; }

    FormBuilder *form() const { return m_form; }
    CertificatePreview *preview() const { return m_preview; }
    MarkRowsEditor *markRows() const { return m_markRows; }
    CertificateSignatureTile *signatureTile() const { return m_signature; }
    StudioFlow *flow() const { return m_flow; }
    AdaptiveSplit *split() const { return m_split; }

    // ---- operations --------------------------------------------------------------------------
    QString templateBody() const;
    void refreshBody();
    void applyStudent(const Json &row);
    void replaceMarkRows(const std::vector<Json> &maps);
    QCoro::Task<> loadStudents();
    void syncSchoolLogo();
    // The checks run before a file is made: required texts, then the mark rows' numbers.
    bool validateForFile();

    // ---- files and publishing ----------------------------------------------------------------
    // How a file paints the page (tests replace it to reach the failure of an empty picture).
    // It runs on a worker.
    using Renderer = std::function<QImage(const documents::CertificateModel &, qreal ratio)>;
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    // "Download": the format sheet, then the file of the chosen format.
    QCoro::Task<> downloadCertificate();
    // The written file, or none when the form is invalid or the work failed (its toast shows).
    QCoro::Task<std::optional<QString>> generatePdf();
    QCoro::Task<std::optional<QString>> generateJpg();
    // The payload the studio publishes now.
    Json certificateRenderPayload() const;
    QCoro::Task<> publishCertificate();

signals:
    // A student load ended (applied or not).
    void studentsLoaded();
    void signatureChanged();
    // A download or a publish ended (its popup or toast is showing).
    void actionEnded();

private:
    void buildForm();
    QWidget *buildHeader();
    QWidget *buildStudentNotice();
    QWidget *buildBottomBar();
    void onValueChanged(const QString &key);
    void setField(const QString &key, const QString &text);
    void chooseClass(const QString &classId);
    void chooseStudent(const QString &studentId);
    void updateClassOptions();
    void updateStudentOptions();
    void updateResultFields();
    void redraw();
    void requestLogo();
    QString previewLogoUrl() const;
    QCoro::Task<std::optional<QString>> generateFile(bool jpg);
    void openList();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    TopBar *m_bar = nullptr;
    FormBuilder *m_form = nullptr;
    CertificatePreview *m_preview = nullptr;
    MarkRowsEditor *m_markRows = nullptr;
    AdaptiveSplit *m_split = nullptr;
    QWidget *m_marksSection = nullptr;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
    QLabel *m_noticeIcon = nullptr;
    ProgressRing *m_noticeRing = nullptr;
    QWidget *m_ratioChip = nullptr;
    QWidget *m_designChip = nullptr;
    QWidget *m_chips = nullptr;
    CertificateSignatureTile *m_signature = nullptr;
    StudioFlow *m_flow = nullptr;
    QPushButton *m_download = nullptr;
    BusyButton *m_publish = nullptr;
    QAction *m_listAction = nullptr;
    QAction *m_refreshAction = nullptr;

    QDateTime m_issuedOn;
    QString m_admission; // filled from a student row; no field of its own
    std::vector<Json> m_classRows;
    std::vector<Json> m_studentRows;
    QString m_selectedClassId;
    QString m_selectedStudentId;
    bool m_loadingStudents = true;
    QString m_syncedLogoUrl;
    Renderer m_renderer;
    int m_applying = 0; // programmatic changes: the reactions to input stay quiet
};

} // namespace qb
