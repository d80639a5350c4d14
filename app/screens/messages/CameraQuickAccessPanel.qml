pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The quick camera panel above the input row: a photo, a video or a picture from the gallery.
Rectangle {
    id: panel
    objectName: "cameraQuickAccess"
    property bool shown: false
    signal photoRequested()
    signal videoRequested()
    signal galleryRequested()
    // Shown from its first frame on: the scale grows from 0 on the first showing too.
    property bool built: false
    Component.onCompleted: built = true
    implicitHeight: cameraColumn.implicitHeight + 24
    radius: 12
    color: Theme.surfaceVariant
    scale: built && shown ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    ColumnLayout {
        id: cameraColumn
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            spacing: 6
            MaterialIcon { name: "camera_alt"; size: 18; color: Theme.primary }
            Label {
                text: "Hızlı Kamera Erişimi"
                font.bold: true
                color: Theme.onSurface
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [
                    { key: "photo", color: Theme.blue, icon: "photo_camera", label: "Fotoğraf" },
                    { key: "video", color: Theme.red, icon: "videocam", label: "Video" },
                    { key: "gallery", color: Theme.green, icon: "photo_library", label: "Galeri" }
                ]
                Rectangle {
                    id: cameraTile
                    required property var modelData
                    objectName: "quickCamera_" + modelData.key
                    Layout.fillWidth: true
                    implicitHeight: 64
                    radius: 12
                    // The panel tinted with the tile's hue; the icon and the label in the
                    // shade of that hue that reads on the tile.
                    color: Qt.tint(Theme.surfaceVariant, Qt.rgba(cameraTile.modelData.color.r, cameraTile.modelData.color.g, cameraTile.modelData.color.b, 0.12))
                    readonly property color ink: Theme.readableShade(cameraTile.modelData.color, cameraTile.color)
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        MaterialIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: cameraTile.modelData.icon
                            color: cameraTile.ink
                        }
                        Label {
                            objectName: "quickCamera_" + cameraTile.modelData.key + "Label"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: cameraTile.modelData.label
                            color: cameraTile.ink
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (cameraTile.modelData.key === "photo")
                                panel.photoRequested()
                            else if (cameraTile.modelData.key === "video")
                                panel.videoRequested()
                            else
                                panel.galleryRequested()
                        }
                    }
                }
            }
        }
    }
}
