import QtQuick
import QtQuick.Controls

// A page whose document cannot be built: Page's title may not be declared again.
Page {
    property string title
}
