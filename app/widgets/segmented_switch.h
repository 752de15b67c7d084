#pragma once
// A row of two or more segments of which exactly one is chosen ("Student" | "Staff",
// "Portrait" | "Landscape"). A click or Space on a segment chooses it and emits changed() with
// its value; setValue() chooses without a signal. Segments are named namePrefix + their value
// with a capital first letter ("modeStudent").

#include <QFrame>
#include <QList>
#include <QPair>
#include <QString>

class QButtonGroup;
class QPushButton;

namespace qb {

class SegmentedSwitch : public QFrame
{
    Q_OBJECT
public:
    // segments: (value, label) in their order; the first is chosen.
    SegmentedSwitch(const QList<QPair<QString, QString>> &segments, const QString &namePrefix, QWidget *parent = nullptr);

    QString value() const;
    void setValue(const QString &value);
    QPushButton *segment(const QString &value) const;

signals:
    void changed(const QString &value);

private:
    QButtonGroup *m_group;
    QList<QPair<QString, QPushButton *>> m_segments;
    QString m_current;
};

} // namespace qb
