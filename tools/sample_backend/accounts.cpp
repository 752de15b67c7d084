/*
 * Decides whether an e-mail or a phone is taken by asking the store's sign-in accounts, the
 * register records and the store's emailTaken. Both public functions trim their input and pass it
 * to used(), which reports the two contacts apart; one turns the result into a message, the other
 * into field errors. The record being changed comes in as self, so its own contact isn't held
 * against it.
 */
#include "accounts.h"

#include "collection.h"
#include "store.h"

namespace qb::sample {
namespace {

QString textOf(const Json &record, const char *key)
{
    return json::text(json::find(record, key)).trimmed();
}

bool sameEmail(const QString &a, const QString &b)
{
    // Without the empty test, two accounts with no e-mail would count as a clash.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool samePhone(const QString &a, const QString &b)
{
    return !a.isEmpty() && a == b;
}

// Whether the sign-in account is the one the register record stands for: the seeded people
// share their id, and the account has the record's stored e-mail or phone.
bool isSelf(const Account &account, const Json *self)
{
    if (!self || account.id != json::wholeNumber(json::find(*self, "id")).value_or(0))
        return false;
    return sameEmail(account.email, textOf(*self, "email")) || samePhone(account.phone, textOf(*self, "phone"));
}

struct Used
{
    bool email = false;
    bool phone = false;
};

Used used(DemoStore &store, Collection &accounts, const QString &email, const QString &phone, const Json *self)
{
    Used u;
    for (const Account &account : store.accounts()) {
        if (isSelf(account, self))
            continue;
        u.email = u.email || sameEmail(email, account.email);
        u.phone = u.phone || samePhone(phone, account.phone);
    }
    const qint64 selfId = self ? json::wholeNumber(json::find(*self, "id")).value_or(0) : 0;
    for (const Json *record : accounts.all()) {
        // Ids are compared together with school_id, so a record with the same id in another school
        // still counts as a different one. A selfId of 0 (no self, or no usable id) skips nothing.
        if (selfId && json::wholeNumber(json::find(*record, "id")).value_or(0) == selfId
            && json::wholeNumber(json::find(*record, "school_id")) == json::wholeNumber(json::find(*self, "school_id")))
            continue;
        u.email = u.email || sameEmail(email, textOf(*record, "email"));
        u.phone = u.phone || samePhone(phone, textOf(*record, "phone"));
    }
    // An e-mail that a registration request gave becomes its administrator's account.
    u.email = u.email || (!email.isEmpty() && store.emailTaken(email) && !(self && sameEmail(email, textOf(*self, "email"))));
    return u;
}

} // namespace

QString contactInUse(DemoStore &store, Collection &accounts, const QString &email, const QString &phone, const Json *self)
{
    const Used u = used(store, accounts, email.trimmed(), phone.trimmed(), self);
    // When both are taken, the e-mail message wins.
    return u.email ? kEmailInUse : u.phone ? kPhoneInUse : QString();
}

void checkContact(DemoStore &store, Collection &accounts, const QString &email, const QString &phone, Validator &v,
                  const char *emailField, const char *phoneField, const Json *self)
{
    const Used u = used(store, accounts, email.trimmed(), phone.trimmed(), self);
    if (u.email)
        v.add(emailField, kEmailInUse);
    if (u.phone)
        v.add(phoneField, kPhoneInUse);
}

} // namespace qb::sample
