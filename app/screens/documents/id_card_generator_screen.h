#pragma once
// The ID card designer: a member of staff picks a student (or a staff member of one role), a
// design, an orientation and the card's texts, and sees the card drawn beside the form (below
// it on a narrow window). From here a card is saved as JPG or PDF, a class's or a role's cards
// are packed into one ZIP, and student cards are published with their render payload.
//
// The designer is the form and its state; its parts each have one job: the card on screen
// (IdCardView) and its pictures (IdCardPictures), the page's two arrangements
// (IdCardStudioLayout), and the student lists, the
// file and publish actions and their lock (StudioFlow, which the certificate studio shares).

#include "core/async.h"
#include "core/json.h"
#include "screens/documents/id_card_designer_rules.h"
#include "screens/documents/id_card_view.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QBoxLayout;
class QPushButton;
class QScrollArea;

namespace qb {

class AuthProvider;
class FormBuilder;
class SchoolApiService;
class SegmentedSwitch;
class TopBar;
class WorkProgress;
class WorkProgressPanel;

class IdCardPictures;
class IdCardStudioLayout;
class IdCardView;
class StudioFlow;

class IdCardGeneratorScreen : public QWidget
{
    Q_OBJECT
public:
    explicit IdCardGeneratorScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~IdCardGeneratorScreen() override;

    // What "/id-cards" opens for the signed-in user: the designer, the parents' list, or a
    // panel saying the tool is not for this role.
    static QWidget *forRoute(AuthProvider &auth);

    // ---- state -------------------------------------------------------------------------------
    QString mode() const { return m_mode; }
    bool isStaffMode() const { return m_mode == QLatin1String("staff"); }
    QString selectedClassId() const { return m_selectedClassId; }
    QString selectedStudentId() const { return m_selectedStudentId; }
    QString selectedStaffId() const { return m_selectedStaffId; }
    QString staffRole() const { return m_staffRole; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const;
    const documents::Records &students() const { return m_students; }
    const documents::Records &classes() const { return m_classes; }
    const documents::Records &staff() const { return m_staff; }
    documents::Records classStudents() const;
    // The card's person: the selected staff member or student; none when nothing matches.
    std::optional<Json> person() const;
    documents::IdCardSettings settings() const;
    QString cardPhotoPath() const { return m_cardPhotoPath; }
    // The card as the preview draws it now.
    const documents::IdCardModel &shownModel() const;

    FormBuilder *form() const { return m_form; }
    IdCardView *preview() const { return m_preview; }
    bool isSideBySide() const;
    StudioFlow *flow() const { return m_flow; }

    // ---- operations --------------------------------------------------------------------------
    QCoro::Task<> loadStudents();
    QCoro::Task<> loadStaff();
    QCoro::Task<> pickCardPhoto();
    QCoro::Task<> download();
    // Saves the person's card as "jpg" or "pdf"; the written file or none.
    QCoro::Task<std::optional<QString>> saveCard(QString format);
    QCoro::Task<> publish();
    QCoro::Task<> publishClass();
    QCoro::Task<> downloadClassPack();
    QCoro::Task<> openList();
    // The student the published list's "Edit" returned becomes the card's person.
    void editStudent(const QString &studentId);

    // How a painted card becomes a file's bytes (tests replace it to reach an encoder failure).
    using CardEncoder = std::function<QByteArray(const QImage &card, const QString &format, const QSizeF &page)>;
    static void setCardEncoder(CardEncoder encoder); // nullptr: the real one

signals:
    // A load started or ended (the progress bar follows it).
    void loadingChanged();
    // A load of students or of staff ended, applied or not.
    void studentsLoaded();
    void staffLoaded();
    void actionEnded();

private:
    void buildForm();
    QWidget *buildActions();
    void onValueChanged(const QString &key);
    void chooseMode(const QString &mode);
    void chooseClass(const QString &classId);
    void chooseStudent(const QString &studentId);
    void selectFirstOfClass();
    void selectStudent(const QString &studentId);
    void dropCardPhoto();
    QCoro::Task<std::optional<QString>> chooseFormat();
    void chooseStaff(const QString &staffId);
    void syncParentPhone();
    void updateClassOptions();
    void updatePersonOptions();
    void updateShown();
    void updateEnabled();
    void redraw();
    bool isSelected(const Json &record) const;
    documents::IdCardModel modelFor(const Json &person) const;
    QString logoUrl() const;
    QCoro::Task<documents::IdCardModel> modelWithPictures(Json person);
    void toastError(const QString &text) const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    TopBar *m_bar = nullptr;
    QAction *m_listAction = nullptr;
    QAction *m_refreshAction = nullptr;
    FormBuilder *m_form = nullptr;
    SegmentedSwitch *m_modeSwitch = nullptr;
    SegmentedSwitch *m_orientationSwitch = nullptr;
    QWidget *m_staffDetails = nullptr;
    QWidget *m_photoRow = nullptr;
    QPushButton *m_pickPhoto = nullptr;
    QPushButton *m_profilePhoto = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_publish = nullptr;
    QPushButton *m_pack = nullptr;
    QPushButton *m_publishClass = nullptr;
    // The class pack's progress and Cancel, shown while a pack is drawn.
    WorkProgressPanel *m_packProgress = nullptr;
    std::shared_ptr<WorkProgress> m_packWork;
    IdCardView *m_preview = nullptr;
    IdCardStudioLayout *m_layout = nullptr;
    StudioFlow *m_flow = nullptr;

    QString m_mode = QStringLiteral("student");
    QString m_staffRole = QStringLiteral("teacher");
    documents::Records m_students;
    documents::Records m_classes;
    documents::Records m_staff;
    QString m_selectedClassId;
    QString m_selectedStudentId;
    QString m_selectedStaffId;
    QString m_cardPhotoPath;
    QImage m_cardPhoto;
    bool m_loading = true;
    Generation m_staffLoads;
    int m_applying = 0;
    IdCardPictures *m_pictures = nullptr;
};

} // namespace qb
