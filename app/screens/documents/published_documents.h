#pragma once
// The rules of published student documents (certificates and ID cards): which copies of a
// document are PDF-like or image-like, how the staff list groups the backend's rows by class and
// student, how it filters them by class, date and search text, how a document's file is named,
// and how the parents' lists group a child's profile documents. Plain functions over records,
// so each rule can be checked alone.

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::published {


// ---- Kinds of a document ---------------------------------------------------------------------

// The name a document's kind is read from: the first non-blank of file_name, file_url and url,
// lower-cased and cut at its first "?".
QString documentPath(const Json &document);
// The stored file's address: the first non-blank of file_url and url.
QString documentUrl(const Json &document);

// The first of documents that accepts takes, or nullptr.
const Json *firstDocument(const JsonList &documents, bool (*accepts)(const Json &));

// The staff list's reading: a rendered document ("certificate" or "id_card") is both.
bool isPdf(const Json &document);
bool isImage(const Json &document);
// The parents' certificate list: type "certificate" counts as both; no .webp.
bool isPdfCertificateDoc(const Json &document);
bool isImageCertificateDoc(const Json &document);
// The parents' ID card list: type "id_card" counts as both; .webp is an image.
bool isPdfIdCardDoc(const Json &document);
bool isImageIdCardDoc(const Json &document);

// ---- The staff list --------------------------------------------------------------------------

// One student's entry for one document title (its documents are the copies of that title).
struct PublishedDocumentItem
{
    QString studentId;
    QString studentName;
    QString classLabel;
    QString title;
    JsonList documents;

    // The title before its first " - ", trimmed; the whole title when that part is empty.
    QString certificateType() const;
    // The first PDF-like (image-like) document, or nullptr.
    const Json *pdf() const;
    const Json *image() const;
    // The document "Open" and "Share" use: pdf(), else image(), else the first.
    const Json &primary() const;
};

struct PublishedClassGroup
{
    QString label;
    std::vector<PublishedDocumentItem> items;

    // The number of items of each certificate type, in first-seen order.
    QList<QPair<QString, int>> typeCounts() const;
};

// Groups the backend's rows: rows without a student id or with an empty document are skipped;
// the class label gets " - " and the section unless it already holds it; "No Class" without a
// class; titles fall back to fallbackTitle and join without regard to case. Groups are ordered
// by label, items by student name, both by character code.
std::vector<PublishedClassGroup> groupPublishedRows(const JsonList &rows, const QString &fallbackTitle);

// The name of a document's file: its file_name, else the cleaned item title (or "document")
// with the format (given, else "pdf" for a PDF-like document, "jpg" for an image-like one).
QString documentFileName(const Json &document, const PublishedDocumentItem &item, const QString &format = {});

// Orders copies of one document newest first: by the stamp documentDate reads (to the
// millisecond; copies with a stamp before those without), then by a numeric id, largest first.
// Every grouped list keeps its copies in this order, so the first copy of a kind is the newest.
void sortNewestFirst(JsonList &documents);

// The first of created_at, issued_at, published_at and date that is not blank, read as an ISO
// date or time stamp; a stamp with a zone designator or offset counts in UTC. None when it does
// not parse.
std::optional<QDate> documentDate(const Json &document);

struct PublishedFilters
{
    QString classLabel = QStringLiteral("all");
    QString year = QStringLiteral("all");
    QString month = QStringLiteral("all"); // "1" to "12" or "all"
    QString search;

    bool operator==(const PublishedFilters &) const = default;
};

bool matchesSearch(const PublishedDocumentItem &item, const QString &search);
bool matchesDateFilter(const PublishedDocumentItem &item, const QString &year, const QString &month);
// The groups the filters pass, each reduced to its passing items; empty groups dropped.
std::vector<PublishedClassGroup> filteredGroups(const std::vector<PublishedClassGroup> &groups,
                                                const PublishedFilters &filters);
// Every year a document of the groups is dated in, newest first.
QStringList documentYears(const std::vector<PublishedClassGroup> &groups);

// The class grid: from 700 px on, as many columns as keep every tile at most 280 px wide inside
// the 18 px margin with 12 px gaps; below, one column.
int classGridColumns(int width);

// A ZIP file's name part: every run of characters outside A-Z, a-z, 0-9, "_" and "-" as one "_".
QString namePart(const QString &text);
// Entry names that never replace each other: a name already taken gets "_2", "_3", ... before
// its extension.
QString uniqueEntryName(const QString &name, const QStringList &taken);

// ---- The parents' lists ----------------------------------------------------------------------

// One line of a parent's list: a child's copies of one document.
struct StudentDocumentGroup
{
    QString studentId;
    QString studentName;
    QString classText; // class name and section joined with " - "
    QString title;     // of the first document met
    JsonList documents;
};

// What a parent's list takes from a profile.
struct StudentDocumentRule
{
    QString word;          // "certificate" or "id card", looked for in title + " " + file_name
    QString fallbackTitle; // "Certificate" or "ID Card"
    bool foldSpaces;       // whether runs of white space join in the group key
};
extern const StudentDocumentRule kCertificateRule;
extern const StudentDocumentRule kIdCardRule;

// A linked child and the documents of its profile, as loaded.
struct ChildDocuments
{
    QString studentId;
    QString studentName;
    QString classText;
    JsonList documents;
};

// The groups of the children's documents that the rule takes, in the order their keys first
// appear (the key: the student id, ":" and the lower-cased title).
std::vector<StudentDocumentGroup> groupStudentDocuments(const std::vector<ChildDocuments> &children,
                                                        const StudentDocumentRule &rule);

} // namespace qb::published
