// Feedback: messages to the school administration ("/feedback") and the office's replies. Parents,
// teachers, the admin and the reception send messages (POST); a parent or a teacher sees what
// they sent; the admin and the reception see every message and
// reply with PUT "/feedback/{id}" ("admin_reply").
//
//   feedback.json  [{"submitted_by", "submitted_by_name", "subject", "message", "admin_reply"}, ...]

#include "collection.h"
#include "module.h"
#include "store.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

void newMessage(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    if (!creating)
        return;
    textField(record, "subject", QStringLiteral("subject"), v);
    textField(record, "message", QStringLiteral("message"), v);
    record["submitted_by"] = call.userId();
    record["submitted_by_name"] = qb::ss(call.account().name);
    record["admin_reply"] = nullptr; // not replied yet, as the seeded messages without a reply
}

} // namespace

QB_SAMPLE_MODULE(feedback)
{
    Collection &messages = m.collection(QStringLiteral("feedback"));
    messages.setStampForm(StampForm::LocalSpace); // "2025-03-14 09:30:00", as the seeded messages
    m.mount(Resource(QStringLiteral("/feedback"), messages)
                .named(QStringLiteral("Feedback"))
                .readOnly()
                .creatable({"parent", "teacher", "admin", "receptionist"}, &newMessage)
                .visibleWhen([](Call &call, const Json &record) {
                    if (call.hasRole({"admin", "receptionist", "super_admin"}))
                        return true;
                    return json::wholeNumber(json::find(record, "submitted_by")) == call.userId();
                }));
    m.route("PUT", QStringLiteral("/feedback/{}"), [&messages](Call &call) {
        const qint64 school = call.schoolId();
        if (!call.hasRole({"admin", "receptionist", "super_admin"}))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        Json *record = messages.find(call.idParam(0, QStringLiteral("Feedback")), school);
        if (!record)
            throw ApiError{404, QStringLiteral("Feedback not found.")};
        Validator v;
        const QString reply = textField(call.jsonBody(), "admin_reply", QStringLiteral("reply"), v, Text::Trimmed, 2000);
        v.check();
        (*record)["admin_reply"] = qb::ss(reply);
        (*record)["replied_by"] = call.userId();
        (*record)["replied_at"] = qb::ss(messages.stamp());
        messages.touch(*record);
        return ok(*record, QStringLiteral("Reply sent"));
    });
}
