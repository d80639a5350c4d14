import Tolvix

AdminPlaceholderPage {
    objectName: "analyticsScreen"
    title: "Analitik ve Raporlar"
}
