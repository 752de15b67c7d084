// Every entry point a module header declares is found in its module, under the name and in the
// module its header gives: a definition that lost its C linkage or its export, or that moved to
// another module, fails here rather than at its first use.

#include "platform/location_module.h"
#include "platform/media_sound_module.h"
#include "platform/printing_module.h"
#include "screens/console/analytics_charts_module.h"
#include "services/network_module.h"
#include "services/spreadsheet/zip_module.h"
#include "widgets/qr_module.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

namespace {

using Found = bool (*)();

template <auto &Function>
bool found()
{
    return moduleFunction<Function>() != nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Found)

class ModuleEntriesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyEntryPointIsInItsModule_data()
    {
        QTest::addColumn<Found>("entry");
        QTest::newRow("qb_make_media_sound") << Found(found<qb_make_media_sound>);
        QTest::newRow("qb_make_printer") << Found(found<qb_make_printer>);
        QTest::newRow("qb_make_geolocation") << Found(found<qb_make_geolocation>);
        QTest::newRow("qb_encode_qr") << Found(found<qb_encode_qr>);
        QTest::newRow("qb_make_zip_entries") << Found(found<qb_make_zip_entries>);
        QTest::newRow("qb_write_zip_entries") << Found(found<qb_write_zip_entries>);
        QTest::newRow("qb_analytics_bar_chart") << Found(found<qb_analytics_bar_chart>);
        QTest::newRow("qb_analytics_line_chart") << Found(found<qb_analytics_line_chart>);
        QTest::newRow("qb_analytics_donut") << Found(found<qb_analytics_donut>);
        QTest::newRow("qb_network_make_client") << Found(found<qb_network_make_client>);
        QTest::newRow("qb_network_send") << Found(found<qb_network_send>);
    }
    void everyEntryPointIsInItsModule()
    {
        QFETCH(Found, entry);
        QVERIFY(entry());
    }
};

QB_TEST_MAIN(ModuleEntriesTest)
#include "test_module_entries.moc"
