#pragma once
// A list that keeps the rows whose action runs by hand: the save_flag_check must refuse it (the
// save_flag_check_refuses_rows test runs the check on this folder and expects it to fail).

#include <QSet>
#include <QString>

class DemoRows
{
    QSet<QString> m_deleting; // ids whose delete is in flight
};
