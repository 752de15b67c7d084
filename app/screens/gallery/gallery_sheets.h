#pragma once
// The gallery's two bottom sheets: the album sheet (create or edit an album's title and
// description) and "Photo Details" (the optional title of a photo about to be uploaded).

#include "core/json.h"
#include "core/overlay.h"
#include "widgets/sheet_parts.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qb {

class BusyButton;
class GalleryScreen;
class SaveRoutine;

// The album sheet. Its button sends the trimmed title and description (nothing while the
// trimmed title is empty); while the request runs the button shows its ring, nothing can be
// edited and the sheet cannot be dismissed. Success closes the sheet and reloads the grid; a
// failure shows its text as a toast and keeps the sheet open with its contents.
class AlbumSheet : public QFrame
{
    Q_OBJECT
public:
    AlbumSheet(GalleryScreen *screen, std::shared_ptr<Json> album, QString token);
    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AlbumSheet> open(GalleryScreen *screen, std::shared_ptr<Json> album, QString token);

    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *descriptionField() const { return m_description; }
    BusyButton *saveButton() const { return m_save; }
    bool isSaving() const;

private:
    QCoro::Task<> save();
    void limitDescription();

    QPointer<GalleryScreen> m_screen;
    std::shared_ptr<Json> m_album;
    QString m_token;
    ModalHandle m_handle;
    QLineEdit *m_title = nullptr;
    QLabel *m_titleCounter = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_descriptionCounter = nullptr;
    QToolButton *m_close = nullptr;
    BusyButton *m_save = nullptr;
    SaveRoutine *m_saving = nullptr;
};

// "Photo Details": the photo's title. "Upload Photo" closes the sheet with the trimmed title;
// the close button or a dismissal gives none.
class PhotoDetailsSheet : public QFrame
{
    Q_OBJECT
public:
    PhotoDetailsSheet();
    // Opens the sheet and waits for its answer.
    static QCoro::Task<std::optional<QString>> ask();

    QLineEdit *titleField() const { return m_title; }

private:
    QLineEdit *m_title = nullptr;
    QLabel *m_counter = nullptr;
};

} // namespace qb
