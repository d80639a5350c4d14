/*
 * Lets a person pick or crop an image in a QML dialog and writes the outcome as a new JPEG file.
 * pickImage() and cropImage() each find a window, build the dialog's initial properties and await
 * presentQuickDialog(), which turns the dialog's one done signal into a value or a Failure. An
 * empty answer ends as nullopt. Otherwise the file passes through readImage(), scaling or cutting,
 * freshPath() and writeJpeg(), which run synchronously and know nothing of dialogs.
 */
#include "images/image_picker.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QLibrary>
#include <QJSValue>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QCoroSignal>
#include <dlfcn.h>
#include <memory>

#include "camera/camera_capture.h"
#include "foundation/failure.h"
#include "foundation/registry.h"
#include "images/dialog_camera.h"
#include "foundation/log.h"
#include "foundation/scheduler.h"

namespace platform {

qreal presetRatio(CropAspectRatioPreset preset, QSize imageSize)
{
    switch (preset) {
    case CropAspectRatioPreset::Original:
        // A height of zero cannot be divided by, so such a size counts as square.
        return imageSize.height() > 0 ? qreal(imageSize.width()) / imageSize.height() : 1.0;
    case CropAspectRatioPreset::Square:
        return 1.0;
    case CropAspectRatioPreset::Ratio3x2:
        return 3.0 / 2.0;
    case CropAspectRatioPreset::Ratio4x3:
        return 4.0 / 3.0;
    case CropAspectRatioPreset::Ratio16x9:
        return 16.0 / 9.0;
    }
    return 1.0;
}

QString presetName(CropAspectRatioPreset preset)
{
    switch (preset) {
    case CropAspectRatioPreset::Original:
        return QStringLiteral("original");
    case CropAspectRatioPreset::Square:
        return QStringLiteral("square");
    case CropAspectRatioPreset::Ratio3x2:
        return QStringLiteral("3x2");
    case CropAspectRatioPreset::Ratio4x3:
        return QStringLiteral("4x3");
    case CropAspectRatioPreset::Ratio16x9:
        return QStringLiteral("16x9");
    }
    return {};
}

QRectF centredCropRegion(QSize imageSize, qreal ratio)
{
    const qreal width = imageSize.width();
    const qreal height = imageSize.height();
    // A ratio of zero or less means no constraint, so the whole area comes back; this also keeps
    // the divisions below away from zero.
    if (ratio <= 0 || width <= 0 || height <= 0)
        return QRectF(0, 0, width, height);
    // An image wider than the ratio keeps its full height, any other keeps its full width. 400x300
    // at ratio 1 gives 300x300 at (50, 0); at 16:9 it gives 400x225 at (0, 37.5).
    QSizeF fitted = width / height > ratio ? QSizeF(height * ratio, height) : QSizeF(width, width / ratio);
    return QRectF(QPointF((width - fitted.width()) / 2, (height - fitted.height()) / 2), fitted);
}

namespace {

QImage readImage(const QString &path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so size and pixels are those of the upright
    // picture. cropImage() and writeCroppedCopy() both read through here and therefore agree on
    // coordinates.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw Failure(QStringLiteral("Resim okunamadı: ") + reader.errorString(), QStringLiteral("invalid_image"));
    return image;
}

// A limit side of zero or less falls back to the image's own side, and an image is never enlarged.
// 4000x3000 with the limit 1000x0 is fitted into 1000x3000 and becomes 1000x750.
QImage scaledToFit(const QImage &image, QSize limit)
{
    const int maxWidth = limit.width() > 0 ? limit.width() : image.width();
    const int maxHeight = limit.height() > 0 ? limit.height() : image.height();
    if (image.width() <= maxWidth && image.height() <= maxHeight)
        return image;
    return image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A name nobody else has written in folder: <prefix>_<ms>.jpg, with a counter on a clash.
QString freshPath(const QString &folder, const QString &prefix)
{
    if (!QDir().mkpath(folder))
        throw Failure(QStringLiteral("Klasör oluşturulamadı: ") + folder, QStringLiteral("write_failed"));
    const QString stem = QStringLiteral("%1/%2_%3").arg(folder, prefix).arg(core::scheduler().nowMs());
    QString path = stem + QStringLiteral(".jpg");
    // The name is only chosen here, not reserved on disk; both callers write the file at once,
    // before another name is asked for.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QStringLiteral("%1_%2.jpg").arg(stem).arg(n);
    return path;
}

// JPEG has no transparency: transparent pixels become white rather than black.
QString writeJpeg(const QImage &image, int quality, const QString &path)
{
    QImage opaque(image.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    {
        // The inner scope ends the painter before the writer reads the image.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QImageWriter writer(path, "jpeg");
    // Clamping means -1, which Qt would take as its default quality, becomes 0, and 150 becomes
    // 100.
    writer.setQuality(qBound(0, quality, 100));
    if (!writer.write(opaque))
        throw Failure(QStringLiteral("Resim yazılamadı: ") + writer.errorString(), QStringLiteral("write_failed"));
    return path;
}

// Tries the engine that made the window from QML, then the one a QQuickView carries, then that of
// the first content item that has one. Null means no QML is behind the window, and
// presentQuickDialog() then throws.
QQmlEngine *engineOf(QQuickWindow *window)
{
    if (QQmlEngine *engine = qmlEngine(window))
        return engine;
    if (auto *view = qobject_cast<QQuickView *>(window))
        return view->engine();
    for (QQuickItem *item : window->contentItem()->childItems())
        if (QQmlEngine *engine = qmlEngine(item))
            return engine;
    return nullptr;
}

// A value from QML's done(var) can arrive wrapped in a QJSValue. Unwrapped, a JavaScript object
// becomes a QVariantMap, which the later checks for null and for an "error" entry rely on.
QVariant plainValue(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QString localPath(const QVariant &answer)
{
    const QUrl url = answer.metaType() == QMetaType::fromType<QUrl>() ? answer.toUrl() : QUrl(answer.toString());
    return url.isLocalFile() ? url.toLocalFile() : answer.toString();
}

QQuickWindow *requireWindow(QQuickWindow *window)
{
    if (!window)
        throw Failure(QStringLiteral("Uygulama penceresi bulunamadı"), QStringLiteral("no_window"));
    return window;
}

// Relays a QML `done(var)` signal to a coroutine.
class DialogAnswer : public QObject
{
    Q_OBJECT
public:
    bool answered = false;
    QVariant result;

public slots:
    void take(const QVariant &value)
    {
        // Only the first answer counts, so the destruction of a dialog that has already answered
        // cannot replace its result with an empty one.
        if (answered)
            return;
        // Flag and result are stored before the signal, because the waiting coroutine reads them
        // when it resumes.
        answered = true;
        result = plainValue(value);
        emit finished();
    }
    // An invalid value means cancelled to the callers, so a dialog destroyed unanswered, for
    // instance with its window, ends the wait instead of leaving it hanging.
    void abandon() { take(QVariant()); }

signals:
    void finished();
};

} // namespace

QString writePickedCopy(const QString &sourcePath, const ImagePickOptions &options, const QString &folder)
{
    const QImage image = scaledToFit(readImage(sourcePath), QSize(options.maxWidth, options.maxHeight));
    return writeJpeg(image, options.imageQuality, freshPath(folder, QStringLiteral("picked")));
}

QString writeCroppedCopy(const QString &sourcePath, QRectF region, const ImageCropSettings &settings,
                         const QString &folder)
{
    const QImage image = readImage(sourcePath);
    QRectF bounded = region.intersected(QRectF(QPointF(0, 0), image.size()));
    // A region that is empty or lies wholly outside the image selects the whole image.
    if (bounded.isEmpty())
        bounded = QRectF(QPointF(0, 0), image.size());

    // Rounds outwards, so partly covered pixels are kept: a region from x 10.4 to 20.2 covers
    // columns 10 to 20.
    QRect pixels = bounded.toAlignedRect().intersected(image.rect());
    // isEmpty() is true as soon as one side is zero or less, so the division is never by zero; 0
    // stands for a free ratio.
    const qreal ratio =
        settings.aspectRatio.isEmpty() ? 0 : settings.aspectRatio.width() / settings.aspectRatio.height();
    if (settings.lockAspectRatio && ratio > 0) {
        // The frame the person drew is kept centred; rounding must not leave a 1-pixel skew.
        const QRectF fitted = centredCropRegion(pixels.size(), ratio).translated(pixels.topLeft());
        // The width is fixed in whole pixels first and the height follows from it. A 100x80
        // selection at 3:2 fits 100x66.7, which gives 100x67.
        int width = qMax(1, qFloor(fitted.width()));
        int height = qMax(1, qRound(width / ratio));
        // Raising a width below one pixel to 1 can push the height past the selection. Ratio 0.1
        // in 5x5 fits a width of 0.5, so width 1 asks for height 10; the height is capped at 5 and
        // the width worked out again as 1.
        if (height > pixels.height()) {
            height = pixels.height();
            width = qMax(1, qRound(height * ratio));
        }
        pixels =
            QRect(qRound(fitted.center().x() - width / 2.0), qRound(fitted.center().y() - height / 2.0), width, height);
        // Rounding around the centre can put the frame slightly over an edge. Sliding it back
        // keeps its size, where QImage::copy would fill the outside part with blank pixels.
        pixels.moveLeft(qBound(0, pixels.left(), image.width() - width));
        pixels.moveTop(qBound(0, pixels.top(), image.height() - height));
    }
    QImage cropped = image.copy(pixels);
    // The limit applies to the cut-out, not to the source image, and can only shrink it.
    if (settings.maxSize)
        cropped = scaledToFit(cropped, *settings.maxSize);
    return writeJpeg(cropped, settings.compressQuality, freshPath(folder, QStringLiteral("cropped")));
}

QString defaultImageFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QQuickWindow *findApplicationWindow()
{
    // A focused window that is not a Qt Quick one fails the cast, and the search goes on through
    // the top-level windows.
    if (auto *focused = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()))
        return focused;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
            return quick;
    return nullptr;
}

namespace {

// Loads the dialogs' library, which lies beside this one, once: its resources and compiled code are
// there from then on. A failure is logged; the dialog's URL then cannot be loaded and says so.
void loadDialogViews()
{
    // The static initialiser runs once per process, and a failed load is remembered too: later
    // calls do not try again.
    static const bool loaded = [] {
        Dl_info self{};
        // Given the address of a function in this library, dladdr names the file it was loaded
        // from, and the views library is looked for in that file's folder.
        if (!dladdr(reinterpret_cast<const void *>(&dialogUrl), &self) || !self.dli_fname) {
            core::log(QStringLiteral("❌ Dialog views not loaded: the platform library's folder is unknown"));
            return false;
        }
        // Held for the life of the process: a dialog's code may run until the program ends.
        static QLibrary views(QFileInfo(QString::fromLocal8Bit(self.dli_fname))
                                  .dir()
                                  .filePath(QStringLiteral(TOLVIX_PLATFORM_VIEWS_FILE)));
        if (!views.load()) {
            core::log(QStringLiteral("❌ Dialog views not loaded: ") + views.errorString());
            return false;
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace

QUrl dialogUrl(const QString &fileName)
{
    loadDialogViews();
    return QUrl(QStringLiteral("qrc:/platform/Tolvix/PlatformViews/qml/") + fileName);
}

QCoro::Task<QVariant> presentQuickDialog(QQuickWindow *window, QUrl url, QVariantMap properties)
{
    QQmlEngine *engine = engineOf(requireWindow(window));
    if (!engine)
        throw Failure(QStringLiteral("Uygulama penceresi bulunamadı"), QStringLiteral("no_window"));

    QQmlComponent component(engine);
    // The status is checked right after this call, so loading has to be finished by then; a
    // component still loading counts as a failure.
    component.loadUrl(url, QQmlComponent::PreferSynchronous);
    QObject *created =
        component.isReady() ? component.createWithInitialProperties(properties, engine->rootContext()) : nullptr;
    if (!created)
        throw Failure(QStringLiteral("İletişim kutusu açılamadı: ") + component.errorString(),
                      QStringLiteral("dialog_failed"));
    // Owned by the window's content (a closed window takes its dialog along), gone once answered.
    created->setParent(window->contentItem());
    // Without this the JavaScript garbage collector could delete the dialog while the coroutine
    // waits for it.
    QJSEngine::setObjectOwnership(created, QJSEngine::CppOwnership);
    // Runs on every way out, thrown failures included. The QPointer is null if the window has
    // already taken the dialog along, and deleteLater() is used because the coroutine may be
    // resuming from within the dialog's own signal.
    auto release = [](QPointer<QObject> *object) {
        if (*object)
            (*object)->deleteLater();
        delete object;
    };
    std::unique_ptr<QPointer<QObject>, decltype(release)> dialogGuard(new QPointer<QObject>(created), release);
    QObject *dialog = created;

    auto answer = std::make_unique<DialogAnswer>();
    // done is declared in QML, so it can only be connected by its text signature. A component
    // without it fails here instead of being waited for forever.
    if (!QObject::connect(dialog, SIGNAL(done(QVariant)), answer.get(), SLOT(take(QVariant))))
        throw Failure(QStringLiteral("İletişim kutusu yanıt vermiyor"), QStringLiteral("dialog_failed"));
    QObject::connect(dialog, &QObject::destroyed, answer.get(), &DialogAnswer::abandon);
    QMetaObject::invokeMethod(dialog, "open");

    // The dialog may already have answered inside open(). finished is emitted only once, so
    // awaiting it after that would never return.
    if (!answer->answered)
        co_await qCoro(answer.get(), &DialogAnswer::finished);
    const QVariant result = answer->result;
    // A crop region is a map as well, but it has no "error" entry and passes through as a normal
    // result.
    if (result.metaType() == QMetaType::fromType<QVariantMap>() && result.toMap().contains(QStringLiteral("error")))
        throw Failure(result.toMap().value(QStringLiteral("error")).toString(), QStringLiteral("dialog_error"));
    co_return result;
}

QuickImagePicker::QuickImagePicker(QString folder, WindowFinder findWindow)
    : m_folder(std::move(folder)), m_findWindow(std::move(findWindow))
{
}

QCoro::Task<std::optional<QString>> QuickImagePicker::pickImage(ImageSource source, ImagePickOptions options)
{
    // Copied before the first suspension; after it, no member of the picker is read.
    const QString folder = m_folder;
    QQuickWindow *window = requireWindow(m_findWindow());
    QVariant answer;
    if (source == ImageSource::Camera) {
        CameraCapture &capture = require<CameraCapture>();
        const QList<CameraDescription> cameras = co_await capture.availableCameras();
        if (cameras.isEmpty())
            throw Failure(QStringLiteral("Kamera bulunamadı"), QStringLiteral("no_available_camera"));
        auto camera =
            std::make_unique<DialogCamera>(capture.createController(cameras.first(), ResolutionPreset::high, false));
        QVariantMap properties{{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())},
                               {QStringLiteral("camera"), QVariant::fromValue(camera.get())}};
        // C++ does not allow co_await inside a catch handler, so the exception is kept here, the
        // camera is closed, and only then is the exception thrown on.
        std::exception_ptr failure;
        try {
            answer = co_await presentQuickDialog(window, dialogUrl(QStringLiteral("CameraDialog.qml")), properties);
        } catch (...) {
            failure = std::current_exception();
        }
        // The camera is released whatever the answer; a failure to release it changes nothing for the picture.
        try {
            co_await camera->close();
        } catch (...) {
        }
        if (failure)
            std::rethrow_exception(failure);
    } else {
        QVariantMap properties{{QStringLiteral("parentWindow"), QVariant::fromValue<QWindow *>(window)}};
        answer = co_await presentQuickDialog(window, dialogUrl(QStringLiteral("GalleryDialog.qml")), properties);
    }
    if (answer.isNull() || !answer.isValid())
        co_return std::nullopt;
    // Both sources end here: the chosen file is read and encoded again under a new name, and the
    // original stays where it is.
    co_return writePickedCopy(localPath(answer), options, folder);
}

QuickImageCropper::QuickImageCropper(QString folder, WindowFinder findWindow)
    : m_folder(std::move(folder)), m_findWindow(std::move(findWindow))
{
}

QCoro::Task<std::optional<QString>> QuickImageCropper::cropImage(QString sourcePath, ImageCropSettings settings)
{
    const QString folder = m_folder;
    QQuickWindow *window = requireWindow(m_findWindow());
    // Reading the image first makes an unreadable file fail before any dialog opens.
    const QSize imageSize = readImage(sourcePath).size();

    QStringList presets;
    for (CropAspectRatioPreset preset : settings.presets)
        presets << presetName(preset);
    // A usable ratio in the settings wins over the initial preset. Without one, the preset
    // Original on a 4000x3000 image gives the dialog about 1.33.
    const qreal ratio =
        settings.aspectRatio.isEmpty() ? 0 : settings.aspectRatio.width() / settings.aspectRatio.height();
    QVariantMap properties{
        {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())},
        {QStringLiteral("source"), QUrl::fromLocalFile(sourcePath)},
        {QStringLiteral("imageWidth"), imageSize.width()},
        {QStringLiteral("imageHeight"), imageSize.height()},
        {QStringLiteral("title"), settings.title},
        {QStringLiteral("aspectRatio"), ratio > 0 ? ratio : presetRatio(settings.initialPreset, imageSize)},
        {QStringLiteral("lockAspectRatio"), settings.lockAspectRatio},
        {QStringLiteral("presets"), presets},
        {QStringLiteral("initialPreset"), presetName(settings.initialPreset)},
        {QStringLiteral("circleFrame"), !settings.rectangleFrame},
    };
    // Colours the caller left unset keep the dialog's own.
    if (settings.toolbarColor.isValid())
        properties.insert(QStringLiteral("toolbarColor"), settings.toolbarColor);
    if (settings.toolbarWidgetColor.isValid())
        properties.insert(QStringLiteral("toolbarWidgetColor"), settings.toolbarWidgetColor);
    const QVariant answer =
        co_await presentQuickDialog(window, dialogUrl(QStringLiteral("ImageCropDialog.qml")), properties);
    if (answer.isNull() || !answer.isValid())
        co_return std::nullopt;
    const QVariantMap region = answer.toMap();
    // Missing entries read as 0, which makes the rectangle empty and so keeps the whole image.
    const QRectF rect(region.value(QStringLiteral("x")).toReal(), region.value(QStringLiteral("y")).toReal(),
                      region.value(QStringLiteral("width")).toReal(), region.value(QStringLiteral("height")).toReal());
    co_return writeCroppedCopy(sourcePath, rect, settings, folder);
}

} // namespace platform

#include "image_picker.moc"
