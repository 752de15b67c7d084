/*
 * Builds form choices from plain words, and the page that tells a role it cannot use a tool.
 */
#include "screens/documents/document_tool_parts.h"

#include "core/navigator.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QVBoxLayout>

namespace qb::documents {

QList<FieldOption> textOptions(const QStringList &texts)
{
    QList<FieldOption> options;
    for (const QString &text : texts)
        options.append({Json(text.toStdString()), text});
    return options;
}

QWidget *roleUnavailablePanel(const QString &objectName, const QString &title, const QString &line, char32_t icon)
{
    // Created without a parent, so the caller takes ownership. The bar and the panel become
    // children of the page and go with it.
    auto *page = new QWidget;
    page->setObjectName(objectName);
    auto *bar = new TopBar(title, true, {}, page);
    popOnBack(bar, page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addWidget(new ServerState(QStringLiteral("Not available for your role"), line, icon), 1);
    return page;
}

} // namespace qb::documents
