pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The crop of a picture (the platform's image cropper shows it over the whole window): the person
// moves the frame and drags its corners; with a locked ratio the frame keeps it. The answer, by
// the signal done, is the frame in the picture's own pixels ({x, y, width, height}), or null when
// cancelled; the cropper cuts and writes the picture.
// Plain Qt Quick Controls: it belongs to no application module, and its toolbar colours come from
// the caller's crop settings.
Popup {
    id: root
    objectName: "imageCropDialog"
    signal done(var result)

    property url source
    property int imageWidth: 1
    property int imageHeight: 1
    property string title
    property color toolbarColor: Material.primary
    property color toolbarWidgetColor: "white"
    property real aspectRatio: 0 // width / height of the frame; 0: free
    property bool lockAspectRatio: false
    property var presets: []
    property string initialPreset: "original"
    property bool circleFrame: false

    // The frame, in the picture's pixels.
    property rect cropRect: Qt.rect(0, 0, imageWidth, imageHeight)
    property string currentPreset: initialPreset
    property bool answered: false
    readonly property real minimumSide: Math.min(32, imageWidth, imageHeight)

    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    closePolicy: Popup.CloseOnEscape
    Material.theme: Material.Dark
    // It covers the window: no fade in or out.
    enter: null
    exit: null
    onClosed: answer(null)
    Component.onCompleted: cropRect = centred(aspectRatio)

    function answer(result) {
        if (answered)
            return
        answered = true
        close()
        done(result)
    }
    function accept() {
        answer({ x: cropRect.x, y: cropRect.y, width: cropRect.width, height: cropRect.height })
    }
    function reject() { answer(null) }

    function ratioOf(name) {
        switch (name) {
        case "square": return 1
        case "3x2": return 3 / 2
        case "4x3": return 4 / 3
        case "16x9": return 16 / 9
        default: return imageWidth / imageHeight
        }
    }
    function presetLabel(name) {
        switch (name) {
        case "original": return "Orijinal"
        case "square": return "Kare"
        case "3x2": return "3:2"
        case "4x3": return "4:3"
        case "16x9": return "16:9"
        default: return name
        }
    }
    // The largest frame of the ratio in the middle of the picture (the whole picture when free).
    function centred(ratio) {
        if (ratio <= 0)
            return Qt.rect(0, 0, imageWidth, imageHeight)
        let w = imageWidth
        let h = w / ratio
        if (h > imageHeight) {
            h = imageHeight
            w = h * ratio
        }
        return Qt.rect((imageWidth - w) / 2, (imageHeight - h) / 2, w, h)
    }
    function applyPreset(name) {
        if (lockAspectRatio)
            return
        currentPreset = name
        aspectRatio = ratioOf(name)
        cropRect = centred(aspectRatio)
    }
    function moveBy(dx, dy, start) {
        cropRect = Qt.rect(Math.max(0, Math.min(imageWidth - start.width, start.x + dx)),
                           Math.max(0, Math.min(imageHeight - start.height, start.y + dy)),
                           start.width, start.height)
    }
    // Drags a corner (sx, sy: +1 for the right / bottom edge, -1 for the left / top one); the
    // opposite corner stays where it is.
    function resizeBy(sx, sy, dx, dy, start) {
        const anchorX = sx > 0 ? start.x : start.x + start.width
        const anchorY = sy > 0 ? start.y : start.y + start.height
        const roomX = sx > 0 ? imageWidth - anchorX : anchorX
        const roomY = sy > 0 ? imageHeight - anchorY : anchorY
        let w = start.width + sx * dx
        let h = start.height + sy * dy
        if (aspectRatio > 0) {
            w = Math.max(w, h * aspectRatio)
            w = Math.min(w, roomX, roomY * aspectRatio)
            w = Math.max(w, minimumSide * Math.max(1, aspectRatio))
            h = w / aspectRatio
        } else {
            w = Math.max(minimumSide, Math.min(w, roomX))
            h = Math.max(minimumSide, Math.min(h, roomY))
        }
        cropRect = Qt.rect(sx > 0 ? anchorX : anchorX - w, sy > 0 ? anchorY : anchorY - h, w, h)
    }

    background: Rectangle { color: "#141414" }

    // A child of the popup, not its contentItem: ids inside a deferred property are not allowed.
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: root.toolbarColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                ToolButton {
                    objectName: "cropCancelButton"
                    contentItem: Label {
                        text: "\u2715"
                        font.pixelSize: 20
                        color: root.toolbarWidgetColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: "İptal"
                    onClicked: root.reject()
                }
                Label {
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 20
                    color: root.toolbarWidgetColor
                }
                ToolButton {
                    objectName: "cropAcceptButton"
                    contentItem: Label {
                        text: "\u2713"
                        font.pixelSize: 22
                        color: root.toolbarWidgetColor
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: "Kırp"
                    onClicked: root.accept()
                }
            }
        }

        Item {
            id: canvas
            Layout.fillWidth: true
            Layout.fillHeight: true

            Image {
                id: picture
                anchors.fill: parent
                anchors.margins: 24
                source: root.source
                fillMode: Image.PreserveAspectFit
                autoTransform: true
                asynchronous: false
            }

            // Where the picture is drawn, and how many screen pixels one picture pixel takes.
            readonly property real scale: Math.min(picture.width / root.imageWidth, picture.height / root.imageHeight)
            readonly property real originX: picture.x + (picture.width - root.imageWidth * scale) / 2
            readonly property real originY: picture.y + (picture.height - root.imageHeight * scale) / 2

            Item {
                id: frame
                objectName: "cropFrame"
                x: canvas.originX + root.cropRect.x * canvas.scale
                y: canvas.originY + root.cropRect.y * canvas.scale
                width: root.cropRect.width * canvas.scale
                height: root.cropRect.height * canvas.scale

                // Shade everything outside the frame.
                Rectangle { color: "#99000000"; x: -frame.x; y: -frame.y; width: canvas.width; height: frame.y }
                Rectangle { color: "#99000000"; x: -frame.x; y: frame.height; width: canvas.width; height: canvas.height - frame.y - frame.height }
                Rectangle { color: "#99000000"; x: -frame.x; y: 0; width: frame.x; height: frame.height }
                Rectangle { color: "#99000000"; x: frame.width; y: 0; width: canvas.width - frame.x - frame.width; height: frame.height }

                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.width: 2
                    border.color: "white"
                    radius: root.circleFrame ? width / 2 : 0
                }
                // Thirds, to help placing the subject.
                Repeater {
                    model: root.circleFrame ? 0 : 2
                    Rectangle {
                        required property int index
                        x: frame.width * (index + 1) / 3
                        width: 1
                        height: frame.height
                        color: "#80FFFFFF"
                    }
                }
                Repeater {
                    model: root.circleFrame ? 0 : 2
                    Rectangle {
                        required property int index
                        y: frame.height * (index + 1) / 3
                        height: 1
                        width: frame.width
                        color: "#80FFFFFF"
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    property point pressPoint
                    property rect startRect
                    onPressed: mouse => { pressPoint = mapToItem(canvas, mouse.x, mouse.y); startRect = root.cropRect }
                    onPositionChanged: mouse => {
                        const p = mapToItem(canvas, mouse.x, mouse.y)
                        root.moveBy((p.x - pressPoint.x) / canvas.scale, (p.y - pressPoint.y) / canvas.scale, startRect)
                    }
                }

                Repeater {
                    model: [[-1, -1], [1, -1], [-1, 1], [1, 1]]
                    Rectangle {
                        id: handle
                        required property var modelData
                        readonly property int sx: modelData[0]
                        readonly property int sy: modelData[1]
                        width: 20
                        height: 20
                        radius: 4
                        color: "white"
                        x: (sx > 0 ? frame.width : 0) - width / 2
                        y: (sy > 0 ? frame.height : 0) - height / 2
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            cursorShape: handle.sx === handle.sy ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
                            property point pressPoint
                            property rect startRect
                            onPressed: mouse => { pressPoint = mapToItem(canvas, mouse.x, mouse.y); startRect = root.cropRect }
                            onPositionChanged: mouse => {
                                const p = mapToItem(canvas, mouse.x, mouse.y)
                                root.resizeBy(handle.sx, handle.sy, (p.x - pressPoint.x) / canvas.scale,
                                              (p.y - pressPoint.y) / canvas.scale, startRect)
                            }
                        }
                    }
                }
            }
        }

        // The ratio presets; while the ratio is locked they only show which one is in force.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            visible: root.presets.length > 0
            color: "#1F1F1F"
            Row {
                anchors.centerIn: parent
                spacing: 8
                Repeater {
                    model: root.presets
                    Button {
                        required property string modelData
                        objectName: "preset-" + modelData
                        text: root.presetLabel(modelData)
                        font.capitalization: Font.MixedCase
                        flat: true
                        checkable: false
                        enabled: !root.lockAspectRatio || root.currentPreset === modelData
                        highlighted: root.currentPreset === modelData
                        onClicked: root.applyPreset(modelData)
                    }
                }
            }
        }
    }
}
