// The screen tour: every screen, sheet and dialog a person can open, filled with lists longer than
// a page (short, long and Turkish texts, a long word, users and payment requests), at one window
// size and theme, drawn for real on the suite's own X server. Each view is shot and checked
// (screen_checks.h): texts outside their box or the window, words broken though they fit, elided
// texts with room, rows much taller or shorter than what they hold, covered controls, a hidden
// notice, contrast below 4.5:1 on the pixels. A fault not named in the exceptions below fails it;
// so does a view it meant to look at and could not reach. Its report lists every view looked at.
//
//   build/bin/screen_tour [--keys] <out-dir> light|dark <width> <height> [part]
//
// --keys makes it the keyboard tour: each view is driven with the keys alone in place of being
// shot. Tab and Shift+Tab go round the top layer (the menu, dialog, sheet or page on top) and
// stay in it, type nothing, reach every enabled control, show where they are (the control's
// pixels change) and bring it into sight; every field holds the mixed text typed into it, with
// its cursor in sight; a key typed while a dialog or sheet is open changes nothing behind it;
// Escape closes the top layer alone and keeps the drafts of what stays; a dialog acts on Enter
// and on Space on its focused button. Its report lists per view what it pressed and checked.
//
// ctest runs it per size, theme and part (tests/app/CMakeLists.txt). TOLVIX_TOUR_HERE=1 draws
// where the caller stands (QT_QPA_PLATFORM, DISPLAY) instead of on a private X server.
#include <QAnimationDriver>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <QFile>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyleHints>
#include <QWheelEvent>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <functional>
#include <optional>

#include "await_task.h"
#include "media/capture_sources.h"
#include "core/form_factor.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "fake_audio_playback.h"
#include "http_fixture_server.h"
#include "media/microphone_permission.h"
#include "screens/community/community_screen.h"
#include "services/admin_service.h"
#include "services/voice_channel_service.h"
#include "main.h"
#include "media/peer_connection.h"
#include "foundation/registry.h"
#include "screens/home/main_screen.h"
#include "screens/messages/chat_screen.h"
#include "screens/messages/messages_screen.h"
#include "screens/profile/profile_screen.h"
#include "services/user_service.h"
#include "startup_fixture.h"
#include "real_window.h"
#include "instant_animations.h"
#include "screen_checks.h"
#include "screens/admin/user_management_screen.h"
#include "wrapping_texts.h"

namespace {

class GrantedPermission : public media::MicrophonePermission
{
public:
    QCoro::Task<bool> request() override { co_return true; }
};

// Records an administrator may be shown that were written by anyone: a 1,000,000-character
// name, a 900 KB message, a name that turns the direction, 200 combining marks.
struct HostileTexts
{
    QString huge = QString(1000000, QLatin1Char('A'));
    QString message = QString(900 * 1024, QLatin1Char('m'));
    QString turned = QString(QChar(0x202E)) + QStringLiteral("gnp.exe");
    QString marks = QStringLiteral("a") + QString(200, QChar(0x0301));
};

QByteArray json(const QJsonValue &value)
{
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
}

// The administration screens are shown records with a 1,000,000-character name and a 900 KB
// message on purpose: those are meant to be cut (elided or bounded).
bool isHostileSample(const QString &text)
{
    static const HostileTexts hostile;
    const QString start = text.left(64);
    return text.size() >= 64 && (hostile.huge.startsWith(start) || hostile.message.startsWith(start));
}

// ---- Exceptions ----
// Each names the kind of fault, the item (a part of its description: type, objectName, text or
// the named items above it), optionally the view, and why.
struct Exception
{
    const char *kind;
    const char *item;
    const char *view; // empty: every view
    const char *why;
};

// Lasting exceptions: what a check cannot judge on these items.
const Exception lastingExceptions[] = {
    // The QR code, the camera and the map are pictures: a text over them has no one background.
    {"contrast", "", "24-video-call", "the call's texts stand over the live camera picture"},
    // Glyphs whose ink spans their whole em: the line's width is the hinted ink box rounded up to a
    // whole pixel, 1 px over the icon's box, though the ink drawn is exactly the box.
    {"outside", "MaterialIcon \"groups\"", "", "its ink fills its em; the hinted box measures 1 px over"},
    {"outside", "MaterialIcon \"group_remove\"", "", "its ink fills its em; the hinted box measures 1 px over"},
    // The audio settings page listens for the push-to-talk key itself, which may be Tab or Space:
    // it holds the keyboard and takes it back on every redraw, so its controls take none.
    {"tab-unreached", "", "22-audio-settings", "the page holds the keyboard for its push-to-talk key"},
};

const Exception *exceptionFor(const test_support::ScreenFault &fault, const QString &view)
{
    auto matches = [&](const Exception &e) {
        return fault.kind == QLatin1String(e.kind) && fault.item.contains(QString::fromUtf8(e.item))
            && (!*e.view || view.startsWith(QString::fromUtf8(e.view)));
    };
    for (const Exception &e : lastingExceptions)
        if (matches(e))
            return &e;
    return nullptr;
}

// Waits that end on a condition end at the latest here: only a view that is stuck reaches it, so
// a loaded machine never decides a run (the voice channel's connection, a loaded list).
constexpr int stuckCeilingMs = 60000;
constexpr int restCeilingMs = 60000;

// The tour's animation clock, made before any window so that it is the one installed (the render
// loop's own then warns "animation driver already installed"). Each frame moves it a minute on, so
// that every animation (a transition, a Behavior, a popup's fade) ends at its first frame, whatever
// the machine's load. The window has rested once no animation runs, or once a looping one has been
// moved three minutes on since the last change (every other one has ended by then).
class TourAnimations : public InstantAnimations
{
public:
    // Marks a change to the window (a key, a view opened): what it started is waited for.
    void changed() { m_changedAt = frames(); }
    bool hasRested() const { return !isRunning() || frames() - m_changedAt >= 3; }

private:
    qint64 m_changedAt = 0;
};

// The popups shown (menus, tool tips): their items in the window's overlay, oldest first.
QList<QQuickItem *> popupItems(QQuickWindow *window)
{
    QList<QQuickItem *> popups;
    for (QQuickItem *layer : window->contentItem()->childItems())
        if (layer->inherits("QQuickOverlay"))
            for (QQuickItem *item : layer->childItems())
                if (item->inherits("QQuickPopupItem") && item->isVisible() && item->opacity() > 0)
                    popups << item;
    return popups;
}

// What the tour looked at and found, written as its report.
struct Report
{
    QString variant; // "360x480 light"
    QStringList expected;
    QStringList visited;
    QStringList faults;
    QStringList excused;
    QStringList notes;
    bool keys = false;    // the keyboard tour: each view driven with the keys
    QStringList keyboard; // per view: what was pressed and checked

    void expect(const QStringList &views) { expected << views; }
    QStringList unreached() const
    {
        QStringList missing;
        for (const QString &view : expected)
            if (!visited.contains(view))
                missing << view;
        return missing;
    }
    QString text() const
    {
        QString t = QStringLiteral("%1 at %2\n\nLooked at (%3):\n")
                        .arg(keys ? QStringLiteral("Keyboard tour") : QStringLiteral("Screen tour"), variant)
                        .arg(visited.size());
        for (const QString &view : visited)
            t += QStringLiteral("  ") + view + u'\n';
        const QStringList missing = unreached();
        t += QStringLiteral("\nNot reached (%1):\n").arg(missing.size());
        for (const QString &view : missing)
            t += QStringLiteral("  ") + view + u'\n';
        t += QStringLiteral("\nFaults (%1):\n").arg(faults.size());
        for (const QString &fault : faults)
            t += QStringLiteral("  ") + fault + u'\n';
        t += QStringLiteral("\nExcused (%1):\n").arg(excused.size());
        for (const QString &fault : excused)
            t += QStringLiteral("  ") + fault + u'\n';
        if (!keyboard.isEmpty())
            t += QStringLiteral("\nKeyboard:\n") + keyboard.join(u'\n') + u'\n';
        if (!notes.isEmpty())
            t += QStringLiteral("\nNotes:\n  ") + notes.join(QStringLiteral("\n  ")) + u'\n';
        return t;
    }
};


struct Layer;

// One walk of the tour: the application at one window size and theme, one part of it.
struct Tour
{
    StartupFixture &app;
    TourAnimations &animations;
    QSize size;
    QDir out;
    QString suffix;
    Report report;
    backend::User user;
    QPointer<QQuickItem> shellPage;
    QPointer<MainScreenState> shell; // (weakly: the keyboard tour's keys may close it)
    QSet<QString> recorded;          // the faults found so far, each reported once

    // Lets the window come to rest: every animation run to its end (the tour's animation clock
    // jumps a minute a frame), no page sliding, no popup fading in or out, then a frame drawn
    // after that. A view that loads its content (loading) also waits until no progress shows.
    void settle(bool loading = false)
    {
        animations.changed();
        app.ui().settle();
        app.clock.advance(1);
        const auto rested = [&] {
            app.ui().settle();
            return animations.hasRested() && !pageSliding() && !popupMoving() && !(loading && progressShown());
        };
        // At rest before a frame and still after it: what the frame started (a list scrolling to
        // the control that took the keyboard) is waited for too.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            if (!QTest::qWaitFor(rested, int(std::max<qint64>(1, restCeilingMs - waited.elapsed())))) {
                note(QStringLiteral("the window did not come to rest within %1 s (%2)")
                         .arg(restCeilingMs / 1000)
                         .arg(QStringList{animations.hasRested() ? QString() : QStringLiteral("an animation runs"),
                                          pageSliding() ? QStringLiteral("a page slides") : QString(),
                                          popupMoving() ? QStringLiteral("a popup moves") : QString(),
                                          loading && progressShown() ? QStringLiteral("a progress shows") : QString()}
                                  .filter(QRegularExpression(QStringLiteral(".")))
                                  .join(QStringLiteral(", "))));
                break;
            }
            // At rest with the clock still running: only a looping animation runs (a progress
            // turning), and it ticks while any frame is drawn.
            const bool looping = animations.isRunning();
            const qint64 framesBefore = animations.frames();
            if (!drawFrames(app.ui().window(), 1)) {
                note(QStringLiteral("the window drew no frame"));
                break;
            }
            if (animations.frames() == framesBefore && rested())
                break;
            if (looping) {
                // One more tick ends whatever the frame started (a tick is a minute).
                const qint64 drawn = animations.frames();
                if (!QTest::qWaitFor([&] { return animations.frames() > drawn || !animations.isRunning(); },
                                     int(std::max<qint64>(1, restCeilingMs - waited.elapsed()))))
                    note(QStringLiteral("the animation clock stopped while a looping animation ran"));
                break;
            }
            animations.changed();
        }
        app.ui().settle();
    }
    bool pageSliding() const
    {
        QQuickItem *stack = app.ui().find(QStringLiteral("rootStack"));
        return stack
            && (stack->property("busy").toBool()
                || stack->property("depth").toInt() != core::Navigator::instance().depth());
    }
    bool popupMoving() const
    {
        for (QQuickItem *item : popupItems(app.ui().window()))
            if (QObject *popup = item->parent();
                popup && popup->inherits("QQuickPopup") && !popup->property("opened").toBool())
                return true;
        return false;
    }
    bool progressShown() const
    {
        const QList<QQuickItem *> items = test_support::itemsUnder(app.ui().window()->contentItem());
        return std::any_of(items.begin(), items.end(), [&](QQuickItem *item) {
            return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("ProgressIndicator"))
                && app.ui().isShown(item);
        });
    }

    // Looks at the window once it is at rest: a shot, then every check; a fault that is not
    // excused fails the tour. The keyboard tour drives the view with the keys instead; reopen
    // shows a dialog or sheet again after a key closed it.
    void look(const QString &name, bool loading = false, const std::function<void()> &reopen = {})
    {
        settle(loading);
        report.visited << name;
        std::fprintf(stderr, "%s\n", qPrintable(name));
        if (report.keys)
            return driveKeys(name, reopen);
        const QImage picture = app.ui().grab();
        picture.save(out.filePath(name + suffix));
        test_support::ScreenCheckOptions options;
        options.isMeantToBeCut = isHostileSample;
        for (const test_support::ScreenFault &fault : test_support::screenFaults(app.ui().window(), picture, options))
            record(name, fault);
    }
    void driveKeys(const QString &name, const std::function<void()> &reopen);
    test_support::KeyWalk checkTabs(const QString &name, const test_support::KeyDriver &keys, const Layer &layer,
                                    QStringList &done, QStringList &steps);
    void checkTyping(const QString &name, const test_support::KeyDriver &keys, const test_support::KeyWalk &walk,
                     QStringList &done);
    void checkKeysStayOnTop(const QString &name, const test_support::KeyDriver &keys, const test_support::KeyWalk &walk,
                            QStringList &done);
    void checkEscape(const QString &name, const test_support::KeyDriver &keys, QStringList &done);
    QString checkEnter(const QString &name, const std::function<void()> &reopen);
    QString checkSpace(const QString &name, const std::function<void()> &reopen);
    void record(const QString &view, const test_support::ScreenFault &fault)
    {
        const QString line = QStringLiteral("%1: %2 %3: %4").arg(view, fault.kind, fault.item, fault.detail);
        if (recorded.contains(line))
            return; // (Tab and Shift+Tab find the same)
        recorded.insert(line);
        if (const Exception *e = exceptionFor(fault, view)) {
            report.excused << line + QStringLiteral(" [") + QString::fromUtf8(e->why) + u']';
        } else {
            report.faults << line;
            std::fprintf(stderr, "  FAULT %s\n", qPrintable(line));
        }
    }
    void closeOverlays()
    {
        while (core::OverlayHost::instance().topOverlay())
            core::OverlayHost::instance().close();
        core::OverlayHost::instance().clearSnackBars();
        app.ui().settle();
    }
    QQuickItem *open(const core::Screen &screen)
    {
        core::Navigator::instance().popUntil(core::Navigator::removeAll());
        closeOverlays();
        app.ui().waitForPages();
        return app.ui().loadPage(screen);
    }
    // Empties the chat's message field: a draft typed there hides the buttons beside it.
    void clearDraft()
    {
        if (QQuickItem *input = app.ui().find(QStringLiteral("messageInput")))
            input->setProperty("text", QString());
        settle();
    }
    void note(const QString &text)
    {
        report.notes << text;
        std::fprintf(stderr, "  %s\n", qPrintable(text));
    }

    void signIn(const QString &phone)
    {
        user = app.backend->signInWithPhone(phone);
        test_support::awaitTask(UserService::instance().saveUserData(UserProfileRecord{
            {"uid", user.uid}, {"firstName", "Ayşe"}, {"lastName", "Yılmaz"}, {"phoneNumber", phone}}));
    }
    bool openShell()
    {
        shellPage = open(core::Screen::type(QStringLiteral("MainScreen")));
        shell = shellPage ? shellPage->findChild<MainScreenState *>() : nullptr;
        return shell;
    }

    void signedOut();
    void messages();
    void profile();
    void community();
    void administration();
    void chat();
};

// ---- the keyboard tour ----

// What is on top and holds the keys: an open menu or popup, else the top dialog or sheet, else
// the top page.
struct Layer
{
    QQuickItem *item = nullptr;
    QString kind; // "menu", "dialog", "sheet", "page"
};

Layer topLayer(QQuickWindow *window)
{
    if (const QList<QQuickItem *> popups = popupItems(window); !popups.isEmpty())
        return {popups.last(), QStringLiteral("menu")};
    if (const core::OverlayEntry *top = core::OverlayHost::instance().topOverlay()) {
        // Its content: the frame around it holds no control of its own.
        return {top->content(), top->isSheet() ? QStringLiteral("sheet") : QStringLiteral("dialog")};
    }
    return {core::Navigator::instance().topItem(), QStringLiteral("page")};
}

bool holds(const QQuickItem *layer, const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (item == layer)
            return true;
    return false;
}

// What a key may change behind the top layer: its fields' texts, how far its lists are
// scrolled, its chosen tabs, and the pages and overlays open.
struct Behind
{
    QHash<QQuickItem *, QString> texts;
    QHash<QQuickItem *, QVariant> places;
    int depth = 0;
    int overlays = 0;

    static Behind of(QQuickWindow *window, const QQuickItem *layer)
    {
        Behind b;
        for (QQuickItem *item : test_support::itemsUnder(window->contentItem())) {
            if (holds(layer, item))
                continue;
            if (test_support::isEditableField(item))
                b.texts.insert(item, item->property("text").toString());
            else if (item->inherits("QQuickFlickable"))
                b.places.insert(item, item->property("contentY"));
            else if (item->inherits("QQuickContainer") || item->inherits("QQuickStackLayout"))
                b.places.insert(item, item->property("currentIndex"));
        }
        b.depth = core::Navigator::instance().depth();
        b.overlays = int(core::OverlayHost::instance().overlays().size());
        return b;
    }
    // What changed since was taken: empty when nothing did.
    QStringList changesSince(const Behind &was) const
    {
        QStringList changed;
        for (auto it = was.texts.cbegin(); it != was.texts.cend(); ++it)
            if (texts.contains(it.key()) && texts.value(it.key()) != it.value())
                changed << test_support::describeItem(it.key()) + QStringLiteral(" changed its text");
        for (auto it = was.places.cbegin(); it != was.places.cend(); ++it)
            if (places.contains(it.key()) && places.value(it.key()) != it.value())
                changed << test_support::describeItem(it.key()) + QStringLiteral(" moved");
        if (depth != was.depth)
            changed << QStringLiteral("the pages went from %1 to %2").arg(was.depth).arg(depth);
        return changed;
    }
};

bool isDismissingLabel(const QString &text)
{
    static const QStringList labels{QStringLiteral("İptal"), QStringLiteral("Kapat"), QStringLiteral("Vazgeç"),
                                    QStringLiteral("Hayır")};
    return labels.contains(text);
}

void Tour::driveKeys(const QString &name, const std::function<void()> &reopen)
{
    QQuickWindow *window = app.ui().window();
    // The keys go to the window a person types into: the active one (the window's shortcuts,
    // Escape and Tab among them, answer only there).
    if (!window->isActive()) {
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window, stuckCeilingMs))
            return note(name + QStringLiteral(": the window did not become active"));
    }
    const Layer layer = topLayer(window);
    if (!layer.item)
        return note(name + QStringLiteral(": nothing on top to drive"));
    const test_support::KeyDriver keys{window, [this] { settle(); }, [this] { return app.ui().grab(); }};
    QStringList done, steps;
    const test_support::KeyWalk forward = checkTabs(name, keys, layer, done, steps);
    checkTyping(name, keys, forward, done);
    if (layer.kind != QLatin1String("page"))
        checkKeysStayOnTop(name, keys, forward, done);
    checkEscape(name, keys, done);
    // A dialog acts on Enter, and on Space on its focused button.
    if (layer.kind == QLatin1String("dialog") && reopen)
        done << checkEnter(name, reopen) << checkSpace(name, reopen);
    // The view as it was, for what the tour does next (a key closed it).
    if (layer.kind != QLatin1String("page") && reopen) {
        closeOverlays();
        reopen();
        settle();
    }
    report.keyboard << QStringLiteral("  %1 (%2): %3").arg(name, layer.kind, done.join(QStringLiteral("; "))) << steps;
}

// Tab round the layer, then Shift+Tab round it the other way; the steps go to the report.
test_support::KeyWalk Tour::checkTabs(const QString &name, const test_support::KeyDriver &keys, const Layer &layer,
                                      QStringList &done, QStringList &steps)
{
    const test_support::KeyWalk forward = test_support::tabRound(keys, layer.item, true);
    const test_support::KeyWalk backward = test_support::tabRound(keys, layer.item, false);
    for (const test_support::KeyWalk *walk : {&forward, &backward})
        for (const test_support::ScreenFault &f : walk->faults)
            record(name, f);
    done << QStringLiteral("Tab ×%1 reached %2 of %3 controls, Shift+Tab ×%4 reached %5")
                .arg(forward.pressed.size())
                .arg(forward.reached.size())
                .arg(forward.controls.size())
                .arg(backward.pressed.size())
                .arg(backward.reached.size());
    for (const QString &line : forward.pressed + backward.pressed)
        steps << QStringLiteral("      ") + line;
    return forward;
}

// The mixed text typed into every field Tab should reach.
void Tour::checkTyping(const QString &name, const test_support::KeyDriver &keys, const test_support::KeyWalk &walk,
                       QStringList &done)
{
    int fields = 0;
    for (const QPointer<QQuickItem> &field : walk.controls) {
        if (!field || !test_support::isEditableField(field) || !holds(topLayer(keys.window).item, field))
            continue;
        ++fields;
        const QString text = test_support::mixedText(field->property("font").value<QFont>(), field->width());
        for (const test_support::ScreenFault &f : test_support::typingFaults(keys, field, text))
            record(name, f);
    }
    if (fields)
        done << QStringLiteral("typed into %1 field(s)").arg(fields);
}

// A character and the scrolling keys, typed while a control of the dialog, sheet or menu holds the
// keyboard, reach nothing behind it.
void Tour::checkKeysStayOnTop(const QString &name, const test_support::KeyDriver &keys,
                              const test_support::KeyWalk &walk, QStringList &done)
{
    const Layer layer = topLayer(keys.window);
    QQuickItem *holder = layer.item;
    for (QQuickItem *control : walk.reached)
        if (control && !test_support::isEditableField(control) && holds(layer.item, control)) {
            holder = control;
            break;
        }
    holder->forceActiveFocus(Qt::TabFocusReason);
    settle();
    const QString described = test_support::describeItem(holder);
    const Behind before = Behind::of(keys.window, layer.item);
    keys.type(QStringLiteral("k"));
    keys.press(Qt::Key_PageDown);
    keys.press(Qt::Key_Down);
    for (const QString &change : Behind::of(keys.window, layer.item).changesSince(before))
        record(name,
               {QStringLiteral("key-leak"), described, QStringLiteral("k, Page Down, Down typed here: ") + change});
    done << QStringLiteral("k, Page Down, Down on ") + described;
}

// What Escape on the top layer did wrong: empty when it closed that layer alone (a menu, a
// dismissible dialog or sheet, a pushed page) or, for a page that is not pushed, nothing.
QString escapeFault(const QString &kind, bool dismissible, bool stays, int overlaysClosed, int pagesClosed, int depth)
{
    if (kind == QLatin1String("menu"))
        return overlaysClosed || pagesClosed ? QStringLiteral("closed what is beneath the menu too")
            : stays                          ? QStringLiteral("left the menu open")
                                             : QString();
    if (kind != QLatin1String("page"))
        return overlaysClosed > 1 || pagesClosed ? QStringLiteral("closed more than the %1").arg(kind)
            : dismissible && overlaysClosed == 0 ? QStringLiteral("left the %1 open").arg(kind)
                                                 : QString();
    return pagesClosed > (depth > 1 ? 1 : 0) ? QStringLiteral("closed %1 page(s)").arg(pagesClosed) : QString();
}

// Escape closes the top layer alone and keeps the drafts of what stays.
void Tour::checkEscape(const QString &name, const test_support::KeyDriver &keys, QStringList &done)
{
    const Layer layer = topLayer(keys.window);
    const Behind before = Behind::of(keys.window, layer.item);
    QList<std::pair<QPointer<QQuickItem>, QString>> drafts;
    for (QQuickItem *item : test_support::itemsUnder(layer.item))
        if (test_support::isEditableField(item))
            drafts.append({item, item->property("text").toString()});
    const QPointer<QQuickItem> layerItem = layer.item;
    const QString layerName = test_support::describeItem(layer.item);
    const core::Navigator::Page *topPage = core::Navigator::instance().top();
    const std::optional<core::Screen> topScreen = topPage ? std::optional<core::Screen>(topPage->screen) : std::nullopt;
    const QPointer<QQuickItem> topItem = core::Navigator::instance().topItem();
    const bool dismissible = layer.kind == QLatin1String("menu")
        || (layer.kind != QLatin1String("page") && core::OverlayHost::instance().topOverlay()->dismissible());

    keys.press(Qt::Key_Escape);
    const Behind after = Behind::of(keys.window, layerItem);
    const bool stays = layerItem && topLayer(keys.window).item == layerItem.data();
    const QString escape = escapeFault(layer.kind, dismissible, stays, before.overlays - after.overlays,
                                       before.depth - after.depth, before.depth);
    if (!escape.isEmpty())
        record(name, {QStringLiteral("escape"), layerName, QStringLiteral("Escape ") + escape});
    for (const QString &change : after.changesSince(before))
        if (!change.startsWith(QLatin1String("the pages")))
            record(name,
                   {QStringLiteral("escape"), layerName, QStringLiteral("Escape changed what is beneath: ") + change});
    if (stays)
        for (const auto &[field, draft] : drafts)
            if (field && field->property("text").toString() != draft)
                record(name,
                       {QStringLiteral("escape"), test_support::describeItem(field),
                        QStringLiteral("Escape lost its draft")});
    done << QStringLiteral("Escape");
    // A page that is not pushed may go back to its area's first page (the administration's
    // dashboard): the tour opens it again for what it does next.
    if (layer.kind == QLatin1String("page") && before.depth == 1 && topScreen
        && core::Navigator::instance().topItem() != topItem.data()) {
        done.last() += QStringLiteral(" went back to ") + app.topScreen();
        open(*topScreen);
        settle();
    }
}

// What a key on a dialog set off: a button clicked, an overlay or page opened or closed, a
// notice, or a text shown or hidden.
struct Acting
{
    QList<std::shared_ptr<QSignalSpy>> clicks;
    int overlays = 0;
    int depth = 0;
    int notices = 0;
    QStringList texts;

    static Acting watch(QmlViewFixture &ui, QQuickItem *layer)
    {
        Acting a;
        for (QQuickItem *item : test_support::itemsUnder(layer))
            if (item->inherits("QQuickAbstractButton"))
                a.clicks << std::make_shared<QSignalSpy>(item, SIGNAL(clicked()));
        a.overlays = int(core::OverlayHost::instance().overlays().size());
        a.depth = core::Navigator::instance().depth();
        a.notices = int(core::OverlayHost::instance().shownSnackBars().size());
        a.texts = ui.visibleTexts();
        return a;
    }
    bool acted(QmlViewFixture &ui) const
    {
        return std::any_of(clicks.begin(), clicks.end(), [](const auto &spy) { return !spy->isEmpty(); })
            || overlays != int(core::OverlayHost::instance().overlays().size())
            || depth != core::Navigator::instance().depth()
            || notices != int(core::OverlayHost::instance().shownSnackBars().size()) || texts != ui.visibleTexts();
    }
};

QString Tour::checkEnter(const QString &name, const std::function<void()> &reopen)
{
    closeOverlays();
    reopen();
    settle();
    const Layer layer = topLayer(app.ui().window());
    if (layer.kind != QLatin1String("dialog"))
        return QStringLiteral("Enter: the dialog did not open again");
    // A field given the keyboard on opening holds a name first: a dialog asks for one before it acts.
    QQuickItem *focused = app.ui().window()->activeFocusItem();
    if (focused && test_support::isEditableField(focused) && focused->property("text").toString().isEmpty()) {
        const int hints = focused->property("inputMethodHints").toInt();
        app.ui().typeAtCursor(hints & Qt::ImhDialableCharactersOnly ? QStringLiteral("+905551234567")
                                  : hints & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly)
                                  ? QStringLiteral("25")
                                  : QStringLiteral("Deneme"));
    }
    // (Described before: what Enter acts on may close the dialog.)
    const QString holder = test_support::describeItem(app.ui().window()->activeFocusItem());
    const Acting watching = Acting::watch(app.ui(), layer.item);
    app.ui().pressKey(Qt::Key_Return);
    settle();
    if (!watching.acted(app.ui()))
        record(name, {QStringLiteral("enter"), holder, QStringLiteral("Enter pressed here did nothing")});
    return QStringLiteral("Enter on ") + holder;
}

QString Tour::checkSpace(const QString &name, const std::function<void()> &reopen)
{
    closeOverlays();
    reopen();
    settle();
    const Layer layer = topLayer(app.ui().window());
    if (layer.kind != QLatin1String("dialog"))
        return QStringLiteral("Space: the dialog did not open again");
    // The button that dismisses, else the first one, reached with Tab as a person would.
    QQuickItem *button = nullptr;
    for (QQuickItem *control : test_support::keyboardControls(layer.item))
        if (control->inherits("QQuickAbstractButton")
            && (!button || isDismissingLabel(control->property("text").toString())))
            button = control;
    if (!button)
        return QStringLiteral("Space: no button");
    for (int i = 0; i < 40 && app.ui().window()->activeFocusItem() != button; ++i) {
        app.ui().pressKey(Qt::Key_Tab);
        settle();
    }
    if (app.ui().window()->activeFocusItem() != button)
        button->forceActiveFocus(Qt::TabFocusReason);
    const QString described = test_support::describeItem(button);
    QSignalSpy clicked(button, SIGNAL(clicked()));
    app.ui().pressKey(Qt::Key_Space);
    settle();
    if (clicked.isEmpty())
        record(name,
               {QStringLiteral("space"), described, QStringLiteral("Space on the focused button did not press it")});
    return QStringLiteral("Space on ") + described;
}

const QString phone = QStringLiteral("+905551112233");

// The texts lists are filled with: short, long, Turkish, one long word.
const QStringList sampleNames{
    QStringLiteral("Ali"),
    QStringLiteral("Ayşegül Yıldırım"),
    QStringLiteral("Çağrı Öztürk ve Şükrü Güneşoğlu'nun İş Görüşmesi Grubu"),
    QStringLiteral("Muvaffakiyetsizleştiricileştiriveremeyebileceklerimizdenmişsinizcesine"),
    QStringLiteral("Mert"),
    QStringLiteral("İstanbul Yazılım Buluşması 2025 — Haftalık Duyurular"),
    QStringLiteral("Zeynep"),
    QStringLiteral("Öğretmenler Odası"),
    QStringLiteral("Gıda Bankası Gönüllüleri"),
    QStringLiteral("Ümit Çelik"),
    QStringLiteral("Proje Ekibi"),
    QStringLiteral("Aile"),
    QStringLiteral("Komşular"),
    QStringLiteral("Kitap Kulübü"),
};

void Tour::signedOut()
{
    report.expect({"01-qr-login", "02-phone-login", "03-otp", "04-registration", "05-mandatory-profile"});
    open(core::Screen::type(QStringLiteral("QRLoginScreen")));
    look(QStringLiteral("01-qr-login"), true);
    open(core::Screen::type(QStringLiteral("LoginScreen")));
    look(QStringLiteral("02-phone-login"));
    open(core::Screen::type(QStringLiteral("OTPVerificationScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    look(QStringLiteral("03-otp"));
    open(core::Screen::type(QStringLiteral("UserRegistrationScreen")));
    look(QStringLiteral("04-registration"));
    app.backend->signInWithPhone(phone);
    open(core::Screen::type(QStringLiteral("MandatoryProfileScreen"), {{QStringLiteral("phoneNumber"), phone}}));
    look(QStringLiteral("05-mandatory-profile"));
}

void Tour::messages()
{
    report.expect({"10-messages", "10-messages-many-chats", "10-messages-tab1", "10-messages-tab2", "10-new-chat",
                   "10-new-group", "10-new-broadcast", "10-bulk-message", "10-add-status", "10-text-status",
                   "11-communities", "12-marketplace", "14-sidebar", "14-drawer", "14-rail", "14-rail-expanded",
                   "21-devices", "22-audio-settings", "26-location"});
    signIn(phone);
    if (!openShell())
        return note(QStringLiteral("the main screen did not open"));
    shell->_selectTab(0);
    look(QStringLiteral("10-messages"));
    const QPointer<MessagesScreenState> messagesState = shellPage->findChild<MessagesScreenState *>();
    if (messagesState) {
        // More conversations than a page holds, with short, long and Turkish names and a long word.
        for (int i = 0; i < sampleNames.size(); ++i) {
            if (i % 2)
                messagesState->sheets()->_createBroadcast(sampleNames[i], {});
            else
                messagesState->sheets()->_createGroup(sampleNames[i], QStringLiteral("Açıklama"), {});
        }
        closeOverlays();
        look(QStringLiteral("10-messages-many-chats"));
        const QList<std::pair<QString, std::function<void()>>> sheets{
            {QStringLiteral("10-new-chat"), [&] { messagesState->sheets()->_showNewChatDialog(); }},
            {QStringLiteral("10-new-group"), [&] { messagesState->sheets()->_showNewGroupDialog(); }},
            {QStringLiteral("10-new-broadcast"), [&] { messagesState->sheets()->_showNewBroadcastDialog(); }},
            {QStringLiteral("10-bulk-message"), [&] { messagesState->sheets()->_showBulkMessageDialog(); }},
            {QStringLiteral("10-add-status"), [&] { messagesState->statuses()->_showAddStatusDialog(); }},
            {QStringLiteral("10-text-status"), [&] { messagesState->statuses()->_showTextStatusDialog(); }},
        };
        for (const auto &[name, show] : sheets) {
            show();
            look(name, false, show);
            closeOverlays();
        }
        for (int tab : {1, 2}) {
            app.ui().click(QStringLiteral("tab%1").arg(tab));
            look(QStringLiteral("10-messages-tab%1").arg(tab));
        }
        app.ui().click(QStringLiteral("tab0"));
    }
    shell->_selectTab(1);
    look(QStringLiteral("11-communities"));
    shell->_selectTab(2);
    look(QStringLiteral("12-marketplace"));
    shell->_selectTab(0);
    shell->_expandSidebar();
    look(QStringLiteral("14-sidebar"));
    shell->_collapseSidebar();
    shell->_showMobileDrawer();
    look(QStringLiteral("14-drawer"));

    // The other platforms' shell: the icon rail and the quick-access tab.
    platform::provideInstance<core::FormFactor>(std::make_shared<core::FixedFormFactor>(false));
    if (QQuickItem *railPage = open(core::Screen::type(QStringLiteral("MainScreen")))) {
        if (auto *railShell = railPage->findChild<MainScreenState *>()) {
            look(QStringLiteral("14-rail"));
            railShell->_expandSidebar();
            look(QStringLiteral("14-rail-expanded"));
        }
    }
    // Withdrawn: the build's form factor again.
    platform::provideInstance<core::FormFactor>(nullptr);

    const QList<std::pair<QString, QString>> pages{
        {QStringLiteral("21-devices"), QStringLiteral("ConnectedDevicesScreen")},
        {QStringLiteral("22-audio-settings"), QStringLiteral("CommunityAudioSettingsScreen")},
        {QStringLiteral("26-location"), QStringLiteral("LocationPickerScreen")}};
    for (const auto &[name, route] : pages) {
        open(core::Screen::type(route));
        look(name, true);
    }
}

void Tour::profile()
{
    report.expect({"13-profile", "15-edit-profile", "16-add-money", "17-money-transfer", "18-language", "19-more",
                   "19-about", "19-logout", "19-page-history", "19-page-blocked", "19-page-help"});
    signIn(phone);
    if (!openShell())
        return note(QStringLiteral("the main screen did not open"));
    shell->_selectTab(3);
    look(QStringLiteral("13-profile"));
    // The profile tab as it is now: a key of the keyboard tour (Enter on an earlier sheet, which
    // opens a chat once it is made) may have taken the window elsewhere; then it is opened again.
    const auto profile = [this]() -> ProfileScreenState * {
        auto *state = shellPage ? shellPage->findChild<ProfileScreenState *>() : nullptr;
        if (!state && openShell()) {
            shell->_selectTab(3);
            state = shellPage->findChild<ProfileScreenState *>();
        }
        return state;
    };
    if (!profile())
        return note(QStringLiteral("the profile did not open"));
    const QList<std::pair<QString, std::function<void()>>> dialogs{
        {QStringLiteral("15-edit-profile"),
         [&] {
             if (auto *state = profile())
                 state->showEditProfileDialog();
         }},
        {QStringLiteral("16-add-money"),
         [&] {
             if (auto *state = profile())
                 state->showAddMoneyDialog();
         }},
        {QStringLiteral("17-money-transfer"),
         [&] {
             if (auto *state = profile())
                 state->showMoneyTransferDialog();
         }},
        {QStringLiteral("18-language"),
         [&] {
             if (auto *state = profile())
                 state->showLanguageDialog();
         }},
        {QStringLiteral("19-more"),
         [&] {
             if (auto *state = profile())
                 state->showMoreOptionsMenu();
         }},
        {QStringLiteral("19-about"),
         [&] {
             if (auto *state = profile())
                 state->showAboutDialog();
         }},
    };
    for (const auto &[name, show] : dialogs) {
        show();
        look(name, false, show);
        closeOverlays();
    }
    const QList<std::pair<const char *, const char *>> pages{{"19-page-history", "İşlem Geçmişi"},
                                                             {"19-page-blocked", "Engellenen Kullanıcılar"},
                                                             {"19-page-help", "Yardım Merkezi"}};
    for (const auto &[name, title] : pages) {
        ProfileScreenState *state = profile();
        if (!state)
            return note(QStringLiteral("the profile did not open again"));
        state->showPlaceholderPage(QString::fromUtf8(title));
        app.ui().waitForPages();
        look(QString::fromLatin1(name));
        // (The keyboard tour's Escape has closed it already.)
        if (core::Navigator::instance().depth() > 1)
            core::Navigator::instance().pop();
        app.ui().waitForPages();
    }
    // Last: the keyboard tour's Enter on it signs out.
    const auto logout = [&] {
        if (auto *state = profile())
            state->showLogoutDialog();
    };
    logout();
    look(QStringLiteral("19-logout"), false, logout);
    closeOverlays();
}

void Tour::community()
{
    report.expect({"40-community", "41-server-menu", "42-members", "42-members-notice", "43-settings",
                   "44-channel-management", "45-add-channel", "46-invite", "47-edit-name", "48-edit-description",
                   "49-add-community", "11-communities-joined"});
    signIn(phone);
    platform::provideInstance<media::MicrophonePermission>(std::make_shared<GrantedPermission>());
    QQuickItem *page = open(core::Screen::type(QStringLiteral("CommunityScreen")));
    const QPointer<CommunityScreenState> community =
        page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
    if (!community)
        return note(QStringLiteral("the community screen did not open"));
    community->rail()->selectServer(QStringLiteral("main_server"));
    look(QStringLiteral("40-community"));
    const QList<std::pair<QString, std::function<void()>>> overlays{
        {QStringLiteral("41-server-menu"), [&] { community->channels()->showServerMenu(); }},
        {QStringLiteral("42-members"), [&] { community->members()->showMemberManagement(); }},
        {QStringLiteral("43-settings"), [&] { community->settings()->showCommunitySettings(); }},
        {QStringLiteral("44-channel-management"), [&] { community->channels()->showChannelManagement(); }},
        {QStringLiteral("45-add-channel"),
         [&] { community->channels()->showAddChannelDialog(QStringLiteral("text")); }},
        {QStringLiteral("46-invite"), [&] { community->settings()->showInviteDialog(); }},
        {QStringLiteral("47-edit-name"), [&] { community->settings()->showEditCommunityNameDialog(); }},
        {QStringLiteral("48-edit-description"), [&] { community->settings()->showEditDescriptionDialog(); }},
        {QStringLiteral("49-add-community"), [&] { community->rail()->showAddCommunityDialog(); }},
    };
    for (const auto &[name, show] : overlays) {
        show();
        look(name, false, show);
        if (name == QLatin1String("42-members")) {
            // A notice that answers an action inside the sheet, while the sheet stays open.
            community->snack(QStringLiteral("Davet bağlantısı oluşturuldu: https://tolvix.app/davet/ABCD-1234"));
            look(QStringLiteral("42-members-notice"));
        }
        closeOverlays();
    }

    // A joined voice channel: the connected panel beside the channels.
    community->channels()->channelPressed(QStringLiteral("voice_general"));
    app.clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    community->voice()->joinShownChannel();
    const bool offered =
        QTest::qWaitFor([] { return VoiceChannelService::instance().peerConnection() != nullptr; }, stuckCeilingMs);
    app.clock.advance(1000);
    if (offered && QTest::qWaitFor([&] { return community->voice()->isConnected(); }, stuckCeilingMs)) {
        look(QStringLiteral("11-communities-joined"));
        if (app.ui().window()->width() < 560 && app.ui().click(QStringLiteral("showColumnsButton")))
            look(QStringLiteral("11-communities-joined-columns"));
    } else {
        note(QStringLiteral("the voice channel did not connect"));
    }
    community->voice()->leaveConnectedChannel();
    if (!QTest::qWaitFor(
            [] { return VoiceChannelService::instance().channelState() == VoiceChannelState::disconnected; },
            stuckCeilingMs))
        note(QStringLiteral("the voice channel did not disconnect"));
}

void serveAdministration(HttpFixtureServer &server, const HostileTexts &t)
{
    const auto envelope = [](const QJsonValue &data) { return json(QJsonObject{{"success", true}, {"data", data}}); };
    const auto page = [&](const QJsonArray &logs) {
        return envelope(QJsonObject{{"logs", logs}, {"total", logs.size()}, {"totalPages", 1}, {"page", 1}});
    };
    server.respond("/api/admin/stats", 200,
                   envelope(QJsonObject{{"totalUsers", 23}, {"activeUsers", 12}, {"totalMessages", 4821}}));
    server.respond(
        "/api/admin/messages", 200,
        page(QJsonArray{
            QJsonObject{
                {"type", "message_sent"}, {"userInfo", QJsonObject{{"username", t.huge}}}, {"content", t.message}},
            QJsonObject{{"type", "message_sent"},
                        {"username", "Ayşegül Yıldırım"},
                        {"content", "Yarın sabah dokuzda ofiste buluşalım mı?"}},
            QJsonObject{
                {"type", "message_edited"}, {"username", t.turned}, {"oldContent", t.marks}, {"newContent", t.turned}},
            QJsonObject{{"type", "message_deleted"}, {"reason", t.marks}, {"content", t.huge}}}));
    server.respond(
        "/api/admin/communities", 200,
        page(QJsonArray{
            QJsonObject{{"type", "community_created"}, {"communityName", t.huge}, {"ownerId", t.turned}},
            QJsonObject{{"type", "community_created"}, {"communityName", "Öğretmenler Odası"}, {"ownerId", "mert"}},
            QJsonObject{{"type", "member_joined"}, {"communityName", t.marks}, {"username", t.turned}}}));
    // More requests than a page shows, with short and long descriptions.
    QJsonArray requests;
    for (int i = 0; i < 25; ++i)
        requests.append(QJsonObject{
            {"id", QStringLiteral("r%1").arg(i)},
            {"amount", 10 + i * 7.5},
            {"phoneNumber", QStringLiteral("+90555%1").arg(1000000 + i)},
            {"description",
             i % 3 == 0 ? QStringLiteral("Havale")
                 : i % 3 == 1 ? QStringLiteral("Aylık aidat ödemesi için yapılan havale; açıklamada ödeyenin adı Şükrü "
                                               "Güneşoğlu ve dekont numarası 2025-0042 yazıyor.")
                              : t.turned}});
    requests.append(QJsonObject{{"id", "huge"}, {"amount", 5}, {"phoneNumber", t.huge}, {"description", t.marks}});
    server.respond("/api/admin/payment-requests", 200, envelope(requests));
    server.respond("/api/admin/wallet-transactions", 200,
                   envelope(QJsonArray{QJsonObject{{"type", "transfer"},
                                                   {"amount", 7},
                                                   {"fromPhone", t.huge},
                                                   {"toPhone", t.turned},
                                                   {"description", t.message}},
                                       QJsonObject{{"type", "deposit"},
                                                   {"amount", 150},
                                                   {"fromPhone", "+905551112233"},
                                                   {"description", "Bakiye yükleme"}}}));
    server.respond(
        "/api/admin/wallet-stats", 200,
        envelope(QJsonObject{
            {"totalBalance", 1234.5}, {"pendingRequests", 25}, {"completedTransactions", 2}, {"dailyVolume", 157}}));
    server.respond("/", 200, "{}");
}

void Tour::administration()
{
    report.expect({"30-admin-dashboard", "31-admin-users", "31-admin-user-details", "31-admin-user-ban",
                   "32-admin-messages", "33-admin-communities", "34-admin-wallet", "34-admin-wallet-transactions"});
    signIn(phone);
    test_support::awaitTask(app.backend->console().doc(QStringLiteral("admins/") + user.uid).set({{"isActive", true}}));
    const HostileTexts hostile;
    // Users with short, long and Turkish names, more than a page of them, one banned, and two
    // records written by anyone (a 1,000,000-character name, a name that turns the direction).
    QStringList userIds;
    for (int i = 0; i < sampleNames.size(); ++i) {
        const QStringList parts = sampleNames[i].split(u' ');
        const backend::DocumentReference added = test_support::awaitTask(
            app.backend->console()
                .collection(QStringLiteral("users"))
                .add({{"firstName", parts.first()},
                      {"lastName", parts.mid(1).join(u' ')},
                      {"username", parts.first().toLower()},
                      {"phoneNumber", QStringLiteral("+90532%1").arg(4000000 + i)},
                      {"isBanned", i == 3},
                      {"joinDate", QDateTime::currentDateTimeUtc().addDays(-i).toString(Qt::ISODate)}}));
        userIds << added.id();
    }
    for (const auto &[first, last] : {std::pair{hostile.huge, hostile.marks}, std::pair{hostile.turned, hostile.marks}})
        test_support::awaitTask(app.backend->console()
                                    .collection(QStringLiteral("users"))
                                    .add({{"firstName", first},
                                          {"lastName", last},
                                          {"username", hostile.turned},
                                          {"phoneNumber", hostile.marks},
                                          {"joinDate", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}));
    HttpFixtureServer server;
    serveAdministration(server, hostile);
    const AdminService::ApiSettings saved = AdminService::apiSettings();
    AdminService::apiSettings() = {server.baseUrl() + QStringLiteral("/api"),
                                   server.baseUrl() + QStringLiteral("/api")};
    const QList<std::pair<QString, QString>> adminPages{
        {QStringLiteral("30-admin-dashboard"), QStringLiteral("AdminDashboardScreen")},
        {QStringLiteral("31-admin-users"), QStringLiteral("UserManagementScreen")},
        {QStringLiteral("32-admin-messages"), QStringLiteral("MessageModerationScreen")},
        {QStringLiteral("33-admin-communities"), QStringLiteral("CommunityManagementScreen")},
        {QStringLiteral("34-admin-wallet"), QStringLiteral("WalletAdminScreen")},
    };
    for (const auto &[name, route] : adminPages) {
        QElapsedTimer opening;
        opening.start();
        QPointer<QQuickItem> page = open(core::Screen::type(route));
        look(name, true);
        std::fprintf(stderr, "  %s shown within %lld ms\n", qPrintable(name), opening.elapsed());
        // (The keyboard tour's Escape goes back to the dashboard: the page is opened again.)
        if (app.topScreen() != route) {
            page = open(core::Screen::type(route));
            settle(true);
        }
        if (route == QLatin1String("UserManagementScreen")) {
            if (auto *users = page ? page->findChild<UserManagementScreenState *>() : nullptr) {
                const auto details = [&] { users->handleUserAction(QStringLiteral("view"), userIds.value(1)); };
                details();
                look(QStringLiteral("31-admin-user-details"), false, details);
                closeOverlays();
                const auto ban = [&] { users->handleUserAction(QStringLiteral("ban"), userIds.value(4)); };
                ban();
                look(QStringLiteral("31-admin-user-ban"), false, ban);
                closeOverlays();
            }
        }
        if (route == QLatin1String("WalletAdminScreen") && app.ui().click(QStringLiteral("tabTransactions")))
            look(name + QStringLiteral("-transactions"), true);
    }
    AdminService::apiSettings() = saved;
}

void Tour::chat()
{
    report.expect({"20-chat", "20-chat-messages", "20-chat-messages-top", "20-chat-reply", "20-chat-menu",
                   "20-chat-attachments", "20-chat-camera-panel", "20-chat-text-preview", "23-audio-call",
                   "24-video-call"});
    signIn(phone);
    const core::Screen chatScreen = core::Screen::type(QStringLiteral("ChatScreen"),
                                                       {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                                        {QStringLiteral("contactAvatar"), QStringLiteral("M")},
                                                        {QStringLiteral("isOnline"), true}});
    open(chatScreen);
    look(QStringLiteral("20-chat"));
    for (const auto &[name, route] :
         {std::pair{"23-audio-call", "AudioCallScreen"}, std::pair{"24-video-call", "VideoCallScreen"}}) {
        open(core::Screen::type(QString::fromLatin1(route),
                                {{QStringLiteral("contactName"), QStringLiteral("Mehmet Demir")},
                                 {QStringLiteral("contactAvatar"), QStringLiteral("MD")},
                                 {QStringLiteral("isOutgoing"), true}}));
        look(QString::fromLatin1(name));
    }

    // The chat with messages: every kind of text from both sides, at the list's end and its
    // start, then a reply simulated after a message typed and sent.
    const QString contact = QStringLiteral("Mehmet Demir");
    const QString path =
        QStringLiteral("chats/") + ChatScreenState::_generateChatId(user.uid, contact) + QStringLiteral("/messages");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    int count = 0;
    for (bool own : {false, true})
        for (const auto &[name, text] : test_support::wrappingTexts())
            test_support::awaitTask(
                app.backend->console().collection(path).add({{"text", text},
                                                             {"senderId", own ? user.uid : contact},
                                                             {"receiverId", own ? contact : user.uid},
                                                             {"createdAt", start.addSecs(count++)}}));
    QQuickItem *page = open(chatScreen);
    // (Held weakly: a call screen's keys may take the tour back to a new chat page.)
    QPointer<ChatScreenState> chat = page ? page->findChild<ChatScreenState *>() : nullptr;
    if (chat && QTest::qWaitFor([&] { return chat->messageRecords().size() == count; }, stuckCeilingMs)) {
        app.ui().waitForPages();
        look(QStringLiteral("20-chat-messages"), true);
        // A turn of the wheel stops the list following its end; then Page Up, as a person reads
        // back with the keyboard, up to the first message.
        QQuickItem *list = app.ui().find(QStringLiteral("messageList"));
        const QPointF middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        QWheelEvent wheel(middle, app.ui().window()->mapToGlobal(middle), QPoint(0, 120), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(app.ui().window(), &wheel);
        if (!QTest::qWaitFor(
                [&] {
                    app.ui().pressKey(Qt::Key_PageUp);
                    return list->property("atYBeginning").toBool();
                },
                stuckCeilingMs))
            note(QStringLiteral("the chat's list did not reach its start"));
        look(QStringLiteral("20-chat-messages-top"));
        if (app.ui().typeText(QStringLiteral("messageInput"), QStringLiteral("Merhaba"))) {
            app.ui().pressKey(Qt::Key_Return);
            if (!QTest::qWaitFor(
                    [&] {
                        app.clock.advance(250);
                        return !chat || chat->messageRecords().size() == count + 2;
                    },
                    stuckCeilingMs)
                || !chat)
                note(QStringLiteral("no reply came to the message sent"));
            look(QStringLiteral("20-chat-reply"));
        }
    } else {
        note(QStringLiteral("the chat's messages were not loaded"));
    }

    // The chat's menu and attachment sheet, opened by their buttons.
    if (open(chatScreen)) {
        app.ui().waitForPages();
        if (app.ui().click(QStringLiteral("chatMenuButton"))) {
            look(QStringLiteral("20-chat-menu"));
            app.ui().pressKey(Qt::Key_Escape);
            // The next click comes once the menu has faded out: until then it holds the clicks.
            QObject *menu = app.ui().findObject(QStringLiteral("chatMenu"));
            if (!QTest::qWaitFor([&] { return !menu || !menu->property("visible").toBool(); }, stuckCeilingMs))
                note(QStringLiteral("the chat's menu did not close on Escape"));
        }
        clearDraft(); // (the keyboard tour's typing stays as the chat's draft)
        if (app.ui().click(QStringLiteral("attachButton"))
            && QTest::qWaitFor([&] { return app.ui().findObject(QStringLiteral("attachmentSheet")); }, stuckCeilingMs))
            look(QStringLiteral("20-chat-attachments"));
    }
    // The panels above the input row: the quick camera, then the preview of a long text.
    if (open(chatScreen)) {
        app.ui().waitForPages();
        clearDraft();
        if (app.ui().click(QStringLiteral("cameraToggle")))
            look(QStringLiteral("20-chat-camera-panel"));
        app.ui().click(QStringLiteral("cameraToggle"));
        if (app.ui().typeText(
                QStringLiteral("messageInput"),
                QStringLiteral("Yarın sabah dokuzda ofiste buluşalım, sunumu birlikte son kez gözden geçirelim mi?")))
            look(QStringLiteral("20-chat-text-preview"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    // --keys: the keyboard tour (each view driven with the keys) in place of the still one.
    const bool keys = argc > 1 && qstrcmp(argv[1], "--keys") == 0;
    if (keys) {
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "screen_tour [--keys] <out-dir> light|dark <width> <height> [parts: all, or some of "
                     "signed-out,messages,profile,community,administration,chat]\n");
        return 2;
    }
    // A real render for the contrast on the pixels: the suite's own X server, unless told to
    // draw where it stands (TOLVIX_TOUR_HERE=1: the caller's display or QT_QPA_PLATFORM).
    if (qgetenv("TOLVIX_TOUR_HERE") != "1")
        test_support::XServer::useForThisProcess();
    QGuiApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const bool dark = qstrcmp(argv[2], "dark") == 0;
    const QSize size(atoi(argv[3]), atoi(argv[4]));
    const QString part = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("all");

    media::setLoopbackOnly(true);
    platform::provideInstance<media::CaptureSources>(std::make_shared<media::TestPatternCaptureSources>());
    platform::provideInstance<platform::AudioPlayback>(std::make_shared<FakeAudioPlayback>());

    // The animation clock, before any view: every motion ends at once. The text cursor does not
    // blink, so that a shot never depends on when it was taken.
    TourAnimations animations;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    StartupFixture app;
    app::prepareRootView();
    app.view = std::make_unique<QmlViewFixture>(size);
    core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
    app.clock.advance(500); // the theme cross-fades on the scheduler

    Tour tour{app, animations, size,    out, dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"),
              {},  {},         nullptr, {},  {}};
    tour.report.keys = keys;
    tour.report.variant =
        QStringLiteral("%1x%2 %3, %4").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light", part);
    const QList<std::pair<QString, void (Tour::*)()>> parts{{QStringLiteral("signed-out"), &Tour::signedOut},
                                                            {QStringLiteral("messages"), &Tour::messages},
                                                            {QStringLiteral("profile"), &Tour::profile},
                                                            {QStringLiteral("community"), &Tour::community},
                                                            {QStringLiteral("administration"), &Tour::administration},
                                                            {QStringLiteral("chat"), &Tour::chat}};
    bool known = false;
    for (const auto &[name, walk] : parts)
        if (part == QLatin1String("all") || part.split(u',').contains(name)) {
            known = true;
            (tour.*walk)();
        }
    core::Navigator::instance().popUntil(core::Navigator::removeAll());
    tour.closeOverlays();
    if (!known)
        return 2;

    const QString text = tour.report.text();
    QFile file(out.filePath(QStringLiteral("%1report-%2-%3x%4-%5.txt")
                                .arg(keys ? QStringLiteral("keys-") : QString(), QString(part).replace(u',', u'+'))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(dark ? "dark" : "light")));
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    std::fprintf(stdout, "%s", qPrintable(text));
    return tour.report.faults.isEmpty() && tour.report.unreached().isEmpty() ? 0 : 1;
}
