#pragma once
#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QCoroTask>
#include <functional>
#include <optional>

class QQuickWindow;

// The platform's image picking (camera or gallery) and square cropping. Both hand back the path
// of a new image file, or nothing when the person cancelled; a failure is a thrown Failure.
namespace platform {

enum class ImageSource { Camera, Gallery };

struct ImagePickOptions
{
    int maxWidth = 0;       // 0: no limit
    int maxHeight = 0;      // 0: no limit
    int imageQuality = 100; // JPEG quality 0-100 of the written copy
};

class ImagePicker
{
public:
    static constexpr const char *kind = "image_picker";
    virtual ~ImagePicker() = default;

    // One photo from the source, as a JPEG copy within the size limits; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImage(ImageSource source, ImagePickOptions options) = 0;
};

enum class CropAspectRatioPreset { Original, Square, Ratio3x2, Ratio4x3, Ratio16x9 };

struct ImageCropSettings
{
    QSizeF aspectRatio;           // empty: free
    int compressQuality = 90;     // JPEG quality of the result
    std::optional<QSize> maxSize; // none: the cropped pixels as they are
    QString title;
    QColor toolbarColor;
    QColor toolbarWidgetColor;
    bool lockAspectRatio = false;
    CropAspectRatioPreset initialPreset = CropAspectRatioPreset::Original;
    QList<CropAspectRatioPreset> presets;
    bool rectangleFrame = true; // false: circle
};

class ImageCropper
{
public:
    static constexpr const char *kind = "image_cropper";
    virtual ~ImageCropper() = default;

    // The part of the image the person chooses, as a JPEG file; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> cropImage(QString sourcePath, ImageCropSettings settings) = 0;
};

// --- Image work shared by the implementations (and tested on its own) ---

// The width / height ratio of a preset; for Original, the image's own ratio.
qreal presetRatio(CropAspectRatioPreset preset, QSize imageSize);
QString presetName(CropAspectRatioPreset preset); // "original", "square", "3x2", "4x3", "16x9"

// The largest rectangle of the given width / height ratio centred in an image of that size.
QRectF centredCropRegion(QSize imageSize, qreal ratio);

// Reads an image file (orientation applied), scales it down to fit the options' limits and writes
// it as JPEG into folder. Throws Failure when the file is not a readable image or cannot be written.
QString writePickedCopy(const QString &sourcePath, const ImagePickOptions &options, const QString &folder);

// Cuts region (in the image's pixels, clamped to it) out of the image, makes a locked ratio exact,
// fits maxSize and writes JPEG at compressQuality into folder. Throws Failure as writePickedCopy.
QString writeCroppedCopy(const QString &sourcePath, QRectF region, const ImageCropSettings &settings,
                         const QString &folder);

// Where the implementations write their files unless told otherwise (the per-user cache).
QString defaultImageFolder();

// --- The implementations on this system: dialogs shown in the application's window ---

// Finds the window a dialog belongs to: the focused Qt Quick window, else the first visible one.
using WindowFinder = std::function<QQuickWindow *()>;
QQuickWindow *findApplicationWindow();

// The platform's own dialog views (platform/qml, compiled into a library of their own that the
// first call loads), by file name: "GalleryDialog.qml", "CameraDialog.qml", "ImageCropDialog.qml".
QUrl dialogUrl(const QString &fileName);

// Creates a QML component in the window's engine and waits for its answer. The component's root
// has a signal `done(var result)`; a null or undefined result means cancelled, and a map with an
// "error" entry is a failure with that text. The component is opened with open() and destroyed
// once it has answered. Throws Failure when there is no window or the component cannot be made.
QCoro::Task<QVariant> presentQuickDialog(QQuickWindow *window, QUrl url, QVariantMap properties);

// The gallery through a file dialog, the camera through the platform's first camera (CameraCapture)
// where one exists.
class QuickImagePicker : public ImagePicker
{
public:
    explicit QuickImagePicker(QString folder = defaultImageFolder(), WindowFinder findWindow = findApplicationWindow);
    QCoro::Task<std::optional<QString>> pickImage(ImageSource source, ImagePickOptions options) override;

private:
    QString m_folder;
    WindowFinder m_findWindow;
};

// The crop through the platform's crop dialog (ImageCropDialog.qml), which answers with the chosen
// region in the image's pixels: {x, y, width, height}. Its toolbar takes the settings' colours.
class QuickImageCropper : public ImageCropper
{
public:
    explicit QuickImageCropper(QString folder = defaultImageFolder(), WindowFinder findWindow = findApplicationWindow);
    QCoro::Task<std::optional<QString>> cropImage(QString sourcePath, ImageCropSettings settings) override;

private:
    QString m_folder;
    WindowFinder m_findWindow;
};

} // namespace platform
