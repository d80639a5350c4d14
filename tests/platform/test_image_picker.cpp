/*
 * Checks how pictures are cropped, copied and picked, from the plain functions up to the dialogs.
 * The first tests call centredCropRegion, writeCroppedCopy and writePickedCopy directly and
 * measure the files they write. The later ones start a cropper or picker task, which opens a QML
 * dialog and stays suspended, then act as the user in that dialog and await the task for its
 * answer. An answer is the path of a new file in the output folder, nothing when the user cancels,
 * or a failure. The camera tests take their camera from the registry, so it has to be provided
 * before the pick.
 */
#include <QImageReader>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include "await_task.h"
#include "camera/test_camera_capture.h"
#include "foundation/failure.h"
#include "foundation/registry.h"
#include "foundation/scheduler.h"
#include "images/image_picker.h"
#include "qml_view_fixture.h"
#include "shown_video.h"

using test_support::awaitTask;
using test_support::failureOf;

namespace {

// A picture whose four quarters have different colours, so that a crop shows where it was cut.
QString writeQuarters(const QString &folder, QSize size, const QString &name = QStringLiteral("source.png"))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // With an odd size the halves round down, and the subtractions below give the right and bottom
    // quarters the pixel left over, so no part stays unpainted.
    const int w = size.width() / 2, h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    painter.end();
    const QString path = folder + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Offers five presets but locks the ratio to the square one, so the dialog has entries that it
// must show as disabled.
platform::ImageCropSettings squareSettings()
{
    platform::ImageCropSettings settings;
    settings.aspectRatio = QSizeF(1, 1);
    settings.compressQuality = 90;
    settings.title = QStringLiteral("Profil Fotoğrafını Düzenle");
    settings.toolbarColor = QColor(0x63, 0x66, 0xF1);
    settings.toolbarWidgetColor = Qt::white;
    settings.lockAspectRatio = true;
    settings.initialPreset = platform::CropAspectRatioPreset::Square;
    settings.presets = {platform::CropAspectRatioPreset::Original, platform::CropAspectRatioPreset::Square,
                        platform::CropAspectRatioPreset::Ratio3x2, platform::CropAspectRatioPreset::Ratio4x3,
                        platform::CropAspectRatioPreset::Ratio16x9};
    return settings;
}

// Asks the image reader, so a wrong file ending would not pass for the right format. The answer is
// empty when the file cannot be read as a picture.
QByteArray formatOf(const QString &path)
{
    QImageReader reader(path);
    return reader.format();
}

} // namespace

class ImagePickerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The tests never create this folder, so the functions that write into it have to.
    QString output() const { return m_dir->filePath(QStringLiteral("out")); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // The registry goes first, because a provided camera may still refer to a folder inside the
    // directory that is removed next.
    void cleanup()
    {
        platform::resetRegistry();
        m_dir.reset();
    }

    void centredRegions_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRectF>("region");
        // The largest square in 400 x 300 has side 300, and (400 - 300) / 2 = 50 is left on either
        // side.
        QTest::newRow("square of landscape") << QSize(400, 300) << 1.0 << QRectF(50, 0, 300, 300);
        QTest::newRow("square of portrait") << QSize(300, 400) << 1.0 << QRectF(0, 50, 300, 300);
        // The full width is kept: 400 / (16 / 9) = 225 high, starting at (300 - 225) / 2 = 37.5.
        // The region may therefore lie on half pixels.
        QTest::newRow("16:9 of 4:3") << QSize(400, 300) << 16.0 / 9 << QRectF(0, 37.5, 400, 225);
        // A ratio of zero means no fixed ratio and gives the whole picture.
        QTest::newRow("free") << QSize(400, 300) << 0.0 << QRectF(0, 0, 400, 300);
    }
    void centredRegions()
    {
        QFETCH(QSize, image);
        QFETCH(double, ratio);
        QFETCH(QRectF, region);
        QCOMPARE(platform::centredCropRegion(image, ratio), region);
    }

    void lockedCropIsAnExactSquareJpeg()
    {
        // The colours meet at x = 200 and y = 150, which the pixel checks below rely on.
        const QString source = writeQuarters(m_dir->path(), QSize(400, 300));
        // A frame a pixel off square, as dragging leaves it, straddling the red and green quarters.
        const QString path = platform::writeCroppedCopy(source, QRectF(100, 0, 201, 200), squareSettings(), output());
        QCOMPARE(formatOf(path), QByteArray("jpeg"));
        const QImage cropped(path);
        // The 201 x 200 frame has to lose its extra column, since a locked square must come out
        // exactly square.
        QCOMPARE(cropped.size(), QSize(200, 200));
        // The crop starts at x = 100, so x = 10 is 110 in the source (red) and x = 190 is about
        // 290 (green). JPEG is lossy, hence the tolerance.
        QVERIFY(qAbs(cropped.pixelColor(10, 10).red() - 255) < 30);    // red quarter
        QVERIFY(qAbs(cropped.pixelColor(190, 10).green() - 255) < 30); // green quarter

        // A frame reaching outside the picture is clamped to it.
        const QImage clamped(
            platform::writeCroppedCopy(source, QRectF(300, 200, 500, 500), squareSettings(), output()));
        // The frame starts at (300, 200) in a picture of 400 x 300, which leaves 100 x 100 inside.
        QCOMPARE(clamped.size(), QSize(100, 100));
    }

    void compressQualityIsApplied()
    {
        // A busy pattern compresses badly, so the file size depends strongly on the quality. A
        // plain picture would be small at either setting.
        QImage noisy(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                noisy.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        const QString source = m_dir->filePath(QStringLiteral("noisy.png"));
        noisy.save(source);
        platform::ImageCropSettings low = squareSettings();
        low.compressQuality = 10;
        const QString good = platform::writeCroppedCopy(source, QRectF(0, 0, 300, 300), squareSettings(), output());
        const QString poor = platform::writeCroppedCopy(source, QRectF(0, 0, 300, 300), low, output());
        // Two crops of one source must get different names, or the second would overwrite the
        // first and the size comparison would mean nothing.
        QVERIFY(good != poor);
        QVERIFY(QFileInfo(good).size() > 2 * QFileInfo(poor).size());
    }

    void pickedCopyFitsTheLimits()
    {
        platform::ImagePickOptions options{1024, 1024, 80};
        const QImage large(
            platform::writePickedCopy(writeQuarters(m_dir->path(), QSize(3000, 1500)), options, output()));
        // The width is the side that limits: 3000 shrinks to 1024, and half of that is 512, so the
        // proportions stay.
        QCOMPARE(large.size(), QSize(1024, 512));
        const QString small =
            platform::writePickedCopy(writeQuarters(m_dir->path(), QSize(200, 100), "small.png"), options, output());
        // A picture within the limits is not enlarged, but it is still written anew as JPEG.
        QCOMPARE(QImage(small).size(), QSize(200, 100));
        QCOMPARE(formatOf(small), QByteArray("jpeg"));
    }

    void transparencyBecomesWhite()
    {
        // JPEG has no transparency, and a fully transparent pixel is black underneath. Without a
        // white ground the copy would come out black.
        QImage clear(50, 50, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QString source = m_dir->filePath(QStringLiteral("clear.png"));
        clear.save(source);
        const QImage copy(platform::writePickedCopy(source, {}, output()));
        // Stays a little below 255 to allow for compression loss.
        QVERIFY(copy.pixelColor(25, 25).lightness() > 240);
    }

    void notAPictureFails()
    {
        const QString path = m_dir->filePath(QStringLiteral("notes.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        try {
            platform::writePickedCopy(path, {}, output());
            QFAIL("a text file was read as a picture");
        } catch (const Failure &failure) {
            // The code is what a program can test for; the text is meant for the user and is
            // checked only up to the part that varies.
            QCOMPARE(failure.code(), QStringLiteral("invalid_image"));
            QVERIFY(failure.toString().startsWith(QStringLiteral("Exception: Resim okunamadı: ")));
        }
    }

    void cropDialogAnswersASquare()
    {
        QmlViewFixture view;
        const QString source = writeQuarters(m_dir->path(), QSize(400, 300));
        platform::QuickImageCropper cropper(output(), [&] { return view.window(); });
        // The call runs until the dialog is up and then waits for the user. The task is kept, so
        // that the test can work the dialog before awaiting the answer.
        QCoro::Task<std::optional<QString>> crop = cropper.cropImage(source, squareSettings());

        QObject *dialog = view.findObject(QStringLiteral("imageCropDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(view.findText(QStringLiteral("Profil Fotoğrafını Düzenle")));
        // The starting frame is the centred square, the same figures as in the landscape row of
        // centredRegions.
        QCOMPARE(dialog->property("cropRect").toRectF(), QRectF(50, 0, 300, 300));
        QCOMPARE(dialog->property("toolbarColor").value<QColor>(), QColor(0x63, 0x66, 0xF1)); // the caller's
        // Locked: only the square preset is enabled, and it shows as chosen.
        QVERIFY(view.find(QStringLiteral("preset-square"))->isEnabled());
        QVERIFY(!view.find(QStringLiteral("preset-16x9"))->isEnabled());

        // Dragging the lower right corner in keeps the ratio.
        QMetaObject::invokeMethod(dialog, "resizeBy", Q_ARG(QVariant, 1), Q_ARG(QVariant, 1), Q_ARG(QVariant, -100),
                                  Q_ARG(QVariant, -30), Q_ARG(QVariant, QRectF(50, 0, 300, 300)));
        const QRectF resized = dialog->property("cropRect").toRectF();
        QCOMPARE(resized.width(), resized.height());
        // The corner opposite the dragged one must stay where it was.
        QCOMPARE(resized.topLeft(), QPointF(50, 0));

        QVERIFY(view.click(QStringLiteral("cropAcceptButton")));
        const std::optional<QString> path = awaitTask(std::move(crop));
        QVERIFY(path.has_value());
        // The frame is kept in pixels of the source picture, not of the screen, so its size is
        // also the size of the file.
        QCOMPARE(QImage(*path).size(), QSize(int(resized.width()), int(resized.height())));
        // The dialog goes away some time after the answer, so this is retried.
        QTRY_VERIFY(!view.findObject(QStringLiteral("imageCropDialog")));
    }

    void cancelledCropAnswersNothing()
    {
        QmlViewFixture view;
        platform::QuickImageCropper cropper(output(), [&] { return view.window(); });
        QCoro::Task<std::optional<QString>> crop =
            cropper.cropImage(writeQuarters(m_dir->path(), QSize(100, 100)), squareSettings());
        QTRY_VERIFY(view.find(QStringLiteral("cropCancelButton")));
        QVERIFY(view.click(QStringLiteral("cropCancelButton")));
        // Cancelling is an ordinary outcome: the task ends with an empty value and does not throw.
        QVERIFY(!awaitTask(std::move(crop)).has_value());
    }

    void galleryPicksThroughAFileDialog()
    {
        QmlViewFixture view;
        const QString source = writeQuarters(m_dir->path(), QSize(2048, 1024));
        platform::QuickImagePicker picker(output(), [&] { return view.window(); });
        QCoro::Task<std::optional<QString>> pick = picker.pickImage(platform::ImageSource::Gallery, {1024, 1024, 80});
        QObject *dialog = view.findObject(QStringLiteral("galleryDialog"));
        QVERIFY(dialog);
        // Points the dialog at the test's own folder, where the picture written above is the file
        // to be found.
        QVERIFY(dialog->setProperty("currentFolder", QUrl::fromLocalFile(m_dir->path())));
        // The person clicks the file in the dialog's list, then accepts.
        QVERIFY(view.waitForText(QStringLiteral("source.png")));
        QVERIFY(view.clickText(QStringLiteral("source.png")));
        // Lets the click take effect, so that accept finds the file selected.
        view.settle();
        QMetaObject::invokeMethod(dialog, "accept");
        const std::optional<QString> path = awaitTask(std::move(pick));
        QVERIFY(path.has_value());
        // The answer must be the reduced copy in the output folder, not the user's own file.
        QVERIFY(path->startsWith(output()));
        // Both sides of 2048 x 1024 are halved to fit the limit of 1024.
        QCOMPARE(QImage(*path).size(), QSize(1024, 512));
    }

    // The dialog shows the camera's live picture, painted by the view itself (offscreen: the software
    // scene graph, where Qt Multimedia's VideoOutput draws nothing), and it moves with the camera's
    // frames; "Fotoğraf Çek" answers with a copy of the picture taken, and the camera is released.
    void cameraDialogShowsTheLivePictureAndTakesAPhoto()
    {
        // The test camera's frames follow this clock, so the picture stands still until the test
        // advances it.
        core::ScopedManualScheduler clock;
        // Kept beside the registry's reference, so that the controllers it made can be examined
        // after the shot.
        auto camera =
            std::make_shared<platform::TestCameraCapture>(platform::TestCameraOptions(), m_dir->filePath("camera"));
        platform::provideInstance<platform::CameraCapture>(camera);
        QmlViewFixture view;
        platform::QuickImagePicker picker(output(), [&] { return view.window(); });
        QCoro::Task<std::optional<QString>> pick = picker.pickImage(platform::ImageSource::Camera, {1024, 1024, 80});
        QTRY_VERIFY(view.find(QStringLiteral("cameraDialogPreview")));
        QQuickItem *preview = view.find(QStringLiteral("cameraDialogPreview"));
        QTRY_VERIFY(view.isShown(preview) && preview->property("hasFrame").toBool());
        // (Once the dialog has faded in: while it does, the picture is washed out.)
        QImage first;
        QRect area;
        // Each retry grabs the window again. The values left in first and area are those of the
        // try that succeeded, and they serve as the "before" picture below.
        const auto varied = [&] {
            first = view.grab();
            area = test_support::windowRect(preview, first, 4);
            return test_support::greySpread(first, area) > 20;
        };
        QTRY_VERIFY2(varied(), "a flat picture");
        clock.advance(100); // the next frame of the test camera
        // The same area is compared, and only the clock has moved since, so a change there comes
        // from a new camera frame.
        QTRY_VERIFY(test_support::greyChange(first, view.grab(), area) > 0.5);

        QQuickItem *shoot = view.find(QStringLiteral("cameraShootButton"));
        QVERIFY(shoot);
        QCOMPARE(shoot->property("text").toString(), QStringLiteral("Fotoğraf Çek"));
        QTRY_VERIFY(shoot->isEnabled());
        QVERIFY(view.click(shoot));
        const std::optional<QString> path = awaitTask(std::move(pick));
        QVERIFY(path.has_value());
        QVERIFY(path->startsWith(output()));
        QVERIFY(!QImage(*path).isNull());
        // One dialog must open one camera controller, not several.
        QCOMPARE(camera->made.size(), 1);
        // The controller counts as released when it is either gone or no longer initialized. This
        // may happen shortly after the answer, hence the retry.
        QTRY_VERIFY(!camera->made.first() || !camera->made.first()->isInitialized());
        QTRY_VERIFY(!view.findObject(QStringLiteral("cameraDialog")));
    }

    void cancelledCameraAnswersNothing()
    {
        core::ScopedManualScheduler clock;
        platform::provideInstance<platform::CameraCapture>(
            std::make_shared<platform::TestCameraCapture>(platform::TestCameraOptions(), m_dir->filePath("camera")));
        QmlViewFixture view;
        platform::QuickImagePicker picker(output(), [&] { return view.window(); });
        QCoro::Task<std::optional<QString>> pick = picker.pickImage(platform::ImageSource::Camera, {1024, 1024, 80});
        QTRY_VERIFY(view.find(QStringLiteral("cameraCancelButton")));
        QCOMPARE(view.find(QStringLiteral("cameraCancelButton"))->property("text").toString(), QStringLiteral("İptal"));
        QVERIFY(view.click(QStringLiteral("cameraCancelButton")));
        // As with the crop, leaving the camera dialog gives an empty value and no failure.
        QVERIFY(!awaitTask(std::move(pick)).has_value());
    }

    void cameraFailures()
    {
        core::ScopedManualScheduler clock;
        platform::TestCameraOptions none;
        none.cameraCount = 0;
        platform::provideInstance<platform::CameraCapture>(
            std::make_shared<platform::TestCameraCapture>(none, m_dir->filePath("camera")));
        QmlViewFixture view;
        platform::QuickImagePicker picker(output(), [&] { return view.window(); });
        // Nothing in the test touches a dialog here: the pick has to fail by itself.
        QCOMPARE(failureOf(picker.pickImage(platform::ImageSource::Camera, {1024, 1024, 80})),
                 QStringLiteral("Exception: Kamera bulunamadı"));

        platform::TestCameraOptions broken;
        broken.initializeFailure = QStringLiteral("Kamera açılamadı");
        // Replaces the provided camera while the picker stays the same. The different failure
        // below shows that the picker looks the camera up at each pick.
        platform::provideInstance<platform::CameraCapture>(
            std::make_shared<platform::TestCameraCapture>(broken, m_dir->filePath("camera")));
        QCOMPARE(failureOf(picker.pickImage(platform::ImageSource::Camera, {1024, 1024, 80})),
                 QStringLiteral("Exception: Kamera açılamadı"));
    }

    void noWindowFails()
    {
        // The window is asked for through a function, which may answer null. The pick then fails
        // with a message, as there is nowhere to show a dialog.
        platform::QuickImagePicker picker(output(), [] { return nullptr; });
        QCOMPARE(failureOf(picker.pickImage(platform::ImageSource::Gallery, {})),
                 QStringLiteral("Exception: Uygulama penceresi bulunamadı"));
    }

    // The dialogs are the platform's own files (the camera's is shown nowhere else here): each one
    // is in the resources of the dialogs' library, which asking for its address loads, and compiles.
    void dialogsLoadFromThePlatformsFiles()
    {
        QQmlEngine engine;
        for (const char *name : {"GalleryDialog.qml", "CameraDialog.qml", "ImageCropDialog.qml"}) {
            const QUrl url = platform::dialogUrl(QString::fromLatin1(name));
            QCOMPARE(url.scheme(), QStringLiteral("qrc"));
            // QFile reads resources under ":" and not "qrc:", so qrc:/x becomes :/x. Checking for
            // the file first tells a missing resource from one that does not compile.
            QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), name);
            // Loading synchronously makes the ready state below final; otherwise the component
            // might still be loading when it is checked.
            QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        }
    }
};

QTEST_MAIN(ImagePickerTest)
#include "test_image_picker.moc"
