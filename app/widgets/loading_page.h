#pragma once
// The body of a screen that loads what it shows. While a load runs it shows the loading
// placeholder (a shimmer list unless the screen gives its own); then the content, the empty
// panel when the load brought nothing to show, or the failure panel with "Retry" when the load
// failed. A failed load never shows an empty list. "Refresh" (refreshAction(): a button the
// screen puts in its top bar, and F5) runs the same load again and keeps the content on
// screen until the new data arrive; a refresh that fails while content is shown keeps that
// content and marks it with the failure bar at the top of the page (FailureBar: the failure's
// text, "Retry" and ✕), which stays until a load succeeds or the user closes it.
//
// The page owns what every load needs: the generation counter (only the newest load is
// applied; an older one answering later is dropped), the lifetime guard (nothing is applied
// once the page is gone) and the failure handling (the failure's own text on the panel).
//
// A screen hands over its load as a task and says how the data reach its content:
//
//     m_page = new LoadingPage(this);
//     m_page->setContent(m_list);
//     m_page->setEmptyPanel(new ServerState(QStringLiteral("No homework yet"), ..., icon));
//     m_page->setLoad<JsonList>(
//         [this] { return m_api->getHomework(token()); },            // any QCoro::Task<T>
//         [this](JsonList &rows) {                                    // runs only for the newest load
//             m_model->setRecords(std::move(rows));
//             return m_model->rowCount() > 0;                         // false: the empty panel
//         });
//     m_page->load();

#include <qcoro/qcorotask.h>

#include "core/async.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLayout;
class QStackedWidget;

namespace qb {

class FailureBar;

class LoadingPage : public QWidget
{
    Q_OBJECT
public:
    enum class State { idle, loading, content, empty, failed };
    Q_ENUM(State)

    // Builds the failure panel for a failure's text; retry runs the load again.
    using FailurePanelFactory = std::function<QWidget *(const QString &failure, std::function<void()> retry)>;

    explicit LoadingPage(QWidget *parent = nullptr);
    ~LoadingPage() override;

    // The widget shown after a load that brought something to show. The page owns it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // What shows while the first load (and a retry) runs; a ShimmerList of four cards unless set.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }
    // What shows after a load that brought nothing; without one the content shows.
    void setEmptyPanel(QWidget *panel);
    QWidget *emptyPanel() const { return m_empty; }
    // Without a factory the failure panel is a ServerState titled "Unable to load" with the
    // failure's text and "Retry".
    void setFailurePanel(FailurePanelFactory factory);
    // The panel of the last failure, or nullptr.
    QWidget *failurePanel() const { return m_failure; }

    // The load: load() gives a task of the data; show(data) puts them into the content and
    // answers whether there is anything to show. show runs only for the newest load, only while
    // the page exists, and on the UI thread. A load or a show that throws shows the failure panel.
    template <typename T>
    void setLoad(std::function<QCoro::Task<T>()> load, std::function<bool(T &)> show)
    {
        setRunner([load = std::move(load), show = std::move(show)](const Part &) { return runTyped<T>(load, show); });
    }

    // A load whose data come in parts, as a list read page by page does (services/list_pages.h):
    // load(part) hands each part to part() as it comes, and show(data, first) puts it into the
    // content (first: the load's first part, which replaces what the content held; a later part
    // adds to it) and answers whether there is anything to show. The first part ends the
    // placeholder: the content (or the empty panel) shows at once and grows as the rest come,
    // while the page still counts as loading (isLoading(), Refresh off) until the load ends.
    // part() answers false once the load is superseded or the page is gone, and the load asks
    // for nothing more then. A failure after the first part keeps what was shown, marked with
    // the failure bar as a failed refresh over content is. A load that ends without a part
    // shows as if one empty part had come.
    template <typename T>
    void setGrowingLoad(std::function<QCoro::Task<>(std::function<bool(T &)> part)> load,
                        std::function<bool(T &, bool first)> show)
    {
        setRunner([load = std::move(load), show = std::move(show)](const Part &part) {
            return runGrowing<T>(load, show, part);
        });
    }

    // Starts the load, showing the placeholder while it runs. A load already running is
    // superseded: whichever answers, only this one is applied.
    void load();
    // Runs the same load while the content stays on screen (the placeholder shows only when
    // there is no content yet). When it fails over content, the content stays (state content)
    // and the failure bar shows the failure's text; otherwise the failure panel shows. Ignored
    // while a load runs, so holding F5 sends one request.
    // refreshStarting() comes first, so a screen can reset what a refresh resets before the
    // load is asked for its data.
    void refresh();

    State state() const { return m_state; }
    bool isLoading() const { return m_loading; }
    // The text of the last failure (empty unless the state is failed).
    QString failureText() const { return m_failureText; }
    // "Refresh", shortcut F5 while the page is shown; disabled while a load runs. Named
    // "refresh": a TopBar makes its button "refreshButton".
    QAction *refreshAction() const { return m_refresh; }
    // The bar over stale content ("loadingPageFailureBar"); hidden unless a refresh failed over
    // the content shown. Its "Retry" refreshes.
    FailureBar *failureBar() const { return m_bar; }

signals:
    // After every change of state (loading, content, empty, failed).
    void stateChanged(qb::LoadingPage::State state);
    // A refresh (refresh(), "Refresh", F5) was accepted and its load is about to start.
    void refreshStarting();
    // The newest load ended: its data were shown (content or empty) or its failure panel.
    void loadFinished();
    // A load answered (or failed) after a newer one had started, and was dropped.
    void staleLoadDropped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Apply = std::function<bool()>;
    // Applies one part of a growing load now; false when the load is no longer the page's.
    using Part = std::function<bool(const Apply &apply)>;
    // The load's task: what to apply once it ends (none: its parts were applied already).
    using Runner = std::function<QCoro::Task<Apply>(const Part &part)>;

    template <typename T>
    static QCoro::Task<Apply> runTyped(std::function<QCoro::Task<T>()> load, std::function<bool(T &)> show)
    {
        auto data = std::make_shared<T>(co_await load());
        co_return [data, show] { return show(*data); };
    }

    template <typename T>
    static QCoro::Task<Apply> runGrowing(std::function<QCoro::Task<>(std::function<bool(T &)>)> load,
                                         std::function<bool(T &, bool)> show, Part part)
    {
        auto applied = std::make_shared<bool>(false);
        // Named, not a temporary of the co_await: the load keeps its own copy while it runs.
        std::function<bool(T &)> take = [part, show, applied](T &data) {
            return part([&data, &show, &applied] {
                const bool first = !*applied;
                *applied = true;
                return show(data, first);
            });
        };
        QCoro::Task<> loading = load(take);
        co_await std::move(loading);
        if (*applied)
            co_return Apply{};
        co_return [show] {
            T none{};
            return show(none, true);
        };
    }

    void setRunner(Runner runner);
    QCoro::Task<> run(bool keepContent);
    void setSlot(QWidget *&slot, QWidget *widget);
    void showWidget(QWidget *widget, State state);
    void showFailure(const QString &text);

    QStackedWidget *m_stack;
    FailureBar *m_bar;
    QLayout *m_barRow = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_empty = nullptr;
    QPointer<QWidget> m_failure;
    QWidget *m_blank;
    QAction *m_refresh;
    FailurePanelFactory m_failureFactory;
    Runner m_runner;
    Generation m_generation;
    State m_state = State::idle;
    QString m_failureText;
    bool m_loading = false;
};

} // namespace qb
