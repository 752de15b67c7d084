#pragma once
// The parent's date view of one result record: the score card (or, for a record with a result
// file, the attachment card), one line per subject coloured by its band, and the attachment's
// details for a file without subject rows.

#include "screens/academics/results_tiles.h"

namespace qb {

// "Overall Score", marks/total, the percentage and the grade, and a round grade badge.
class ResultScoreCard : public ResultPanel
{
    Q_OBJECT
public:
    explicit ResultScoreCard(const Json &record, QWidget *parent = nullptr);
    QString marksText() const;
    QString percentageText() const;
    QString grade() const { return m_grade; }

private:
    QString m_grade;
    ElidedLabel *m_marks = nullptr;
    ElidedLabel *m_percentage = nullptr;
};

// One subject row: subject, marks/total, grade badge, a bar and the percentage, in the band's colour.
class ResultSubjectLine : public ResultPanel
{
    Q_OBJECT
public:
    explicit ResultSubjectLine(const Json &row, QWidget *parent = nullptr);
    QString subject() const;
    QString marksText() const;
    QString percentageText() const;
    QString grade() const { return m_grade; }
    double percentage() const { return m_percentage; }
    QColor colour() const;

private:
    double m_percentage;
    QString m_grade;
    ElidedLabel *m_subject = nullptr;
    ElidedLabel *m_marks = nullptr;
    ElidedLabel *m_percentText = nullptr;
};

// A record's file: title, subject, "Open" and "Download".
class ResultAttachmentCard : public ResultPanel
{
    Q_OBJECT
public:
    ResultAttachmentCard(const Json &record, FileAction open, FileAction download, QWidget *parent = nullptr);
    QString title() const;
    QString subject() const;
    QPushButton *openButton() const { return m_open; }
    QPushButton *downloadButton() const { return m_download; }

private:
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subject = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_download = nullptr;
};

// "Class", "Date" and "File" of a record with a file and no subject rows.
class ResultAttachmentDetails : public ResultPanel
{
    Q_OBJECT
public:
    explicit ResultAttachmentDetails(const Json &record, QWidget *parent = nullptr);
    // "label|value" per line.
    QStringList lines() const;

private:
    std::vector<std::pair<ElidedLabel *, ElidedLabel *>> m_lines;
};

} // namespace qb
