#pragma once
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtQml/qqmlregistration.h>

// The live picture of a video sink (a camera, a call's local or remote video, a shared screen).
// Painted in C++ so that it shows with every scene graph backend: Qt Multimedia's VideoOutput
// draws nothing under the software one. A frame is turned into a picture only when the window is
// about to draw, so frames that arrive faster than it draws cost nothing.
class VideoFrameView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVideoSink *videoSink READ videoSink WRITE setVideoSink NOTIFY videoSinkChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool mirrored READ mirrored WRITE setMirrored NOTIFY mirroredChanged)
    // The picture is cut to a rounded rectangle of this corner radius (a Rectangle's clip is square).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY frameChanged)

public:
    // Fit: the whole picture, bars around it. Crop: the item filled, the picture's edges cut.
    enum class FillMode { Fit, Crop };
    Q_ENUM(FillMode)

    explicit VideoFrameView(QQuickItem *parent = nullptr);

    QVideoSink *videoSink() const { return m_sink; }
    void setVideoSink(QVideoSink *sink);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    bool mirrored() const { return m_mirrored; }
    void setMirrored(bool mirrored);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool hasFrame() const { return !m_picture.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void videoSinkChanged();
    void fillModeChanged();
    void mirroredChanged();
    void radiusChanged();
    void frameChanged();

protected:
    void updatePolish() override;

private:
    void takeFrame(const QVideoFrame &frame);
    QRectF pictureRect() const;

    QPointer<QVideoSink> m_sink;
    FillMode m_fillMode = FillMode::Fit;
    bool m_mirrored = false;
    qreal m_radius = 0;
    QVideoFrame m_frame; // the latest frame, not yet turned into m_picture
    bool m_frameWaiting = false;
    QImage m_picture;
};
