#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include <gst/gst.h>

#include "foundation/failure.h"

// Small helpers shared by the media layer: lazy GStreamer start-up, element creation that fails
// loudly, and the hop from GStreamer's threads to the UI thread.
namespace media {

// Initialises GStreamer once, on first use (never at load time: start-up does not pay for it).
void ensureGStreamer();

// An element of the given factory; throws a Failure naming the missing plug-in.
GstElement *makeElement(const char *factory, const char *name = nullptr);
// A bin from a launch description with ghost pads for its unlinked pads; throws on a bad description.
GstElement *makeBin(const QString &description);

// Owns one GStreamer object reference.
struct GstUnref
{
    void operator()(gpointer object) const
    {
        if (object)
            gst_object_unref(object);
    }
};
template<class T> using GstRef = std::unique_ptr<T, GstUnref>;

// Forwards work from GStreamer threads to a QObject's (UI) thread. After close() nothing more is
// posted, and work already posted dies with the target object, so the owner closes the gate in its
// destructor before the GStreamer side can run again.
class UiGate
{
public:
    explicit UiGate(QObject *target) : m_target(target) {}
    void post(std::function<void()> work);
    void close();

private:
    std::mutex m_mutex;
    QObject *m_target;
};

// Where an element's error message goes once on the UI thread.
using BusErrorHandler = std::function<void(const QString &message)>;
// Watches a pipeline's bus for errors from any thread and reports them through the gate.
void watchBusErrors(GstElement *pipeline, std::shared_ptr<UiGate> gate, BusErrorHandler handler);

} // namespace media
