/*
 * Holds the shared machinery of the moderation logs: paging, filters, loading, card data for the
 * view and the actions on an entry. start asks once for admission and then loads the log page and
 * the statistics independently of each other. A load checks the whole reply before replacing
 * m_logs, has the subclass turn each entry into a card, and publish pushes the rows to the model
 * and signals the change. runAction sends one request per id at a time and reloads the list after
 * success. The coroutines run detached, so after each wait they test whether the object still
 * exists and they let no exception out.
 */
#include "moderation_list_state.h"

#include "screens/admin/admin_gate.h"

#include <QPointer>
#include <stdexcept>
#include <utility>

#include "core/ordered_record.h"
#include "core/overlay_host.h"
#include "core/screen.h"
#include "core/theme.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"
#include "services/admin_service.h"

using Json = ModerationListState::Json;

namespace {

QString txt(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A body that is not JSON carries the decoder's own text, as the other transport failures do.
class FormatException : public std::runtime_error
{
public:
    // Derives from std::runtime_error so that the loaders' std::exception handlers catch it along
    // with the other failures.
    explicit FormatException(const std::string &what) : std::runtime_error("FormatException: " + what) {}
};

Json parseBody(const QByteArray &body)
{
    try {
        // Parses from a pointer range, so the length comes from the byte array and not from a
        // terminator. An empty body fails here like any other text that is not JSON.
        return Json::parse(body.constData(), body.constData() + body.size());
    } catch (const std::exception &e) {
        throw FormatException(e.what());
    }
}

// A server's error page can be long (or a whole HTML document): the failure carries its start.
QString cappedBody(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // The limit counts UTF-16 units after decoding, not bytes. A shortened text is one character
    // longer than the limit because of the ellipsis.
    if (text.size() > ModerationListState::bodyTextLimit) {
        text.truncate(ModerationListState::bodyTextLimit);
        text += QChar(0x2026);
    }
    return text;
}

qint64 integerField(const Json &data, const char *key)
{
    // Presence is checked first, because looking up a missing key in a const object is not
    // allowed. A value such as 3.0 is a floating-point number in JSON terms and is refused.
    if (!data.contains(key) || !data[key].is_number_integer())
        throw Failure(txt("Invalid API reply: data.%1 is not an integer").arg(QLatin1String(key)));
    const Json &value = data[key];
    // The parser stores non-negative integers as unsigned, which can exceed the signed range; such
    // values are held at INT64_MAX instead of wrapping to a negative number.
    if (value.is_number_unsigned())
        return qint64(std::min<quint64>(value.get<quint64>(), quint64(INT64_MAX)));
    return value.get<qint64>();
}

int pageNumber(qint64 value)
{
    // Clamps before narrowing, so 5000000000 becomes 2147483647 and not some unrelated page.
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

} // namespace

// The model identifies rows by "id", the key that publish adds to each card, and is owned by this
// object.
ModerationListState::ModerationListState(QObject *parent)
    : QObject(parent), m_cardList(new RecordListModel({}, txt("id"), this))
{
}

ModerationListState::~ModerationListState() = default;

// ---- values as the cards show them

bool ModerationListState::has(const Json &entry, const char *key)
{
    // The order matters: contains needs an object to find anything, and the null test may only
    // look at a key that exists.
    return entry.is_object() && entry.contains(key) && !entry[key].is_null();
}

QString ModerationListState::valueText(const Json &value)
{
    // Strings are taken as they are, since dump would put quotes around them.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Maps and lists read as the debug lines write records: "{name: Yeni, tags: [a, b]}".
    if (value.is_object() || value.is_array()) {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts << (value.is_object() ? QString::fromStdString(it.key()) + QStringLiteral(": ") : QString())
                    + valueText(*it);
        const QString joined = parts.join(QStringLiteral(", "));
        return value.is_object() ? u'{' + joined + u'}' : u'[' + joined + u']';
    }
    // Numbers, booleans and null are left: 12 reads "12" and true reads "true".
    return QString::fromStdString(value.dump());
}

QString ModerationListState::field(const Json &entry, const char *key, const QString &fallback)
{
    // A null counts as missing and gives the fallback; an empty string is a value and is shown as
    // such.
    return has(entry, key) ? valueText(entry[key]) : fallback;
}

QString ModerationListState::entryTime(const Json &entry)
{
    // Stays invalid when the timestamp is missing, not a string or unreadable. The current local
    // time then takes its place, so a card never lacks a time.
    QDateTime time;
    if (has(entry, "timestamp") && entry["timestamp"].is_string()) {
        try {
            time = parseIsoDateTime(QString::fromStdString(entry["timestamp"].get<std::string>()));
        } catch (const std::exception &) {
        }
    }
    if (!time.isValid())
        time = core::scheduler().now().toLocalTime();
    // Shown in the zone it was written in.
    return time.toString(QStringLiteral("d/M/yyyy HH:mm"));
}

QString ModerationListState::statText(const char *key) const
{
    // Before the statistics arrive, or when the reply leaves this count out, the card shows 0.
    return m_stats.contains(key) ? valueText(m_stats[key]) : QStringLiteral("0");
}

QVariantMap ModerationListState::statCard(const QString &title, const QString &value, const char *icon,
                                          const char *colour)
{
    return {{txt("title"), title}, {txt("value"), value}, {txt("icon"), txt(icon)}, {txt("colour"), txt(colour)}};
}

QVariantMap ModerationListState::line(const QString &text, const char *style)
{
    return {{txt("kind"), txt("line")}, {txt("text"), text}, {txt("style"), txt(style)}};
}

QVariantMap ModerationListState::menuItem(const char *key, const QString &label, const char *icon, const char *colour)
{
    return {{txt("key"), txt(key)}, {txt("label"), label}, {txt("icon"), txt(icon)}, {txt("colour"), txt(colour)}};
}

const ModerationListState::EntryType *ModerationListState::findType(std::span<const EntryType> types,
                                                                    const QString &type)
{
    // Returns a pointer into the caller's table, so the table has to outlive the result; null
    // means an unknown type.
    for (const EntryType &candidate : types)
        if (type == QLatin1String(candidate.type))
            return &candidate;
    return nullptr;
}

QVariantMap ModerationListState::badgeFor(std::span<const EntryType> types, const QString &type,
                                          const char *unknownIcon)
{
    const EntryType *known = findType(types, type);
    return {{txt("label"), known ? txt(known->badge) : txt("Bilinmeyen")},
            {txt("icon"), txt(known ? known->icon : unknownIcon)},
            {txt("colour"), known ? txt(known->colour) : txt("grey")}};
}

QVariantList ModerationListState::typeOptions(std::span<const EntryType> types)
{
    // The first option has an empty value, and pageQuery skips empty filters, so choosing it asks
    // for all types.
    QVariantList options{QVariantMap{{txt("label"), txt("Tümü")}, {txt("value"), QString()}}};
    for (const EntryType &type : types)
        options << QVariantMap{{txt("label"), txt(type.filterLabel)}, {txt("value"), txt(type.type)}};
    return options;
}

void ModerationListState::rebuildCards()
{
    // Must run whenever m_logs is replaced and before the next publish, because cards and entries
    // are matched by position.
    m_cards.clear();
    for (const Json &entry : m_logs)
        m_cards << cardFor(entry);
}

void ModerationListState::publish()
{
    QVariantList rows;
    // Card i belongs to entry i. The entry's own id is added here, on a copy, so the subclasses
    // need not supply it.
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        QVariantMap row = m_cards.at(i).toMap();
        row.insert(txt("id"), field(m_logs.at(size_t(i)), "id"));
        rows << row;
    }
    m_cardList->setRecords(rows);
    m_notifier.notifyChanged();
}

void ModerationListState::snack(const QString &text, const QColor &colour)
{
    core::SnackBar bar;
    bar.text = text;
    bar.background = colour;
    core::OverlayHost::instance().showSnackBar(bar);
}

// ---- filters and paging

QString ModerationListState::filter(const QString &key) const
{
    return m_filters.value(key);
}

void ModerationListState::setFilter(const QString &key, const QString &value)
{
    // Keys the subclass does not list are ignored. Storing a value starts no load; that happens
    // when the filter dialog is applied.
    if (filterKeys().contains(key))
        m_filters.insert(key, value);
}

QString ModerationListState::pageQuery() const
{
    // Page and limit come first, then the filters that are set, in the order of filterKeys. With
    // page 2, communityId 42 and no type, the query starts with page=2 and ends with
    // communityId=42.
    QStringList parts{txt("page=") + QString::number(m_currentPage), txt("limit=") + QString::number(pageSize)};
    for (const QString &key : filterKeys()) {
        const QString value = m_filters.value(key);
        if (!value.isEmpty())
            parts << key + u'=' + AdminService::queryValue(value);
    }
    return parts.join(u'&');
}

void ModerationListState::startLoad()
{
    QCoro::Task<void> task = _loadLogs();
    Q_UNUSED(task);
}

void ModerationListState::startStats()
{
    QCoro::Task<void> task = _loadStats();
    Q_UNUSED(task);
}

void ModerationListState::start()
{
    // Sets the flag and reads its old value in one step, so a second call neither asks for
    // admission nor loads again.
    if (std::exchange(m_started, true))
        return;
    QCoro::Task<void> task = _checkAdminAndLoad();
    Q_UNUSED(task);
}

QCoro::Task<void> ModerationListState::_checkAdminAndLoad()
{
    QPointer<ModerationListState> self(this);
    const bool admin =
        co_await admitAdministrator(QPointer<QObject>(this), QString::fromLatin1(metaObject()->className()));
    // Nothing is requested until the person is admitted, and the page may have been closed during
    // the question.
    if (!self || !admin)
        co_return;
    startLoad();
    startStats();
}

void ModerationListState::refresh()
{
    startLoad();
    startStats();
}

void ModerationListState::retry()
{
    // Repeats the log request with the current page and filters; the statistics are left as they
    // are.
    startLoad();
}

void ModerationListState::previousPage()
{
    if (m_currentPage <= 1)
        return;
    // Changed before the load because pageQuery reads it. It stays changed if the load fails, so
    // retry asks for the same page.
    --m_currentPage;
    publish();
    startLoad();
}

void ModerationListState::nextPage()
{
    // Bounded by the page count of the last accepted reply.
    if (m_currentPage >= m_totalPages)
        return;
    ++m_currentPage;
    publish();
    startLoad();
}

void ModerationListState::clearFilters()
{
    QCoro::Task<void> task = _clearFilters();
    Q_UNUSED(task);
}

QCoro::Task<void> ModerationListState::_clearFilters()
{
    m_filters.clear();
    // The old page number belonged to the filtered list, so paging starts over.
    m_currentPage = 1;
    publish();
    co_await _loadLogs();
}

void ModerationListState::showFilterDialog()
{
    QCoro::Task<void> task = _showFilterDialog();
    Q_UNUSED(task);
}

QCoro::Task<void> ModerationListState::_showFilterDialog()
{
    QPointer<ModerationListState> self(this);
    try {
        QVariantMap properties = filterDialogProperties();
        properties.insert(txt("frame"), QVariant::fromValue<QObject *>(this));
        const QVariant answer = co_await core::OverlayHost::instance().showDialog(
            core::Screen::type(txt("ModerationFilterDialog"), properties));
        // Any other answer, including a dismissed dialog, starts no load.
        if (!self || answer.toString() != QLatin1String(applyAnswer))
            co_return;
        // A narrower filter may have fewer pages than the one now shown, so the first page is
        // requested.
        m_currentPage = 1;
        co_await _loadLogs();
    } catch (...) {
        // Loads report their own failures; nothing may escape a detached task.
    }
}

void ModerationListState::triggerMenu(int index, const QString &key)
{
    // The index comes from the view and is checked against the entries held now, which may be
    // fewer than when the row was drawn.
    if (index < 0 || index >= int(m_logs.size()))
        return;
    // A copy: a reload may replace the page while a dialog for this entry is open.
    const Json entry = m_logs[size_t(index)];
    menuTriggered(entry, key);
}

// ---- loads

QCoro::Task<void> ModerationListState::_loadLogs()
{
    QPointer<ModerationListState> self(this);
    // This part runs before the first wait, so the caller returns with the loading state already
    // published and an earlier error cleared.
    m_isLoading = true;
    m_hasError = false;
    publish();
    try {
        // The address is fixed here; page or filter changes made during the wait affect the next
        // load, not this one.
        const QUrl url = AdminService::apiUrl(logsPath() + u'?' + pageQuery());
        const AdminService::HttpReply reply = co_await AdminService::instance().send("GET", url);
        if (!self)
            co_return;
        if (reply.status != 200)
            throw Failure(txt("HTTP %1: %2").arg(reply.status).arg(cappedBody(reply.body)));
        const Json body = parseBody(reply.body);
        // The type is checked before get<bool>, so a malformed reply gives this message instead of
        // the JSON library's own.
        if (!body.is_object() || !body.contains("success") || !body["success"].is_boolean())
            throw Failure(txt("Invalid API reply: success is not a boolean"));
        if (!body["success"].get<bool>()) {
            const QString error = has(body, "error") ? valueText(body["error"]) : txt("null");
            throw Failure(txt("API returned error: ") + error);
        }
        if (!body.contains("data") || !body["data"].is_object())
            throw Failure(txt("Invalid API reply: data is not an object"));
        const Json &data = body["data"];
        if (!data.contains("logs") || !data["logs"].is_array())
            throw Failure(txt("Invalid API reply: data.logs is not a list"));
        // Entries and numbers are gathered in locals first. If one check fails, the entries, cards
        // and counts of the previous page all stay in place.
        std::vector<Json> logs;
        for (const Json &entry : data["logs"]) {
            if (!entry.is_object())
                throw Failure(txt("Invalid API reply: a log entry is not an object"));
            logs.push_back(entry);
        }
        const qint64 total = integerField(data, "total");
        const qint64 pages = integerField(data, "totalPages");
        const qint64 page = integerField(data, "page");
        m_logs = std::move(logs);
        m_totalCount = total;
        m_totalPages = pageNumber(pages);
        // The server's page number replaces the requested one, so the display follows what was
        // actually delivered.
        m_currentPage = pageNumber(page);
        // The reply that arrives last shows, even after an earlier overlapping load failed.
        m_hasError = false;
        rebuildCards();
    } catch (const std::exception &e) {
        // The failure may arrive after the page is gone; then there is nobody to tell.
        if (!self)
            co_return;
        m_hasError = true;
        m_errorMessage = failureText(e);
        publish();
        snack(loadFailureLeadIn() + m_errorMessage, core::Theme::instance().red());
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reached after success and after a reported failure alike, so the loading state ends in both
    // cases.
    m_isLoading = false;
    publish();
}

QCoro::Task<void> ModerationListState::_loadStats()
{
    QPointer<ModerationListState> self(this);
    try {
        const AdminService::HttpReply reply =
            co_await AdminService::instance().send("GET", AdminService::apiUrl(txt("/admin/stats")));
        // Statistics are an extra: a status other than 200 ends quietly, and the exceptions below
        // go to the log without a message on screen. The earlier numbers stay.
        if (!self || reply.status != 200)
            co_return;
        const Json body = parseBody(reply.body);
        if (!body.is_object() || !body.contains("success") || !body["success"].is_boolean())
            throw Failure(txt("Invalid API reply: success is not a boolean"));
        if (!body["success"].get<bool>())
            co_return;
        // An empty object stands in when the reply has no data or no section for this screen, and
        // statText then shows 0 for each count.
        Json section = Json::object();
        if (has(body, "data")) {
            const Json &data = body["data"];
            if (!data.is_object())
                throw Failure(txt("Invalid API reply: data is not an object"));
            if (has(data, statsSection())) {
                // Only this screen's part of the reply is kept, chosen by the name the subclass
                // returns.
                section = data[statsSection()];
                if (!section.is_object())
                    throw Failure(txt("Invalid API reply: data.%1 is not a map").arg(QLatin1String(statsSection())));
            }
        }
        m_stats = std::move(section);
        publish();
    } catch (const std::exception &e) {
        core::log(txt("Error loading stats: ") + failureText(e));
    } catch (...) {
    }
}

// ---- entry actions

QCoro::Task<void> ModerationListState::runAction(Action action)
{
    QPointer<ModerationListState> self(this);
    const std::optional<QString> segment = AdminService::pathSegment(action.id);
    // The mark is the id acted on, not the log entry. Two entries of one community share it, so a
    // delete is ignored while a suspension of that community is still under way.
    if (segment && m_running.contains(action.id))
        co_return; // already on its way: a second press decides nothing more
    // True while this call's mark is in m_running; the handler below uses it to remove the mark
    // exactly when it is still there.
    bool marked = false;
    try {
        // Without an id the path would name the whole collection.
        if (!segment)
            throw Failure(action.invalidIdMessage);
        m_running.insert(action.id);
        marked = true;
        // Published before sending so that the view can show the action as running.
        publish();
        const QString path = action.pathPrefix + *segment + action.pathSuffix;
        const QUrl url = action.onSuspendBase ? AdminService::communitySuspendUrl(path) : AdminService::apiUrl(path);
        const QByteArray body = QByteArray::fromStdString(action.body.dump());
        const AdminService::HttpReply reply = co_await AdminService::instance().send(action.method, url, body);
        // The object is gone, and its marks with it; no member may be touched from here on.
        if (!self)
            co_return;
        // Unmarked as soon as the reply is in, before it is judged, so the id is free again for
        // another try whatever the outcome.
        m_running.remove(action.id);
        marked = false;
        publish();
        if (reply.status != 200)
            throw Failure(action.statusFailure);
        // A 200 that says it did not do it is no success.
        Json answer;
        // The body is optional here: one that is empty or not JSON leaves answer null, and the
        // status 200 alone then counts as success.
        try {
            answer = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
        } catch (const std::exception &) {
        }
        // Only a literal JSON false matches; a missing success or one of another type does not
        // make the action fail. The server's own error text is preferred when there is one.
        if (answer.is_object() && answer.contains("success") && answer["success"] == false)
            throw Failure(has(answer, "error") ? valueText(answer["error"]) : action.statusFailure);
        snack(action.successText, action.successColour);
        // Brings the list up to date with what was done. A failure of this load is reported by
        // _loadLogs itself and does not turn the action into a failed one.
        co_await _loadLogs();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // Still set when sending itself threw. Without the removal, this id would stay blocked for
        // as long as the page is open.
        if (marked) {
            m_running.remove(action.id);
            publish();
        }
        snack(action.failureLeadIn + failureText(e), core::Theme::instance().red());
    } catch (...) {
    }
}
