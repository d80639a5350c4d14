#pragma once
#include <QAbstractListModel>
#include <QColor>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/screen.h"
#include "core/singleton.h"
#include "foundation/scheduler.h"

namespace core {

// A snack bar: one line of text at the bottom of the window, shown for a while, one at a time
// (the next waits until the current one is hidden).
struct SnackBar
{
    QString text;
    QColor background; // invalid: the theme's default (inverse surface)
    QColor textColor;  // invalid: white on a colour, else the theme's default
    qint64 durationMs = 4000;
    bool floating = false; // floats above the bottom edge with rounded corners
    QString actionLabel;   // empty: no action
    QColor
        actionColor; // invalid: white or near-black on a colour (whichever reads better), else the theme's inverse primary
    std::function<void()> onAction; // runs after the snack bar is hidden by its action
};

// Options of a dialog (centred over a dimmed window).
struct DialogOptions
{
    bool barrierDismissible = true; // a click beside it or Escape closes it with a null result
};

// Options of a modal bottom sheet (rising from the bottom edge, rounded top corners).
struct SheetOptions
{
    // Height as a fraction of the window; 0 = as tall as the content's implicitHeight.
    double heightFraction = 0;
    // A draggable sheet moves between these fractions (both 0: not draggable).
    double minHeightFraction = 0;
    double maxHeightFraction = 0;
    bool dismissible = true;            // a click above it or Escape closes it with a null result
    bool transparentBackground = false; // the content draws its own background and corners
};

// A confirmation dialog: "İptal" beside a verb button ("Sil", "Çıkış Yap", ...), red when the
// verb is destructive.
struct Confirmation
{
    QString title;
    QString message;
    QString verb;
    bool destructive = false;
    QString cancelLabel = QStringLiteral("İptal");
};

// An open dialog or bottom sheet, as the root window draws it and tests read it.
class OverlayEntry : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isSheet READ isSheet CONSTANT)
    Q_PROPERTY(QQuickItem *content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool dismissible READ dismissible CONSTANT)
    Q_PROPERTY(double heightFraction READ heightFraction CONSTANT)
    Q_PROPERTY(double minHeightFraction READ minHeightFraction CONSTANT)
    Q_PROPERTY(double maxHeightFraction READ maxHeightFraction CONSTANT)
    Q_PROPERTY(bool transparentBackground READ transparentBackground CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    enum class Kind { Dialog, BottomSheet };
    OverlayEntry(Kind kind, Screen screen, QObject *parent);
    ~OverlayEntry() override;

    Kind kind() const { return m_kind; }
    bool isSheet() const { return m_kind == Kind::BottomSheet; }
    const Screen &screen() const { return m_screen; }
    QString name() const { return m_screen.name(); }
    // The built content; null while no overlay layer is attached.
    QQuickItem *content() const { return m_content; }
    bool dismissible() const { return m_dismissible; }
    double heightFraction() const { return m_sheet.heightFraction; }
    double minHeightFraction() const { return m_sheet.minHeightFraction; }
    double maxHeightFraction() const { return m_sheet.maxHeightFraction; }
    bool transparentBackground() const { return m_sheet.transparentBackground; }

signals:
    void contentChanged();

private:
    friend class OverlayHost;
    struct Waiter;
    Kind m_kind;
    Screen m_screen;
    bool m_dismissible = true;
    SheetOptions m_sheet;
    QPointer<QQuickItem> m_content;
    std::shared_ptr<Waiter> m_waiter;
};

// The open overlays as rows (role "entry"), oldest first. Rows are inserted and removed one by
// one, so a view drawing them keeps the overlays beneath untouched when another opens or closes.
class OverlayListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit OverlayListModel(const QList<OverlayEntry *> &entries, QObject *parent)
        : QAbstractListModel(parent), m_entries(entries)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "entry"}}; }

private:
    friend class OverlayHost;
    const QList<OverlayEntry *> &m_entries;
};

// Snack bars, dialogs and bottom sheets, requested from C++ and drawn by the root window's
// overlay layer (ui/OverlayLayer.qml). Dialog and sheet contents are QML components of the
// module; their result is given with OverlayHost.finish(this, result) from inside the content
// (or close(result) for the top one). Tests read what is shown and answer it the same way.
//
// Closing a dialog is the overlay host's business, not the navigator's: Navigator.pop() pops a
// page, never a dialog. The window's back request (Escape, ...) closes the top dismissible
// overlay first (Navigator::back()).
class OverlayHost : public QObject, public Singleton<OverlayHost>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool snackBarVisible READ snackBarVisible NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarText READ snackBarText NOTIFY snackBarChanged)
    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground NOTIFY snackBarChanged)
    Q_PROPERTY(QColor snackBarTextColor READ snackBarTextColor NOTIFY snackBarChanged)
    Q_PROPERTY(bool snackBarFloating READ snackBarFloating NOTIFY snackBarChanged)
    Q_PROPERTY(QString snackBarActionLabel READ snackBarActionLabel NOTIFY snackBarChanged)
    Q_PROPERTY(QColor snackBarActionColor READ snackBarActionColor NOTIFY snackBarChanged)
    // The open entries, bottom first, as variants: Qt 6.4's QML tooling knows no object list.
    Q_PROPERTY(QVariantList overlays READ overlayObjects NOTIFY overlaysChanged)
    Q_PROPERTY(core::OverlayListModel *overlayModel READ overlayModel CONSTANT)
    // How far above the window's bottom edge the snack bar sits: above every control it would
    // otherwise cover (an input bar, an action button, a panel's buttons), measured while it shows.
    // While a sheet or dialog is open the bar is drawn above it, beside it: below a short dialog, or
    // above the top edge of the sheet or dialog.
    Q_PROPERTY(double snackBarClearance READ snackBarClearance NOTIFY snackBarClearanceChanged)
    // How much of the window's top the open sheet or dialog leaves to the snack bar: 0 unless the bar
    // fits neither above nor below it, then the overlay yields that much and the bar sits at the top.
    Q_PROPERTY(double snackBarReserve READ snackBarReserve NOTIFY snackBarClearanceChanged)

public:
    explicit OverlayHost(SingletonKey);
    ~OverlayHost() override;

    // ---- snack bars
    void showSnackBar(SnackBar snackBar);
    // Hides the current snack bar now (the next queued one follows).
    Q_INVOKABLE void hideCurrentSnackBar();
    // Hides the current one and drops the queued ones.
    Q_INVOKABLE void clearSnackBars();
    // Presses the current snack bar's action (the view's button; tests).
    Q_INVOKABLE void triggerSnackBarAction();

    const SnackBar *currentSnackBar() const;
    const QList<SnackBar> &queuedSnackBars() const { return m_queue; }
    // Every snack bar shown since the last reset, in order (tests).
    const QList<SnackBar> &shownSnackBars() const { return m_shown; }

    // ---- dialogs and sheets; each task completes with the content's result (null when
    // dismissed, or when the host is reset).
    QCoro::Task<QVariant> showDialog(Screen content, DialogOptions options = {});
    QCoro::Task<QVariant> showBottomSheet(Screen content, SheetOptions options = {});
    // The shared confirmation dialog: true when the verb was chosen.
    QCoro::Task<bool> confirm(Confirmation confirmation);

    // Closes the overlay whose content is (or contains) from, with result.
    Q_INVOKABLE bool finish(QObject *from, const QVariant &result = {});
    // Closes the top overlay with result.
    Q_INVOKABLE bool close(const QVariant &result = {});
    // The user's dismissal (barrier click, Escape): closes the top overlay with a null result when
    // it is dismissible. True when an overlay was open (closed or not): the request is used up.
    Q_INVOKABLE bool dismissTop();
    // Gives the keyboard to the first visible, enabled, editable text field of an overlay's
    // content, in reading order, so that typing starts there; false when it has none.
    Q_INVOKABLE static bool focusFirstField(QQuickItem *content);
    // Presses the default button the dialog's content names (DialogScope, below), where it is
    // shown and enabled; false when it names none or that one cannot be pressed.
    Q_INVOKABLE static bool pressDefaultButton(QQuickItem *content);

    QList<OverlayEntry *> overlays() const { return m_overlays; }
    OverlayListModel *overlayModel() const { return m_overlayModel; }
    OverlayEntry *topOverlay() const { return m_overlays.isEmpty() ? nullptr : m_overlays.last(); }

    double snackBarClearance() const { return m_snackBarClearance; }
    double snackBarReserve() const { return m_snackBarReserve; }
    // Measures the clearance again. While a snack bar shows this happens by itself when the window's
    // layout changes (its size, a page, an overlay, an item shown, hidden, added or moved), on the
    // frame after the change; a moving item is measured once it stops (or every few frames of a
    // long movement), never on frames where nothing changed.
    Q_INVOKABLE void updateSnackBarClearance();
    // How many times the window's items were walked to measure it (tests).
    int clearanceMeasureCount() const { return m_clearanceMeasures; }

    // ---- the view
    // The root window's overlay layer; contents are built in its engine (now for open ones).
    Q_INVOKABLE void attach(QQuickItem *layer);
    Q_INVOKABLE void detach();

    // Closes everything (tasks complete with null), forgets the history (tests).
    void reset();

signals:
    void snackBarChanged();
    void overlaysChanged();
    void snackBarClearanceChanged();

private:
    QVariantList overlayObjects() const;
    bool snackBarVisible() const { return m_current.has_value(); }
    QString snackBarText() const;
    QColor snackBarBackground() const;
    QColor snackBarTextColor() const;
    bool snackBarFloating() const;
    QString snackBarActionLabel() const;
    QColor snackBarActionColor() const;

    QCoro::Task<QVariant> open(OverlayEntry *entry);
    void build(OverlayEntry *entry);
    void closeEntry(OverlayEntry *entry, const QVariant &result);
    void showNextSnackBar();
    void setSnackBarPlacement(double clearance, double reserve);
    double clearanceAbovePageControls(QQuickWindow *window, double windowHeight, double barHeight);
    void followFrames(bool follow);
    void measureOnNextFrame();
    void noteMovement();
    void onFrame();
    void watchItem(QQuickItem *item);
    void collectControls(QQuickItem *item, const QQuickItem *skipped, const QRectF &band, double windowHeight,
                         QList<QRectF> &found, bool watch);

    std::optional<SnackBar> m_current;
    QList<SnackBar> m_queue;
    QList<SnackBar> m_shown;
    TimerPtr m_snackBarTimer;
    QList<OverlayEntry *> m_overlays;
    OverlayListModel *m_overlayModel = new OverlayListModel(m_overlays, this);
    double m_snackBarClearance = 0;
    double m_snackBarReserve = 0;
    QPointer<QQuickItem> m_layer;
    // While a snack bar shows: the window's frames, size, pages and overlays, and the items seen
    // by the last measure (whatever changes the controls along the bottom).
    QList<QMetaObject::Connection> m_layoutWatches;
    QList<QMetaObject::Connection> m_itemWatches;
    bool m_measurePending = false;
    bool m_moved = false;     // an item moved, resized or faded since the last frame
    bool m_unsettled = false; // moved since the last measure
    int m_movingFrames = 0;   // frames in a row with movement, unmeasured
    int m_clearanceMeasures = 0;
};

// What a dialog's keys act on, set on its content: Enter anywhere in the dialog (but in a
// multi-line field, where it starts a line, or on a focused button, which it presses) presses
// the default button, the one that confirms.
//
//   Item { DialogScope.defaultButton: saveButton; ... TextButton { id: saveButton } }
class DialogScopeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem *defaultButton READ defaultButton WRITE setDefaultButton NOTIFY defaultButtonChanged)
public:
    explicit DialogScopeAttached(QObject *parent) : QObject(parent) {}
    QQuickItem *defaultButton() const { return m_defaultButton; }
    void setDefaultButton(QQuickItem *button);
signals:
    void defaultButtonChanged();

private:
    QPointer<QQuickItem> m_defaultButton;
};

class DialogScope : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DialogScope is an attached property")
    QML_ATTACHED(core::DialogScopeAttached)
public:
    static DialogScopeAttached *qmlAttachedProperties(QObject *object) { return new DialogScopeAttached(object); }
    // The scope set on item, or nullptr (it is not made by asking).
    static DialogScopeAttached *find(QObject *item);
};

} // namespace core
