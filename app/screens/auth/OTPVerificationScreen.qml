pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tolvix

// The six-box SMS code page of the phone-number sign-in.
Page {
    id: root
    objectName: "otpVerificationScreen"
    required property string phoneNumber

    background: Rectangle { color: Theme.surface }

    OTPVerificationScreenState {
        id: screenState
        phoneNumber: root.phoneNumber
    }
    Component.onCompleted: screenState.start()

    header: AppBar {
        title: ""
        showBack: true
        backgroundColor: "transparent"
        Material.elevation: 0
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 0

        Label {
            Layout.fillWidth: true
            text: "Doğrulama Kodu"
            font.pixelSize: 32
            font.bold: true
            color: Theme.onSurface
        }
        Label {
            objectName: "otpInstructions"
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: root.phoneNumber + " numarasına gönderilen 6 haneli kodu girin."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            color: Theme.secondaryText
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 32
            spacing: 0
            Repeater {
                model: 6
                delegate: Item {
                    id: slot
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: 56

                    TextField {
                        id: box
                        objectName: "otpBox" + slot.index
                        anchors.centerIn: parent
                        width: 45
                        height: 56
                        text: screenState.codeDigits[slot.index]
                        horizontalAlignment: TextInput.AlignHCenter
                        verticalAlignment: TextInput.AlignVCenter
                        font.pixelSize: 22
                        font.bold: true
                        inputMethodHints: Qt.ImhDigitsOnly
                        // A box takes digits alone: a letter typed is refused where it is typed.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                        color: Theme.onSurface
                        leftPadding: 0
                        rightPadding: 0
                        background: Rectangle {
                            radius: 8
                            color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.06)
                            border.width: box.activeFocus ? 2 : 1
                            border.color: box.activeFocus ? Theme.primary : Theme.outline
                        }
                        onTextEdited: {
                            screenState.enterText(slot.index, text)
                            text = Qt.binding(() => screenState.codeDigits[slot.index])
                        }
                        onActiveFocusChanged: if (activeFocus) screenState.focusBox(slot.index)

                        Connections {
                            target: screenState
                            function onFocusedBoxChanged() {
                                if (screenState.focusedBox === slot.index)
                                    box.forceActiveFocus()
                                else if (screenState.focusedBox === -1 && box.activeFocus)
                                    root.forceActiveFocus()
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "otpErrorBox"
            Layout.fillWidth: true
            Layout.topMargin: 16
            visible: screenState.hasError
            implicitHeight: errorLabel.implicitHeight + 24
            radius: 8
            color: Theme.errorContainer
            Label {
                id: errorLabel
                objectName: "otpErrorText"
                anchors.fill: parent
                anchors.margins: 12
                text: screenState.errorMessage
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.onErrorContainer
            }
        }

        FilledButton {
            objectName: "verifyButton"
            Layout.fillWidth: true
            Layout.topMargin: 32
            implicitHeight: 52
            enabled: !screenState.isLoading
            text: screenState.isLoading ? "" : "Doğrula"
            onClicked: screenState.verify()
            ProgressIndicator {
                anchors.centerIn: parent
                visible: screenState.isLoading
                size: 20
                color: parent.contentColor
            }
        }

        TextButton {
            objectName: "resendButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            enabled: screenState.canResend
            text: screenState.isResending ? "" : screenState.resendLabel
            textColor: screenState.resendCountdown <= 0 ? Theme.primary : Theme.secondaryText
            onClicked: screenState.resend()
            ProgressIndicator {
                anchors.centerIn: parent
                visible: screenState.isResending
                size: 16
            }
        }

        Item { Layout.fillHeight: true }
    }
}
