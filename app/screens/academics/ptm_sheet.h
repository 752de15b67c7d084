#pragma once
// The sheet in which a meeting is scheduled or edited: class (all classes or one; fixed when
// editing, since an update does not move a meeting to another class), subject, meeting date,
// time, mode and notes.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/academics/ptm_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QToolButton;

namespace qb {

class FormBuilder;
class PtmScreen;
class SchoolApiService;

class PtmSheet : public QWidget
{
    Q_OBJECT
public:
    PtmSheet(PtmScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, qb::JsonList classes,
             std::optional<Json> session);
    ~PtmSheet() override;

    // Opens the sheet on the main navigator's overlay; completes when it has closed.
    static QCoro::Task<> open(PtmScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                              qb::JsonList classes, std::optional<Json> session);

    FormBuilder *form() const { return m_form; }
    ModalHandle handle() const { return m_handle; }
    // What the form holds now, as the request reads it.
    ptm::Draft draft() const;
    // Tall enough for the whole form; the overlay caps it to the window.
    QSize sizeHint() const override;

private:
    QCoro::Task<std::optional<QString>> save();
    QCoro::Task<> pickTime();

    QPointer<PtmScreen> m_screen;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_session;
    ptm::Draft m_start;
    ModalHandle m_handle;
    FormBuilder *m_form = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
    bool m_pickingTime = false;
};

} // namespace qb
