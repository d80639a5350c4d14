// The Communities area: the workspace's rules, communities, channels, the voice view with
// push-to-talk (on the real voice-channel service with test-pattern capture), the information
// panel, settings and members, and the channel chat and bulk watching pages.
#include <QtTest>
#include <functional>

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStyleHints>

#include "call_fixture.h"
#include "core/navigator.h"
#include "core/overlay_host.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "media/microphone_permission.h"
#include "notice_check.h"
#include "qml_view_fixture.h"
#include "real_window.h"
#include "screens/community/bulk_watching_screen.h"
#include "screens/community/channel_chat_screen.h"
#include "screens/community/community_screen.h"
#include "screens/community/community_selection.h"
#include "screens/community/community_sheet_rows.h"
#include "screens/community/community_voice.h"
#include "screens/home/main_screen.h"
#include "services/audio_settings.h"
#include "services/call_readiness.h"
#include "services/user_service.h"
#include "services/voice_channel_service.h"

using test_support::awaitTask;

namespace {
// Stands in for the system's microphone question. The fixture and the platform registry share one
// object, so a test that flips grant changes the answer to the next join without registering
// anything again.
class ScriptedPermission : public media::MicrophonePermission
{
public:
    bool grant = true;
    // The coroutine never suspends, so the answer is ready as soon as request() returns. The flag
    // is read at the call, not when the object was made.
    QCoro::Task<bool> request() override { co_return grant; }
};

// A voice channel that answers as a test tells it: a join connects or fails, and every call is
// counted.
class FakeVoiceChannel : public VoiceChannelControl
{
public:
    // Empty means the next join connects. A text makes joinChannel throw a Failure carrying it,
    // and it stays set, so each later join on the same object fails too until a test clears it.
    std::optional<QString> joinFailure;
    bool pushToTalk = false;
    bool muted = false;
    QStringList joined;
    int leaves = 0;
    // Keeps the pressed flag of each call in order, so a test can compare the whole sequence. A
    // press followed by a closing release reads {true, false}.
    QList<bool> pushToTalkCalls;

    VoiceChannelState channelState() const override { return m_state; }
    QVariant currentChannelName() const override { return m_name; }
    QVariant currentChannelId() const override { return m_id; }
    bool isAudioMuted() const override { return muted; }
    bool pushToTalkEnabled() const override { return pushToTalk; }
    // The id is noted before the outcome is decided, so a failed attempt appears in joined as
    // well. On failure the state becomes failed while the id and name stay as they were. The
    // exception is kept in the returned task and comes out where the task is awaited.
    QCoro::Task<void> joinChannel(QString channelId, QString channelName, QString) override
    {
        joined << channelId;
        if (joinFailure) {
            m_state = VoiceChannelState::failed;
            throw Failure(*joinFailure);
        }
        m_state = VoiceChannelState::connected;
        m_id = channelId;
        m_name = channelName;
        co_return;
    }
    // Counts the call even when nothing is joined, which lets a test see the leave that follows a
    // failed join. It also brings a failed state back to disconnected.
    QCoro::Task<void> leaveChannel() override
    {
        ++leaves;
        m_state = VoiceChannelState::disconnected;
        m_id = m_name = QVariant();
        co_return;
    }
    // Does nothing on purpose of the tests' own control: they set the public muted flag directly,
    // so a mute change in the fake comes without any call or signal.
    QCoro::Task<void> toggleAudioMute() override { co_return; }
    void handlePushToTalk(bool pressed) override { pushToTalkCalls << pressed; }

private:
    VoiceChannelState m_state = VoiceChannelState::disconnected;
    QVariant m_id, m_name;
};

core::OverlayHost &overlays()
{
    return core::OverlayHost::instance();
}
// Gives an empty name when no overlay is open, so waiting comparisons against a dialog's name
// simply keep polling until it appears.
QString topName()
{
    return overlays().topOverlay() ? overlays().topOverlay()->name() : QString();
}
// The newest snack bar asked for, whether shown yet or queued behind the current one.
const core::SnackBar *newestSnack()
{
    // The order of the three looks matters. A queued notice was asked for later than the one on
    // screen, and the one on screen later than those already finished. The pointer refers to the
    // host's own entry, so callers read it at once and do not keep it.
    if (!overlays().queuedSnackBars().isEmpty())
        return &overlays().queuedSnackBars().last();
    if (overlays().currentSnackBar())
        return overlays().currentSnackBar();
    return overlays().shownSnackBars().isEmpty() ? nullptr : &overlays().shownSnackBars().last();
}
QString lastSnack()
{
    return newestSnack() ? newestSnack()->text : QString();
}
QColor lastSnackColour()
{
    return newestSnack() ? newestSnack()->background : QColor();
}
// Counts the notices shown and those still waiting. Comparing the number before and after an
// action tells whether the action asked for a notice, even when that notice would have waited
// behind another.
int snackCount()
{
    return int(overlays().shownSnackBars().size() + overlays().queuedSnackBars().size());
}
} // namespace

// Each test function, and each row of a data-driven one, runs between init() and cleanup(), so it
// starts with a new call fixture, no overlays and an empty navigator. Tests without a view build a
// CommunityScreenState directly; the others load the QML page and take the state object from its
// communityState property. Time in the screen and the service is moved by the fixture's manual
// clock, while animations and window events take real time.
class TestCommunityScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    // Kept here as well as in the platform registry so that a test can change the answer between
    // two joins.
    std::shared_ptr<ScriptedPermission> permission;

    // The service is one object for the whole process, so a joined channel outlives the screen
    // that joined it. recreatedScreenRestoresJoinedChannel builds on that, and tests that join
    // through a view often leave the channel at their end for the same reason.
    VoiceChannelService &voice() { return VoiceChannelService::instance(); }
    // Answers the top dialog or sheet, which must be the named one.
    void answer(const QString &name, const QVariant &result)
    {
        // Waits, because a dialog may open some turns of the event loop after the action that
        // asked for it. If it never comes, the macro leaves this helper alone: nothing is closed,
        // and the calling test goes on although already marked as failed.
        QTRY_COMPARE(topName(), name);
        overlays().close(result);
        // Runs the events queued by the close, so that code waiting for the dialog's result can
        // continue before the test looks at what it did.
        QCoreApplication::processEvents();
    }
    void tapOnce(CommunityScreenState &s, const QString &id)
    {
        // A press alone selects nothing yet, since a second press could still make it a double
        // tap. Moving the manual clock one millisecond past the system's interval settles it as a
        // single tap: with an interval of 400 ms the clock goes on by 401.
        s.channels()->channelPressed(id);
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
    }
    // The community screen in the view, showing the main community's voice channel.
    CommunityScreenState *showGeneralVoiceChannel(QmlViewFixture &view)
    {
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        // The conversion gives null when the page did not load or holds no such object, and that
        // null is handed on, so callers check the result before using it.
        auto *s = page ? page->property("communityState").value<CommunityScreenState *>() : nullptr;
        if (!s)
            return nullptr;
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        // The four are the demo participants that the voice view shows before the user joins.
        // Waiting for their heading proves that the view has followed the tap; without it the
        // caller gets null.
        return view.waitForText("Sesle Katılanlar (4)") ? s : nullptr;
    }
    // Joins the shown voice channel and lets the service connect.
    void joinShown(CommunityScreenState &s)
    {
        // Starts the join without a task to await, as the button does, so the steps below have to
        // watch the service and the screen for its progress.
        s.voice()->joinShownChannel();
        WAIT_FOR(voice().peerConnection() != nullptr);
        // The manual clock is moved only when the peer connection exists, so the connecting that
        // runs on this clock has begun. Afterwards the screen's own state is waited for, because
        // it follows the service a little later.
        f->clock.advance(1000);
        WAIT_FOR(s.voice()->isConnected());
    }
    void pushToTalkMode(bool on)
    {
        // As the settings page chooses the mode: the service works with the page's settings.
        AudioSettingsValues mode = AudioSettings::instance().values();
        // The other audio settings are taken over from the current values. The two modes are set
        // as opposites, so the service is never asked to use both or neither.
        mode.pushToTalk = on;
        mode.voiceActivation = !on;
        AudioSettings::instance().setValues(mode);
        // The service reads the settings again on request. Awaiting this makes the new mode count
        // for the very next key event, also in the middle of a joined channel, as pushToTalkTable
        // needs when it switches the mode under a held key.
        awaitTask(voice().reloadAudioSettings());
    }

#ifdef TOLVIX_PICTURES
public:
    // The picture program draws in real windows on a private X server.
    static void initMain()
    {
        // QtTest calls initMain before it creates the application object. This is the point where
        // a display can still be chosen, since the platform plugin connects to it when the
        // application is constructed.
        test_support::XServer::useForThisProcess();
    }
#endif

private slots:
    void init()
    {
        // The fixture comes first, because the steps after it and the screens built by a test work
        // with the services and the clock it sets up.
        f = std::make_unique<CallFixture>();
        permission = std::make_shared<ScriptedPermission>();
        platform::provideInstance<media::MicrophonePermission>(permission);
        // The overlay host is shared by the whole process. A dialog or notice left by the test
        // before would otherwise be the top overlay and mislead topName() and lastSnack().
        overlays().reset();
    }
    void cleanup()
    {
        // The callback set by aWorkspaceReadiesCalls refers to a counter on that test's stack,
        // which is gone by now. It is removed first so that closing the screens below cannot call
        // it.
        calls::setCallPreparation(nullptr);
        overlays().reset();
        // The pages go while the fixture still stands, because a screen that closes may still turn
        // to the voice service and the clock, for instance to end push-to-talk. The fixture is
        // therefore released last.
        core::Navigator::instance().clear();
        f.reset();
    }

    // The voice view works through the voice channel it is given: a join that connects shows the
    // channel joined with the person in it and talks on the held key; one that fails leaves
    // nothing joined and the channel left again.
    void voiceViewThroughTheChannelItIsGiven()
    {
        // A bare object takes the place of the screen as owner. It shows that the selection and
        // the voice part need no CommunityScreenState around them.
        QObject screen;
        CommunitySelection selection(&screen, UserService::instance());
        const auto channel = std::make_shared<ChannelRecord>(ChannelRecord{"voice_a", "sesli-a", "voice", "volume_up"});
        {
            // The fake is declared before the voice part and so destroyed after it, which matters
            // because the voice part keeps using the channel it was given up to its own end.
            FakeVoiceChannel fake;
            fake.joinFailure = "Mikrofon yok";
            CommunityVoice voice(selection, fake, core::Navigator::instance(), &screen);
            awaitTask(voice._joinVoiceChannel(channel));
            QCOMPARE(fake.joined, QStringList{"voice_a"});
            // The join never connected, yet the channel is left once. That call takes the service
            // out of its failed state, so a later join starts from disconnected.
            QCOMPARE(fake.leaves, 1);
            QVERIFY(!voice.isConnected());
            QVERIFY(voice._getActiveChannelMembers("voice_a").isEmpty());
            // Only the beginning is compared here; the reason that follows it is checked with the
            // real service in joinLeaveAndFailure and failedJoinSaysWhy.
            QVERIFY2(lastSnack().startsWith("Kanala katılırken hata oluştu"), qPrintable(lastSnack()));
        }
        FakeVoiceChannel fake;
        fake.pushToTalk = true;
        {
            // The inner block ends the voice part while the fake lives on. That way the call made
            // during its destruction can still be read from pushToTalkCalls below.
            CommunityVoice voice(selection, fake, core::Navigator::instance(), &screen);
            awaitTask(voice._joinVoiceChannel(channel));
            QVERIFY(voice.isConnected());
            QCOMPARE(voice.connectedVoiceChannelNameText(), QStringLiteral("sesli-a"));
            QCOMPARE(voice._getActiveChannelMembers("voice_a").size(), 1);
            // The user is entered in the member list under the display name. The mute and speaking
            // marks find the user's own entry by this same name.
            QCOMPARE(voice._getActiveChannelMembers("voice_a").first().name, selection.displayName());
            QCOMPARE(lastSnack(), QStringLiteral("sesli-a kanalına katıldınız"));
            // The three flags after the key are pressed, auto-repeat and typed into a text field.
            // A true result means the key was used for talking and should go no further.
            QVERIFY(voice._handleKeyEvent(Qt::Key_Space, true, false, false));
            QCOMPARE(fake.pushToTalkCalls, QList<bool>{true});
        }
        // The view went while the key was held: the microphone is not left on.
        QCOMPARE(fake.pushToTalkCalls, (QList<bool>{true, false}));
    }

    // The channel column and the rail work through the voice channel they are given: a muted
    // channel shows this person muted in the row of the channel they are in, and leaving the
    // community leaves the joined voice channel first.
    void columnAndRailThroughTheChannelTheyAreGiven()
    {
        QObject screen;
        CommunitySelection selection(&screen, UserService::instance());
        FakeVoiceChannel fake;
        CommunityRail rail(selection, fake, &screen);
        ChannelColumn column(selection, fake, core::Navigator::instance(), &screen);
        rail.selectServer("main_server");
        // Membership and the joined channel are separate pieces of the selection's state. The row
        // needs the first to list the user, and the leave further down needs the second to know
        // that a voice channel is joined.
        QVERIFY(selection.addVoiceMember("voice_general", selection.displayName(), "K"));
        selection.setJoinedVoiceChannel("voice_general", "sesli-sohbet");
        // Builds the rows anew on each call and looks for the user by name in the one voice
        // channel. A missing row or member also gives false, so the true result after muting is
        // the one that proves the row was found.
        const auto myRowMuted = [&] {
            for (const QVariant &row : column.channelRows("voice"))
                if (row.toMap().value("id") == "voice_general")
                    for (const QVariant &member : row.toMap().value("members").toList())
                        if (member.toMap().value("name") == selection.displayName())
                            return member.toMap().value("isMuted").toBool();
            return false;
        };
        QVERIFY(!myRowMuted());
        // The fake sends no signal for this change. The next call still sees it, because
        // channelRows asks the channel for its mute state while it builds the rows.
        fake.muted = true;
        QVERIFY(myRowMuted());

        // The task runs at once up to the point where it waits for the dialog. It has to be kept
        // in a variable, answered, and only then awaited: awaiting it first would block on a
        // question that nobody answers.
        QCoro::Task<> leaving = rail._leaveCommunity();
        answer("LeaveCommunityDialog", true);
        awaitTask(std::move(leaving));
        // The fixture's real service plays no part here: the rail asked the channel it was given
        // to leave before it dropped the community.
        QCOMPARE(fake.leaves, 1);
        QVERIFY(rail.servers().isEmpty());
    }

    void pureRules()
    {
        // Invite codes: twelve consecutive characters from t mod 36, wrapping after "9".
        QCOMPARE(CommunityRail::_generateInviteCode(0), QStringLiteral("ABCD-EFGH-IJKL"));
        // Positions 0 to 25 are the letters and 26 to 35 the digits, so 30 is "4". Six characters
        // reach "9" at position 35, and the remaining six start again at "A".
        QCOMPARE(CommunityRail::_generateInviteCode(30), QStringLiteral("4567-89AB-CDEF"));
        // 36025 mod 36 is 25, which is "Z". The ten digits follow, and the twelfth character has
        // wrapped round to "A".
        QCOMPARE(CommunityRail::_generateInviteCode(36 * 1000 + 25), QStringLiteral("Z012-3456-789A"));
        // The code field.
        const QList<QPair<QString, QString>> field = {{"abcd", "ABCD"},
                                                      {"abcde", "ABCD-E"},
                                                      {"ABCDEFGHIJK", "ABCD-EFGH-IJK"},
                                                      {"ABCDEFGHIJKLM", "ABCD-EFGH-IJKL"},
                                                      {"ab-cd-ef", "ABCD-EF"},
                                                      {"qwrtmnzxplkv", "QWRT-MNZX-PLKV"},
                                                      {"iiii", "IIII"},
                                                      {"", ""}};
        // Hyphens typed by the user are dropped and set again after every fourth character:
        // "ab-cd-ef" is six letters and becomes "ABCD-EF". A group of four gets no hyphen until a
        // fifth character follows. The row "iiii" holds the upper-casing to the plain letter I,
        // not the dotted capital of Turkish.
        for (const auto &[typed, shown] : field)
            QCOMPARE(CommunityRail::formatInviteCodeInput(typed), shown);
        // Twelve characters and two hyphens make 14; the thirteenth letter typed is cut off.
        QCOMPARE(CommunityRail::formatInviteCodeInput("ABCDEFGHIJKLM").size(), 14);
        // Member counts, halves upwards in whole numbers.
        const QList<QPair<int, QString>> counts = {{0, "0"},       {999, "999"},     {1000, "1.0K"},   {1050, "1.1K"},
                                                   {1049, "1.0K"}, {15420, "15.4K"}, {12567, "12.6K"}, {9876, "9.9K"}};
        // One decimal is kept. 1050 is ten and a half tenths of a thousand and goes up to 1.1K,
        // while 1049 stays at 1.0K. Below 1000 the number is shown as it is.
        for (const auto &[count, text] : counts)
            QCOMPARE(CommunityRail::_formatMemberCount(count), text);
        // Directory columns and card shapes by width.
        const QList<std::tuple<double, int, double>> widths = {{1201, 4, 1.2}, {1200, 3, 1.25}, {801, 3, 1.25},
                                                               {800, 2, 1.3},  {600, 2, 1.3},   {599, 1, 2.8}};
        // The rows sit on both sides of each limit. 1200 and 800 still belong to the smaller
        // layout, so four columns need more than 1200 and three need more than 800, but 600 itself
        // already gets two columns.
        for (const auto &[width, columns, aspect] : widths) {
            QCOMPARE(CommunityRail::directoryColumns(width), columns);
            QCOMPARE(CommunityRail::directoryAspect(width), aspect);
        }
        // Panel width: 0.3 of the window within 280..400.
        QCOMPARE(CommunityVoice::panelWidth(800), 280.0);
        // 0.3 of 1000 is 300 and lies within the limits. For 800 the product is 240 and is raised
        // to 280; for 1600 it is 480 and is held at 400.
        QCOMPARE(CommunityVoice::panelWidth(1000), 300.0);
        QCOMPARE(CommunityVoice::panelWidth(1600), 400.0);
        // Channel names: Unicode lower case, one hyphen per blank.
        QCOMPARE(ChannelColumn::channelNameFromInput("Oyun Odası"), QStringLiteral("oyun-odası"));
        QCOMPARE(ChannelColumn::channelNameFromInput("ILIK"), QStringLiteral("ilik"));
        // Two blanks give two hyphens, and a tab is not a blank here and stays in the name.
        QCOMPARE(ChannelColumn::channelNameFromInput("a  b\tc"), QStringLiteral("a--b\tc"));
        // Drops: new position counted before the entry is taken out; beyond the end ignored.
        const QList<std::tuple<int, int, int, int>> drops = {{0, 3, 3, 2},  {2, 0, 3, 0},  {0, 1, 3, 0},  {1, 2, 3, 1},
                                                             {0, 4, 3, -1}, {3, 0, 3, -1}, {-1, 0, 3, -1}};
        // Moving entry 0 to position 3 of 3 lands at 2, because taking the entry out shifts the
        // rest down by one. Moving upwards needs no such correction: 2 to 0 lands at 0. A result
        // of -1 means that the drop is ignored, for a target above the count as well as for a
        // source that does not exist.
        for (const auto &[from, to, count, landed] : drops)
            QCOMPARE(ChannelColumn::dropTarget(from, to, count), landed);
        // Grids.
        QCOMPARE(CommunityVoice::participantColumnsFor(8), 4);
        // Nine is the first number that no longer fits two rows of four, and there the grid goes
        // straight to six columns.
        QCOMPARE(CommunityVoice::participantColumnsFor(9), 6);
        const QList<QPair<int, int>> bulk = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}};
        // The expected count is the smallest number whose square holds all tiles, and at least
        // one: five tiles need 3 columns, since 2 times 2 is too few, and ten need 4.
        for (const auto &[n, columns] : bulk)
            QCOMPARE(BulkWatchingScreenState::columnsFor(n), columns);
        // Link codes: one character eight times.
        QCOMPARE(CommunitySettings::_generateRandomInviteCode(37), QStringLiteral("BBBBBBBB"));
        // A negative time has to wrap upwards to the last character. The plain C++ remainder of -1
        // by 36 is -1, which would be no valid position.
        QCOMPARE(CommunitySettings::_generateRandomInviteCode(-1), QStringLiteral("99999999"));
        // Roles.
        QCOMPARE(CommunityMembers::toggleRole({"VIP"}, "Moderator", true), QStringList({"VIP", "Moderator", "Member"}));
        QCOMPARE(CommunityMembers::toggleRole({"VIP", "Moderator", "Member"}, "VIP", false),
                 QStringList({"Moderator", "Member"}));
        // Switching a role always leaves Member in the result above, but a tap on Member itself
        // changes nothing: it is neither taken away nor added to a list that lacks it.
        QCOMPARE(CommunityMembers::toggleRole({"VIP"}, "Member", true), QStringList({"VIP"}));
        // An administrator's menu is shorter by half than the six entries of any lower role
        // checked here.
        QCOMPARE(CommunityMembers::memberMenu("Admin").size(), 3);
        QCOMPARE(CommunityMembers::memberMenu("VIP"),
                 QStringList({"message", "role", "permissions", "timeout", "kick", "ban"}));
    }

    // Shows that a drag has to exceed five pixels in either direction before the columns hide or
    // return, and that hiding them changes nothing about the selection.
    void railAndDragThreshold()
    {
        CommunityScreenState s;
        QVERIFY(s.rail()->homeSelected());
        QCOMPARE(s.rail()->communities()->records().size(), 1);
        QCOMPARE(s.mainView(), QStringLiteral("directory"));
        // Exactly five is still within the tolerance, on this side as on the other; the step to
        // six below is the first that counts.
        s.onDragUpdate(-5);
        QVERIFY(s.showSidebar());
        s.onDragUpdate(-6);
        QVERIFY(!s.showSidebar());
        s.onDragUpdate(5);
        QVERIFY(!s.showSidebar());
        // Hidden columns: the main area still follows the selection.
        s.rail()->selectServer("main_server");
        QCOMPARE(s.mainView(), QStringLiteral("welcome"));
        s.onDragUpdate(6);
        QVERIFY(s.showSidebar());
    }

    void createAndJoinCommunities()
    {
        CommunityScreenState s;
        s.rail()->showAddCommunityDialog();
        answer("ChoiceDialog", "create");
        // The first answer leads to the second dialog, and answer() waits for it by name. Name and
        // description arrive with blanks around them and have to be stored trimmed.
        answer("CreateCommunityDialog",
               QVariantMap{{"name", "  Kod Kulübü "}, {"description", " d "}, {"isPrivate", false}});
        QCOMPARE(s.rail()->servers().size(), 2);
        QCOMPARE(s.rail()->servers().at(1)->name, QStringLiteral("Kod Kulübü"));
        QCOMPARE(*s.rail()->servers().at(1)->description, QStringLiteral("d"));
        // The mark belongs to the new community. The first one is checked too, so a mark set on
        // the whole list would be noticed.
        QVERIFY(s.rail()->communities()->records().at(1).toMap().value("hasNotification").toBool());
        QVERIFY(!s.rail()->communities()->records().at(0).toMap().value("hasNotification").toBool());
        QCOMPARE(s.rail()->selectedServerIdText(), s.rail()->servers().at(1)->id);
        QCOMPARE(s.mainView(), QStringLiteral("welcome"));
        QCOMPARE(lastSnack(), QStringLiteral("Kod Kulübü topluluğu başarıyla oluşturuldu!"));
        QCOMPARE(lastSnackColour(), core::Theme::instance().green());

        // A secret one shows its code and no snack bar.
        const int shown = snackCount();
        // Community ids come from the clock's millisecond. Without this step the second community
        // would be created at the same time as the first and get the same id.
        f->clock.advance(1);
        s.rail()->_createNewCommunity("Gizli", "", true);
        QCOMPARE(topName(), QStringLiteral("InviteCodeDialog"));
        QCOMPARE(snackCount(), shown);
        // The optional code is read directly because a secret community has been given one. For
        // other communities it has to be tested before it is read.
        const QString code = *s.rail()->servers().last()->inviteCode;
        s.rail()->copyInviteCode(code);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        QCOMPARE(lastSnack(), QStringLiteral("Davet kodu kopyalandı!"));
        overlays().close();

        // Codes: built-in ones in any case; a created one's joins nothing; a second join selects.
        s.rail()->_joinCommunityWithCode(code);
        QCOMPARE(lastSnack(), QStringLiteral("Geçersiz davet kodu. Lütfen kodunuzu kontrol edin."));
        // Typed in lower case on purpose. The comparison has to ignore the case, and the same code
        // in capitals further down must find the same community.
        s.rail()->_joinCommunityWithCode("qwrt-mnzx-plkv");
        QCOMPARE(s.rail()->servers().last()->id, QStringLiteral("private1"));
        // The channels of a joined community carry its id in front, so the ids of two communities'
        // general channels do not collide in the tap counters, which are kept by channel id.
        QCOMPARE(s.rail()->servers().last()->channels.at(0)->id, QStringLiteral("private1_general"));
        QCOMPARE(lastSnack(), QStringLiteral("🔒 Özel Grup topluluğuna başarıyla katıldınız!"));
        const int count = int(s.rail()->servers().size());
        // Going home first makes the effect of the second join visible: without it, the private
        // community would still be selected from the first join.
        s.rail()->selectHome();
        s.rail()->_joinCommunityWithCode("QWRT-MNZX-PLKV");
        QCOMPARE(int(s.rail()->servers().size()), count);
        QCOMPARE(s.rail()->selectedServerIdText(), QStringLiteral("private1"));

        s.rail()->joinPublicCommunity("public1");
        answer("PublicJoinDialog", true);
        // The count is taken from the directory entry unchanged; joining does not add the user to
        // it. The panel below reads the same number.
        QCOMPARE(s.rail()->servers().last()->memberCount, 15420);
        QCOMPARE(s.settings()->panelCommunity().value("memberCount").toInt(), 15420);
        QCOMPARE(lastSnack(), QStringLiteral("🌍 Genel Sohbet topluluğuna katıldınız!"));
        QVERIFY(!s.rail()->isOwner());
    }

    void leaveWithUndo()
    {
        CommunityScreenState s;
        s.rail()->selectServer("main_server");
        // Holds a reference of its own to the record, so that the comparison after the undo can
        // tell the same object from an equal copy.
        const CommunityPtr home = s.rail()->servers().first();
        QCoro::Task<> leaving = s.rail()->_leaveCommunity();
        answer("LeaveCommunityDialog", true);
        awaitTask(std::move(leaving));
        QVERIFY(s.rail()->servers().isEmpty());
        QVERIFY(s.rail()->homeSelected());
        QCOMPARE(lastSnack(), QStringLiteral("Tolvix toplululuğundan ayrıldınız"));
        // Presses the undo that the leave notice offers. It puts the record back into the rail
        // without selecting it, which is why home is still selected afterwards.
        overlays().triggerSnackBarAction();
        QCOMPARE(s.rail()->servers().size(), 1);
        QCOMPARE(s.rail()->servers().first(), home); // the same record, channels and all
        QVERIFY(s.rail()->homeSelected());
        QCOMPARE(lastSnack(), QStringLiteral("Topluluka geri döndünüz"));

        // Nothing to leave: the red notice.
        s.rail()->selectServer("gone");
        // The selected id belongs to no community, so the task ends without opening a dialog, and
        // it can be awaited directly with no answer in between.
        awaitTask(s.rail()->_leaveCommunity());
        QCOMPARE(lastSnack(), QStringLiteral("Topluluk bilgileri bulunamadı"));

        // Undo after the screen is gone does nothing (and does not crash).
        auto doomed = std::make_unique<CommunityScreenState>();
        doomed->rail()->selectServer("main_server");
        QCoro::Task<> second = doomed->rail()->_leaveCommunity();
        answer("LeaveCommunityDialog", true);
        awaitTask(std::move(second));
        doomed.reset();
        overlays().triggerSnackBarAction();
    }

    // Rejoining by code and then taking the undo are two ways back into the same community. The
    // undo has to notice that the id is already in the rail.
    void undoDoesNotDuplicate()
    {
        CommunityScreenState s;
        s.rail()->_joinCommunityWithCode("RUSH-TIDE-7391");
        // The notice of the join would stand in front of the leave notice, and the undo would not
        // be the current action.
        overlays().clearSnackBars();
        QCoro::Task<> leaving = s.rail()->_leaveCommunity();
        answer("LeaveCommunityDialog", true);
        awaitTask(std::move(leaving));
        s.rail()->_joinCommunityWithCode("RUSH-TIDE-7391"); // joined again while the undo is offered
        // The second join asked for a notice as well, but that one waits in the queue. The leave
        // notice is still current, so its action is the one triggered next.
        QCOMPARE(overlays().currentSnackBar()->actionLabel, QStringLiteral("Geri Al"));
        overlays().triggerSnackBarAction();
        int joined = 0;
        for (const CommunityPtr &r : s.rail()->servers())
            joined += r->id == QLatin1String("private2");
        QCOMPARE(joined, 1);
    }

    void channelTapsAndManagement()
    {
        CommunityScreenState s;
        s.rail()->selectServer("main_server");
        // A single tap acts only after the double-click interval.
        s.channels()->channelPressed("general_text");
        // The press has been taken but not acted on, because the manual clock has not moved since.
        QVERIFY(!s.channels()->selectedChannelId());
        f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QCOMPARE(s.channels()->selectedChannelIdText(), QStringLiteral("general_text"));
        QCOMPARE(s.mainView(), QStringLiteral("chat"));
        tapOnce(s, "general_text");
        tapOnce(s, "general_text");
        // The badge counts the single taps on the channel: the one above and these two make three.
        QCOMPARE(s.channels()->textChannels()->records().first().toMap().value("badge").toInt(), 3);
        // A double tap on a text channel does nothing, not even select.
        tapOnce(s, "voice_general");
        QCOMPARE(s.mainView(), QStringLiteral("voice"));
        // Both presses come at the same time on the manual clock, so they form a double tap. The
        // later advance would let a single tap act if one were still waiting, and neither
        // selection nor counter moves.
        s.channels()->channelPressed("general_text");
        s.channels()->channelPressed("general_text");
        f->clock.advance(1000);
        QCOMPARE(s.channels()->selectedChannelIdText(), QStringLiteral("voice_general"));
        QCOMPARE(s.channels()->channelCounters().value("general_text"), 3);

        // Add, reorder, delete.
        s.channels()->showAddChannelDialog("voice");
        // The record gets the cleaned name and the notice the trimmed text as typed. The channel
        // type alone decides the icon.
        answer("AddChannelDialog", "  Oyun Odası ");
        QCOMPARE(s.rail()->servers().first()->channels.last()->name, QStringLiteral("oyun-odası"));
        QCOMPARE(s.rail()->servers().first()->channels.last()->icon, QStringLiteral("volume_up"));
        QCOMPARE(lastSnack(), QStringLiteral("Oyun Odası kanalı oluşturuldu"));
        // There are now three channels. Position 3 is counted before the entry is taken out, so
        // general_text ends at index 2, the last place.
        s.channels()->moveChannel(0, 3);
        QCOMPARE(s.rail()->servers().first()->channels.last()->id, QStringLiteral("general_text"));
        QCOMPARE(s.channels()->voiceChannels()->records().first().toMap().value("id").toString(),
                 QStringLiteral("voice_general"));
        s.channels()->moveChannel(5, 0); // beyond the end: ignored
        QCOMPARE(s.rail()->servers().first()->channels.size(), 3);

        s.channels()->deleteChannel("voice_general");
        answer("ConfirmationDialog", true);
        QCOMPARE(s.rail()->servers().first()->channels.size(), 2);
        QCOMPARE(s.channels()->managementChannels()->records().size(), 2); // the sheet's rows follow the live list
        // The selection still names the deleted channel, as the next check shows, but no record
        // answers to that id any more, so the main area falls back to the welcome view.
        QCOMPARE(s.mainView(), QStringLiteral("welcome"));
        QCOMPARE(s.channels()->selectedChannelIdText(), QStringLiteral("voice_general"));
        QCOMPARE(lastSnack(), QStringLiteral("sesli-sohbet kanalı silindi"));
        QCOMPARE(s.channels()->channelCounters().value("general_text"), 3);

        // No community found: red notice, no success.
        s.channels()->_addNewChannel("x", "text");
        s.rail()->selectServer("gone");
        s.channels()->_addNewChannel("y", "text");
        QCOMPARE(lastSnack(), QStringLiteral("Topluluk bilgileri bulunamadı"));
    }

    // Communities live in this installation's memory, so one joined by code or from the
    // directory has the same channel and member tools as one the user owns.
    void everyCommunityHasItsTools()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        // One way into a community: how is the text shown when a check fails, and join carries the
        // way out.
        struct Joined
        {
            const char *how;
            std::function<void()> join;
        };
        const QList<Joined> joins = {
            {"code", [&] { s->rail()->_joinCommunityWithCode("QWRT-MNZX-PLKV"); }},
            {"directory",
             [&] {
                 s->rail()->joinPublicCommunity("public1");
                 answer("PublicJoinDialog", true);
             }},
        };
        for (const Joined &joined : joins) {
            joined.join();
            overlays().clearSnackBars();
            QVERIFY2(!s->rail()->isOwner(), joined.how);
            // The shared record is kept through the round, so the checks after each dialog read
            // the very object that the sheets and menus are meant to change.
            const CommunityPtr record = s->rail()->selectedCommunity();
            for (const char *type : {"text", "voice"}) {
                // Both section buttons are waited for, because the column is rebuilt after the
                // join and the buttons are there only if the tools are offered to a member who is
                // not the owner.
                const QString button = QStringLiteral("addChannel_") + type;
                QTRY_VERIFY2(view.find(button) && view.isShown(view.find(button)), joined.how);
            }
            QVERIFY(view.click("addChannel_voice"));
            answer("AddChannelDialog", "Oyun");
            QCOMPARE(record->channels.last()->name, QStringLiteral("oyun"));
            QCOMPARE(record->channels.last()->type, QStringLiteral("voice"));

            // The settings sheet: rename, description, and both channel rows.
            s->settings()->showCommunitySettings();
            QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
            QVERIFY(view.waitForText("Kanal Ayarları"));
            QVERIFY(view.click("renameRow"));
            QTRY_COMPARE(topName(), QStringLiteral("TextFieldDialog"));
            // The rename dialog stands over the settings sheet. Closing it with a result has to
            // change the record, trimmed, and bring the sheet back on top, which the next two
            // waits check.
            overlays().close(QStringLiteral(" Benim "));
            QTRY_COMPARE(record->name, QStringLiteral("Benim"));
            QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
            QVERIFY(view.scrollIntoView("manageChannelsRow"));
            QVERIFY(view.click("manageChannelsRow"));
            QTRY_COMPARE(topName(), QStringLiteral("ChannelManagementSheet"));
            overlays().close();
            QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
            overlays().close();
            QTRY_VERIFY(!overlays().topOverlay());
            // A joined community starts with two channels and the one just added makes three. The
            // text channel goes from the front to the end and is then deleted from there, which
            // leaves the two voice channels.
            s->channels()->moveChannel(0, 3);
            QCOMPARE(record->channels.last()->type, QStringLiteral("text"));
            s->channels()->deleteChannel(record->channels.last()->id);
            answer("ConfirmationDialog", true);
            QCOMPARE(record->channels.size(), 2);

            // The member sheet's header tools.
            s->members()->showMemberManagement();
            QTRY_COMPARE(topName(), QStringLiteral("MemberManagementSheet"));
            s->members()->showInviteMemberDialog();
            // Only the change of the top overlay is asked for, since this step is about the member
            // sheet lying under whatever the invitation opens and returning when that closes.
            QTRY_VERIFY(topName() != QStringLiteral("MemberManagementSheet"));
            overlays().close();
            QTRY_COMPARE(topName(), QStringLiteral("MemberManagementSheet"));
            overlays().close();
            QTRY_VERIFY(!overlays().topOverlay());
        }

        // The information panel's quick action.
        tapOnce(*s, s->rail()->selectedCommunity()->channels.last()->id);
        QTRY_COMPARE(s->mainView(), QStringLiteral("voice"));
        s->voice()->toggleCommunityPanel();
        QVERIFY(view.waitForText("Yeni Kanal Oluştur"));
        view.settle();
        QVERIFY(view.clickText("Yeni Kanal Oluştur"));
        QTRY_COMPARE(topName(), QStringLiteral("AddChannelDialog"));
        overlays().close();
    }

    // Joining a directory community a second time selects the one in the rail and says so.
    void joiningAgainSaysItIsJoined()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        // The first round joins and the second meets the community already in the rail. Both go
        // through the same card and dialog, so the difference has to come from the screen's own
        // check of its list.
        for (int round = 0; round < 2; ++round) {
            overlays().clearSnackBars();
            s->rail()->selectHome();
            QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
            view.settle();
            QVERIFY(view.click("communityCard_public1"));
            QTRY_COMPARE(topName(), QStringLiteral("PublicJoinDialog"));
            view.settle();
            QVERIFY(view.click("joinButton"));
            QTRY_VERIFY(!overlays().topOverlay());
            QCOMPARE(s->rail()->selectedServerIdText(), QStringLiteral("public1"));
        }
        // Counting by id shows that the second round added no second entry, which the selected id
        // alone would not reveal.
        int listed = 0;
        for (const CommunityPtr &record : s->rail()->servers())
            listed += record->id == QLatin1String("public1");
        QCOMPARE(listed, 1);
        QCOMPARE(lastSnack(), QStringLiteral("🌍 Genel Sohbet topluluğuna zaten katıldınız"));
        QVERIFY(view.waitForText("🌍 Genel Sohbet topluluğuna zaten katıldınız"));
    }

    void renameAndDescriptionRules()
    {
        CommunityScreenState s;
        // The owner's tools and the rename/description rules.
        s.rail()->selectServer("main_server");
        // A name of blanks is refused with false and the old name stays; a name with blanks around
        // it is accepted and trimmed.
        QVERIFY(!s.settings()->renameSelectedCommunity("   "));
        QVERIFY(s.settings()->renameSelectedCommunity("  Ev  "));
        QCOMPARE(s.rail()->_selectedServerName(), QStringLiteral("Ev"));
        QCOMPARE(s.rail()->communities()->records().first().toMap().value("name").toString(), QStringLiteral("Ev"));
        s.settings()->setSelectedDescription(" ");
        // A blank description is stored as an empty text, not removed, so the optional can still
        // be read here.
        QCOMPARE(*s.rail()->servers().first()->description, QString());
        s.settings()->showCommunitySettings();
        QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
        overlays().close();
        // With an unknown community selected, opening the settings gives the red notice, while the
        // information panel falls back to a placeholder name and stays readable.
        s.rail()->selectServer("gone");
        s.settings()->showCommunitySettings();
        QCOMPARE(lastSnack(), QStringLiteral("Topluluk bilgileri bulunamadı"));
        QCOMPARE(s.settings()->panelCommunity().value("name").toString(), QStringLiteral("Bilinmeyen Topluluk"));
    }

    void membersAndRoles()
    {
        CommunityScreenState s;
        s.rail()->selectServer("main_server");
        s.members()->showMemberManagement();
        QTRY_COMPARE(topName(), QStringLiteral("MemberManagementSheet"));
        // The sheet opens with an empty list because the screen holds no members of its own.
        // memberRowsShowTheirMember therefore hands the sheet its list directly.
        QCOMPARE(overlays().topOverlay()->screen().properties.value("members").toList().size(), 0);
        overlays().close();
        const QVariantMap vip{{"name", "Ece"}, {"avatar", "E"}, {"role", "VIP"}};
        s.members()->handleMemberAction("message", vip);
        QCOMPARE(lastSnack(), QStringLiteral("Ece ile mesajlaşma başlatıldı"));
        // Banning has its own dialog, while kicking uses the general confirmation. Each answer
        // below has to wait for the right one, and the notice comes only after the dialog was
        // accepted.
        s.members()->handleMemberAction("ban", vip);
        answer("MemberActionDialog", true);
        QCOMPARE(lastSnack(), QStringLiteral("Ece yasaklandı"));
        s.members()->handleMemberAction("kick", vip);
        answer("ConfirmationDialog", true);
        QCOMPARE(lastSnack(), QStringLiteral("Ece sunucudan atıldı"));
        s.members()->handleMemberAction("role", vip);
        answer("RoleSheet", true);
        QCOMPARE(lastSnack(), QStringLiteral("Ece roller güncellendi"));
        s.members()->roleFilterTapped("VIP");
        QCOMPARE(lastSnack(), QStringLiteral("VIP filtresi uygulandı"));
    }

    // The members sheet shows each member's line from its map, and a member's menu acts on that
    // member.
    void memberRowsShowTheirMember()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        // The second member has no joining date, online state or colour. Its row has to fill the
        // gap with the text for an unknown date instead of staying empty or breaking the list.
        const QVariantList members{QVariantMap{{"name", "Ece"},
                                               {"avatar", "E"},
                                               {"role", "VIP"},
                                               {"roleColor", QColor("purple")},
                                               {"joinDate", "3 Mart"},
                                               {"lastSeen", "dün"},
                                               {"isOnline", true}},
                                   QVariantMap{{"name", "Ali"}, {"avatar", "A"}, {"role", "Admin"}}};
        // As the screen opens it, with members of its own.
        overlays().showBottomSheet(core::Screen::type("MemberManagementSheet",
                                                      {{"screenState", QVariant::fromValue<QObject *>(s)},
                                                       {"communityName", "Tolvix"},
                                                       {"members", members}}),
                                   community_sheets::tallSheet(0.8, 0.6, 0.9));
        QVERIFY(view.waitForText("Tolvix - 2 üye"));
        view.settle();
        for (const char *text :
             {"Ece", "VIP", "Katılma: 3 Mart", "Son görülme: dün", "Ali", "Admin", "Katılma: Bilinmiyor"})
            QVERIFY2(view.findText(QString::fromUtf8(text)), text);

        // The button carries the member's name in its object name. The notice checked below names
        // the same member, which shows that the menu acts on the row it was opened from.
        QVERIFY(view.click("memberMenuButton_Ece"));
        QVERIFY(view.waitForText("Sunucudan At"));
        QVERIFY(view.clickText("Mesaj Gönder"));
        QTRY_COMPARE(lastSnack(), QStringLiteral("Ece ile mesajlaşma başlatıldı"));

        // The role sheet's rows: the roles from the table, the member's own checked.
        QVERIFY(view.click("memberMenuButton_Ece"));
        QVERIFY(view.waitForText("Rol Yönet"));
        QVERIFY(view.clickText("Rol Yönet"));
        QVERIFY(view.waitForText("Ece - Rol Yönetimi"));
        for (const char *text : {"Temel üye yetkileri", "Özel ayrıcalıklar", "Moderasyon yetkileri",
                                 "Tüm yetkilere sahip", "Kanal oluşturma ve düzenleme", "Üye atma ve susturma"})
            QVERIFY2(view.findText(QString::fromUtf8(text)), text);
        // The check marks come from the member's own role and not from the table of roles: one
        // role is looked at that the member has and one that the member has not.
        QVERIFY(view.find("role_VIP")->property("checked").toBool());
        QVERIFY(!view.find("role_Admin")->property("checked").toBool());
        // close() returns false when nothing is left, so the loop takes down the role sheet and
        // the members sheet below it.
        while (overlays().close()) {}
        QTRY_VERIFY(!view.findObject("memberManagementSheet")); // gone before the screen it reads
    }

    // The lists of the voice view and its sheets show their records: the streamer strip and a
    // watched streamer's tile (a tap on the strip watches it), the information panel's facts and
    // channels, and the channel management rows.
    void voiceViewListsShowTheirRecords()
    {
        QmlViewFixture view;
        CommunityScreenState *s = showGeneralVoiceChannel(view);
        QVERIFY(s);
        // Collects the texts a person could see under one item. An invisible item ends the search
        // in its whole branch. Controls such as buttons have a text property too, so only real
        // text items are taken, and no label is counted twice. An unknown name gives an empty
        // list.
        const auto textsIn = [&](const QString &objectName) {
            QStringList texts;
            // A std::function is used because a plain lambda cannot call itself by its own name
            // while it walks down the children.
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                if (!item->isVisible())
                    return;
                const QString text = item->property("text").toString();
                if (!text.isEmpty() && item->inherits("QQuickText"))
                    texts << text;
                for (QQuickItem *child : item->childItems())
                    collect(child);
            };
            if (QQuickItem *root = view.find(objectName))
                collect(root);
            return texts;
        };
        s->voice()->setStreamers({QVariantMap{
            {"id", "7"}, {"name", "Yayıncı Ece"}, {"avatar", "Y"}, {"hasCamera", true}, {"isMuted", true}}});
        QVERIFY(view.waitForText("Yayıncılar (1)"));
        QTRY_VERIFY(textsIn("voiceChannelView").contains("Yayıncı Ece"));
        // The letter is the avatar in the streamer strip. The tap has to start the watching, which
        // then adds a tile with the same name, so the count below goes to two.
        QVERIFY(view.clickText("Y"));
        QTRY_COMPARE(lastSnack(), QStringLiteral("Yayıncı Ece yayınını izlemeye başladınız"));
        QVERIFY(view.waitForText("Kamera Yayını"));
        QCOMPARE(textsIn("voiceChannelView").count("Yayıncı Ece"), 2); // the strip and the tile

        s->voice()->toggleCommunityPanel();
        QTRY_VERIFY(textsIn("communityPanel").contains("Topluluk Bilgileri"));
        const QStringList panel = textsIn("communityPanel");
        const QString name = s->rail()->_selectedServerName();
        QVERIFY2(panel.contains(name), qPrintable(panel.join(" | ")));
        // The expected names are taken from the model and looked for in the panel. A channel added
        // to the starting set is then checked without a change here.
        for (const QVariant &channel : s->settings()->panelChannels()->records())
            QVERIFY2(panel.contains(channel.toMap().value("name").toString()), qPrintable(panel.join(" | ")));

        s->channels()->showChannelManagement();
        QVERIFY(view.waitForText("Kanal Yönetimi"));
        view.settle();
        for (const QVariant &channel : s->channels()->managementChannels()->records()) {
            const QVariantMap row = channel.toMap();
            const QStringList texts = textsIn("manageRow_" + row.value("id").toString());
            QVERIFY2(texts.contains(row.value("name").toString()) && texts.contains(row.value("subtitle").toString()),
                     qPrintable(texts.join(" | ")));
        }
        while (overlays().close()) {}
    }

    // Follows the user's membership through a join, a move to a second channel, a refused join and
    // a leave, and compares the screen's state with the service at each stage. The stages build on
    // one another, so their order cannot be changed.
    void joinLeaveAndFailure()
    {
        CommunityScreenState s;
        s.rail()->selectServer("main_server");
        tapOnce(s, "voice_general");
        QVERIFY(!s.voice()->userInShownChannel());
        // The four demo participants are in the grid before anyone joins. Joining adds the user as
        // a fifth tile, while the member count of the channel speaks of real members alone and
        // goes from none to 1.
        QCOMPARE(s.voice()->participants()->records().size(), 4);
        joinShown(s);
        QCOMPARE(*s.voice()->connectedVoiceChannelId(), QStringLiteral("voice_general"));
        QVERIFY(s.voice()->userInShownChannel());
        QCOMPARE(s.voice()->shownMemberCount(), 1);
        QCOMPARE(s.voice()->participants()->records().size(), 5);
        QCOMPARE(s.voice()->channelHeaderText(), QStringLiteral("1 kişi bağlı"));
        QCOMPARE(s.channels()->voiceChannels()->records().first().toMap().value("badge").toInt(), 1);
        QCOMPARE(s.settings()->activeMembers()->records().size(), 1);
        QCOMPARE(lastSnack(), QStringLiteral("sesli-sohbet kanalına katıldınız"));
        QVERIFY(s.voice()->simulationRunning());

        // A second join while one is under way is ignored.
        s.channels()->showAddChannelDialog("voice");
        answer("AddChannelDialog", "B");
        const QString b = s.rail()->servers().first()->channels.last()->id;
        tapOnce(s, b);
        // The second call comes while the first is still running, with the clock standing still.
        // It must not start another join or add the user twice.
        s.voice()->joinShownChannel();
        s.voice()->joinShownChannel();
        QCOMPARE(s.voice()->shownMemberCount(), 0);
        QCOMPARE(s.voice()->_getActiveChannelMembers("voice_general").size(), 0);         // moved out of A at once
        QCOMPARE(*s.voice()->connectedVoiceChannelId(), QStringLiteral("voice_general")); // until B connects
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(s.voice()->connectedVoiceChannelId() == b);
        QCOMPARE(s.voice()->shownMemberCount(), 1);
        QCOMPARE(s.channels()->channelCounters().value("voice_general"), 1); // A's counter stays

        // A failed join leaves nothing joined, in the screen or the service.
        tapOnce(s, "voice_general");
        permission->grant = false;
        // Index 1 is voice_general, between the text channel and the one added above. The task is
        // awaited without a catch: the failure ends as a notice inside the join and does not reach
        // the caller.
        QCoro::Task<> failing = s.voice()->_joinVoiceChannel(s.rail()->servers().first()->channels.at(1));
        awaitTask(std::move(failing));
        QVERIFY(!s.voice()->isConnected());
        QVERIFY(!s.voice()->simulationRunning());
        // The user had been in the second channel when the failed join began. That membership is
        // gone as well, so after a failure nothing is joined, not even the channel before.
        QCOMPARE(s.voice()->_getActiveChannelMembers(b).size(), 0);
        QCOMPARE(lastSnack(), QStringLiteral("Kanala katılırken hata oluştu: Mikrofon izni reddedildi"));
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!voice().localStream());
        // The object is shared with the platform, so the refusal would hold for the next join too.
        permission->grant = true;

        // Leave from the user panel.
        joinShown(s);
        s.voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!s.voice()->isConnected());
        QCOMPARE(s.voice()->_getActiveChannelMembers("voice_general").size(), 0);
        QCOMPARE(lastSnack(), QStringLiteral("sesli-sohbet kanalından ayrıldınız"));
        // The speaking simulation runs in ticks of the manual clock. Moving on by two seconds
        // would show a tick that had been left behind and started it again.
        f->clock.advance(2000);
        QVERIFY(!s.voice()->simulationRunning());
    }

    // The application has one joined voice channel for all communities. Leaving a community ends
    // it even when the channel belongs to another one that stays in the rail.
    void leaveCommunityWhileJoinedElsewhere()
    {
        CommunityScreenState s;
        s.rail()->selectServer("main_server");
        tapOnce(s, "voice_general");
        joinShown(s);
        // Joining by code also selects the new community, so the leave below is about this one,
        // while the voice channel still belongs to the first.
        s.rail()->_joinCommunityWithCode("QWRT-MNZX-PLKV");
        QCoro::Task<> leaving = s.rail()->_leaveCommunity();
        answer("LeaveCommunityDialog", true);
        awaitTask(std::move(leaving));
        QCOMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!s.voice()->isConnected());
        QVERIFY(s.settings()->activeMembers()->records().isEmpty());
        QCOMPARE(s.rail()->servers().size(), 1);
    }

    // Shows that the joined channel lives in the service and not in the screen: a new screen takes
    // up the connection it finds, and after a leave the next one finds none.
    void recreatedScreenRestoresJoinedChannel()
    {
        auto first = std::make_unique<CommunityScreenState>();
        first->rail()->selectServer("main_server");
        tapOnce(*first, "voice_general");
        joinShown(*first);
        first.reset(); // area switch: the channel stays joined in the service
        QCOMPARE(voice().channelState(), VoiceChannelState::connected);

        CommunityScreenState again;
        // Checked before any community is selected. The joined channel and its name are known from
        // the service alone, and the column's row fills in once its community is shown.
        QVERIFY(again.voice()->isConnected());
        QCOMPARE(again.voice()->connectedVoiceChannelNameText(), QStringLiteral("sesli-sohbet"));
        QVERIFY(again.voice()->simulationRunning());
        again.rail()->selectServer("main_server");
        QCOMPARE(again.channels()->voiceChannels()->records().first().toMap().value("badge").toInt(), 1);
        again.voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!again.voice()->isConnected());

        CommunityScreenState third;
        QVERIFY(!third.voice()->isConnected());
    }

    void pushToTalkTable()
    {
        CommunityScreenState s;
        const QString me = QStringLiteral("Kullanıcı"); // the name of a user who gave none
        // The two flags are the ways a press can be something other than the start of talking: a
        // repeat of a held key, or a blank typed into a field.
        auto press = [&](bool repeat = false, bool text = false) {
            return s.voice()->_handleKeyEvent(Qt::Key_Space, true, repeat, text);
        };
        auto release = [&](bool repeat = false) {
            return s.voice()->_handleKeyEvent(Qt::Key_Space, false, repeat, false);
        };

        // Not joined: the flag follows the key, the service hears nothing.
        press();
        QVERIFY(s.voice()->isPushToTalkKeyDown());
        QVERIFY(!s.voice()->isPushToTalkActive());
        release();
        QVERIFY(!s.voice()->isPushToTalkKeyDown());
        // A key other than Space is not used, and the false result leaves it to the rest of the
        // window.
        QVERIFY(!s.voice()->_handleKeyEvent(Qt::Key_A, true, false, false));

        s.rail()->selectServer("main_server");
        tapOnce(s, "voice_general");
        joinShown(s);
        // Joined, push-to-talk off: no service call, yet the ticks show speaking while held.
        press();
        QVERIFY(!s.voice()->isPushToTalkActive());
        // The speaking marks are refreshed by ticks of the manual clock, so a change of the held
        // key shows there only after the clock has moved. Two seconds is enough for one.
        f->clock.advance(2000);
        QVERIFY(s.voice()->speakingUsers().value(me));
        release();
        f->clock.advance(2000);
        QVERIFY(!s.voice()->speakingUsers().value(me));

        // Push-to-talk on: press opens, repeats change nothing, release closes.
        pushToTalkMode(true);
        press();
        QVERIFY(s.voice()->isPushToTalkActive());
        QVERIFY(voice().isCurrentUserSpeaking());
        QVERIFY(s.voice()->participants()->records().first().toMap().value("isSpeaking").toBool());
        press(true);
        release(true); // an X11 auto-repeat pair
        QVERIFY(s.voice()->isPushToTalkActive());
        release();
        QVERIFY(!s.voice()->isPushToTalkActive());
        QVERIFY(!voice().isCurrentUserSpeaking());

        // Space typed into a text field is text.
        QVERIFY(!press(false, true));
        QVERIFY(!s.voice()->isPushToTalkKeyDown());
        QVERIFY(!voice().isCurrentUserSpeaking());

        // Mode switched off while held: the release still ends speaking.
        press();
        // A release that looked at the mode alone would do nothing now and leave the user
        // speaking. It has to go by what the press had started.
        pushToTalkMode(false);
        release();
        QVERIFY(!s.voice()->isPushToTalkActive());
        f->clock.advance(2000);
        QVERIFY(!s.voice()->speakingUsers().value(me));
    }

    // Checks the rules for a message text and the one-row updates of the list, then the delayed
    // scrolling and the emoji picker.
    void channelChat()
    {
        ChannelChatScreenState chat;
        chat.setChannelName("genel");
        QCOMPARE(chat.inputHint(), QStringLiteral("genel kanalında mesaj gönder... (Enter ile gönder)"));
        QVERIFY(!chat._sendMessage("   \n "));
        // Blanks at both ends go, but the line break inside the message is part of it and stays.
        QVERIFY(chat._sendMessage("  satır\nikinci  "));
        // The spies are made after the first message, so they count the second one alone.
        QSignalSpy inserted(chat.messageList(), &QAbstractItemModel::rowsInserted);
        QSignalSpy updated(chat.messageList(), &QAbstractItemModel::dataChanged);
        QVERIFY(chat._sendMessage("b"));
        QCOMPARE(chat.messages().size(), 2);
        // A sent message is one row more, even with the id of the one before: the shown rows stay.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(updated.size(), 0);
        QCOMPARE(chat.messageList()->records(), chat.messages());
        const QVariantMap first = chat.messages().first().toMap();
        QCOMPARE(first.value("text").toString(), QStringLiteral("satır\nikinci"));
        // The manual clock has not moved between the two messages, so both ids carry the same
        // time. A list that matched rows by id alone would take the second message for a change of
        // the first.
        QCOMPARE(first.value("id"), chat.messages().last().toMap().value("id")); // same millisecond
        QCOMPARE(first.value("userAvatar").toString(), QStringLiteral("A"));
        QCOMPARE(first.value("time").toString(), QStringLiteral("12:00:00.000"));
        QCOMPARE(ChannelChatScreenState::timeText(QDateTime(QDate(2025, 1, 1), QTime(14, 5, 9, 123))),
                 QStringLiteral("14:05:09.123"));
        // The request to scroll comes a moment after each message, when the new row has its place.
        // Nothing has been asked for so far because the clock stood still, and moving it on brings
        // one request for each of the two messages.
        QSignalSpy scrolled(&chat, &ChannelChatScreenState::scrollToEndRequested);
        f->clock.advance(100);
        QCOMPARE(scrolled.size(), 2);
        QCOMPARE(ChannelChatScreenState::emojis.size(), 32);
        // The heart is followed by the variation selector U+FE0F, which asks for the coloured
        // picture instead of the text sign. It takes two characters in the string, so a comparison
        // by the sign alone would fail.
        QCOMPARE(ChannelChatScreenState::emojis.at(8), QStringLiteral("❤\uFE0F"));
        QCOMPARE(ChannelChatScreenState::appendEmoji("selam", "🎉"), QStringLiteral("selam🎉"));
        QSignalSpy chosen(&chat, &ChannelChatScreenState::emojiChosen);
        chat._showEmojiPicker();
        answer("EmojiSheet", QStringLiteral("🔥"));
        QTRY_COMPARE(chosen.size(), 1);
    }

    void bulkWatchingReadsSharedList()
    {
        CommunityScreenState s;
        BulkWatchingScreenState bulk;
        // The page gets the voice view's own list model and no copy. From here on the test changes
        // the streamers through the voice view and expects the page to follow.
        bulk.setStreamers(s.voice()->streamerList());
        QCOMPARE(bulk.entries().size(), 0);
        QCOMPARE(bulk.columns(), 1);
        QVariantList list;
        for (int i = 0; i < 5; ++i)
            list.append(QVariantMap{{"id", QString::number(i)},
                                    {"name", "Y" + QString::number(i)},
                                    {"avatar", "Y"},
                                    {"hasCamera", true},
                                    {"isMuted", i == 0 ? QVariant("true") : QVariant(true)}});
        // Five tiles change the count from 1 to 3. The spy must see that once and, further down,
        // no second time when a tile changes but the number of tiles stays.
        QSignalSpy columnsChanged(&bulk, &BulkWatchingScreenState::columnsChanged);
        s.voice()->setStreamers(list);
        QCOMPARE(bulk.columns(), 3);
        QCOMPARE(columnsChanged.size(), 1);
        QCOMPARE(bulk.entryList()->records(), bulk.entries());
        // One streamer's change is that tile's row alone.
        QSignalSpy updated(bulk.entryList(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(bulk.entryList(), &QAbstractItemModel::rowsRemoved);
        // The third streamer gets a new map under the same id, now speaking and without a mute
        // value. The view has to update that row in place, with no row removed.
        list[2] = QVariantMap{{"id", "2"}, {"name", "Y2"}, {"avatar", "Y"}, {"hasCamera", true}, {"isSpeaking", true}};
        s.voice()->setStreamers(list);
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().first().toModelIndex().row(), 2);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(columnsChanged.size(), 1);
        // The first streamer's value was the text "true", which a loose conversion would accept.
        // The second one had the boolean and is shown as muted.
        QCOMPARE(bulk.entries().first().toMap().value("isMuted").toBool(), false); // only the boolean true counts
        QCOMPARE(bulk.entries().at(1).toMap().value("isMuted").toBool(), true);
        QVERIFY(!bulk.entries().first().toMap().value("isSpeaking").toBool());
        s.voice()->toggleStreamWatching("1");
        QCOMPARE(lastSnack(), QStringLiteral("Y1 yayınını izlemeye başladınız"));
        QCOMPARE(s.voice()->watchedStreamers()->records().size(), 1);
        s.voice()->toggleStreamWatching("1");
        QCOMPARE(lastSnack(), QStringLiteral("Y1 yayınını izlemeyi bıraktınız"));
        const int bars = snackCount();
        // An unknown id changes nothing and says nothing, which the unchanged count of notices
        // shows.
        s.voice()->toggleStreamWatching("none");
        QCOMPARE(snackCount(), bars);
        s.voice()->openBulkWatchingWindow();
        // No community or channel is selected in this screen, so the page opens with the
        // placeholder name.
        QCOMPARE(core::Navigator::instance().top()->screen.properties.value("channelName").toString(),
                 QStringLiteral("Bilinmeyen Kanal"));
    }

    // The view: the Space key reaches push-to-talk only outside text fields.
    void viewAndKeys()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        QVERIFY(page);
        QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
        QVERIFY(view.findText("🌍 Genel Sohbet"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("METİN KANALLARI"));
        tapOnce(*s, "general_text");
        QVERIFY(view.waitForText("genel kanalında mesaj gönder... (Enter ile gönder)"));
        // The blank in the middle is the point: it goes through the field while the field has the
        // focus and must not count as the talk key.
        QVERIFY(view.typeText("messageField", "a b"));
        QVERIFY(!s->voice()->isPushToTalkKeyDown());
        // Takes the focus from the message field, since the same key is a blank as long as a text
        // field has it.
        page->forceActiveFocus();
        view.pressKey(Qt::Key_Space);
        QVERIFY(!s->voice()->isPushToTalkKeyDown()); // pressed and released within the click
        // The press and the release are sent one by one, because pressKey does both at once and
        // the held state between them could not be seen.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &down);
        QVERIFY(s->voice()->isPushToTalkKeyDown());
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &up);
        QVERIFY(!s->voice()->isPushToTalkKeyDown());
        tapOnce(*s, "voice_general");
        const bool voiceShown = view.waitForText("Sesle Katılanlar (4)");
        // Prints what the view shows instead before the check fails, since the missing heading
        // alone would not tell which view was open.
        if (!voiceShown)
            qWarning() << view.visibleTexts();
        QVERIFY(voiceShown);
    }

    // The directory readies nothing for calls; a community's workspace, whose voice channels a
    // tap joins, readies them, once.
    void aWorkspaceReadiesCalls()
    {
        // The callback holds a reference to this counter, and cleanup() takes the callback away
        // again after the test.
        int preparations = 0;
        calls::setCallPreparation([&] { ++preparations; });
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        QVERIFY(page);
        QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
        QCOMPARE(preparations, 0);
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        // Waits, as the preparation may come shortly after the workspace has appeared. The check
        // for zero above is made while the directory is shown.
        QTRY_COMPARE(preparations, 1);
        s->rail()->selectHome();
        QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        // Two drawn frames give a second preparation, if one were asked for on the return, the
        // time to happen before the count is checked again.
        QVERIFY(drawFrames(view.window(), 2));
        QCOMPARE(preparations, 1);
    }

    // Space held down as the X server delivers it, through the window: the first press, then
    // auto-repeated events (release-press pairs, or presses only where the server reports a held
    // key once), then the last release. Only the first press and the last release talk; a hold
    // whose first press was typed into a field never talks, however its repeats go on.
    void heldSpaceRepeatsThroughTheView_data()
    {
        QTest::addColumn<bool>("pairs");
        QTest::addColumn<bool>("startedInField");
        QTest::newRow("release-press pairs") << true << false;
        QTest::newRow("repeated presses") << false << false;
        QTest::newRow("pairs after a press typed into a field") << true << true;
        QTest::newRow("presses after a press typed into a field") << false << true;
    }
    // Each row combines the way repeats are delivered with the place of the first press. The
    // expected result depends on the place alone: talking throughout the hold, or never.
    void heldSpaceRepeatsThroughTheView()
    {
        QFETCH(bool, pairs);
        QFETCH(bool, startedInField);
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        pushToTalkMode(true);
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        joinShown(*s);
        // Sends the event to the window, not to an item, so it takes the usual way through the
        // focus item. The repeat flag is the mark that tells a held key's events from real presses
        // and releases.
        const auto send = [&](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
            QCoreApplication::sendEvent(view.window(), &event);
        };
        // Both lines are the service's log entries for opening and closing the microphone.
        // Counting them at the end shows whether the repeats opened or closed it in between, which
        // the state alone could hide.
        const QString started = QStringLiteral("🎤 Mikrofon etkinleştirildi (Push-to-talk) - Konuşma başladı");
        const QString ended = QStringLiteral("🔇 Mikrofon kapatıldı (Push-to-talk) - Konuşma bitti");

        if (startedInField) {
            // The text channel beside the joined voice channel: the first press types a blank.
            tapOnce(*s, "general_text");
            QVERIFY(view.waitForText("genel kanalında mesaj gönder... (Enter ile gönder)"));
            QQuickItem *field = view.find("messageField");
            QVERIFY(field);
            field->forceActiveFocus();
            send(QEvent::KeyPress, false);
            // The blank in the field proves that this press was taken as text, so the hold as a
            // whole belongs to typing.
            QCOMPARE(field->property("text").toString(), QStringLiteral(" "));
        } else {
            page->forceActiveFocus();
            send(QEvent::KeyPress, false);
            QVERIFY(voice().isCurrentUserSpeaking());
        }
        // The focus leaves the field while the key is still held.
        page->forceActiveFocus();
        const bool talking = !startedInField;
        for (int i = 0; i < 5; ++i) {
            // Some servers report a held key as pairs, where a release comes before each new
            // press. The state is checked after that release too, because ending there would make
            // the voice stutter.
            if (pairs)
                send(QEvent::KeyRelease, true);
            QCOMPARE(voice().isCurrentUserSpeaking(), talking);
            send(QEvent::KeyPress, true);
            QCOMPARE(voice().isCurrentUserSpeaking(), talking);
            QCOMPARE(s->voice()->isPushToTalkActive(), talking);
        }
        // Lets the ticks of the speaking simulation run during the hold, so the tile's mark is
        // checked after a refresh and not just right after the press.
        f->clock.advance(2000);
        QCOMPARE(s->voice()->participants()->records().first().toMap().value("isSpeaking").toBool(), talking);
        send(QEvent::KeyRelease, false);
        QVERIFY(!voice().isCurrentUserSpeaking());
        QVERIFY(!s->voice()->isPushToTalkKeyDown());
        QCOMPARE(f->log.lines().count(started), talking ? 1 : 0);
        QCOMPARE(f->log.lines().count(ended), talking ? 1 : 0);
        awaitTask(voice().leaveChannel());
    }

    // Space held while a page slides over the screen (the audio settings): the release reaches a
    // hidden screen and still ends the speaking, and the next hold after coming back talks again.
    // A screen that goes while the key is held (another area) closes the microphone.
    void releaseBehindAPageEndsSpeaking()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        pushToTalkMode(true);
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        joinShown(*s);
        // Gives the page the keyboard before the press, so that Space is not taken by a control
        // that was used last.
        page->forceActiveFocus();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &down);
        QVERIFY(voice().isCurrentUserSpeaking());
        // Any page that covers the screen will do. The community screen below stays loaded but is
        // hidden, and its joined channel goes on.
        view.loadPage(core::Screen::type("MarketplaceScreen"));
        QTRY_VERIFY(!page->isVisible());
        // The key's auto-repeat goes on behind the page: still speaking.
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeatedUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", true);
            QCoreApplication::sendEvent(view.window(), &repeatedUp);
            QKeyEvent repeatedDown(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
            QCoreApplication::sendEvent(view.window(), &repeatedDown);
            QVERIFY(voice().isCurrentUserSpeaking());
        }
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &up);
        // Both the screen's note of the key and the service's speaking have to end. If the note
        // stayed, the next press after coming back could pass for a repeat.
        QVERIFY(!s->voice()->isPushToTalkKeyDown());
        QVERIFY(!voice().isCurrentUserSpeaking());

        QVERIFY(core::Navigator::instance().pop());
        QVERIFY(view.waitForPages());
        page->forceActiveFocus();
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &again);
        QVERIFY(voice().isCurrentUserSpeaking());
        // The screen goes while the key is held (the area is switched): the microphone closes.
        QPointer<QQuickItem> gone = page;
        core::Navigator::instance().clear();
        QTRY_VERIFY(!gone);
        QVERIFY(!voice().isCurrentUserSpeaking());
        // Closing the screen ended the speaking but not the joined channel, so the service still
        // has to be told to leave.
        awaitTask(voice().leaveChannel());
    }

    // Creating through the dialogs as a person does: "+", the choice, a typed name, "Oluştur".
    // The dialog's answer is a JavaScript object; it must reach the screen as the record's fields.
    void createCommunityThroughTheView()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        // One run through the dialogs: the text typed, the choice of secret or open, and the name
        // expected in the record. The name has to arrive trimmed and with a capital at the start
        // of each word.
        struct Case
        {
            const char *typed;
            bool secret;
            const char *name;
        };
        for (const Case &c : {Case{"  oyun gecesi ", false, "Oyun Gecesi"}, Case{"kod", true, "Kod"}}) {
            // Counted anew in each round, because the community of the first round stays in the
            // rail.
            const int before = int(s->rail()->servers().size());
            QVERIFY(view.click("addCommunityButton"));
            QVERIFY(view.click("choice_create"));
            QVERIFY(view.waitForText("Gizlilik Ayarları"));
            auto *create = view.find("createButton");
            QVERIFY(create);
            QVERIFY(!create->isEnabled()); // a blank name cannot be sent
            QVERIFY(view.typeText("communityNameField", QString::fromUtf8(c.typed)));
            if (c.secret)
                QVERIFY(view.click("secretChoice"));
            QVERIFY(view.click("createButton"));
            QTRY_COMPARE(int(s->rail()->servers().size()), before + 1);
            QCOMPARE(s->rail()->servers().last()->name, QString::fromUtf8(c.name));
            QCOMPARE(s->rail()->servers().last()->isPrivate, c.secret);
            QCOMPARE(s->rail()->selectedServerIdText(), s->rail()->servers().last()->id);
            // A secret community answers with a dialog that shows its code and waits for a click.
            // An open one answers with a notice and leaves no dialog to close.
            if (c.secret) {
                QVERIFY(view.waitForText(*s->rail()->servers().last()->inviteCode));
                QVERIFY(view.clickText("Tamam"));
            } else {
                QVERIFY(view.waitForText("Oyun Gecesi topluluğu başarıyla oluşturuldu!"));
            }
            QTRY_VERIFY(!overlays().topOverlay());
            f->clock.advance(1); // a new id for the next one
        }
        QVERIFY(view.find("railButton_" + s->rail()->servers().at(1)->id));
    }

    // The mute button switches the user's own tile and channel-column row to a muted microphone
    // and back, at once; the demo participants keep theirs.
    void ownTileFollowsMute()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        QVERIFY(view.click("joinButton"));
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(s->voice()->isConnected());
        // The microphone sign is drawn from an icon font, so its name is the text of the item. A
        // missing item gives an empty text, which matches neither of the two names.
        const auto icon = [&](const QString &name) {
            QQuickItem *item = view.find(name);
            return item ? item->property("text").toString() : QString();
        };
        QTRY_COMPARE(icon("participantMic_Kullanıcı"), QStringLiteral("mic"));
        // The same button is clicked twice: the first click mutes and the second brings the
        // microphone back.
        for (const bool muted : {true, false}) {
            QVERIFY(view.click("muteButton"));
            // The service is waited for first, since the tile and the row take their state from
            // it.
            QTRY_COMPARE(voice().isAudioMuted(), muted);
            const QString expected = muted ? QStringLiteral("mic_off") : QStringLiteral("mic");
            QTRY_COMPARE(icon("participantMic_Kullanıcı"), expected);
            // The joined channel is the first voice row and the user its only member, so the first
            // entry is the user's own.
            QCOMPARE(s->channels()
                         ->voiceChannels()
                         ->records()
                         .first()
                         .toMap()
                         .value("members")
                         .toList()
                         .first()
                         .toMap()
                         .value("isMuted")
                         .toBool(),
                     muted);
            QCOMPARE(icon("participantMic_Ahmet"), QStringLiteral("mic"));
        }
        s->voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
    }

    // In a 360 px window the shown voice channel gets the width: its join button is inside the
    // window; the menu button brings the columns back and the shown channel's row returns to it.
    // A wide window keeps the three columns side by side.
    void narrowWindowShowsColumnsOrChannel()
    {
        // Looks at the left and right edges alone, because the question is whether the columns
        // push a control out sideways. The check for a width above zero keeps a collapsed item
        // from passing.
        const auto insideWindow = [](QmlViewFixture &view, const QString &name) {
            QQuickItem *item = view.find(name);
            if (!item || !view.isShown(item))
                return false;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            return box.left() >= 0 && box.right() <= view.window()->width() && box.width() > 0;
        };
        for (const int width : {360, 1100}) {
            QmlViewFixture view(QSize(width, 480));
            QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
            auto *s = page->property("communityState").value<CommunityScreenState *>();
            s->rail()->selectServer("main_server");
            QVERIFY(view.waitForText("SESLİ KANALLAR"));
            QVERIFY(view.click("channel_voice_general"));
            // The tap is told from a double tap once the interval has passed on the manual clock;
            // the clock is moved on until the channel shows, whenever the tap's timer was started.
            const int tapMs = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
            // The row's timer may start later than the click returns, so one advance could come
            // too early. Each poll moves the manual clock past the interval again, until the voice
            // view is seen or ten real seconds are over.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    f->clock.advance(tapMs);
                    return view.findText(QStringLiteral("Sesle Katılanlar (4)")) != nullptr;
                },
                10000));
            QTRY_VERIFY2(insideWindow(view, "joinButton"), qPrintable(QString::number(width)));
            // At 360 px the column gives its room to the channel; at 1100 px it stays beside it.
            // The wide window is finished after this check.
            QCOMPARE(view.isShown(view.find("channelColumn")), width > 360);
            if (width > 360)
                continue;
            // From here on the narrow window switches back and forth: the columns and the voice
            // view replace each other, and a tap on the channel that is already selected still has
            // to return to it.
            QVERIFY(view.click("showColumnsButton"));
            QTRY_VERIFY(insideWindow(view, "channel_voice_general"));
            QVERIFY(!view.isShown(view.find("joinButton")));
            QVERIFY(view.click("channel_voice_general"));
            QTRY_VERIFY(insideWindow(view, "joinButton"));
            // The button goes as the columns come back and leaves the keyboard to what is shown
            // (it took the keyboard when clicked); Tab goes on into the columns.
            QVERIFY(view.click("showColumnsButton"));
            QTRY_VERIFY(insideWindow(view, "channel_voice_general"));
            // A hidden item that kept the focus would swallow the next key. The focus item
            // therefore has to be visible, and Tab has to lead from it to the first button of the
            // rail.
            QQuickItem *focused = view.window()->activeFocusItem();
            QVERIFY(focused && focused->isVisible());
            // (The rail's first button is the columns' first stop.)
            view.pressKey(Qt::Key_Tab);
            QCOMPARE(view.window()->activeFocusItem(), view.find("homeButton"));
        }
    }

    // "Link kopyalandı!" answers the copy in the invite dialog over the settings sheet, and "Davet
    // bağlantısı oluşturuldu: …" the invite choice over the members sheet: each seen whole,
    // undimmed, covering no control of the dialog or sheet, in a low narrow window and a wide one.
    // (In community_screen_pictures, with TOLVIX_SCREENSHOT_DIR, also dark, with a picture of each.)
    void noticeStandsBesideTheSheetAndItsDialog()
    {
        // When the variable is empty no pictures are written, and the checks run in the same way.
        const QString dir = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
#ifdef TOLVIX_PICTURES
        const QList<bool> themes{false, true};
#else
        const QList<bool> themes{false};
#endif
        for (const bool dark : themes)
            for (const QSize size : {QSize(360, 480), QSize(1100, 860)}) {
                core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
                QmlViewFixture view(size);
                // Polls for up to five seconds, as the notice and the sheet may still be moving.
                // Each try draws two frames and then asks for a fault, where an empty text means
                // none. The picture is saved whatever the result, so a failing case can be looked
                // at.
                const auto noticeClear = [&](const char *picture) {
                    const bool clear = QTest::qWaitFor(
                        [&] { return drawFrames(view.window(), 2) && test_support::noticeFault(view).isEmpty(); },
                        5000);
                    if (!dir.isEmpty())
                        view.grab().save(QStringLiteral("%1/notice_%2_%3x%4_%5.png")
                                             .arg(dir, picture)
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(dark ? "dark" : "light"));
                    return clear;
                };
                QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
                auto *s = page->property("communityState").value<CommunityScreenState *>();
                s->rail()->selectServer("main_server");
                view.settle();
                // In the low narrow window the server menu belongs to the columns, which may be
                // hidden at first. They are brought back only then, since the wide window has no
                // need of it.
                if (!view.isReachable(view.find("serverMenuButton")))
                    QVERIFY(view.click("showColumnsButton"));
                QVERIFY(view.click("serverMenuButton"));
                QVERIFY(view.click("menu_settings"));
                QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
                QVERIFY(view.scrollIntoView("inviteLinkRow"));
                QVERIFY(view.click("inviteLinkRow"));
                QTRY_COMPARE(topName(), QStringLiteral("InviteLinkDialog"));
                // Waits until the dialog has faded in completely. A click during the fade could be
                // lost, and the check for a dimmed notice would see a state in between.
                QTRY_COMPARE(view.find("dialogCard")->opacity(), 1.0);
                QVERIFY(view.click("copyButton"));
                QVERIFY(view.waitForText("Link kopyalandı!"));
                QVERIFY2(noticeClear("copied_over_dialog"), qPrintable(test_support::noticeFault(view)));
                // Escape closes the dialog alone. The notice is still shown and now has to find
                // its place beside the sheet, so it is checked a second time.
                view.pressKey(Qt::Key_Escape);
                QTRY_COMPARE(topName(), QStringLiteral("CommunitySettingsSheet"));
                QVERIFY2(noticeClear("copied_over_sheet"), qPrintable(test_support::noticeFault(view)));
                view.pressKey(Qt::Key_Escape);
                QTRY_VERIFY(!overlays().topOverlay());
                // A notice left over would make the invitation's notice wait in the queue, and the
                // text looked for below would come late.
                overlays().clearSnackBars();

                QVERIFY(view.click("serverMenuButton"));
                QVERIFY(view.click("menu_members"));
                QTRY_COMPARE(topName(), QStringLiteral("MemberManagementSheet"));
                QVERIFY(view.click("inviteMemberButton"));
                QVERIFY(view.click("choice_link"));
                QVERIFY(view.waitForText("Davet bağlantısı oluşturuldu: " + CommunitySettings::inviteLink("tlvx2024")));
                QVERIFY2(noticeClear("invite_over_members"), qPrintable(test_support::noticeFault(view)));
                // Takes down the sheet and the notice together, so that the next size or theme
                // starts with nothing open.
                overlays().reset();
            }
        // The theme belongs to the whole process, so the light one is restored for the tests that
        // follow.
        core::Theme::instance().setMode(core::Theme::Mode::Light);
    }

    // The public directory's cards show each description whole in a narrow window and a wide
    // one: the card grows to its lines where the grid's ratio would make it too low.
    void directoryCardsShowTheirDescriptions()
    {
        for (const QSize size : {QSize(360, 480), QSize(1100, 860)}) {
            QmlViewFixture view(size);
            view.loadPage(core::Screen::type("CommunityScreen"));
            QVERIFY(view.waitForText(QStringLiteral("Herkese açık genel sohbet topluluğu")));
            view.settle();
            for (const char *text :
                 {"Herkese açık genel sohbet topluluğu", "Yazılım, donanım ve teknoloji tartışmaları"}) {
                QQuickItem *label = view.findText(QString::fromUtf8(text));
                QVERIFY2(label, text);
                // A label that is too low for its lines still reports their full contentHeight, so
                // the two heights are compared, with half a pixel left for rounding. The second
                // condition keeps out a label that has no height at all.
                QVERIFY2(label->height() >= label->property("contentHeight").toDouble() - 0.5 && label->height() > 8,
                         text);
                QVERIFY2(!label->property("truncated").toBool(),
                         qPrintable(QStringLiteral("%1 at %2: %3 of %4")
                                        .arg(QString::fromUtf8(text))
                                        .arg(size.width())
                                        .arg(label->height())
                                        .arg(label->property("contentHeight").toDouble())));
            }
        }
    }

    // The notice of a join leaves the channel column's user panel free: its buttons take the
    // click while the notice shows.
    void joinNoticeLeavesTheUserPanelFree()
    {
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        joinShown(*s);
        QVERIFY(view.waitForText(QStringLiteral("sesli-sohbet kanalına katıldınız")));
        QQuickItem *bar = view.find("snackBar");
        // Two drawn frames bring the layout up to date before the notice is measured.
        QVERIFY(drawFrames(view.window(), 2));
        // All boxes are taken in scene coordinates, since the notice and the buttons have
        // different parents and their own positions could not be compared.
        const QRectF notice = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        for (const char *name : {"panelLeaveButton", "audioSettingsButton"}) {
            QQuickItem *button = view.find(QString::fromLatin1(name));
            QVERIFY2(button && view.isShown(button), name);
            QVERIFY2(!notice.intersects(button->mapRectToScene(QRectF(0, 0, button->width(), button->height()))), name);
        }
        QVERIFY(notice.bottom() <= view.window()->height());
        // Makes sure that the notice is still up at the moment of the click. Otherwise the click
        // would prove nothing about the room it leaves.
        QVERIFY(overlays().currentSnackBar());
        QVERIFY(view.click("panelLeaveButton"));
        QTRY_VERIFY(!s->voice()->isConnected());
    }

    // The connected panel names the joined channel whole beside the leave button in the
    // 220 px channel column; a name too long for three lines is cut, and a tap on it shows the
    // whole name.
    void connectedPanelNamesTheChannelWhole()
    {
        QmlViewFixture view(QSize(1100, 860));
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        tapOnce(*s, "voice_general");
        joinShown(*s);
        auto *name = view.find("connectedChannelName");
        QVERIFY(name);
        QTRY_VERIFY(view.isShown(name));
        view.settle();
        QCOMPARE(name->property("text").toString(), QStringLiteral("Bağlı: sesli-sohbet"));
        QVERIFY(!name->property("truncated").toBool());
        // A hyphen is a place where a line may break. The short name has to stay on one line all
        // the same, together with the word in front of it.
        QCOMPARE(name->property("lineCount").toInt(), 1); // not broken at its hyphen
        QVERIFY(!view.findObject("connectedChannelNameTip")->property("visible").toBool());

        const QString longName = QStringLiteral("haftalık-oyun-gecesi-ve-sohbet-odası-herkese-açık-uzun-adıyla-bir");
        QVERIFY(view.click("addChannel_voice"));
        answer("AddChannelDialog", longName);
        QString id;
        // The new channel's id is made by the screen, so it is looked up by the name given to it.
        // The name has no capitals or blanks and passes the cleaning unchanged.
        for (const auto &server : s->rail()->servers())
            for (const auto &channel : server->channels)
                if (channel->name == longName)
                    id = channel->id;
        QVERIFY(!id.isEmpty());
        tapOnce(*s, id);
        QTRY_COMPARE(s->mainView(), QStringLiteral("voice"));
        s->voice()->joinShownChannel();
        f->clock.advance(1000);
        // Waits for the panel to change from the first channel to the second. The old name stays
        // until the new channel has connected.
        QTRY_COMPARE(name->property("text").toString(), QStringLiteral("Bağlı: ") + longName);
        view.settle();
        QVERIFY(name->property("truncated").toBool());
        // The room is three lines of at most 20 px each. The name is too long for that, so it has
        // to be cut instead of pushing the panel higher.
        QVERIFY(name->height() <= 3 * 20);
        QVERIFY(view.click(name));
        QObject *tip = view.findObject("connectedChannelNameTip");
        QTRY_VERIFY(tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(), QStringLiteral("Bağlı: ") + longName);
        awaitTask(voice().leaveChannel());
    }

    // A change reaches the view as its row alone: the other rows' delegates stay the same items
    // (a rebuilt list would make new ones), for the rail, the channel column and the tiles.
    void aChangeTouchesItsRowOnly()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        // A QPointer turns null when its item is destroyed. A new delegate can thus not pass for
        // the old one, even if it were placed at the same address.
        const QPointer<QQuickItem> homeButton = view.find("railButton_main_server");
        const QPointer<QQuickItem> voiceRow = view.find("channel_voice_general");
        QVERIFY(homeButton && voiceRow);
        QSignalSpy railInserted(s->rail()->communities(), &QAbstractItemModel::rowsInserted);
        QVERIFY(view.click("addCommunityButton"));
        answer("ChoiceDialog", "create");
        answer("CreateCommunityDialog",
               QVariantMap{{"name", "Oyun Gecesi"}, {"description", ""}, {"isPrivate", false}});
        QTRY_VERIFY(view.find("railButton_" + s->rail()->servers().last()->id));
        QCOMPARE(railInserted.size(), 1);
        // Compares the item found now with the one from before the insertion. Equal means that the
        // delegate has been kept, and the spy above adds that one insertion was reported.
        QCOMPARE(view.find("railButton_main_server"), homeButton.data());

        s->rail()->selectServer("main_server");
        QVERIFY(view.waitForText("SESLİ KANALLAR"));
        // Taken again here, because creating a community switched the column to other channels.
        // The delegates from before that switch are not the ones to compare with.
        const QPointer<QQuickItem> voiceAgain = view.find("channel_voice_general");
        QSignalSpy textUpdated(s->channels()->textChannels(), &QAbstractItemModel::dataChanged);
        // The tap also changes the selection, yet the text list reports one update, and the row of
        // the voice channel has to remain the same item.
        tapOnce(*s, "general_text"); // the text row's badge counts the tap
        QCOMPARE(textUpdated.size(), 1);
        QCOMPARE(view.find("channel_voice_general"), voiceAgain.data());

        tapOnce(*s, "voice_general");
        QVERIFY(view.waitForText("Sesle Katılanlar (4)"));
        const QPointer<QQuickItem> ahmet = view.find("participant_Ahmet");
        QVERIFY(ahmet);
        // Watches the join from the tiles' side: the fifth tile is to arrive as one inserted row,
        // with the demo tiles left in place.
        QSignalSpy tilesInserted(s->voice()->participants(), &QAbstractItemModel::rowsInserted);
        QVERIFY(view.click("joinButton"));
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(s->voice()->isConnected());
        QVERIFY(view.waitForText("Sesle Katılanlar (5)"));
        QCOMPARE(tilesInserted.size(), 1); // the own tile, before the others
        QCOMPARE(view.find("participant_Ahmet"), ahmet.data());
        s->voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
    }

    // Each participant tile's badges (camera, screen share, microphone) sit beside its avatar and
    // name, never over them, and the name is not cut: wide and narrow windows, joined (the own tile
    // too) through the view's channel row and join button.
    void participantBadgesBesideNames()
    {
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            QmlViewFixture view(size);
            QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
            auto *s = page->property("communityState").value<CommunityScreenState *>();
            s->rail()->selectServer("main_server");
            QVERIFY(view.click("channel_voice_general"));
            const int tapMs = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    f->clock.advance(tapMs);
                    return view.findText(QStringLiteral("Sesle Katılanlar (4)")) != nullptr;
                },
                10000));
            QVERIFY(view.click("joinButton"));
            WAIT_FOR(voice().peerConnection() != nullptr);
            f->clock.advance(1000);
            WAIT_FOR(s->voice()->isConnected());
            QVERIFY(view.waitForText("Sesle Katılanlar (5)"));
            view.settle();
            const QString where = QString::number(size.width());
            // The first name is the user's own tile, which exists only after the join, so the join
            // above has to be complete before the tiles are measured.
            for (const QString &name : QStringList{"Kullanıcı", "Ahmet", "Ayşe", "Mehmet", "Zeynep"}) {
                QQuickItem *label = view.find("participantName_" + name);
                QQuickItem *avatar = view.find("participantAvatar_" + name);
                QVERIFY2(label && avatar, qPrintable(name));
                QVERIFY2(!label->property("truncated").toBool(), qPrintable(name + " cut at " + where));
                for (const QString &badge :
                     QStringList{"participantMicBadge_", "participantCameraBadge_", "participantShareBadge_"}) {
                    QQuickItem *item = view.find(badge + name);
                    QVERIFY2(item, qPrintable(badge + name));
                    // A hidden badge still has a position, which may lie anywhere. It takes no
                    // room on the screen, so only the visible ones are measured; which of them
                    // show depends on the participant.
                    if (!view.isShown(item))
                        continue;
                    QVERIFY2(!box(item).intersects(box(label)),
                             qPrintable(badge + name + " over the name at " + where));
                    QVERIFY2(!box(item).intersects(box(avatar)),
                             qPrintable(badge + name + " over the avatar at " + where));
                }
            }
            s->voice()->leaveConnectedChannel();
            QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        }
    }

    // From the press of the join button the view shows the join running (a turning indicator in
    // the button's place) until the service has connected; a failed join takes it away too.
    void joinShowsItsProgressAtOnce()
    {
        QmlViewFixture view(QSize(1100, 860));
        CommunityScreenState *s = showGeneralVoiceChannel(view);
        QVERIFY(s);
        QQuickItem *indicator = view.find("joiningIndicator");
        QVERIFY(indicator);
        QVERIFY(!view.isShown(indicator));

        QVERIFY(view.click("joinButton"));
        // Checked directly after the click, without waiting. The indicator has to come from the
        // screen's own note that a join runs, not from an answer of the service.
        QVERIFY(view.isShown(indicator)); // before the service's first step has answered
        QVERIFY(indicator->property("running").toBool());
        QVERIFY(!view.isShown(view.find("joinButton")));
        WAIT_FOR(voice().peerConnection() != nullptr);
        // The peer connection exists but the clock has not moved, so the join is still under way
        // and the indicator has to stay.
        QVERIFY(view.isShown(indicator));
        f->clock.advance(1000);
        WAIT_FOR(s->voice()->isConnected());
        QTRY_VERIFY(!view.isShown(indicator));
        QVERIFY(view.isShown(view.find("hangUpButton")));
        s->voice()->leaveConnectedChannel();
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);

        permission->grant = false;
        // The refusal is set after the leave, and the button is waited for, since it returns only
        // when the view has followed the service back to disconnected.
        QTRY_VERIFY(view.isShown(view.find("joinButton")));
        QVERIFY(view.click("joinButton"));
        // With a refused microphone the join may end at once, so the running indicator itself is
        // not asked for. What counts is that it is gone and the button can be used again.
        QTRY_VERIFY(!view.isShown(indicator));
        QVERIFY(view.isShown(view.find("joinButton")));
    }

    // Beside the open information panel the participants keep the grid the channel asks for: four
    // columns for up to eight entries, each name whole, and no badge over an avatar or a name.
    void participantsKeepFourColumnsBesideThePanel_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1100 px") << 1100;
        // The area beside the shell's sidebar, with the panel open: 316 px for the grid.
        QTest::newRow("900 px") << 900;
    }
    // Runs the same checks with the panel closed and then open in one view, so the second pass
    // also shows that the grid keeps its shape when its room shrinks.
    void participantsKeepFourColumnsBesideThePanel()
    {
        QFETCH(int, width);
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QmlViewFixture view(QSize(width, 860));
        CommunityScreenState *s = showGeneralVoiceChannel(view);
        QVERIFY(s);
        for (bool panelOpen : {false, true}) {
            if (panelOpen) {
                QVERIFY(view.click("panelToggle"));
                QTRY_VERIFY(s->voice()->showCommunityPanel());
                QQuickItem *panel = view.find("communityPanel");
                // The panel slides in from the right. Its right edge meets the window's edge when
                // the movement is over, and measuring earlier would catch the grid in between.
                QTRY_COMPARE(box(panel).right(), qreal(width)); // slid in
            }
            view.settle();
            QSet<int> columns;
            for (const QString &name : QStringList{"Ahmet", "Ayşe", "Mehmet", "Zeynep"}) {
                QQuickItem *tile = view.find("participant_" + name);
                QVERIFY2(tile && view.isShown(tile), qPrintable(name));
                // Collects the left edges, rounded to whole pixels. Four people at four different
                // edges stand in four columns; a grid of two columns would leave two edges in the
                // set.
                columns.insert(qRound(box(tile).left()));
                QQuickItem *avatar = view.find("participantAvatar_" + name);
                QQuickItem *shownName = view.find("participantName_" + name);
                // The implicit width is what the name needs on one line. A label at least that
                // wide shows it whole.
                QVERIFY2(box(shownName).width() >= shownName->implicitWidth(), qPrintable(name + " is cut"));
                for (const QString &badge :
                     QStringList{"participantMicBadge_", "participantCameraBadge_", "participantShareBadge_"}) {
                    QQuickItem *item = view.find(badge + name);
                    if (item && view.isShown(item))
                        QVERIFY2(!box(item).intersects(box(avatar)) && !box(item).intersects(box(shownName)),
                                 qPrintable(badge + name));
                }
            }
            QVERIFY2(columns.size() == 4,
                     qPrintable(QStringLiteral("%1 columns, panel %2").arg(columns.size()).arg(panelOpen)));
        }
    }

    // Rows of one list line up: the settings' switches at one right edge, the choice rows' titles at
    // one x, the members sheet's header buttons at the sheet's right edge; wide and narrow.
    void sheetRowsLineUp()
    {
        const auto box = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        // Several rows share one object name, and find() gives a single item. This walk collects
        // every shown item with the name, in the order of the item tree.
        const auto shown = [](QmlViewFixture &view, const QString &name) {
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                if (item->objectName() == name && view.isShown(item))
                    found << item;
                for (QQuickItem *child : item->childItems())
                    collect(child);
            };
            collect(view.window()->contentItem());
            return found;
        };
        for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
            const QString where = QString::number(size.width());
            QmlViewFixture view(size);
            QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
            auto *s = page->property("communityState").value<CommunityScreenState *>();
            s->rail()->selectServer("main_server");

            s->settings()->showCommunitySettings();
            QVERIFY(view.waitForText("Bildirim Ayarları"));
            QVERIFY(view.scrollIntoView("settingsSwitch"));
            view.settle();
            const QList<QQuickItem *> switches = shown(view, "settingsSwitch");
            QCOMPARE(switches.size(), 2);
            // Equal right edges show that a longer label in one row does not push its switch out
            // of line with the other.
            QCOMPARE(box(switches[0]).right(), box(switches[1]).right());
            // At least 8 px have to stay free between the switch and the edge of the sheet.
            QVERIFY2(box(switches[0]).right() <= box(view.find("bottomSheet")).right() - 8, qPrintable(where));
            overlays().close();

            s->rail()->showAddCommunityDialog();
            QVERIFY(view.waitForText("Topluluk Ekle"));
            view.settle();
            const QList<QQuickItem *> titles = shown(view, "choiceTitle");
            QCOMPARE(titles.size(), 2);
            QVERIFY2(box(titles[0]).left() == box(titles[1]).left(), qPrintable(where));
            overlays().close();

            s->members()->showMemberManagement();
            QVERIFY(view.waitForText("Üye Yönetimi"));
            view.settle();
            const QRectF sheet = box(view.find("bottomSheet"));
            const QRectF bulk = box(view.find("bulkActionsButton"));
            const QRectF invite = box(view.find("inviteMemberButton"));
            // The last header button stands within 16 px of the sheet's edge, so the title takes
            // the free room and not a gap on the right. The half pixel below allows for rounding
            // where the two buttons meet.
            QVERIFY2(sheet.right() - bulk.right() <= 16,
                     qPrintable(QStringLiteral("%1 from the edge at %2").arg(sheet.right() - bulk.right()).arg(where)));
            QVERIFY(invite.right() <= bulk.left() + 0.5);
            overlays().close();
        }
    }

    // A rail button's tooltip sits beside the rail, over no other rail button, and goes when the
    // pointer moves on to the next button or a dialog opens.
    void railTooltipsStayBesideTheRail()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->_joinCommunityWithCode("QWRT-MNZX-PLKV");
        const QStringList buttons = {"homeButton", "railButton_main_server", "railButton_private1",
                                     "addCommunityButton"};
        // A tooltip is a popup and not an item, so it cannot map its own box. Its position is
        // relative to its parent item, and mapping through that parent gives a box that can be
        // compared with the buttons. Without a parent the box is empty.
        const auto sceneBox = [&](QObject *object) {
            if (auto *item = qobject_cast<QQuickItem *>(object))
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            QQuickItem *parent = object->property("parent").value<QQuickItem *>();
            const QRectF local(object->property("x").toReal(), object->property("y").toReal(),
                               object->property("width").toReal(), object->property("height").toReal());
            return parent ? parent->mapRectToScene(local) : QRectF();
        };
        QObject *previousTip = nullptr;
        for (const QString &name : buttons) {
            QQuickItem *button = view.find(name);
            QVERIFY2(button, qPrintable(name));
            // Moves the pointer without a click, as the tip answers to hovering alone. The move to
            // the next button is also what has to take the last tip away.
            QTest::mouseMove(view.window(), sceneBox(button).center().toPoint());
            QObject *tip = view.findObject(name + "Tip");
            QVERIFY2(tip, qPrintable(name));
            QTRY_VERIFY2(tip->property("visible").toBool(), qPrintable(name));
            const QRectF tipBox = sceneBox(tip);
            // The button itself is in the list too, so the tip may not cover even the one it
            // belongs to.
            for (const QString &other : buttons)
                QVERIFY2(!tipBox.intersects(sceneBox(view.find(other))), qPrintable(name + " over " + other));
            if (previousTip)
                QTRY_VERIFY2(!previousTip->property("visible").toBool(), qPrintable(name));
            previousTip = tip;
        }
        // A dialog opened from the hovered button hides its tip.
        QVERIFY(view.click("addCommunityButton"));
        // The last tip in the loop was that of the add button, so this pointer now refers to the
        // tip of the button just clicked.
        QTRY_VERIFY(!previousTip->property("visible").toBool());
    }

    // The create dialog's choices: each radio beside its texts, never over the subtitle; the
    // rename dialog's field keeps its label once it holds text. Wide and narrow windows.
    void dialogLayouts()
    {
        for (const int width : {1100, 360}) {
            QmlViewFixture view(QSize(width, 720));
            QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
            auto *s = page->property("communityState").value<CommunityScreenState *>();
            s->rail()->showAddCommunityDialog();
            QVERIFY(view.click("choice_create"));
            QVERIFY(view.waitForText("Gizlilik Ayarları"));
            view.settle();
            for (const QString &choice : {QStringLiteral("openChoice"), QStringLiteral("secretChoice")}) {
                QQuickItem *delegate = view.find(choice);
                QQuickItem *subtitle = view.find(choice + "Subtitle");
                QVERIFY2(delegate && subtitle, qPrintable(choice));
                // The radio sign is a part of the control and is reached through its indicator
                // property, as it has no object name to search for.
                auto *indicator = delegate->property("indicator").value<QQuickItem *>();
                QVERIFY(indicator);
                const QRectF radio = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
                const QRectF text = subtitle->mapRectToScene(QRectF(0, 0, subtitle->width(), subtitle->height()));
                QVERIFY2(!radio.intersects(text), qPrintable(choice + " at " + QString::number(width)));
                const QRectF own = delegate->mapRectToScene(QRectF(0, 0, delegate->width(), delegate->height()));
                // Staying clear of the radio is not enough: a subtitle that runs out of its row
                // would meet the row below.
                QVERIFY2(own.contains(text), qPrintable(choice + " subtitle outside its row"));
            }
            QVERIFY(view.click("cancelButton"));
            QTRY_VERIFY(!overlays().topOverlay());

            s->rail()->selectServer("main_server");
            s->settings()->showEditCommunityNameDialog();
            QVERIFY(view.waitForText("Topluluk Adını Değiştir"));
            QVERIFY(view.findText("Yeni topluluk adı"));
            QQuickItem *field = view.find("dialogField");
            QCOMPARE(field->property("text").toString(), QStringLiteral("Tolvix"));
            // A one-line name in a field one line tall, its text inside the frame's padding.
            const QFontMetricsF metrics(field->property("font").value<QFont>());
            // The limit is two lines of the field's own font and 8 px of padding above and below.
            // A field that had grown to two lines would reach it, whatever the size of the font
            // is.
            QVERIFY2(field->height() < 2 * metrics.height() + 16, qPrintable(QString::number(field->height())));
            QVERIFY(field->property("leftPadding").toReal() >= 8 && field->property("topPadding").toReal() >= 8);
            overlays().close();
        }
    }

    // A join that fails says why: no microphone, or the microphone refused.
    void failedJoinSaysWhy()
    {
        QmlViewFixture view;
        CommunityScreenState *s = showGeneralVoiceChannel(view);
        QVERIFY(s);
        // Each case holds whether a microphone exists, whether its use is granted, and the whole
        // notice expected. The first has the permission but no device, so the two reasons cannot
        // be mixed up.
        const QList<std::tuple<bool, bool, QString>> cases = {
            {false, true, "Kanala katılırken hata oluştu: Mikrofon bulunamadı"},
            {true, false, "Kanala katılırken hata oluştu: Mikrofon izni reddedildi"},
        };
        for (const auto &[microphone, granted, shown] : cases) {
            // The sources and the permission are read at the join, so changing them between two
            // clicks is enough and the view is kept.
            f->sources->options().microphone = microphone;
            permission->grant = granted;
            QVERIFY(view.click("joinButton"));
            QVERIFY2(view.waitForText(shown, 8000), qPrintable(shown));
            QVERIFY(!s->voice()->isConnected());
            // The failed join has to be cleared away completely, because the second case uses the
            // same button and needs the service back at its start.
            QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
            overlays().clearSnackBars();
        }
    }

    // Space keeps reaching push-to-talk in the main shell after a page above (the audio settings)
    // or a dialog has closed, without a click on the screen first.
    void spaceWorksAfterThePageAboveCloses()
    {
        QmlViewFixture view;
        QQuickItem *shellPage = view.loadPage(core::Screen::type("MainScreen"));
        QVERIFY(shellPage);
        // The state object of the shell is found among the page's children. The tab chosen through
        // it loads the community screen inside the shell, not as a page of its own.
        auto *shell = shellPage->findChild<MainScreenState *>();
        QVERIFY(shell);
        shell->_selectTab(1);
        QTRY_VERIFY(view.find("communityScreen"));
        QQuickItem *screen = view.find("communityScreen");
        auto *s = screen->property("communityState").value<CommunityScreenState *>();
        QVERIFY(s);
        // Sends a full press and release and reports whether the key was held in between and free
        // afterwards. As the release is sent in any case, a failed try leaves no key down, and the
        // waits below can repeat it.
        const auto spaceReaches = [&] {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
            QCoreApplication::sendEvent(view.window(), &down);
            const bool held = s->voice()->isPushToTalkKeyDown();
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
            QCoreApplication::sendEvent(view.window(), &up);
            return held && !s->voice()->isPushToTalkKeyDown();
        };
        s->rail()->selectServer("main_server");
        QVERIFY(view.click("audioSettingsButton"));
        QVERIFY(view.waitForPages());
        QVERIFY(view.find("communityAudioSettingsScreen"));
        // Goes back to the shell without clicking anywhere or setting the focus, because the focus
        // has to return to the screen by itself.
        QVERIFY(core::Navigator::instance().pop());
        QVERIFY(view.waitForPages());
        QTRY_VERIFY(spaceReaches());

        s->rail()->showAddCommunityDialog();
        QVERIFY(view.click("cancelButton"));
        QTRY_VERIFY(!overlays().topOverlay());
        QTRY_VERIFY(spaceReaches());
    }

    // A person's road: create a community, add a voice channel, join it, hold Space with
    // push-to-talk on and be shown speaking; switch away and back, and leave from the panel.
    void joinTalkSwitchBackAndLeave()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        QVERIFY(view.click("addCommunityButton"));
        answer("ChoiceDialog", "create");
        answer("CreateCommunityDialog",
               QVariantMap{{"name", "Oyun Gecesi"}, {"description", ""}, {"isPrivate", false}});
        QVERIFY(view.click("addChannel_voice"));
        answer("AddChannelDialog", "Oyun Odası");
        QVERIFY(view.waitForText("oyun-odası"));
        const QString id = s->rail()->servers().last()->channels.last()->id;
        // A press on the row; the single tap acts after the double-click wait. The add-channel
        // dialog may still be fading out and take the first press, so press until it lands.
        const auto tapRow = [&] {
            if (!view.click("channel_" + id))
                return false;
            f->clock.advance(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
            return s->mainView() == QLatin1String("voice");
        };
        // Each try presses the row and moves the clock past the double-click wait, and it stops at
        // the first one that opens the voice view.
        QTRY_VERIFY(tapRow());
        QVERIFY(view.waitForText("Sesle Katılanlar (4)"));
        pushToTalkMode(true);
        QVERIFY(view.click("joinButton"));
        WAIT_FOR(voice().peerConnection() != nullptr);
        f->clock.advance(1000);
        WAIT_FOR(s->voice()->isConnected());
        QVERIFY(view.waitForText("Bağlı: oyun-odası"));
        page->forceActiveFocus();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &down);
        QVERIFY(voice().isCurrentUserSpeaking());
        f->clock.advance(2000);
        QVERIFY(s->voice()->participants()->records().first().toMap().value("isSpeaking").toBool());
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(view.window(), &up);
        QVERIFY(!voice().isCurrentUserSpeaking());

        // Another area, then back: a new screen that still offers the leave.
        core::Navigator::instance().clear();
        // Clearing the navigator marks the page for deletion later. Sending these events now
        // removes the old screen before the new one is loaded, so what follows is shown by the new
        // screen alone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(voice().channelState(), VoiceChannelState::connected);
        page = view.loadPage(core::Screen::type("CommunityScreen"));
        s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        // The new screen starts with its own list, and the community made above is not selected in
        // it. The name of the joined channel comes from the service, and with it the panel and its
        // leave button.
        QVERIFY(view.waitForText("Bağlı: oyun-odası"));
        QVERIFY(view.click("panelLeaveButton"));
        QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        QVERIFY(!s->voice()->isConnected());
    }

    // Every sheet, dialog and page of the area builds and shows its texts.
    void viewsBuild()
    {
        QmlViewFixture view;
        QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
        auto *s = page->property("communityState").value<CommunityScreenState *>();
        s->rail()->selectServer("main_server");
        const QVariantMap vip{{"name", "Ece"}, {"avatar", "E"}, {"role", "VIP"}, {"roleColor", QColor("purple")}};
        // Each case pairs the call that opens a view with a text found only once its content has
        // been built, so a sheet that opens empty does not pass.
        const QList<std::pair<std::function<void()>, QString>> cases = {
            {[&] { s->channels()->showServerMenu(); }, "Üyeleri Yönet"},
            {[&] { s->channels()->showChannelManagement(); }, "Kanal Yönetimi"},
            {[&] { s->settings()->showCommunitySettings(); }, "Bildirim Ayarları"},
            {[&] { s->settings()->showEditCommunityNameDialog(); }, "Topluluk Adını Değiştir"},
            {[&] { s->settings()->showChangeAvatarDialog(); }, "Bu özellik yakında eklenecek."},
            {[&] { s->settings()->showPrivacySettings(); }, "Davete Özel"},
            {[&] { s->settings()->showDefaultRoleSettings(); }, "Sınırlı izinler"},
            {[&] { s->settings()->generateInviteLink(); }, "Bu link 7 gün geçerlidir ve 50 kişi katılabilir."},
            {[&] { s->settings()->showInviteDialog(); }, "Davet linki: tolvix.online/invite/abc123"},
            {[&] { s->members()->showMemberManagement(); }, "Tolvix - 0 üye"},
            {[&] { s->members()->handleMemberAction("role", vip); }, "Ece - Rol Yönetimi"},
            {[&] { s->members()->handleMemberAction("timeout", vip); }, "Susturma süresi seçin:"},
            {[&] { s->members()->handleMemberAction("ban", vip); },
             "Ece kullanıcısını topluluktan yasaklamak istediğinizden emin misiniz?"},
            {[&] { s->members()->showInviteMemberDialog(); }, "Geçici Davet"},
            {[&] { s->members()->showBulkMemberActions(); }, "Üye Listesi Dışa Aktar"},
            {[&] { s->rail()->joinPublicCommunity("public2"); }, "💻 Teknoloji Hub topluluğuna katıl"},
            {[&] { s->rail()->showAddCommunityDialog(); }, "Davet Koduyla Katıl"},
        };
        for (const auto &[open, text] : cases) {
            open();
            QVERIFY2(view.waitForText(text), qPrintable(text));
            // Some calls open one overlay over another, so everything is closed before the next
            // case and no text is found in a view left from the last one.
            while (overlays().close()) {}
            QCoreApplication::processEvents();
            view.settle();
        }
        // One streamer is given so that the watching page has a tile to click. Page and voice view
        // share this list.
        s->voice()->setStreamers(
            {QVariantMap{{"id", "1"}, {"name", "Yayıncı"}, {"avatar", "Y"}, {"hasCamera", true}, {"isMuted", false}}});
        s->voice()->openBulkWatchingWindow();
        QVERIFY(view.waitForText("1 Yayıncı Canlı"));
        QVERIFY(view.waitForPages());
        view.settle();
        if (!qEnvironmentVariableIsEmpty("TOLVIX_SCREENSHOT_DIR"))
            view.grab().save(qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR") + "/bulk.png");
        QVERIFY(view.click("tileFullscreen"));
        QVERIFY(view.waitForText("Yayıncı - Tam Ekran"));
        while (overlays().close()) {}
        QCoreApplication::processEvents();
        core::Navigator::instance().pop();
        tapOnce(*s, "general_text");
        // Opens the chat as a page of its own above the community screen. The channel has to be
        // selected first, because the page takes its name from it.
        s->channels()->openChannelChat();
        QVERIFY(view.waitForPages());
        QVERIFY(view.findText("genel"));
    }

#ifdef TOLVIX_PICTURES
    // The voice view at both window sizes, light and dark: community_screen_pictures sizes.
    void sizes()
    {
        const QString dir = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
        // The pictures are the whole purpose of this function, so a missing folder is a failure
        // here, while noticeStandsBesideTheSheetAndItsDialog simply does without them.
        QVERIFY2(!dir.isEmpty(), "TOLVIX_SCREENSHOT_DIR=<folder> names where the pictures go");
        for (const bool dark : {false, true})
            for (const QSize size : {QSize(1100, 860), QSize(360, 480)}) {
                core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
                const QString name = QString::number(size.width()) + (dark ? "_dark" : "_light");
                QmlViewFixture view(size);
                QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
                auto *s = page->property("communityState").value<CommunityScreenState *>();
                QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
                view.settle();
                QVERIFY(view.grab().save(dir + "/directory_" + name + ".png"));
                s->rail()->selectServer("main_server");
                tapOnce(*s, "voice_general");
                QVERIFY(view.waitForText("Sesle Katılanlar (4)"));
                // Real time has to pass for the animations, which do not follow the manual clock.
                // A picture taken earlier would show the view half way.
                QTest::qWait(400);
                view.settle();
                QVERIFY(view.grab().save(dir + "/voice_" + name + ".png"));
                joinShown(*s);
                QTest::qWait(400);
                view.settle();
                QVERIFY(view.grab().save(dir + "/joined_" + name + ".png"));
                s->voice()->leaveConnectedChannel();
                // The service is shared by the rounds. The next view must start without a joined
                // channel, or its picture before the join would show one.
                QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
                overlays().clearSnackBars();
            }
    }

    // Pictures for a person to judge: community_screen_pictures screenshots, with
    // TOLVIX_SCREENSHOT_DIR=<folder>.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("TOLVIX_SCREENSHOT_DIR");
        QVERIFY2(!dir.isEmpty(), "TOLVIX_SCREENSHOT_DIR=<folder> names where the pictures go");
        for (const bool dark : {false, true}) {
            core::Theme::instance().setMode(dark ? core::Theme::Mode::Dark : core::Theme::Mode::Light);
            const QString suffix = dark ? "_dark.png" : "_light.png";
            QmlViewFixture view(QSize(1280, 800));
            QQuickItem *page = view.loadPage(core::Screen::type("CommunityScreen"));
            auto *s = page->property("communityState").value<CommunityScreenState *>();
            QVERIFY(view.waitForText("Herkese Açık Topluluklar"));
            QTest::qWait(500);
            view.settle();
            QVERIFY(view.grab().save(dir + "/directory" + suffix));
            // Created directly and not secret, so no dialog with a code stands in front of the
            // next picture.
            s->rail()->_createNewCommunity("Oyun Gecesi", "", false);
            s->channels()->showAddChannelDialog("voice");
            QTRY_COMPARE(topName(), QStringLiteral("AddChannelDialog"));
            view.settle();
            view.grab().save(dir + "/add_channel" + suffix);
            overlays().close(QStringLiteral("Oyun Odası"));
            const QString voiceId = s->rail()->servers().last()->channels.last()->id;
            tapOnce(*s, voiceId);
            joinShown(*s);
            pushToTalkMode(true);
            // The key is pressed without its release, so the picture below shows the user
            // speaking. The clock step after it lets the speaking marks refresh.
            s->voice()->_handleKeyEvent(Qt::Key_Space, true, false, false);
            s->voice()->toggleCommunityPanel();
            f->clock.advance(2000);
            QTest::qWait(400);
            view.settle();
            view.grab().save(dir + "/voice" + suffix);
            // Ends the hold before the view changes to the text channel, where the pictures are no
            // longer about talking.
            s->voice()->_handleKeyEvent(Qt::Key_Space, false, false, false);
            tapOnce(*s, s->rail()->servers().last()->channels.first()->id);
            QVERIFY(view.waitForText("genel kanalında mesaj gönder... (Enter ile gönder)"));
            // The message contains markup, so the picture shows how the chat draws such a text.
            QVERIFY(view.typeText("messageField", "Merhaba <b>herkes</b>"));
            QVERIFY(view.click("sendButton"));
            view.settle();
            view.grab().save(dir + "/chat" + suffix);
            s->settings()->showCommunitySettings();
            QTest::qWait(400);
            view.settle();
            view.grab().save(dir + "/settings" + suffix);
            overlays().close();
            s->channels()->showServerMenu();
            QTest::qWait(300);
            // The server menu gives the chosen entry as its result. Answering with this one opens
            // the question about leaving, which is pictured and then declined so that the
            // community stays.
            overlays().close(QStringLiteral("leave"));
            QTest::qWait(400);
            view.settle();
            view.grab().save(dir + "/leave" + suffix);
            overlays().close(false);
            s->voice()->leaveConnectedChannel();
            QTRY_COMPARE(voice().channelState(), VoiceChannelState::disconnected);
        }
    }
#endif
};

// Provides main() with an application object and runs the private slots in their order. The class
// with its Q_OBJECT stands in a source file, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestCommunityScreen)
#include "test_community_screen.moc"
