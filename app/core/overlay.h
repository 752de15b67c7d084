#pragma once
// The layer above the page stack of the main window: floating widgets (toasts, snack bars)
// anchored to an edge, and modal entries (dialogs and bottom sheets) shown as in-window panels
// over a dimmed scrim. Nothing here opens a window of its own, so every modal works offscreen
// and the app stays one window.
//
// Each modal entry has an identity, its ModalHandle. Code closes an entry by its handle, never
// "the topmost". The user dismisses the entry in front with Esc or a click on its scrim, unless
// the entry is not dismissible (a save in flight); a dismissal answers an invalid QVariant.
// A click beside a sheet that holds text the user typed first asks "Discard changes?"
// (sheetHoldsTypedText), and the sheet stays open unless the user discards.

#include "core/pending_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace qb {

class ModalEntry;
class Overlay;

// A text field whose text is no input of its form (a search field) carries this property set to
// true; its text never makes a click beside its sheet ask before the sheet closes.
inline constexpr char kSearchFieldProperty[] = "searchField";

// True when a text field inside content (a line edit, a text edit) that is neither read-only nor
// a search field holds text that the user typed: text set by code does not count.
bool sheetHoldsTypedText(const QWidget *content);

// The height range of a sheet the user resizes by dragging its handle, as fractions of the
// window's height: it opens at opening and is dragged between lowest and highest. Released
// after a drag below half of lowest, a dismissible sheet closes as Esc would close it.
struct SheetHeights
{
    double opening = 0;
    double lowest = 0;
    double highest = 0;

    bool isSet() const { return opening > 0; }
};

struct ModalOptions
{
    // Esc and a click on the scrim close the entry with an invalid result.
    bool dismissible = true;
    // objectName of the entry's scrim widget ("modalScrim" when empty), so tests find it.
    QString objectName;
    // Widest the card may be (dialogs 560, sheets 640 when 0).
    int maxWidth = 0;
    // Sheets only: when set, the sheet has a drag handle (named "sheetDragHandle") above its
    // content and takes its height from the range instead of from its content.
    SheetHeights heights;
};

// The identity of one modal entry. Copies refer to the same entry. A default-constructed
// handle refers to nothing.
class ModalHandle
{
public:
    ModalHandle() = default;

    bool isValid() const { return m_state != nullptr; }
    // True until the entry has been closed (by code, by the user or with its overlay).
    bool isOpen() const;
    // The entry's result: what close() was given, or an invalid QVariant for a dismissal.
    QCoro::Task<QVariant> result() const;
    // Closes this entry, and only this one. False when it was closed already.
    bool close(const QVariant &result = {}) const;
    // While false, Esc and scrim clicks are ignored (the entry can still be closed by code).
    void setDismissible(bool dismissible) const;
    bool isDismissible() const;
    // The content widget given when the entry was opened (nullptr once closed).
    QWidget *content() const;
    // The sheet's height as a fraction of the window's (0 for an entry without a height range).
    double heightFraction() const;

    friend bool operator==(const ModalHandle &a, const ModalHandle &b) { return a.m_state == b.m_state; }

private:
    friend class Overlay;
    friend class ModalEntry;
    struct State
    {
        std::shared_ptr<PendingResult> result = std::make_shared<PendingResult>();
        QPointer<ModalEntry> entry;
        bool dismissible = true;
    };
    explicit ModalHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

class Overlay : public QObject
{
    Q_OBJECT
public:
    // host: the widget the layer covers (the navigator). The overlay's widgets are children of it.
    explicit Overlay(QWidget *host);
    ~Overlay() override;

    QWidget *host() const { return m_host; }

    // Floating widgets: shown above pages and modals, anchored by alignment (Qt::AlignTop |
    // Qt::AlignHCenter for toasts, Qt::AlignBottom | Qt::AlignHCenter for snack bars), margin
    // pixels from the edge. Several at one edge stack away from it. The overlay takes ownership.
    void showOverlayWidget(QWidget *widget, Qt::Alignment alignment, int margin = 16);
    // Takes a floating widget off the layer and deletes it (later).
    void removeOverlayWidget(QWidget *widget);
    QList<QWidget *> overlayWidgets() const;

    // Modal entries. The overlay takes ownership of content; it is deleted when the entry closes.
    ModalHandle openDialog(QWidget *content, const ModalOptions &options = {});
    // A sheet is anchored to the bottom edge, with rounded top corners.
    ModalHandle openSheet(QWidget *content, const ModalOptions &options = {});
    // Closes the entry of handle, and only that one. False when it was not open.
    bool close(const ModalHandle &handle, const QVariant &result = {});

    bool hasModal() const { return !m_modals.isEmpty(); }
    // Open entries, oldest first.
    QList<ModalHandle> modals() const;
    // The handle of the entry that holds widget (a content widget or anything inside it).
    static ModalHandle handleOf(const QWidget *widget);

signals:
    void modalsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ModalEntry;
    ModalHandle open(QWidget *content, const ModalOptions &options, bool sheet);
    void finishEntry(ModalEntry *entry, const QVariant &result);
    void forget(ModalEntry *entry);
    void layoutFloating();
    void raiseLayers();
    void keepFocusInside(QWidget *now);
    void takeLostFocus();

    struct Floating
    {
        QPointer<QWidget> widget;
        Qt::Alignment alignment;
        int margin = 16;
    };
    QPointer<QWidget> m_host;
    QList<Floating> m_floating;
    QList<QPointer<ModalEntry>> m_modals;
};

} // namespace qb
