/*
 * Starts GStreamer on demand, builds elements and bins that throw a Failure instead of returning
 * null, and carries events from GStreamer's threads to a QObject's thread. Both builders run the
 * one-time start first, so their callers need no set-up. A bus error travels from onBusMessage
 * through UiGate::post into the target's event loop, and the handler runs there.
 */
#include "gst_support.h"

#include <QMetaObject>

#include "media/gst_registry.h"

namespace media {

void ensureGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        leavePartialStart();
    });
}

GstElement *makeElement(const char *factory, const char *name)
{
    ensureGStreamer();
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        throw Failure(QStringLiteral("GStreamer element %1 is not installed").arg(QLatin1String(factory)));
    return element;
}

GstElement *makeBin(const QString &description)
{
    ensureGStreamer();
    GError *error = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!bin) {
        const QString message = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown");
        g_clear_error(&error);
        throw Failure(QStringLiteral("Cannot build media pipeline: %1").arg(message));
    }
    g_clear_error(&error); // a recoverable warning still yields a bin
    return bin;
}

void UiGate::post(std::function<void()> work)
{
    // The lock spans the posting, so close() cannot return while another thread still uses
    // m_target. Being queued, the work does not run inside post() itself.
    std::lock_guard lock(m_mutex);
    if (m_target)
        QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
}

void UiGate::close()
{
    std::lock_guard lock(m_mutex);
    m_target = nullptr;
}

namespace {
struct BusWatch
{
    std::shared_ptr<UiGate> gate;
    BusErrorHandler handler;
};

GstBusSyncReply onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        auto *watch = static_cast<BusWatch *>(data);
        GError *error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("media error");
        g_clear_error(&error);
        // Handler and text are copied into the work, since the watch may be deleted before the UI
        // thread gets to it.
        watch->gate->post([handler = watch->handler, text] { handler(text); });
    }
    return GST_BUS_PASS;
}
} // namespace

void watchBusErrors(GstElement *pipeline, std::shared_ptr<UiGate> gate, BusErrorHandler handler)
{
    GstBus *bus = gst_element_get_bus(pipeline);
    // The bus owns the BusWatch and deletes it through the notify when the handler goes.
    gst_bus_set_sync_handler(bus, onBusMessage, new BusWatch{std::move(gate), std::move(handler)},
                             [](gpointer data) { delete static_cast<BusWatch *>(data); });
    gst_object_unref(bus);
}

} // namespace media
