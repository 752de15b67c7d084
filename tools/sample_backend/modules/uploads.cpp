// The generic file upload: POST /uploads with the form fields "module" (the feature's word) and
// "file". The file is kept in memory and served back at the "url" (and "path") of the reply.

#include "module.h"
#include "multipart.h"
#include "store.h"
#include "uploads.h"

namespace {

using namespace qb::sample;

ApiReply upload(Call &call)
{
    const QByteArray contentType = call.request.header("content-type");
    if (!isMultipartForm(contentType))
        throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
    FormLimits limits;
    limits.maxFileBytes = Uploads::kMaxFileBytes;
    const FormResult form = readMultipartForm(contentType, call.request.body, limits);
    if (!form.ok())
        throw ApiError{form.status, form.error};

    Validator v;
    const QString module = formText(form, "module", QStringLiteral("module"), v, Text::Trimmed, 64);
    const FormPart *file = form.find("file");
    if (!file)
        v.add("file", QStringLiteral("The file field is required."));
    else if (!file->isFile)
        v.add("file", QStringLiteral("The file must be a file."));
    else if (file->data.isEmpty())
        v.add("file", QStringLiteral("The file must not be empty."));
    v.check();

    return ok(call.services.uploads.add(module, QString::fromUtf8(file->fileName), file->data, call.account().schoolId.value_or(0), call.userId()),
              QStringLiteral("File uploaded successfully"), 201);
}

} // namespace

QB_SAMPLE_MODULE(uploads)
{
    m.route("POST", QStringLiteral("/uploads"), &upload);
}
