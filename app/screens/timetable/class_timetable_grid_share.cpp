// "Share timetable JPG": the shown class's grid as a picture handed to the share channel.
#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_picture.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/app_feedback.h"

namespace qb {

QCoro::Task<> ClassTimetableGridScreen::shareTimetableImage()
{
    if (m_sharingImage)
        co_return;
    if (!m_selectedClassId || m_model->columnCount() == 0) {
        AppFeedback::showMessage(QStringLiteral("Create timetable before sharing"), MessageKind::refusal);
        co_return;
    }
    const std::optional<AppUser> &user = m_auth ? m_auth->user() : std::optional<AppUser>();
    // What the picture shows is read here, on the UI thread; the worker gets only values.
    timetable::PictureContent content =
        timetable::pictureContent(*m_model, timetable::classLabelById(m_classes, m_selectedClassId),
                                  user ? &*user : nullptr, processDarkFlag());
    const QString logoUrl = user ? user->schoolLogoUrl : QString();
    const int deadline = m_logoDeadlineMs.value_or(timetable::kPictureLogoDeadlineMs);
    QPointer<ClassTimetableGridScreen> self(this);
    m_sharingImage = true;
    try {
        co_await timetable::shareTimetablePicture(std::move(content), logoUrl, deadline);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(QStringLiteral("Unable to share timetable image"), MessageKind::failure);
    }
    if (self)
        m_sharingImage = false;
}

} // namespace qb
