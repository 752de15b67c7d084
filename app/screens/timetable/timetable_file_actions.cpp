/*
 * Starts the timetable's file jobs as coroutines and returns to the caller without waiting for
 * them. Import, export and help are handed to the timetable transfer functions together with the
 * screen and, where needed, the API and the current token. Sharing goes through one SaveRoutine
 * instead, whose running state blocks a second share.
 */
#include "screens/timetable/timetable_file_actions.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_picture.h"
#include "screens/timetable/timetable_transfer.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"

#include <QWidget>

namespace qb {

// The screen is the QObject parent, and the routine is a child of this object, so both are
// destroyed along with the screen.
TimetableFileActions::TimetableFileActions(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *screen)
    : QObject(screen), m_auth(&auth), m_api(std::move(api)), m_screen(screen), m_sharing(new SaveRoutine(static_cast<QObject *>(this)))
{
    // The exception is ignored: whatever went wrong, the user reads the same sentence.
    m_sharing->setFailureText([](std::exception_ptr) { return QStringLiteral("Unable to share timetable image"); });
}

bool TimetableFileActions::isSharing() const
{
    return m_sharing->isRunning();
}

QString TimetableFileActions::token() const
{
    // Read afresh for each import or export. A provider that is gone and one without a token both
    // give an empty string.
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

void TimetableFileActions::importTimetable(std::function<void()> onImported)
{
    launch(timetable::importTimetable(m_screen, m_api, token(), std::move(onImported)), QStringLiteral("timetable import"));
}

void TimetableFileActions::exportTimetable()
{
    launch(timetable::exportTimetable(m_screen, m_api, token()), QStringLiteral("timetable export"));
}

void TimetableFileActions::showImportInfo()
{
    launch(timetable::showTimetableImportInfo(m_screen), QStringLiteral("timetable import help"));
}

void TimetableFileActions::shareImage(const TimetableGridModel &grid, bool classShown, const QString &classLabel)
{
    if (m_sharing->isRunning())
        return;
    if (!classShown || grid.columnCount() == 0) {
        AppFeedback::showMessage(QStringLiteral("Create timetable before sharing"), MessageKind::refusal);
        return;
    }
    // The conditional yields a temporary optional that this reference keeps alive until the
    // function returns, so the pointer to the user passed below stays valid during the call.
    const std::optional<AppUser> &user = m_auth ? m_auth->user() : std::optional<AppUser>();
    // What the picture shows is read here, on the UI thread; the worker gets only values.
    timetable::PictureContent content = timetable::pictureContent(grid, classLabel, user ? &*user : nullptr, processDarkFlag());
    const QString logoUrl = user ? user->schoolLogoUrl : QString();
    const int deadline = m_logoDeadlineMs.value_or(timetable::kPictureLogoDeadlineMs);
    const auto work = [content = std::move(content), logoUrl, deadline] {
        return timetable::shareTimetablePicture(content, logoUrl, deadline);
    };
    launch(m_sharing->run(work), QStringLiteral("timetable picture"));
}

} // namespace qb
